#include "odbc/OdbcCursor.h"

#include "odbc/OdbcTable.h"
#include "odbc/OdbcWorker.h"

namespace engine {

OdbcCursor::OdbcCursor(OdbcWorker& worker, ErrorStack& errors, std::shared_ptr<OdbcTable> table,
                       std::chrono::milliseconds wait)
    : worker_(worker), errors_(errors), table_(std::move(table)), wait_(wait),
      exact_question_(OdbcWorker::NewQuestion()), plain_question_(OdbcWorker::NewQuestion()) {}

Result OdbcCursor::GetExactRecordCount(std::int32_t* count) {
    std::int64_t counted = 0;
    const Result result = worker_.Run(
        exact_question_,
        [table = table_](OdbcConnection& connection, ErrorStack& errors, std::int64_t* value) {
            return table->Exact(connection, errors, value);
        },
        wait_, errors_, &counted);
    if (result == code::Ok) {
        *count = static_cast<std::int32_t>(counted);
    }
    return result;
}

Result OdbcCursor::GetRecordCount(std::int32_t* count) {
    std::int64_t counted = 0;
    const Result result = worker_.Run(
        plain_question_,
        [table = table_](OdbcConnection& connection, ErrorStack& errors, std::int64_t* value) {
            return table->Plain(connection, errors, value);
        },
        wait_, errors_, &counted);
    if (result == code::Ok) {
        *count = static_cast<std::int32_t>(counted);
    }
    return result;
}

} // namespace engine
