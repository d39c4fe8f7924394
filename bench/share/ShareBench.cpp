// Counting the monitor's three tables where they live, side by side in one run: a local
// folder, the test share in user space under each of its client caches, and a real SMB
// share (smbd on 127.0.0.1:445, mounted through smbnetfs).
//
//   Tick/<place>        one tick: the three held tables counted; for the test share also
//                       the operations that reached it a tick (reads, and all of them)
//   AppendToCount/<place>  from an append on the server's side to a count that shows it
//   WindowLag/<place>   from an append to the window's count of it, ticking every 1500 ms
//   ServeLag/<place>    from an append to its count on dbengine serve's page (--interval 1)
//   StalledTick/<place>/<stall>  ticks every 1500 ms while the share stops answering:
//                       blocked (the test share held, smbd frozen) or failing (every
//                       operation failing after 3 s, smbd stopped); the longest tick
//                       against the engine's budget of 250 ms
//   CloseWhileBlocked/<place>  closing the three tables, the database and the engine
//                       while the share holds a count
//   LocalCount/<how>    one exact count in a local folder: on the caller's thread as the
//                       engine makes it, or made a job of a database worker (a hop to
//                       its thread and back per count)
//   Hop/<how>           the hop alone: the worker's (a lock and a condition variable), or
//                       a handoff where both threads spin, the cheapest there is
//
// The test share and the SMB share need root and /dev/fuse; a place that cannot be set up
// is skipped with the reason.

#include "HttpExchange.h"
#include "MetricsText.h"
#include "PxWriter.h"
#include "ServeProcess.h"
#include "SmbShare.h"
#include "TestShare.h"
#include "engine/TableAccess.h"
#include "work/DatabaseWorker.h"

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using tables::test::PxWriter;

constexpr const char* Tables[] = {"TakipData.DB", "TakipData2.DB", "TakipData4.DB"};

// Opens the folder and its three tables on `engine`, as the window does; throws saying
// what did not open.
void OpenTables(engine::Engine& engine, const std::string& folder, engine::DatabaseHandle* database,
                std::vector<engine::CursorHandle>* cursors) {
    engine::SessionHandle session = engine::SessionHandle::Null;
    if (engine::StartSession(engine, &session) != engine::code::Ok ||
        engine::OpenNamedDatabase(engine, folder, {}, {}, database) != engine::code::Ok) {
        throw std::runtime_error("the engine did not open the folder");
    }
    for (const char* table : Tables) {
        engine::CursorHandle cursor = engine::CursorHandle::Null;
        engine::CountOutcome failure;
        if (!engine::OpenTableToCount(engine, *database, table, &cursor, &failure)) {
            throw std::runtime_error(failure.failure);
        }
        cursors->push_back(cursor);
    }
}

// One place the tables live: its server's side, its client's side, and what runs it.
class Place {
public:
    static Place* Get(const std::string& name, std::string* why) {
        static std::map<std::string, std::unique_ptr<Place>> places;
        static std::map<std::string, std::string> failures;
        if (const auto found = places.find(name); found != places.end()) {
            return found->second.get();
        }
        if (const auto failed = failures.find(name); failed != failures.end()) {
            *why = failed->second;
            return nullptr;
        }
        try {
            auto place = std::make_unique<Place>(name);
            return places.emplace(name, std::move(place)).first->second.get();
        } catch (const std::exception& error) {
            *why = failures[name] = error.what();
            return nullptr;
        }
    }

    explicit Place(const std::string& name) {
        std::string pattern = "/tmp/share-bench-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        folder_ = pattern;
        std::string why;
        if (name == "local") {
            server_ = client_ = folder_ + "/server";
            std::filesystem::create_directories(server_);
        } else if (name == "smb") {
            if (!sharetest::SmbShare::Available(&why)) {
                throw std::runtime_error(why);
            }
            smb_ = std::make_unique<sharetest::SmbShare>(folder_ + "/server", folder_ + "/state");
            server_ = smb_->Server();
            client_ = smb_->Client();
        } else {
            if (!sharetest::TestShare::Available(&why)) {
                throw std::runtime_error(why);
            }
            share_ = std::make_unique<sharetest::TestShare>(folder_ + "/server", folder_ + "/client",
                                                            name.substr(name.find('_') + 1));
            server_ = share_->Server();
            client_ = share_->Client();
        }
        for (const char* table : Tables) {
            if (!PxWriter::Create(server_ + "/" + table, 300)) {
                throw std::runtime_error("pxlib could not write a table");
            }
        }
        // Ticks back to back would spend the window's budget of waiting within a second and
        // measure counts that gave up: these wait for every answer.
        engine::EngineOptions unbounded;
        unbounded.count_wait_per_second = 0ms;
        engine_ = engine::CreateEngineWith(unbounded);
        OpenTables(*engine_, client_, &database_, &cursors_);
    }

