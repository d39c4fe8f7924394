#include "server/LoginBackoff.h"

#include "ErrorStack.h"
#include "Password.h"
#include "server/ServerMessage.h"

#include <algorithm>

namespace engine {

LoginBackoff::LoginBackoff() = default;

LoginBackoff::~LoginBackoff() = default;

bool LoginBackoff::IsRefusal(std::string_view state) {
    return state.size() == 5 && state.starts_with("28");
}

Result LoginBackoff::Raise(const std::string& message, ErrorStack& errors) {
    ServerMessage::Raise(errors, code::LoginRefused, message);
    return errors.Add(code::LoginRefused, 0,
                      "the same login is tried again only after a pause, a minute at first and longer after "
                      "each refusal");
}

bool LoginBackoff::MayTry(std::string_view password, Clock::time_point now, ErrorStack& errors) const {
    const std::lock_guard lock(mutex_);
    if (refusals_ == 0 || now >= next_try_ || !refused_ || !refused_->Equals(password)) {
        return true;
    }
    Raise(message_, errors);
    return false;
}

Result LoginBackoff::Refused(std::string_view password, std::string_view message, Clock::time_point now,
                             ErrorStack& errors) {
    const std::lock_guard lock(mutex_);
    if (!refused_ || !refused_->Equals(password)) {
        refused_ = std::make_unique<Password>(password);
        refusals_ = 0;
    }
    // Doubled for each refusal in a row, from the first pause up to the longest.
    Clock::duration pause = FirstPause;
    for (int i = 0; i < refusals_ && pause < LongestPause; ++i) {
        pause *= 2;
    }
    ++refusals_;
    next_try_ = now + std::min<Clock::duration>(pause, LongestPause);
    message_ = std::string(message);
    return Raise(message_, errors);
}

void LoginBackoff::Accepted() {
    const std::lock_guard lock(mutex_);
    refusals_ = 0;
    refused_.reset();
    message_.clear();
}

LoginBackoff::Clock::time_point LoginBackoff::NextTry() const {
    const std::lock_guard lock(mutex_);
    return next_try_;
}

int LoginBackoff::Refusals() const {
    const std::lock_guard lock(mutex_);
    return refusals_;
}

} // namespace engine
