#pragma once

#include "Engine.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class ErrorStack;

// Typed readers of an alias's parameters for the server drivers. A parameter that is
// missing or empty is "not given" (null), so that the server's client library keeps its
// own default. A value that is given must be what its reader takes; otherwise the reader
// fails with InvalidParameter, entry 1 naming the alias and the key, entry 2 saying what
// the value must be. Values are trimmed of blanks first.
class AliasParameters {
public:
    AliasParameters(const AliasDescription& alias, ErrorStack& errors) : alias_(alias), errors_(errors) {}

    // Text without a zero byte, which no C string could carry.
    Result Text(std::string_view key, std::optional<std::string>* value);
    // A whole number in [low, high], as ParseWholeNumber reads it.
    Result Number(std::string_view key, std::int64_t low, std::int64_t high,
                  std::optional<std::int64_t>* value);
    // A list of whole numbers in [low, high], separated by commas ("5432,5433").
    Result NumberList(std::string_view key, std::int64_t low, std::int64_t high,
                      std::optional<std::vector<std::int64_t>>* values);
    // One of `choices`, compared without regard to case; the choice as written there.
    Result Choice(std::string_view key, const std::vector<std::string_view>& choices,
                  std::optional<std::string>* value);

    // The failure for a value of `key` that is wrong for a reason of the caller's own.
    Result Invalid(std::string_view key, std::string_view why);

    const std::string& AliasName() const { return alias_.name; }

private:
    // The trimmed value, null when missing or empty.
    std::optional<std::string> Raw(std::string_view key) const;

    const AliasDescription& alias_;
    ErrorStack& errors_;
};

} // namespace engine
