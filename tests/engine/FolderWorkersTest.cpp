#include "paradox/FolderWorkers.h"

#include "ErrorStack.h"
#include "work/WaitBudget.h"

#include <chrono>
#include <future>
#include <gtest/gtest.h>

// The Paradox driver's workers, one a folder: what keeps a worker after its last database
// closed is only a job that is still under way, such as a look that a share holds.
namespace {

namespace code = engine::code;
using namespace std::chrono_literals;
using engine::DatabaseWorker;
using engine::FolderWorkers;

class HeldJob final : public engine::DatabaseJob {
public:
    explicit HeldJob(std::shared_future<void> until) : DatabaseJob("a look"), until_(std::move(until)) {}
    engine::Result Run(const engine::JobRun&) override {
        until_.wait();
        return code::Ok;
    }

private:
    std::shared_future<void> until_;
};

TEST(FolderWorkersTest, AWorkerOutlivesItsLastDatabaseOnlyWhileAJobIsUnderWay) {
    FolderWorkers workers(1500ms);
    DatabaseWorker& first = workers.Take("/srv/a");
    EXPECT_EQ(&workers.Take("/srv/a"), &first) << "a folder has one worker";
    DatabaseWorker& other = workers.Take("/srv/b");
    EXPECT_NE(&other, &first);
    EXPECT_EQ(workers.Size(), 2u);
    workers.Give(first);
    workers.Give(first);
    EXPECT_EQ(workers.Size(), 1u) << "a worker that nothing uses and that is idle ends";

    // The share holds a job of the last database of its folder, which then closes.
    std::promise<void> release;
    engine::ErrorStack errors;
    engine::WaitBudget tick(10ms);
    EXPECT_EQ(other.Call(std::make_shared<HeldJob>(release.get_future().share()), engine::Deadline::In(1s),
                         {&tick}, errors),
              code::ShareBusy);
    workers.Give(other);
    EXPECT_EQ(workers.Size(), 1u) << "the worker stays while its job is held";
    // The folder opened again gets the same worker, whose next job waits behind the held one.
    EXPECT_EQ(&workers.Take("/srv/b"), &other);
    workers.Give(other);

    release.set_value();
    ASSERT_TRUE(other.Idle(5s));
    workers.Take("/srv/c");
    EXPECT_EQ(workers.Size(), 1u) << "once its job has ended, the worker that nothing uses ends";
}

} // namespace
