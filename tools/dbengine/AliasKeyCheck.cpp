#include "AliasKeyCheck.h"

#include "engine/AliasTypes.h"

#include <algorithm>

namespace dbengine {

namespace {

template <class Words> std::string Listed(const Words& words) {
    std::string text;
    for (const auto& word : words) {
        text += (text.empty() ? "" : ", ") + std::string(word);
    }
    return text;
}

// The TYPE the alias will have: the last one set now, else the one it has.
std::string TypeAfter(const std::optional<engine::AliasDescription>& existing,
                      const AliasKeyCheck::Assignments& assignments) {
    for (auto assignment = assignments.rbegin(); assignment != assignments.rend(); ++assignment) {
        if (engine::AliasTypes::Same(assignment->first, engine::AliasTypes::TypeKey)) {
            return assignment->second;
        }
    }
    const std::optional<std::string> type =
        existing ? existing->Param(engine::AliasTypes::TypeKey) : std::nullopt;
    return type && !type->empty() ? *type : std::string(engine::AliasTypes::StandardType);
}

} // namespace

bool AliasKeyCheck::Check(const std::string& alias, const std::optional<engine::AliasDescription>& existing,
                          Assignments& assignments, std::string* problem) {
    for (const auto& [key, value] : assignments) {
        if (value.empty()) {
            *problem = key + " needs a value; 'dbengine unset " + alias + " " + key + "' removes it";
            return false;
        }
    }
    const std::string type = TypeAfter(existing, assignments);
    const std::optional<std::vector<std::string_view>> keys = engine::AliasTypes::Keys(type);
    if (!keys) {
        *problem = "no driver for TYPE '" + type + "'; the types are " + Listed(engine::AliasTypes::Names());
        return false;
    }
    for (auto& assignment : assignments) {
        const std::string& key = assignment.first;
        const auto known = std::find_if(keys->begin(), keys->end(), [&key](std::string_view name) {
            return engine::AliasTypes::Same(name, key);
        });
        if (known == keys->end()) {
            *problem = "'" + key + "' is not a key of a " + type + " alias; its keys are " + Listed(*keys);
            return false;
        }
        assignment.first = std::string(*known);
    }
    return true;
}

} // namespace dbengine
