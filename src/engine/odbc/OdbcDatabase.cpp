#include "odbc/OdbcDatabase.h"

#include "ErrorStack.h"
#include "TextCase.h"
#include "odbc/OdbcCursor.h"
#include "odbc/OdbcTable.h"
#include "odbc/OdbcWorker.h"

namespace engine {

namespace {

// `name` without a trailing ".DB" (any case), the local form of a table's name.
std::string_view ServerName(std::string_view name) {
    if (name.size() >= 3 && TextCase::Equal(name.substr(name.size() - 3), ".DB")) {
        name.remove_suffix(3);
    }
    return name;
}

} // namespace

OdbcDatabase::OdbcDatabase(const DriverContext& context, std::unique_ptr<OdbcWorker> worker,
                           std::chrono::milliseconds open_wait, std::chrono::milliseconds count_wait)
    : context_(context), worker_(std::move(worker)), open_wait_(open_wait), count_wait_(count_wait) {}

OdbcDatabase::~OdbcDatabase() = default;

Result OdbcDatabase::OpenTable(const TableRequest& request, std::unique_ptr<DriverCursor>* cursor) {
    if (!request.driver.empty() && !TextCase::Equal(request.driver, "PARADOX")) {
        return context_.errors.Raise(code::UnknownDriver, 0, request.driver);
    }
    const std::string name(ServerName(request.name));
    if (name.empty() || name.find('\0') != std::string::npos) {
        return context_.errors.Raise(code::InvalidTableName, 0, request.name);
    }
    auto location = std::make_shared<OdbcTableLocation>();
    std::int64_t unused = 0;
    if (const Result result = worker_->Run(
            0,
            [name, location](OdbcConnection& connection, ErrorStack& errors, std::int64_t*) {
                return OdbcTable::Open(connection, name, errors, location.get());
            },
            open_wait_, context_.errors, &unused);
        result != code::Ok) {
        return result;
    }
    *cursor = std::make_unique<OdbcCursor>(*worker_, context_.errors,
                                           std::make_shared<OdbcTable>(name, *location), count_wait_);
    return code::Ok;
}

} // namespace engine
