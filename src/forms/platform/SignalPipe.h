#pragma once

#include <functional>
#include <memory>
#include <signal.h>
#include <vector>

class QSocketNotifier;

namespace forms {

// Turns signals into a call on the event loop. Their handler does only what is safe
// in a handler: it writes the signal's number into a pipe. The loop watches the
// pipe's other end and calls `on_signal` there, so that whatever the signal asks for
// runs as an ordinary event. One at a time per process: the handler has one pipe.
class SignalPipe {
public:
    SignalPipe(const std::vector<int>& signal_numbers, std::function<void()> on_signal);
    // Gives the signals their earlier handlers back before the pipe is closed.
    ~SignalPipe();

    SignalPipe(const SignalPipe&) = delete;
    SignalPipe& operator=(const SignalPipe&) = delete;

private:
    struct Previous {
        int signal_number;
        struct sigaction action;
    };

    void Drain();
    void Restore() noexcept;

    int read_end_ = -1;
    int write_end_ = -1;
    std::vector<Previous> previous_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void()> on_signal_;
};

} // namespace forms
