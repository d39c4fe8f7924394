#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace dbengine {

// Holds every connection of the listener to clocks that a client cannot restart by
// sending a byte now and then:
// - a request's headers must be in within the header deadline of the request's first
//   byte (for a TLS connection, of the first byte of its handshake);
// - while the listener is three-quarters full, a connection that has waited for a request,
//   or has been in its headers, for longer than the grace is let go, so that clients that
//   hold connections open cannot keep out the ones that would use them.
// The watch learns that bytes arrived from the kernel's count of the bytes the connection
// received (TCP_INFO), so it never reads from a connection; it ends one by shutting its
// socket down, which the server's own thread then sees as the client leaving.
//
// The server tells the watch of each connection's life from its own threads: Opened and
// Closed around the socket's life, HeadersIn when a request's headers are complete,
// AnswerSent when the answer is out and the connection waits for the next request.
class ConnectionWatch {
public:
    using Clock = std::chrono::steady_clock;

    struct Limits {
        std::chrono::milliseconds header_deadline{5000};
        std::chrono::milliseconds grace{1000};
        // The number of connections the listener takes in all.
        std::size_t capacity = 256;
    };

    // What the watch keeps of one connection; the server embeds it in its own record and
    // keeps it alive from Opened to Closed.
    class Entry {
    public:
        Entry() = default;
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;

    private:
        friend class ConnectionWatch;
        enum class Phase : std::uint8_t {
            Waiting,   // for a request: no byte of one has arrived
            Reading,   // a request's first bytes are in, its headers are not
            Answering, // its headers are in
            Cut        // shut down by the watch
        };
        int fd_ = -1;
        std::size_t index_ = 0; // in entries_, under the watch's mutex
        std::atomic<Phase> phase_{Phase::Waiting};
        // The bytes received when the connection began to wait, and since when it waits.
        std::atomic<std::uint64_t> bytes_at_rest_{0};
        std::atomic<Clock::rep> waiting_since_{0};
        Clock::time_point reading_since_; // the watch's thread only
    };

    explicit ConnectionWatch(Limits limits);
    ~ConnectionWatch();
    ConnectionWatch(const ConnectionWatch&) = delete;
    ConnectionWatch& operator=(const ConnectionWatch&) = delete;

    void Opened(Entry* entry, int fd);
    // After this the watch no longer touches the entry or its socket.
    void Closed(Entry* entry);
    static void HeadersIn(Entry* entry);
    static void AnswerSent(Entry* entry);

    // The connections being watched.
    std::size_t Count();

private:
    void Run();
    void Look(Entry& entry, Clock::time_point now, bool crowded);
    static void Cut(Entry& entry, Entry::Phase from);
    static void StartWaiting(Entry& entry);

    const Limits limits_;
    // How often the watch looks: often enough that a deadline is kept to within a fraction
    // of itself.
    const std::chrono::milliseconds tick_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::vector<Entry*> entries_;
    std::thread thread_;
};

} // namespace dbengine
