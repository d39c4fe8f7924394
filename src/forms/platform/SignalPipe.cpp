#include "SignalPipe.h"

#include "Exception.h"

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace forms {

namespace {

// Lock-free, so that the handler may read it.
std::atomic<int> handler_pipe{-1};
static_assert(std::atomic<int>::is_always_lock_free);

void OnSignal(int signal_number) {
    const int saved_errno = errno;
    const unsigned char byte = static_cast<unsigned char>(signal_number);
    // A full pipe already holds a wake-up, so a write that fails loses nothing.
    [[maybe_unused]] const ssize_t written = write(handler_pipe.load(), &byte, 1);
    errno = saved_errno;
}

[[noreturn]] void Fail(const char* what) {
    throw Exception(std::string("Cannot watch for signals: ") + what + ": " + std::strerror(errno));
}

} // namespace

SignalPipe::SignalPipe(const std::vector<int>& signal_numbers, std::function<void()> on_signal)
    : on_signal_(std::move(on_signal)) {
    if (handler_pipe.load() >= 0)
        throw Exception("Signals are already watched");
    int ends[2];
    // Non-blocking on both ends: the handler must never wait, nor the loop when draining.
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        Fail("pipe");
    read_end_ = ends[0];
    write_end_ = ends[1];
    notifier_ = std::make_unique<QSocketNotifier>(read_end_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { Drain(); });
    handler_pipe.store(write_end_);

    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // Calls interrupted by a signal go on, so no other code needs to expect EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signal_number : signal_numbers) {
        Previous previous{signal_number, {}};
        if (sigaction(signal_number, &action, &previous.action) != 0) {
            const int saved_errno = errno;
            Restore();
            errno = saved_errno;
            Fail("sigaction");
        }
        previous_.push_back(previous);
    }
}

SignalPipe::~SignalPipe() {
    Restore();
}

void SignalPipe::Restore() noexcept {
    for (auto it = previous_.rbegin(); it != previous_.rend(); ++it)
        sigaction(it->signal_number, &it->action, nullptr);
    previous_.clear();
    handler_pipe.store(-1);
    notifier_.reset();
    if (read_end_ >= 0)
        close(read_end_);
    if (write_end_ >= 0)
        close(write_end_);
    read_end_ = write_end_ = -1;
}

void SignalPipe::Drain() {
    // Several signals may have come since the last look; one call answers them all.
    unsigned char bytes[64];
    while (read(read_end_, bytes, sizeof bytes) > 0) {
    }
    on_signal_();
}

} // namespace forms
