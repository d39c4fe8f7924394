#pragma once

#include "Engine.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace engine {

class ErrorStack;
class Password;

// What keeps a login that the server refused from being tried again and again: a
// program that counts on every tick or round would otherwise make a login with the old
// password for every statement once a password is changed or a role dropped on the
// server, many a second and without end, enough for an account to be locked.
//
// After a refusal the same login, with the same password, is not tried again until a
// pause has passed: FirstPause after the first refusal, twice as long after each further
// one, up to LongestPause. Meanwhile every attempt fails at once with LoginRefused and
// the server's words of the last refusal, the same entries as the refusal itself, so
// that a program that tells a failure when its words change tells it once. Another
// password is tried at once; an accepted login ends the pauses.
//
// One for each alias and user of a driver, shared by every database the driver opens
// for them (a watch opens its database afresh each round); used from the databases'
// worker threads, so it holds a lock of its own.
class LoginBackoff {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::chrono::minutes FirstPause{1};
    static constexpr std::chrono::minutes LongestPause{16};

    LoginBackoff();
    ~LoginBackoff();
    LoginBackoff(const LoginBackoff&) = delete;
    LoginBackoff& operator=(const LoginBackoff&) = delete;

    // Whether a login with `password` may be made at `now`. When not, raises LoginRefused
    // on `errors` with the entries of the last refusal.
    bool MayTry(std::string_view password, Clock::time_point now, ErrorStack& errors) const;

    // The server refused the login with `password` at `now`, in `message` (its lines, as
    // ServerMessage reads them): raises LoginRefused with them on `errors`, and starts
    // the next pause.
    Result Refused(std::string_view password, std::string_view message, Clock::time_point now,
                   ErrorStack& errors);

    // The server accepted a login: the next refusal is a first one again.
    void Accepted();

    // When the next login may be made, and how many refusals in a row came before it.
    Clock::time_point NextTry() const;
    int Refusals() const;

    // Whether `state`, a SQLSTATE, is the server's refusal of a login: class 28, a wrong
    // password or an unknown role (28P01), a role that may not log in, or no rule that
    // lets it in (28000).
    static bool IsRefusal(std::string_view state);

private:
    static Result Raise(const std::string& message, ErrorStack& errors);

    mutable std::mutex mutex_;
    std::unique_ptr<Password> refused_;
    std::string message_;
    int refusals_ = 0;
    Clock::time_point next_try_{};
};

} // namespace engine
