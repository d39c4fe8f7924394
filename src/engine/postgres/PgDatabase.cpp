#include "postgres/PgDatabase.h"

#include "ErrorStack.h"
#include "postgres/PgCursor.h"
#include "postgres/PgLink.h"
#include "postgres/PgRows.h"
#include "postgres/PgTable.h"
#include "server/ServerNames.h"
#include "server/ServerWorker.h"

namespace engine {

PgDatabase::PgDatabase(const DriverContext& context, const PgLibrary& pq,
                       std::unique_ptr<PgSettings> settings)
    : context_(context), worker_(std::make_unique<ServerWorker>()),
      link_(std::make_unique<PgLink>(pq, std::move(settings), worker_->ThreadErrors(), worker_->Wake())) {}

PgDatabase::~PgDatabase() {
    // Ends the thread, and with it any wait on the server, before the link goes.
    worker_.reset();
}

Result PgDatabase::Connect() {
    PgLink* link = link_.get();
    return worker_->Call(
        "the connection", [link](std::any&) { return link->Connect(); }, nullptr, context_.errors, nullptr);
}

Result PgDatabase::OpenTable(const TableRequest& request, std::unique_ptr<DriverCursor>* cursor) {
    std::string_view name;
    if (const Result result = ServerNames::TableName(request.name, context_.errors, &name);
        result != code::Ok) {
        return result;
    }
    const std::string table(name);
    PgLink* link = link_.get();
    ErrorStack* errors = &worker_->ThreadErrors();
    std::any value;
    const Result result = worker_->Call(
        "the opening of " + table,
        [link, errors, table](std::any& out) {
            PgTableLocation location;
            if (const Result found =
                    PgTableLocation::Find(*link, link->Settings().Schema(), table, *errors, &location);
                found != code::Ok) {
                return found;
            }
            if (!location.may_select) {
                // Rights on some of its columns may still allow a count; otherwise the
                // server says why not in its own words.
                const std::string probe = "SELECT FROM " + location.Qualified() + " LIMIT 0";
                PgRows rows;
                if (const Result probed = link->Run(probe.c_str(), {}, 0, &rows); probed != code::Ok) {
                    return probed;
                }
            }
            out = std::make_shared<PgTable>(*link, *errors, table, std::move(location));
            return code::Ok;
        },
        nullptr, context_.errors, &value);
    if (result != code::Ok) {
        return result;
    }
    *cursor = std::make_unique<PgCursor>(context_, *worker_,
                                         std::any_cast<std::shared_ptr<PgTable>>(std::move(value)), table);
    return code::Ok;
}

} // namespace engine
