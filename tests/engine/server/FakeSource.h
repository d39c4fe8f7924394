#pragma once

#include "ErrorStack.h"
#include "server/DatabaseSource.h"
#include "server/TableSource.h"
#include "work/DatabaseJob.h"
#include "work/WakeEvent.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <poll.h>
#include <string>

namespace servertest {

// A server of the test's own behind the one server table: each count takes the
// statements and the time the test gives it, keeps to its deadline as a server that
// cancels at its statement timeout does (or, frozen, does not), and answers with the
// rows or the codes the test scripts. Made on the test's thread, used on the worker's.
class FakeSource final : public engine::DatabaseSource {
public:
    using Result = engine::Result;

    struct Script {
        std::int64_t rows = 3;
        bool skipped = false;
        // Each count's statements, each taking `statement` unless its deadline comes first.
        int statements = 1;
        std::chrono::milliseconds statement{0};
        // A frozen server: a statement takes its time whatever the deadline.
        bool frozen = false;
        // What the next calls of the counts give instead of their answer.
        std::deque<Result> failures;
        // What following the name gives.
        Result follow = engine::code::Ok;
    };

    class Table final : public engine::TableSource {
    public:
        explicit Table(FakeSource& source) : source_(source) {}

        Result Exact(std::int64_t limit, const engine::JobRun& run, std::int64_t* rows,
                     bool* skipped) override {
            if (const Result result = source_.Statements(run); result != engine::code::Ok) {
                return result;
            }
            const std::lock_guard lock(source_.mutex_);
            *rows = source_.script_.rows;
            *skipped = source_.script_.skipped && limit >= 0;
            return engine::code::Ok;
        }

        Result Estimate(const engine::JobRun& run, std::int64_t* rows) override {
            if (const Result result = source_.Statements(run); result != engine::code::Ok) {
                return result;
            }
            const std::lock_guard lock(source_.mutex_);
            *rows = source_.script_.rows;
            return engine::code::Ok;
        }

        Result Follow(const engine::JobRun& run) override {
            ++source_.follows;
            const std::lock_guard lock(source_.mutex_);
            return source_.script_.follow == engine::code::Ok
                       ? engine::code::Ok
                       : run.errors.Raise(source_.script_.follow, 0, "followed");
        }

    private:
        FakeSource& source_;
    };

    explicit FakeSource(Script script) : script_(std::move(script)) {}

    void Change(const Script& script) {
        const std::lock_guard lock(mutex_);
        script_ = script;
    }

    bool Connected() const override { return true; }
    Result Connect(const engine::JobRun& /*run*/) override {
        ++connects;
        return engine::code::Ok;
    }
    Result OpenTable(std::string_view /*name*/, const engine::JobRun& /*run*/,
                     std::unique_ptr<engine::TableSource>* table) override {
        *table = std::make_unique<Table>(*this);
        return engine::code::Ok;
    }

    // How often the counts ran, and the name was followed.
    std::atomic<int> runs{0};
    std::atomic<int> follows{0};
    std::atomic<int> connects{0};

private:
    // One count's statements; ServerTimeout once the deadline cuts one short.
    Result Statements(const engine::JobRun& run) {
        ++runs;
        int statements = 0;
        std::chrono::milliseconds time{};
        bool frozen = false;
        {
            const std::lock_guard lock(mutex_);
            if (!script_.failures.empty()) {
                const Result failure = script_.failures.front();
                script_.failures.pop_front();
                return run.errors.Raise(failure, 0, "scripted");
            }
            statements = script_.statements;
            time = script_.statement;
            frozen = script_.frozen;
        }
        for (int statement = 0; statement < statements; ++statement) {
            const auto allowed =
                frozen ? time
                       : std::chrono::duration_cast<std::chrono::milliseconds>(run.deadline.Within(time));
            pollfd wake{run.wake.Fd(), POLLIN, 0};
            ::poll(&wake, 1, static_cast<int>(allowed.count()));
            if (run.wake.Signalled()) {
                return run.errors.Raise(engine::code::ServerLost, 0, "the database is being closed");
            }
            if (allowed < time) {
                return run.errors.Raise(engine::code::ServerTimeout, 0, "cancelled at its deadline");
            }
        }
        return engine::code::Ok;
    }

    std::mutex mutex_;
    Script script_;
};

} // namespace servertest
