#include "postgres/ServerDatabase.h"

#include "ErrorStack.h"
#include "postgres/ServerCursor.h"
#include "postgres/ServerRows.h"
#include "server/ServerNames.h"

namespace engine {

ServerDatabase::ServerDatabase(const DriverContext& context, std::unique_ptr<ServerLink> link)
    : context_(context), link_(std::move(link)) {}

Result ServerDatabase::OpenTable(const TableRequest& request, std::unique_ptr<DriverCursor>* cursor) {
    std::string_view name;
    if (const Result result = ServerNames::TableName(request.name, context_.errors, &name);
        result != code::Ok) {
        return result;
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
        ServerRows rows;
        if (const Result result = link_->Run(probe.c_str(), {}, 0, &rows); result != code::Ok) {
            return result;
        }
    }
    *cursor = std::make_unique<ServerCursor>(*link_, context_.errors, std::string(name), std::move(location));
    return code::Ok;
}

} // namespace engine
