#include "odbc/OdbcDatabase.h"

#include "ErrorStack.h"
#include "odbc/OdbcCursor.h"
#include "odbc/OdbcSession.h"
#include "odbc/OdbcTable.h"
#include "server/ServerNames.h"

namespace engine {

OdbcDatabase::OdbcDatabase(const DriverContext& context, std::unique_ptr<OdbcSession> session,
                           std::chrono::milliseconds open_wait, std::chrono::milliseconds count_wait)
    : context_(context), session_(std::move(session)), open_wait_(open_wait), count_wait_(count_wait) {}

OdbcDatabase::~OdbcDatabase() {
    OdbcSession::Close(std::move(session_));
}

Result OdbcDatabase::OpenTable(const TableRequest& request, std::unique_ptr<DriverCursor>* cursor) {
    std::string_view server_name;
    if (const Result result = ServerNames::TableName(request.name, context_.errors, &server_name);
        result != code::Ok) {
        return result;
    }
    const std::string name(server_name);
    auto location = std::make_shared<OdbcTableLocation>();
    std::int64_t unused = 0;
    if (const Result result = session_->Run(
            "the look-up of " + name,
            [name, location](OdbcConnection& connection, ErrorStack& errors, std::int64_t*) {
                return OdbcTable::Open(connection, name, errors, location.get());
            },
            open_wait_, nullptr, context_.errors, &unused);
        result != code::Ok) {
        return result;
    }
    *cursor = std::make_unique<OdbcCursor>(*session_, context_, std::make_shared<OdbcTable>(name, *location),
                                           count_wait_);
    return code::Ok;
}

} // namespace engine
