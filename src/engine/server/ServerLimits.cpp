#include "server/ServerLimits.h"

#include "server/AliasParameters.h"

#include <optional>

namespace engine {

Result ServerLimits::Read(AliasParameters& parameters, ServerLimits* limits) {
    std::optional<std::int64_t> connect_timeout;
    std::optional<std::int64_t> count_timeout;
    std::optional<std::int64_t> exact_limit;
    Result result = parameters.Number("CONNECT TIMEOUT", 1, 3600, &connect_timeout);
    if (result == code::Ok) {
        result = parameters.Number("COUNT TIMEOUT", 1, 600'000, &count_timeout);
    }
    if (result == code::Ok) {
        result = parameters.Number("EXACT COUNT LIMIT", 0, INT32_MAX, &exact_limit);
    }
    if (result != code::Ok) {
        return result;
    }
    limits->connect_timeout_ =
        connect_timeout ? std::chrono::seconds(*connect_timeout) : DefaultConnectTimeout;
    limits->count_timeout_ = count_timeout ? std::chrono::milliseconds(*count_timeout) : DefaultCountTimeout;
    limits->exact_count_limit_ = exact_limit.value_or(DefaultExactCountLimit);
    return code::Ok;
}

Deadline ServerLimits::ConnectDeadline(Deadline::Clock::time_point now) const {
    return Deadline::In(connect_timeout_, now);
}

Deadline ServerLimits::OpenDeadline(bool connected, Deadline::Clock::time_point now) const {
    return Deadline::In(connected ? connect_timeout_ : 2 * connect_timeout_, now);
}

Deadline ServerLimits::CountDeadline(bool connected, Deadline::Clock::time_point now) const {
    return Deadline::In(
        connected ? Deadline::Clock::duration(count_timeout_) : count_timeout_ + connect_timeout_, now);
}

} // namespace engine
