// vorn-demo-writer: plays the other program that keeps filling the tables VornChart
// watches. It writes real Paradox tables through pxlib, which shares no code with
// VornChart's engine.

#include "PxTable.h"
#include "WriterSchedule.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::array<std::string_view, demo::WriterSchedule::TableCount> TableNames = {
    "TakipData.DB", "TakipData2.DB", "TakipData4.DB"};

// Table 1 grows fastest, table 3 slowest.
constexpr std::array<demo::WriterSchedule::Clock::duration, demo::WriterSchedule::TableCount> MeanIntervals =
    {400ms, 1100ms, 2500ms};

constexpr int MaxAppend = 1'000'000;

int Usage() {
    std::fputs("usage: vorn-demo-writer create DIR\n"
               "       vorn-demo-writer append DIR TABLE N\n"
               "       vorn-demo-writer count DIR [TABLE]\n"
               "       vorn-demo-writer run DIR\n"
               "TABLE is 1, 2, 3 or one of TakipData.DB, TakipData2.DB, TakipData4.DB;\n"
               "N is a number of records from 1 to 1000000. run appends until SIGTERM or SIGINT.\n",
               stderr);
    return 2;
}

// The directory argument; it must exist, since the writer never creates directories.
fs::path Directory(std::string_view argument) {
    fs::path dir(argument);
    std::error_code error;
    if (!fs::is_directory(dir, error)) {
        throw demo::TableError("not a directory: \"" + dir.string() + "\"");
    }
    return dir;
}

// Only the three known names are accepted, so TABLE can never point outside DIR.
std::optional<std::size_t> TableIndex(std::string_view argument) {
    for (std::size_t i = 0; i < TableNames.size(); ++i) {
        if (argument == TableNames[i] || argument == std::to_string(i + 1)) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<int> RecordCount(std::string_view argument) {
    int value = 0;
    auto [end, error] = std::from_chars(argument.data(), argument.data() + argument.size(), value);
    if (error != std::errc() || end != argument.data() + argument.size() || value < 1 || value > MaxAppend) {
        return std::nullopt;
    }
    return value;
}

std::string Now() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// Appends `records` records in one open-append-close round and returns the new count.
std::int32_t AppendBurst(const fs::path& file, int records, std::mt19937& random) {
    demo::PxTable table(file);
    std::uniform_int_distribution<std::int32_t> value(0, 999);
    std::string stamp = Now();
    for (int i = 0; i < records; ++i) {
        table.Append({table.Count() + 1, stamp, value(random)});
    }
    std::int32_t count = table.Count();
    table.Close();
    return count;
}

void Report(std::size_t table, std::int32_t count) {
    std::printf("%s %d\n", std::string(TableNames[table]).c_str(), count);
    std::fflush(stdout);
}

int Create(const fs::path& dir) {
    // All or nothing where it can be seen beforehand: one existing table stops the command
    // before any other is made.
    for (auto name : TableNames) {
        std::error_code error;
        if (fs::exists(dir / name, error)) {
            throw demo::TableError("\"" + (dir / name).string() + "\" exists already");
        }
    }
    for (auto name : TableNames) {
        demo::PxTable::Create(dir / name);
    }
    return 0;
}

int Count(const fs::path& dir, std::optional<std::size_t> only) {
    for (std::size_t i = 0; i < TableNames.size(); ++i) {
        if (!only || *only == i) {
            Report(i, demo::PxTable(dir / TableNames[i]).Count());
        }
    }
    return 0;
}

// Appends on the schedule until SIGTERM or SIGINT arrives. The two signals are blocked
// and taken synchronously as the wait between bursts, so a stop never lands in the
// middle of a write: the current burst completes and its file is closed first.
int Run(const fs::path& dir) {
    for (auto name : TableNames) {
        demo::PxTable(dir / name).Close();
    }
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    if (sigprocmask(SIG_BLOCK, &stop, nullptr) != 0) {
        std::perror("vorn-demo-writer: sigprocmask");
        return 1;
    }

    std::random_device seed;
    std::mt19937 random(seed());
    using Clock = demo::WriterSchedule::Clock;
    demo::WriterSchedule schedule(MeanIntervals, random(), Clock::now());
    for (;;) {
        auto wait = std::max(schedule.NextDue() - Clock::now(), Clock::duration::zero());
        auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait);
        timespec timeout{static_cast<time_t>(seconds.count()),
                         static_cast<long>(std::chrono::nanoseconds(wait - seconds).count())};
        int caught = sigtimedwait(&stop, nullptr, &timeout);
        if (caught > 0) {
            return 0;
        }
        if (errno == EINTR) {
            continue;
        }
        for (const demo::Burst& burst : schedule.TakeDue(Clock::now())) {
            Report(burst.table, AppendBurst(dir / TableNames[burst.table], burst.records, random));
        }
    }
}

int Dispatch(const std::vector<std::string_view>& args) {
    if (args.size() == 2 && args[0] == "create") {
        return Create(Directory(args[1]));
    }
    if (args.size() == 2 && args[0] == "run") {
        return Run(Directory(args[1]));
    }
    if ((args.size() == 2 || args.size() == 3) && args[0] == "count") {
        std::optional<std::size_t> table;
        if (args.size() == 3 && !(table = TableIndex(args[2]))) {
            return Usage();
        }
        return Count(Directory(args[1]), table);
    }
    if (args.size() == 4 && args[0] == "append") {
        auto table = TableIndex(args[2]);
        auto records = RecordCount(args[3]);
        if (!table || !records) {
            return Usage();
        }
        fs::path dir = Directory(args[1]);
        std::mt19937 random(std::random_device{}());
        Report(*table, AppendBurst(dir / TableNames[*table], *records, random));
        return 0;
    }
    return Usage();
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    try {
        return Dispatch(args);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vorn-demo-writer: %s\n", error.what());
        return 1;
    }
}
