/*
 * Looks up an alias's parameter by a scan in order, so the first of duplicate keys wins.
 */
#include "Engine.h"
#include "TextCase.h"

namespace engine {

std::optional<std::string> AliasDescription::Param(std::string_view key) const {
    for (const auto& [name, value] : params) {
        if (TextCase::Equal(name, key)) {
            return value;
        }
    }
    return std::nullopt;
}

} // namespace engine
