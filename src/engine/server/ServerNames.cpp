#include "server/ServerNames.h"

#include "ErrorStack.h"
#include "TextCase.h"

namespace engine {

Result ServerNames::TableName(std::string_view requested, ErrorStack& errors, std::string_view* name) {
    std::string_view server_name = requested;
    if (server_name.size() >= 3 && TextCase::Equal(server_name.substr(server_name.size() - 3), ".DB")) {
        server_name.remove_suffix(3);
    }
    if (server_name.empty() || server_name.find('\0') != std::string_view::npos) {
        errors.Raise(code::InvalidTableName, 0, requested, ErrorStack::Keep::Start);
        return errors.Add(code::InvalidTableName, 0,
                          server_name.empty() ? "a table name needs more than \".DB\""
                                              : "a table name cannot hold a zero byte");
    }
    *name = server_name;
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
