#include "../FailingAllocator.h"
#include "../server/FakeSource.h"
#include "ErrorStack.h"
#include "PasswordList.h"
#include "server/ServerDatabase.h"
#include "server/ServerLimits.h"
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

// The same for a server table's counts, the worker's call, the table's rules and the
// hand-over of the answer together, both counts, once the table is open.
TEST(WorkerAllocationTest, ACountOfAServerTableAllocatesNothing) {
    engine::ErrorStack errors;
    engine::PasswordList passwords;
    engine::WaitBudget budget(250ms);
    const engine::DriverContext context{errors, passwords, "VornChart", {budget, nullptr, 1500ms}};
    std::unique_ptr<engine::DriverDatabase> database;
    ASSERT_EQ(engine::ServerDatabase::Open(
                  context, engine::ServerLimits(),
                  std::make_unique<servertest::FakeSource>(servertest::FakeSource::Script{}), &database),
              code::Ok);
    std::unique_ptr<engine::DriverCursor> table;
    ASSERT_EQ(database->OpenTable({"TakipData.DB", engine::OpenMode::ReadOnly}, &table), code::Ok);
    std::int32_t count = -1;
    ASSERT_EQ(table->GetExactRecordCount(&count), code::Ok);
    FailingAllocator::FailAfter(0);
    engine::Result result = code::Ok;
    for (int tick = 0; tick < 100 && result == code::Ok; ++tick) {
        result = table->GetExactRecordCount(&count);
        if (result == code::Ok) {
            result = table->GetRecordCount(&count);
        }
    }
    FailingAllocator::Disarm();
    EXPECT_EQ(result, code::Ok);
    EXPECT_FALSE(FailingAllocator::Failed());
    EXPECT_EQ(count, 3);
}

} // namespace
