#pragma once

#include "CredentialCache.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace dbengine {

// Checks HTTP basic authentication against bcrypt hashes through the system's crypt
// (libxcrypt), as Prometheus's web configuration asks, so that no flood of logins can be
// turned against the exporter:
// - bcrypt runs on one thread of its own, one check at a time, so wrong passwords, however
//   many, cost that thread and never the threads that answer scrapes;
// - a login bcrypt accepted is kept in a small cache, so a scraper that sends the same one
//   every time costs bcrypt once;
// - the checks waiting for the thread are bounded, in all and for each client address, and
//   the thread takes them by turns, a client's second check after every other client's
//   first, so one client cannot keep another's first login waiting behind its own.
// An unknown user costs as much time as a wrong password, so that the answer's delay does
// not tell which names exist.
class BasicAuth {
public:
    // A client's address as the queue's bound counts it: the family, then the address.
    using Client = std::array<unsigned char, 17>;

    enum class Verdict : std::uint8_t {
        Accepted,
        Refused,
        Unchecked, // only bcrypt can tell: Queue it
        Busy       // the checker has no room for it now
    };
    // Takes the checker's Accepted or Refused, on the checker's thread.
    using Done = std::function<void(Verdict)>;

    struct Limits {
        std::size_t queued = 256;   // checks waiting, in all
        std::size_t per_client = 4; // of them, from one client address
    };

    explicit BasicAuth(std::map<std::string, std::string> users);
    BasicAuth(std::map<std::string, std::string> users, Limits limits);
    ~BasicAuth();
    BasicAuth(const BasicAuth&) = delete;
    BasicAuth& operator=(const BasicAuth&) = delete;

    bool Required() const { return !users_.empty(); }

    // What can be told of `authorization`, an Authorization header ("Basic " and base64 of
    // USER:PASSWORD), at once: Accepted when the cache holds the login, Refused when the
    // header is not a basic login, Unchecked otherwise.
    Verdict Check(std::string_view authorization);
    // Hands an Unchecked login to the checker, which calls `done` once with its verdict;
    // false, without calling `done`, when the checker is full, has `client`'s share of
    // checks, or has stopped.
    bool Queue(std::string_view authorization, const Client& client, Done done);
    // Ends the checker: the check under way finishes, those still waiting are Refused.
    void Stop();

    // Whether `hash` is a bcrypt hash that crypt takes: $2a$, $2b$ or $2y$, the cost,
    // then 53 characters of salt and digest.
    static bool IsHash(const std::string& hash);
    // Whether `password` matches `hash`, compared in constant time.
    static bool Matches(const std::string& password, const std::string& hash);

private:
    struct Job;

    void Run();

    const std::map<std::string, std::string> users_;
    const Limits limits_;
    CredentialCache cache_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::deque<std::unique_ptr<Job>> queue_;
    // The checks begun so far: the clock of the turns.
    std::uint64_t begun_ = 0;
    // The client whose check is under way, if any.
    bool running_ = false;
    Client running_client_{};
    std::thread thread_;
};

} // namespace dbengine