    ~Place() {
        engine_->Exit();
        smb_.reset();
        share_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    std::int32_t Count(std::size_t table) { return engine::CountRecords(*engine_, cursors_[table]); }
    void Append(std::size_t table, int records) {
        if (!PxWriter::Append(server_ + "/" + Tables[table], records)) {
            throw std::runtime_error("pxlib could not append");
        }
    }
    const std::string& Client() const { return client_; }
    const std::string& Folder() const { return folder_; }
    sharetest::TestShare* Share() { return share_.get(); }
    sharetest::SmbShare* Smb() { return smb_.get(); }

private:
    std::string folder_;
    std::string server_;
    std::string client_;
    std::unique_ptr<sharetest::TestShare> share_;
    std::unique_ptr<sharetest::SmbShare> smb_;
    std::unique_ptr<engine::Engine> engine_;
    engine::DatabaseHandle database_ = engine::DatabaseHandle::Null;
    std::vector<engine::CursorHandle> cursors_;
};

Place* Setup(benchmark::State& state, const std::string& name) {
    std::string why;
    Place* place = Place::Get(name, &why);
    if (place == nullptr) {
        state.SkipWithError(why.c_str());
    }
    return place;
}

void Tick(benchmark::State& state, const std::string& name) {
    Place* place = Setup(state, name);
    if (place == nullptr) {
        return;
    }
    if (place->Share() != nullptr) {
        place->Share()->ResetCounts();
    }
    int failed = 0;
    for (auto _ : state) {
        for (std::size_t table = 0; table < 3; ++table) {
            failed += place->Count(table) < 0 ? 1 : 0;
        }
    }
    state.counters["failed counts"] = failed;
    if (place->Share() != nullptr) {
        const auto reached = place->Share()->Counts();
        state.counters["reads/tick"] =
            benchmark::Counter(static_cast<double>(reached.at("read")), benchmark::Counter::kAvgIterations);
        state.counters["ops/tick"] =
            benchmark::Counter(static_cast<double>(reached.at("total")), benchmark::Counter::kAvgIterations);
    }
}

void AppendToCount(benchmark::State& state, const std::string& name) {
    Place* place = Setup(state, name);
    if (place == nullptr) {
        return;
    }
    int stale = 0;
    for (auto _ : state) {
        const std::int32_t before = place->Count(0);
        place->Append(0, 1);
        const auto appended = Clock::now();
        // The first count after the append should show it; the further ones are stale.
        while (place->Count(0) == before) {
            ++stale;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - appended).count());
    }
    state.counters["stale counts"] = static_cast<double>(stale);
}

// A ticker as the window's timer is: the three counts every 1500 ms, the last of them kept.
void WindowLag(benchmark::State& state, const std::string& name) {
    Place* place = Setup(state, name);
    if (place == nullptr) {
        return;
    }
    std::mutex mutex;
    std::condition_variable shown;
    std::int32_t latest = place->Count(0);
    std::atomic<bool> stop{false};
    double longest = 0;
    std::thread ticker([&] {
        while (!stop) {
            const auto next = Clock::now() + 1500ms;
            {
                const std::lock_guard lock(mutex);
                latest = place->Count(0);
                place->Count(1);
                place->Count(2);
            }
            shown.notify_all();
            std::this_thread::sleep_until(next);
        }
    });
    for (auto _ : state) {
        std::unique_lock lock(mutex);
        const std::int32_t before = latest;
        place->Append(0, 1);
        const auto appended = Clock::now();
        shown.wait_for(lock, 10s, [&] { return latest != before; });
        const double lag = std::chrono::duration<double>(Clock::now() - appended).count();
        state.SetIterationTime(lag);
        longest = std::max(longest, lag);
        lock.unlock();
        // The next append falls anywhere in the tick.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::rand() % 1500));
    }
    stop = true;
    ticker.join();
    state.counters["longest ms"] = longest * 1000;
}

