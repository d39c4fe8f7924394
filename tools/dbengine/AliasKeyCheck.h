#pragma once

#include "engine/Engine.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dbengine {

// Whether parameters may be set on an alias: the alias's TYPE, as set now or before
// (STANDARD when it has none), is one the engine has a driver for; each key is one that
// an alias of that type takes; every value is non-empty; and where the TYPE changes, the
// alias holds no key that the new type does not take (PATH of a STANDARD alias that
// becomes POSTGRESQL): the refusal names them, and nothing is dropped unasked; and no value
// is one that the driver says the alias may not hold (a ';' in ODBC DSN). Keys are
// matched without regard to case and come back spelled as the driver declares them.
class AliasKeyCheck {
public:
    using Assignments = std::vector<std::pair<std::string, std::string>>;

    // `existing` is the alias as the file holds it, none when it is new. Returns false
    // with what is wrong in `problem`.
    static bool Check(const std::string& alias, const std::optional<engine::AliasDescription>& existing,
                      Assignments& assignments, std::string* problem);
};

} // namespace dbengine
