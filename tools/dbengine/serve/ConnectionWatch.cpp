#include "ConnectionWatch.h"

#include <algorithm>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace dbengine {

namespace {

using namespace std::chrono_literals;

// The bytes the connection has received so far, as the kernel counts them; 0 for a socket
// that keeps no such count.
std::uint64_t BytesReceived(int fd) {
    tcp_info info{};
    socklen_t size = sizeof info;
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) != 0 ||
        size < offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received) {
        return 0;
    }
    return info.tcpi_bytes_received;
}

} // namespace

ConnectionWatch::ConnectionWatch(Limits limits)
    : limits_(limits), tick_(std::clamp(std::min(limits.header_deadline, limits.grace) / 5,
                                        std::chrono::milliseconds(20), std::chrono::milliseconds(250))) {
    entries_.reserve(limits_.capacity);
    thread_ = std::thread([this] { Run(); });
}

ConnectionWatch::~ConnectionWatch() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void ConnectionWatch::StartWaiting(Entry& entry) {
    entry.bytes_at_rest_.store(BytesReceived(entry.fd_), std::memory_order_relaxed);
    entry.waiting_since_.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
    entry.phase_.store(Entry::Phase::Waiting, std::memory_order_release);
}

void ConnectionWatch::Opened(Entry* entry, int fd) {
    entry->fd_ = fd;
    StartWaiting(*entry);
    const std::lock_guard lock(mutex_);
    entry->index_ = entries_.size();
    entries_.push_back(entry);
}

void ConnectionWatch::Closed(Entry* entry) {
    // Under the mutex, so that the watch is not shutting the socket down while it is
    // closed and its number given to another connection.
    const std::lock_guard lock(mutex_);
    Entry* last = entries_.back();
    last->index_ = entry->index_;
    entries_[entry->index_] = last;
    entries_.pop_back();
}

void ConnectionWatch::HeadersIn(Entry* entry) {
    entry->phase_.store(Entry::Phase::Answering, std::memory_order_release);
}

void ConnectionWatch::AnswerSent(Entry* entry) {
    if (entry->phase_.load(std::memory_order_acquire) != Entry::Phase::Cut) {
        StartWaiting(*entry);
    }
}

std::size_t ConnectionWatch::Count() {
    const std::lock_guard lock(mutex_);
    return entries_.size();
}

void ConnectionWatch::Cut(Entry& entry, Entry::Phase from) {
    if (entry.phase_.compare_exchange_strong(from, Entry::Phase::Cut, std::memory_order_acq_rel)) {
        ::shutdown(entry.fd_, SHUT_RDWR);
    }
}

void ConnectionWatch::Look(Entry& entry, Clock::time_point now, bool crowded) {
    Entry::Phase phase = entry.phase_.load(std::memory_order_acquire);
    if (phase == Entry::Phase::Waiting) {
        if (BytesReceived(entry.fd_) > entry.bytes_at_rest_.load(std::memory_order_relaxed)) {
            // The clock of the request starts at the look that first sees its bytes, at
            // most a tick after they came.
            if (entry.phase_.compare_exchange_strong(phase, Entry::Phase::Reading,
                                                     std::memory_order_acq_rel)) {
                entry.reading_since_ = now;
                phase = Entry::Phase::Reading;
            }
        } else if (crowded) {
            const Clock::time_point since{
                Clock::duration(entry.waiting_since_.load(std::memory_order_relaxed))};
            if (now - since >= limits_.grace) {
                Cut(entry, Entry::Phase::Waiting);
            }
        }
    }
    if (phase == Entry::Phase::Reading) {
        const auto allowed =
            crowded ? std::min(limits_.grace, limits_.header_deadline) : limits_.header_deadline;
        if (now - entry.reading_since_ >= allowed) {
            Cut(entry, Entry::Phase::Reading);
        }
    }
}

void ConnectionWatch::Run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        wake_.wait_for(lock, tick_);
        const Clock::time_point now = Clock::now();
        const bool crowded = entries_.size() * 4 >= limits_.capacity * 3;
        for (Entry* entry : entries_) {
            Look(*entry, now, crowded);
        }
    }
}

} // namespace dbengine