void ServeLag(benchmark::State& state, const std::string& name) {
    Place* place = Setup(state, name);
    if (place == nullptr) {
        return;
    }
    const std::string aliases = place->Folder() + "/aliases.conf";
    std::ofstream(aliases) << "[Bench]\nPATH = " << place->Client() << "\n";
    ::setenv("DBENGINE_CONFIG", aliases.c_str(), 1);
    ServeProcess serve({"--listen", "127.0.0.1:0", "--interval", "1", "Bench:TakipData.DB"},
                       place->Folder() + "/serve.err");
    const int port = serve.Port();
    if (port == 0) {
        state.SkipWithError("dbengine serve did not start");
        return;
    }
    const std::string sample = R"(alias="Bench",table="TakipData.DB")";
    const auto shown = [&] {
        const auto samples = Samples(Get(port, "/metrics").body, "dbengine_table_records");
        return samples.count(sample) != 0 ? samples.at(sample) : std::string();
    };
    const auto deadline = Clock::now() + 10s;
    while (shown().empty() && Clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    double longest = 0;
    for (auto _ : state) {
        const std::string before = shown();
        place->Append(0, 1);
        const auto appended = Clock::now();
        while (shown() == before && Clock::now() - appended < 10s) {
            std::this_thread::sleep_for(5ms);
        }
        const double lag = std::chrono::duration<double>(Clock::now() - appended).count();
        state.SetIterationTime(lag);
        longest = std::max(longest, lag);
        std::this_thread::sleep_for(std::chrono::milliseconds(std::rand() % 1000));
    }
    serve.Process().Signal(SIGTERM);
    serve.Process().Wait(10s);
    state.counters["longest ms"] = longest * 1000;
}

// An engine of its own on a place's three tables, as the window opens them.
class Monitor {
public:
    explicit Monitor(const std::string& folder) : engine_(engine::CreateEngine()) {
        OpenTables(*engine_, folder, &database_, &cursors_);
    }
    ~Monitor() { Close(); }

    // One tick's counts; whether all three counted.
    bool Tick() {
        bool all = true;
        for (const engine::CursorHandle cursor : cursors_) {
            all = engine::CountRecords(*engine_, cursor) >= 0 && all;
        }
        return all;
    }
    void Close() {
        if (!engine_) {
            return;
        }
        for (engine::CursorHandle& cursor : cursors_) {
            engine_->CloseCursor(&cursor);
        }
        engine_->CloseDatabase(&database_);
        engine_->Exit();
        engine_.reset();
    }

private:
    std::unique_ptr<engine::Engine> engine_;
    engine::DatabaseHandle database_ = engine::DatabaseHandle::Null;
    std::vector<engine::CursorHandle> cursors_;
};

// Stops a place's share answering, as `stall` says, and lets it answer again.
bool Stall(Place& place, const std::string& stall, bool on) {
    if (sharetest::TestShare* share = place.Share()) {
        share->Tell(stall == "blocked" ? (on ? "block" : "release") : (on ? "fail 3000" : "fail off"));
        return true;
    }
    if (sharetest::SmbShare* smb = place.Smb()) {
        if (stall == "blocked") {
            on ? smb->FreezeServer() : smb->ThawServer();
        } else {
            on ? smb->StopServer() : smb->StartServer();
        }
        return true;
    }
    return false;
}

void StalledTick(benchmark::State& state, const std::string& name, const std::string& stall) {
    Place* place = Setup(state, name);
    if (place == nullptr) {
        return;
    }
    auto monitor = std::make_unique<Monitor>(place->Client());
    if (!monitor->Tick()) {
        state.SkipWithError("the tables did not count before the stall");
        return;
    }
    Stall(*place, stall, true);
    double longest = 0;
    auto next = Clock::now();
    for (auto _ : state) {
        std::this_thread::sleep_until(next);
        next += 1500ms;
        const auto start = Clock::now();
        monitor->Tick();
        const double took = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(took);
        longest = std::max(longest, took);
    }
    Stall(*place, stall, false);
    // Back to counting before the next benchmark: the client may take seconds to connect again.
    const auto deadline = Clock::now() + 60s;
    while (!monitor->Tick() && Clock::now() < deadline) {
        std::this_thread::sleep_for(1500ms);
    }
    state.counters["longest ms"] = longest * 1000;
}

void CloseWhileBlocked(benchmark::State& state, const std::string& name) {
    Place* place = Setup(state, name);
    if (place == nullptr) {
        return;
    }
    for (auto _ : state) {
        auto monitor = std::make_unique<Monitor>(place->Client());
        Stall(*place, "blocked", true);
        monitor->Tick();
        const auto start = Clock::now();
        monitor.reset();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        Stall(*place, "blocked", false);
        // The look that the share held ends before the next round.
        std::this_thread::sleep_for(500ms);
    }
}

// A job that counts one table with an engine of the worker's thread, as a hop per count
// would.
class CountJob final : public engine::DatabaseJob {
public:
    CountJob(engine::Engine& engine, engine::CursorHandle cursor)
        : DatabaseJob("the count"), engine_(engine), cursor_(cursor) {}
    engine::Result Run(const engine::JobRun&) override {
        return engine_.GetExactRecordCount(cursor_, &count);
    }
    std::int32_t count = -1;

private:
    engine::Engine& engine_;
    engine::CursorHandle cursor_;
};

class NothingJob final : public engine::DatabaseJob {
public:
    NothingJob() : DatabaseJob("nothing") {}
    engine::Result Run(const engine::JobRun&) override { return engine::code::Ok; }
};

void LocalCount(benchmark::State& state, bool hop) {
    Place* place = Setup(state, "local");
    if (place == nullptr) {
        return;
    }
    const std::unique_ptr<engine::Engine> engine = engine::CreateEngine();
    engine::SessionHandle session = engine::SessionHandle::Null;
    engine::DatabaseHandle database = engine::DatabaseHandle::Null;
    engine::CursorHandle cursor = engine::CursorHandle::Null;
    engine::CountOutcome failure;
    if (engine::StartSession(*engine, &session) != engine::code::Ok ||
        engine::OpenNamedDatabase(*engine, place->Client(), {}, {}, &database) != engine::code::Ok ||
        !engine::OpenTableToCount(*engine, database, Tables[0], &cursor, &failure)) {
        state.SkipWithError("the local table did not open");
        return;
    }
    std::int32_t count = -1;
    if (hop) {
        engine::DatabaseWorker worker;
        engine::ErrorStack errors;
        const auto job = std::make_shared<CountJob>(*engine, cursor);
        for (auto _ : state) {
            benchmark::DoNotOptimize(worker.Call(job, engine::Deadline::In(1s), {}, errors));
        }
        count = job->count;
    } else {
        for (auto _ : state) {
            benchmark::DoNotOptimize(engine->GetExactRecordCount(cursor, &count));
        }
    }
    if (count < 0) {
        state.SkipWithError("the count failed");
    }
    engine->Exit();
}

void WorkerHop(benchmark::State& state) {
    engine::DatabaseWorker worker;
    engine::ErrorStack errors;
    const auto job = std::make_shared<NothingJob>();
    for (auto _ : state) {
        benchmark::DoNotOptimize(worker.Call(job, engine::Deadline::In(1s), {}, errors));
    }
}

// Both threads spin on one word: the caller sets it, the other thread answers. No sleep,
// no wake-up, and a core taken whole by the waiting thread.
void SpinningHop(benchmark::State& state) {
    std::atomic<int> turn{0};
    std::thread other([&] {
        for (;;) {
            int seen = turn.load(std::memory_order_acquire);
            while (seen == 0) {
                seen = turn.load(std::memory_order_acquire);
            }
            if (seen < 0) {
                return;
            }
            turn.store(0, std::memory_order_release);
        }
    });
    for (auto _ : state) {
        turn.store(1, std::memory_order_release);
        while (turn.load(std::memory_order_acquire) != 0) {
        }
    }
    turn.store(-1, std::memory_order_release);
    other.join();
}

const char* Places[] = {"local", "share_kept", "share_uncached", "share_none", "smb"};

int Register() {
    for (const char* place : Places) {
        benchmark::RegisterBenchmark((std::string("Tick/") + place).c_str(), Tick, place)
            ->Unit(benchmark::kMicrosecond);
    }
    for (const char* place : Places) {
        benchmark::RegisterBenchmark((std::string("AppendToCount/") + place).c_str(), AppendToCount, place)
            ->UseManualTime()
            ->Iterations(50)
            ->Unit(benchmark::kMillisecond);
    }
    for (const char* place : Places) {
        benchmark::RegisterBenchmark((std::string("WindowLag/") + place).c_str(), WindowLag, place)
            ->UseManualTime()
            ->Iterations(6)
            ->Unit(benchmark::kMillisecond);
    }
    for (const char* place : Places) {
        benchmark::RegisterBenchmark((std::string("ServeLag/") + place).c_str(), ServeLag, place)
            ->UseManualTime()
            ->Iterations(6)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("LocalCount/caller_thread", LocalCount, false)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("LocalCount/through_worker", LocalCount, true)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Hop/worker", WorkerHop)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Hop/spinning", SpinningHop)->Unit(benchmark::kMicrosecond);
    // The shares stalled last, since a client may take a while to be itself again.
    for (const char* place : {"share_kept", "smb"}) {
        benchmark::RegisterBenchmark((std::string("CloseWhileBlocked/") + place).c_str(), CloseWhileBlocked,
                                     place)
            ->UseManualTime()
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
        for (const char* stall : {"blocked", "failing"}) {
            benchmark::RegisterBenchmark((std::string("StalledTick/") + place + "/" + stall).c_str(),
                                         StalledTick, place, stall)
                ->UseManualTime()
                ->Iterations(6)
                ->Unit(benchmark::kMillisecond);
        }
    }
    return 0;
}

const int registered = Register();

} // namespace

BENCHMARK_MAIN();
