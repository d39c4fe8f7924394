#include "postgres/PgCursor.h"

#include "postgres/PgTable.h"
#include "server/ServerWorker.h"

namespace engine {

PgCursor::PgCursor(const DriverContext& context, ServerWorker& worker, std::shared_ptr<PgTable> counter,
                   const std::string& name)
    : context_(context), worker_(worker), counter_(std::move(counter)),
      exact_key_("the exact count of " + name), plain_key_("the count of " + name) {}

Result PgCursor::GetExactRecordCount(std::int32_t* count) {
    return Count(true, count);
}

Result PgCursor::GetRecordCount(std::int32_t* count) {
    return Count(false, count);
}

Result PgCursor::Count(bool exact, std::int32_t* count) {
    std::any value;
    const Result result = worker_.Call(
        exact ? exact_key_ : plain_key_,
        [counter = counter_, exact](std::any& out) {
            std::int32_t counted = -1;
            const Result made =
                exact ? counter->GetExactRecordCount(&counted) : counter->GetRecordCount(&counted);
            out = counted;
            return made;
        },
        &context_.waits, context_.errors, &value);
    if (result == code::Ok) {
        *count = std::any_cast<std::int32_t>(value);
    }
    return result;
}

} // namespace engine
