#include "server/ServerLimits.h"

#include "ErrorEntries.h"
#include "ErrorStack.h"
#include "server/AliasParameters.h"

#include <gtest/gtest.h>

namespace {

namespace code = engine::code;
using namespace std::chrono_literals;
using engine::ServerLimits;

ServerLimits Read(std::vector<std::pair<std::string, std::string>> params, engine::Result expected,
                  engine::ErrorStack& errors) {
    const engine::AliasDescription alias{"Vorn2002", std::move(params)};
    engine::AliasParameters parameters(alias, errors);
    ServerLimits limits;
    EXPECT_EQ(ServerLimits::Read(parameters, &limits), expected) << ErrorEntries(errors);
    return limits;
}

TEST(ServerLimitsTest, EachLimitHasItsDefaultAndItsRange) {
    engine::ErrorStack errors;
    const ServerLimits defaults = Read({}, code::Ok, errors);
    EXPECT_EQ(defaults.ConnectTimeout(), 5s);
    EXPECT_EQ(defaults.CountTimeout(), 100ms);
    EXPECT_EQ(defaults.ExactCountLimit(), 10'000);
    const ServerLimits set = Read(
        {{"CONNECT TIMEOUT", "7"}, {"COUNT TIMEOUT", "250"}, {"EXACT COUNT LIMIT", "0"}}, code::Ok, errors);
    EXPECT_EQ(set.ConnectTimeout(), 7s);
    EXPECT_EQ(set.CountTimeout(), 250ms);
    EXPECT_EQ(set.ExactCountLimit(), 0);
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"CONNECT TIMEOUT", "0"}, {"COUNT TIMEOUT", "600001"}, {"EXACT COUNT LIMIT", "-1"}}) {
        SCOPED_TRACE(key);
        Read({{key, value}}, code::InvalidParameter, errors);
        EXPECT_NE(ErrorEntries(errors).find(key), std::string::npos) << ErrorEntries(errors);
    }
}

// A job's deadline is its work's: a count has COUNT TIMEOUT for all its statements, an
// open CONNECT TIMEOUT, and a job that must connect first the connect timeout more.
TEST(ServerLimitsTest, EachJobsDeadlineIsTheTimeOfItsWork) {
    engine::ErrorStack errors;
    const ServerLimits limits = Read({{"CONNECT TIMEOUT", "3"}, {"COUNT TIMEOUT", "400"}}, code::Ok, errors);
    const engine::Deadline::Clock::time_point now{};
    EXPECT_EQ(limits.CountDeadline(true, now).At() - now, 400ms);
    EXPECT_EQ(limits.CountDeadline(false, now).At() - now, 3400ms);
    EXPECT_EQ(limits.OpenDeadline(true, now).At() - now, 3s);
    EXPECT_EQ(limits.OpenDeadline(false, now).At() - now, 6s);
    EXPECT_EQ(limits.ConnectDeadline(now).At() - now, 3s);
}

} // namespace
