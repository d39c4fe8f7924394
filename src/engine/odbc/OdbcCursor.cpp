#include "odbc/OdbcCursor.h"

#include "odbc/OdbcSession.h"
#include "odbc/OdbcTable.h"

namespace engine {

OdbcCursor::OdbcCursor(OdbcSession& session, const DriverContext& context, std::shared_ptr<OdbcTable> table,
                       std::chrono::milliseconds wait)
    : session_(session), context_(context), table_(std::move(table)), wait_(wait),
      exact_key_("the exact count of " + table_->Name()), plain_key_("the plain count of " + table_->Name()) {
}

Result OdbcCursor::Count(const std::string& key, CountOf count_of, std::int32_t* count) {
    std::int64_t counted = 0;
    const Result result = session_.Run(
        key,
        [table = table_, count_of](OdbcConnection& connection, ErrorStack& errors, std::int64_t* value) {
            return ((*table).*count_of)(connection, errors, value);
        },
        wait_, &context_.waits, context_.errors, &counted);
    if (result == code::Ok) {
        *count = static_cast<std::int32_t>(counted);
    }
    return result;
}

Result OdbcCursor::GetExactRecordCount(std::int32_t* count) {
    return Count(exact_key_, &OdbcTable::Exact, count);
}

Result OdbcCursor::GetRecordCount(std::int32_t* count) {
    return Count(plain_key_, &OdbcTable::Plain, count);
}

} // namespace engine
