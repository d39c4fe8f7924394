#include "server/ServerNames.h"

#include "ErrorStack.h"
#include "TextCase.h"

namespace engine {

std::string_view ServerNames::Unextended(std::string_view name) {
    if (name.size() >= 3 && TextCase::Equal(name.substr(name.size() - 3), ".DB")) {
        name.remove_suffix(3);
    }
    return name;
}

Result ServerNames::TableName(std::string_view requested, ErrorStack& errors, std::string_view* name) {
    const std::string_view unextended = Unextended(requested);
    if (unextended.empty() || requested.find('\0') != std::string_view::npos) {
        errors.Raise(code::InvalidTableName, 0, requested, ErrorStack::Keep::Start);
        return errors.Add(code::InvalidTableName, 0,
                          unextended.empty() ? "a table name needs more than \".DB\""
                                             : "a table name cannot hold a zero byte");
    }
    *name = requested;
    return code::Ok;
}

std::string ServerNames::QuoteIdentifier(std::string_view name, std::string_view quote) {
    std::string quoted(quote);
    while (!name.empty()) {
        if (!quote.empty() && name.substr(0, quote.size()) == quote) {
            quoted += quote;
            quoted += quote;
            name.remove_prefix(quote.size());
        } else {
            quoted += name.front();
            name.remove_prefix(1);
        }
    }
    quoted += quote;
    return quoted;
}

} // namespace engine
