#include "work/WakeEvent.h"

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace engine {

WakeEvent::WakeEvent() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

void WakeEvent::Signal() {
    signalled_.store(true);
    if (fd_) {
        const std::uint64_t one = 1;
        // A full counter is as readable as a written one, so a failed write changes nothing.
        [[maybe_unused]] const ssize_t written = ::write(fd_.Get(), &one, sizeof one);
    }
}

} // namespace engine
