#include "Invocation.h"

#include "CommandLine.h"

#include <ostream>

namespace dbengine {

bool Invocation::Has(std::string_view option) const {
    return Value(option).has_value();
}

std::optional<std::string> Invocation::Value(std::string_view option) const {
    for (auto given = options_.rbegin(); given != options_.rend(); ++given) {
        if (given->first == option) {
            return given->second;
        }
    }
    return std::nullopt;
}

int Invocation::UsageError(const std::string& problem) const {
    return CommandLine::UsageError(err_, problem);
}

} // namespace dbengine
