#pragma once

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace testshare {

// How the kernel may cache what the test share answers, as a network client does.
enum class CacheMode : std::uint8_t {
    // The kernel keeps a file's pages from open to open and drops them only when it sees
    // the file's size change (as a client holding a lease does); sizes and names are
    // cached for a second (SMB's actimeo default).
    Kept,
    // Every read reaches the share, but sizes and names are cached for an hour (attribute
    // caching without data caching).
    Uncached,
    // Nothing is cached: every look-up, stat and read reaches the share.
    None,
};

// Whether a read of a range that another process holds locked in the folder below goes
// through (POSIX advisory locks, as a Linux server has them) or fails with EIO (as a
// Windows server answers a read of a locked range), after the lock wait a kernel client
// spends retrying it (ShareSettings::LockWait).
enum class LockMode : std::uint8_t { Advisory, Mandatory };

// The operations that reach the share, each counted on its own.
enum class Operation : std::uint8_t {
    Getattr,
    Readlink,
    Mkdir,
    Unlink,
    Rmdir,
    Symlink,
    Rename,
    Chmod,
    Truncate,
    Open,
    Create,
    Read,
    Write,
    Statfs,
    Flush,
    Release,
    Fsync,
    Opendir,
    Readdir,
    Releasedir,
    Utimens,
    Size, // not an operation: how many there are
};

// What the test has told the share to do, read by every operation as it comes in. The
// control thread changes it while the file system's thread serves operations.
class ShareSettings {
public:
    using Milliseconds = std::chrono::milliseconds;

    // Whether the operation being held was interrupted by the kernel: its caller was
    // killed, or took a signal.
    using Interrupted = bool (*)();

    // Counts the operation, then holds it as told: the delay, then the gate while the
    // share is blocked, then, while the share fails, the failure's delay. Returns 0 to go
    // on, -EIO when the operation is to fail, or -EINTR when `interrupted` says so while
    // it is held, as a network client's wait ends when its caller is killed.
    int Enter(Operation operation, Interrupted interrupted = nullptr);

    // Holds a read of a range that another process locks for at most the lock wait, as a
    // kernel client retries it: 0 once the lock has gone, -EIO when it is still there,
    // -EINTR as for Enter. `locked` tells whether the lock is there.
    template <class Locked> int WaitForLock(Locked&& locked, Interrupted interrupted) {
        const auto until = std::chrono::steady_clock::now() + LockWait();
        while (locked()) {
            if (std::chrono::steady_clock::now() >= until) {
                return -EIO;
            }
            if (!Pause(Slice, interrupted)) {
                return -EINTR;
            }
        }
        return 0;
    }

    void SetCache(CacheMode mode) { cache_ = mode; }
    CacheMode Cache() const { return cache_; }
    // How long the kernel may keep a name or a file's attributes, in seconds.
    double AttributeTimeout() const;

    void SetLocks(LockMode mode) { locks_ = mode; }
    LockMode Locks() const { return locks_; }
    // How long a read into a lock is retried before it fails (0: not at all).
    void SetLockWait(Milliseconds wait) { lock_wait_ = wait; }
    Milliseconds LockWait() const { return lock_wait_; }

    void SetDelay(Milliseconds delay) { delay_ = delay; }
    // From now on every operation fails with EIO after `after`; a negative value stops it.
    void SetFailure(Milliseconds after) { failure_ = after; }

    // Holds every operation that comes in from now on, and those already waiting, until
    // Release (or Stop).
    void Block();
    void Release();
    // How many operations are being held at the gate at this moment.
    int Waiting() const { return waiting_; }

    // Lets everything through for good and cuts every delay short: the share is ending.
    void Stop();

    // Carries out one command line of the test's (see ShareControl.h) and gives the
    // answer line.
    std::string Obey(const std::string& command);

    // The counts as "name=N" words in a line, and their total last ("total=N").
    std::string Counts() const;
    void ResetCounts();

    static std::string_view Name(Operation operation);

private:
    // How often a held operation looks whether it was interrupted.
    static constexpr Milliseconds Slice{20};

    // Sleeps for `time` unless the share stops first; false when it was interrupted.
    bool Pause(Milliseconds time, Interrupted interrupted);

    std::atomic<CacheMode> cache_{CacheMode::Kept};
    std::atomic<LockMode> locks_{LockMode::Advisory};
    std::atomic<Milliseconds> lock_wait_{Milliseconds(0)};
    std::atomic<Milliseconds> delay_{Milliseconds(0)};
    std::atomic<Milliseconds> failure_{Milliseconds(-1)};
    std::array<std::atomic<std::uint64_t>, static_cast<std::size_t>(Operation::Size)> counts_{};
    std::atomic<int> waiting_{0};

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool blocked_ = false;
    bool stopped_ = false;
};

} // namespace testshare
