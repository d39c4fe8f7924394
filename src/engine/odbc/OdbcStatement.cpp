/*
 * Keeps one ODBC statement handle ready for repeated use: Ready makes it on demand, Prepared
 * remembers the last text that was prepared on it, and Drop undoes both so that the next use
 * starts over.
 */
#include "odbc/OdbcStatement.h"

#include "odbc/OdbcConnection.h"
#include "work/DatabaseJob.h"

namespace engine {

OdbcStatement::OdbcStatement(OdbcConnection& connection) : connection_(connection) {
    connection_.Keep(this);
}

OdbcStatement::~OdbcStatement() {
    connection_.Forget(this);
}

void OdbcStatement::Drop() {
    handle_.Reset();
    // Were the text kept, Prepared would match it on a new handle that nothing was prepared on.
    prepared_.clear();
}

void OdbcStatement::Close() {
    if (handle_) {
        connection_.Odbc().free_stmt(handle_.Get(), SQL_CLOSE);
    }
}

Result OdbcStatement::Ready(ErrorStack& errors) {
    if (handle_) {
        return code::Ok;
    }
    return connection_.NewStatement(&handle_, errors);
}

Result OdbcStatement::Prepared(const std::string& sql, std::string_view context, const JobRun& run) {
    if (const Result result = Ready(run.errors); result != code::Ok) {
        return result;
    }
    if (prepared_ == sql) {
        return code::Ok;
    }
    // Cleared first, so that after a failure neither the old nor the new text counts as prepared.
    prepared_.clear();
    const SQLRETURN returned = connection_.Watched(handle_.Get(), run.deadline, [&] {
        return connection_.Odbc().prepare(handle_.Get(),
                                          reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())),
                                          static_cast<SQLINTEGER>(sql.size()));
    });
    if (const Result result = connection_.Check(returned, handle_, code::ServerRejected, context, run.errors);
        result != code::Ok) {
        return result;
    }
    prepared_ = sql;
    return code::Ok;
}

} // namespace engine
