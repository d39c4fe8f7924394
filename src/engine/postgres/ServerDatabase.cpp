#include "postgres/ServerDatabase.h"

#include "ErrorStack.h"
#include "TextCase.h"
#include "postgres/ServerCursor.h"

namespace engine {

ServerDatabase::ServerDatabase(const DriverContext& context, std::unique_ptr<ServerLink> link)
    : context_(context), link_(std::move(link)) {}

Result ServerDatabase::OpenTable(const TableRequest& request, std::unique_ptr<DriverCursor>* cursor) {
    if (!request.driver.empty() && !TextCase::Equal(request.driver, "PARADOX")) {
        return context_.errors.Raise(code::UnknownDriver, 0, request.driver);
    }
    const std::string_view name = TableLocation::ServerName(request.name);
    if (name.empty() || name.find('\0') != std::string_view::npos) {
        return context_.errors.Raise(code::InvalidTableName, 0, request.name);
    }
    TableLocation location;
    if (const Result result =
            TableLocation::Find(*link_, link_->Settings().Schema(), name, context_.errors, &location);
        result != code::Ok) {
        return result;
    }
    if (!location.may_select) {
        // Rights on some of its columns may still allow a count; otherwise the server
        // says why not in its own words.
        const std::string probe = "SELECT FROM " + location.Qualified() + " LIMIT 0";
        PgResult rows;
        if (const Result result = link_->Run(probe.c_str(), {}, &rows); result != code::Ok) {
            return result;
        }
    }
    *cursor = std::make_unique<ServerCursor>(*link_, context_.errors, std::string(name), std::move(location));
    return code::Ok;
}

} // namespace engine
