#include "odbc/OdbcSession.h"

#include "ErrorStack.h"
#include "work/WaitBudget.h"

#include <algorithm>
#include <any>
#include <system_error>
#include <thread>

namespace engine {

OdbcSession::OdbcSession(const OdbcLibrary& odbc, std::shared_ptr<const OdbcSettings> settings)
    : connection_(odbc, std::move(settings)) {}

OdbcSession::~OdbcSession() = default;

Result OdbcSession::Run(const std::string& key, Job job, std::chrono::milliseconds longest,
                        WaitBudget* budget, ErrorStack& errors, std::int64_t* value) {
    using Clock = WaitBudget::Clock;
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + longest;
    for (;;) {
        const Clock::time_point now = Clock::now();
        const Result result =
            RunOnce(key, job, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now), budget,
                    errors, value);
        // A call without a budget (an open) may wait its whole time, also for a count
        // that another call left under way; a count never waits behind another.
        if (result != code::ServerBusy || budget != nullptr || Clock::now() >= deadline) {
            return result;
        }
        std::this_thread::sleep_for(RetryPause);
    }
}

Result OdbcSession::RunOnce(const std::string& key, const Job& job, std::chrono::milliseconds longest,
                            WaitBudget* budget, ErrorStack& errors, std::int64_t* value) {
    using Clock = WaitBudget::Clock;
    const Clock::time_point start = Clock::now();
    std::chrono::milliseconds wait = longest;
    if (budget != nullptr) {
        if (const std::optional<Clock::duration> allowance = budget->Allowance(start)) {
            wait = std::min(wait, std::chrono::duration_cast<std::chrono::milliseconds>(*allowance));
        }
    }
    // A budget of its own bounds this one wait; zero would mean no bound at all.
    WaitBudget bound(std::max(wait, std::chrono::milliseconds(1)));
    busy_ = true;
    std::any answer;
    const Result result = worker_.Call(
        key,
        [this, job](std::any& number) {
            std::int64_t counted = 0;
            const Result code = job(connection_, worker_.ThreadErrors(), &counted);
            number = counted;
            busy_ = false;
            return code;
        },
        &bound, errors, &answer);
    if (budget != nullptr) {
        budget->Spend(Clock::now() - start);
    }
    if (const auto* number = std::any_cast<std::int64_t>(&answer); number != nullptr) {
        *value = *number;
    }
    return result;
}

void OdbcSession::Close(std::unique_ptr<OdbcSession> session) {
    if (!session || !session->busy_) {
        return;
    }
    try {
        std::thread([ending = std::move(session)]() mutable { ending.reset(); }).detach();
    } catch (const std::system_error&) {
        // Without a thread of its own the session ends here, once its call returns.
    }
}

} // namespace engine
