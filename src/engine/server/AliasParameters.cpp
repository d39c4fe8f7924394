#include "server/AliasParameters.h"

#include "ErrorStack.h"
#include "TextCase.h"
#include "base/WholeNumber.h"

namespace engine {

namespace {

std::string Range(std::int64_t low, std::int64_t high) {
    return std::to_string(low) + " to " + std::to_string(high);
}

} // namespace

std::optional<std::string> AliasParameters::Raw(std::string_view key) const {
    const std::optional<std::string> value = alias_.Param(key);
    if (!value) {
        return std::nullopt;
    }
    const std::string_view trimmed = TextCase::Trim(*value);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    return std::string(trimmed);
}

Result AliasParameters::Invalid(std::string_view key, std::string_view why) {
    errors_.Raise(code::InvalidParameter, 0, "alias " + alias_.name + ": " + std::string(key),
                  ErrorStack::Keep::Start);
    return errors_.Add(code::InvalidParameter, 0, std::string(key) + " " + std::string(why),
                       ErrorStack::Keep::Start);
}

Result AliasParameters::Text(std::string_view key, std::optional<std::string>* value) {
    std::optional<std::string> raw = Raw(key);
    if (raw && raw->find('\0') != std::string::npos) {
        return Invalid(key, "cannot hold a zero byte");
    }
    *value = std::move(raw);
    return code::Ok;
}

Result AliasParameters::Number(std::string_view key, std::int64_t low, std::int64_t high,
                               std::optional<std::int64_t>* value) {
    const std::optional<std::string> raw = Raw(key);
    if (!raw) {
        *value = std::nullopt;
        return code::Ok;
    }
    const std::optional<std::int64_t> number = base::ParseWholeNumber(*raw, low, high);
    if (!number) {
        return Invalid(key, "must be a whole number from " + Range(low, high));
    }
    *value = number;
    return code::Ok;
}

Result AliasParameters::NumberList(std::string_view key, std::int64_t low, std::int64_t high,
                                   std::optional<std::vector<std::int64_t>>* values) {
    const std::optional<std::string> raw = Raw(key);
    if (!raw) {
        *values = std::nullopt;
        return code::Ok;
    }
    std::vector<std::int64_t> numbers;
    std::string_view rest = *raw;
    for (;;) {
        const auto comma = rest.find(',');
        const std::optional<std::int64_t> number =
            base::ParseWholeNumber(TextCase::Trim(rest.substr(0, comma)), low, high);
        if (!number) {
            return Invalid(key, "must be whole numbers from " + Range(low, high) + ", separated by commas");
        }
        numbers.push_back(*number);
        if (comma == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(comma + 1);
    }
    *values = std::move(numbers);
    return code::Ok;
}

Result AliasParameters::Choice(std::string_view key, const std::vector<std::string_view>& choices,
                               std::optional<std::string>* value) {
    const std::optional<std::string> raw = Raw(key);
    if (!raw) {
        *value = std::nullopt;
        return code::Ok;
    }
    std::string listed;
    for (const std::string_view choice : choices) {
        if (TextCase::Equal(*raw, choice)) {
            *value = std::string(choice);
            return code::Ok;
        }
        listed += (listed.empty() ? "" : ", ") + std::string(choice);
    }
    return Invalid(key, "must be one of " + listed);
}

} // namespace engine
