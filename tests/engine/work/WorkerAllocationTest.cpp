#include "../FailingAllocator.h"
#include "ErrorStack.h"
#include "work/DatabaseWorker.h"
#include "work/WaitBudget.h"

#include <chrono>
#include <gtest/gtest.h>

namespace {

namespace code = engine::code;
using namespace std::chrono_literals;

class Counting final : public engine::DatabaseJob {
public:
    Counting() : DatabaseJob("the count of T") {}
    engine::Result Run(const engine::JobRun& /*run*/) override {
        ++count;
        return code::Ok;
    }
    int count = 0;
};

// A call of the same job, tick after tick, makes nothing on the heap, on either thread:
// the allocator fails any allocation made while it is armed.
TEST(WorkerAllocationTest, ACallOfAJobMadeOnceAllocatesNothing) {
    engine::DatabaseWorker worker(1500ms);
    engine::ErrorStack errors;
    engine::WaitBudget budget(250ms);
    const auto job = std::make_shared<Counting>();
    ASSERT_EQ(worker.Call(job, engine::Deadline::In(1s), {&budget}, errors), code::Ok);
    FailingAllocator::FailAfter(0);
    engine::Result result = code::Ok;
    for (int tick = 0; tick < 100 && result == code::Ok; ++tick) {
        result = worker.Call(job, engine::Deadline::In(1s), {&budget}, errors);
    }
    FailingAllocator::Disarm();
    EXPECT_EQ(result, code::Ok);
    EXPECT_FALSE(FailingAllocator::Failed());
    EXPECT_EQ(job->count, 101);
}

} // namespace
