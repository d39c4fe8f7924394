#pragma once

// The TYPEs an alias may name and the keys that an alias of each takes, as the engine's
// drivers declare them, so that a tool can check an alias before it writes one.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AliasTypes {
public:
    // The key that chooses an alias's driver; every alias may hold it.
    static constexpr std::string_view TypeKey = "TYPE";
    // The type of an alias that names none: a folder of Paradox tables.
    static constexpr std::string_view StandardType = "STANDARD";

    // Every type that the engine has a driver for, in the engine's order, STANDARD first.
    static std::vector<std::string> Names();

    // The keys that an alias of `type` (matched without regard to case) takes, as the
    // file spells them: TYPE, then its driver's own. None when no driver has the type.
    // Every key needs a value: an empty one would mean nothing, as a missing key does.
    static std::optional<std::vector<std::string_view>> Keys(std::string_view type);

    // What is wrong with `value` for `key` of an alias of `type`, as its driver sees it
    // before any connection (a value of ODBC DSN that would add a setting of its own to
    // the connection, say); none when nothing is, or when no driver has the type.
    static std::optional<std::string> ValueProblem(std::string_view type, std::string_view key,
                                                   std::string_view value);

    // Whether two keys or types are the same, as the engine matches them: without
    // regard to the case of ASCII letters, whatever the locale.
    static bool Same(std::string_view a, std::string_view b);
};

} // namespace engine
