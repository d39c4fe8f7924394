#include "AliasTypes.h"

#include "DriverRegistry.h"
#include "TextCase.h"

namespace engine {

std::vector<std::string> AliasTypes::Names() {
    const DriverRegistry registry = DriverRegistry::Builtin();
    std::vector<std::string> names;
    for (int i = 0; i < registry.Size(); ++i) {
        names.emplace_back(registry.Type(i));
    }
    return names;
}

std::optional<std::vector<std::string_view>> AliasTypes::Keys(std::string_view type) {
    const DriverRegistry registry = DriverRegistry::Builtin();
    const int position = registry.Find(type);
    if (position < 0) {
        return std::nullopt;
    }
    std::vector<std::string_view> keys{TypeKey};
    const std::span<const std::string_view> own = registry.Keys(position);
    keys.insert(keys.end(), own.begin(), own.end());
    return keys;
}

std::optional<std::string> AliasTypes::ValueProblem(std::string_view type, std::string_view key,
                                                    std::string_view value) {
    const DriverRegistry registry = DriverRegistry::Builtin();
    const int position = registry.Find(type);
    const DriverRegistry::ValueCheck check = position < 0 ? nullptr : registry.Check(position);
    return check == nullptr ? std::nullopt : check(key, value);
}

bool AliasTypes::Same(std::string_view a, std::string_view b) {
    return TextCase::Equal(a, b);
}

} // namespace engine
