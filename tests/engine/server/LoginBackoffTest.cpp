#include "server/LoginBackoff.h"

#include "ErrorEntries.h"
#include "ErrorStack.h"
#include "server/LoginBackoffs.h"

#include <chrono>
#include <gtest/gtest.h>

namespace {

namespace code = engine::code;
using engine::LoginBackoff;
using namespace std::chrono_literals;
using Clock = LoginBackoff::Clock;

// When a refused login may be tried again: a pause after each refusal, twice the one
// before, from a minute up to the longest; at once with another password; and the pauses
// start over once a login is accepted.
TEST(LoginBackoffTest, ARefusedLoginWaitsAPauseThatGrowsWithEachRefusal) {
    struct Step {
        const char* what;
        std::chrono::seconds at; // from the first refusal
        enum { Try, Refuse, Accept } event;
        const char* password;
        bool may_try; // for Try
    };
    const Step steps[] = {
        {"the first try", 0s, Step::Try, "old", true},
        {"refused", 0s, Step::Refuse, "old", false},
        {"at once again", 1s, Step::Try, "old", false},
        {"within the first minute", 59s, Step::Try, "old", false},
        {"another password at once", 59s, Step::Try, "new", true},
        {"after the first minute", 60s, Step::Try, "old", true},
        {"refused again", 60s, Step::Refuse, "old", false},
        {"a minute later", 120s, Step::Try, "old", false},
        {"two minutes later", 180s, Step::Try, "old", true},
        {"refused a third time", 180s, Step::Refuse, "old", false},
        {"four minutes later", 420s, Step::Try, "old", true},
        {"refused a fourth time", 420s, Step::Refuse, "old", false},
        {"refused a fifth time", 900s, Step::Refuse, "old", false},
        {"refused a sixth time", 1860s, Step::Refuse, "old", false},
        {"fifteen minutes later", 2760s, Step::Try, "old", false},
        {"sixteen minutes later: the longest pause", 2820s, Step::Try, "old", true},
        {"accepted", 2820s, Step::Accept, "old", false},
        {"refused after the accepted one", 2830s, Step::Refuse, "old", false},
        {"a minute after that", 2890s, Step::Try, "old", true},
        {"another password refused", 2890s, Step::Refuse, "new", false},
        {"the old one at once: the pause is the new password's", 2891s, Step::Try, "old", true},
        {"the new one waits its first minute", 2891s, Step::Try, "new", false},
    };
    LoginBackoff backoff;
    const Clock::time_point start{};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        engine::ErrorStack errors;
        const Clock::time_point now = start + step.at;
        switch (step.event) {
        case Step::Try:
            EXPECT_EQ(backoff.MayTry(step.password, now, errors), step.may_try);
            EXPECT_EQ(errors.Size() > 0, !step.may_try);
            break;
        case Step::Refuse:
            EXPECT_EQ(backoff.Refused(step.password, "refused", now, errors), code::LoginRefused);
            break;
        case Step::Accept:
            backoff.Accepted();
            break;
        }
    }
}

// A try held back says what the refusal said, word for word, so that a program that
// tells a failure when its words change tells it once.
TEST(LoginBackoffTest, ATryHeldBackSaysWhatTheRefusalSaid) {
    LoginBackoff backoff;
    engine::ErrorStack refused;
    const Clock::time_point now{};
    ASSERT_EQ(backoff.Refused("", "FATAL:  password authentication failed for user \"monitor\"\nDETAIL:  x",
                              now, refused),
              code::LoginRefused);
    engine::ErrorStack held;
    EXPECT_FALSE(backoff.MayTry("", now + 10s, held));
    EXPECT_EQ(ErrorEntries(held), ErrorEntries(refused));
    EXPECT_EQ(ErrorEntries(refused),
              "FATAL:  password authentication failed for user \"monitor\"\n"
              "DETAIL:  x\n"
              "the same login is tried again only after a pause, a minute at first and "
              "longer after each refusal\n");
    EXPECT_EQ(held.Entry(1)->code, code::LoginRefused);
}

TEST(LoginBackoffTest, OnlyClass28IsARefusedLogin) {
    for (const char* state : {"28000", "28P01"}) {
        EXPECT_TRUE(LoginBackoff::IsRefusal(state)) << state;
    }
    for (const char* state : {"", "08001", "3D000", "53300", "57P03", "28", "2800"}) {
        EXPECT_FALSE(LoginBackoff::IsRefusal(state)) << state;
    }
}

// One backoff for each alias and user, shared by every database opened for them.
TEST(LoginBackoffTest, EachAliasAndUserHasOne) {
    engine::LoginBackoffs logins;
    const auto first = logins.For("Vorn2002", "monitor");
    EXPECT_EQ(logins.For("Vorn2002", "monitor"), first);
    EXPECT_NE(logins.For("Vorn2002", "other"), first);
    EXPECT_NE(logins.For("Other", "monitor"), first);
}

} // namespace
