#include "postgres/ServerDatabase.h"

#include "ErrorStack.h"
#include "postgres/ServerCursor.h"
#include "postgres/ServerLink.h"
#include "postgres/ServerRows.h"
#include "postgres/TableCounter.h"
#include "server/ServerNames.h"
#include "server/ServerWorker.h"

namespace engine {

ServerDatabase::ServerDatabase(const DriverContext& context, const PgClient& client,
                               std::unique_ptr<ServerSettings> settings)
    : context_(context), worker_(std::make_unique<ServerWorker>()),
      link_(std::make_unique<ServerLink>(client, std::move(settings), worker_->ThreadErrors(),
                                         worker_->Wake())) {}

ServerDatabase::~ServerDatabase() {
    // Ends the thread, and with it any wait on the server, before the link goes.
    worker_.reset();
}

Result ServerDatabase::Connect() {
    ServerLink* link = link_.get();
    return worker_->Call(
        "the connection", [link](std::any&) { return link->Connect(); }, nullptr, context_.errors, nullptr);
}

Result ServerDatabase::OpenTable(const TableRequest& request, std::unique_ptr<DriverCursor>* cursor) {
    std::string_view name;
    if (const Result result = ServerNames::TableName(request.name, context_.errors, &name);
        result != code::Ok) {
        return result;
    }
    const std::string table(name);
    ServerLink* link = link_.get();
    ErrorStack* errors = &worker_->ThreadErrors();
    std::any value;
    const Result result = worker_->Call(
        "the opening of " + table,
        [link, errors, table](std::any& out) {
            TableLocation location;
            if (const Result found =
                    TableLocation::Find(*link, link->Settings().Schema(), table, *errors, &location);
                found != code::Ok) {
                return found;
            }
            if (!location.may_select) {
                // Rights on some of its columns may still allow a count; otherwise the
                // server says why not in its own words.
                const std::string probe = "SELECT FROM " + location.Qualified() + " LIMIT 0";
                ServerRows rows;
                if (const Result probed = link->Run(probe.c_str(), {}, 0, &rows); probed != code::Ok) {
                    return probed;
                }
            }
            out = std::make_shared<TableCounter>(*link, *errors, table, std::move(location));
            return code::Ok;
        },
        nullptr, context_.errors, &value);
    if (result != code::Ok) {
        return result;
    }
    *cursor = std::make_unique<ServerCursor>(
        context_, *worker_, std::any_cast<std::shared_ptr<TableCounter>>(std::move(value)), table);
    return code::Ok;
}

} // namespace engine
