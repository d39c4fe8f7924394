#include "CountOptions.h"

#include "Invocation.h"

#include <charconv>
#include <string_view>

namespace dbengine {

namespace {

// A whole number of seconds from 1 to the longest interval, in plain digits.
std::optional<std::chrono::seconds> WatchSeconds(std::string_view text) {
    long long seconds = 0;
    const char* end = text.data() + text.size();
    const auto [stop, failure] = std::from_chars(text.data(), end, seconds);
    if (text.empty() || text.front() == '-' || failure != std::errc() || stop != end || seconds < 1 ||
        seconds > CountOptions::MaxWatchInterval.count()) {
        return std::nullopt;
    }
    return std::chrono::seconds(seconds);
}

} // namespace

bool CountOptions::Read(const Invocation& invocation, std::string* problem) {
    password_stdin_ = invocation.Has("--password-stdin");
    watch_.reset();
    if (const std::optional<std::string> value = invocation.Value("--watch")) {
        watch_ = WatchSeconds(*value);
        if (!watch_) {
            *problem = "--watch takes a whole number of seconds from 1 to 86400, not \"" + *value + "\"";
            return false;
        }
    }
    return true;
}

} // namespace dbengine
