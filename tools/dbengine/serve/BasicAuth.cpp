#include "BasicAuth.h"

#include "Base64.h"

#include <algorithm>
#include <crypt.h>
#include <string.h>

namespace dbengine {

namespace {

// A hash of no password anybody knows, checked in place of an unknown user's.
constexpr const char* NobodysHash = "$2b$10$W5T8/YPyz5yC/Vt31ifA9uC7KcLfeyw2fEV6MphgI5sS048wse1Dq";

// Text that is wiped whichever way its holder ends.
struct Secret {
    std::string text;
    Secret() = default;
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;
    ~Secret() { explicit_bzero(text.data(), text.size()); }
};

// Whether the two texts are equal, taking the same time wherever they differ.
bool SameInConstantTime(const char* left, const char* right, std::size_t size) {
    unsigned char difference = 0;
    for (std::size_t i = 0; i < size; ++i) {
        difference |= static_cast<unsigned char>(left[i] ^ right[i]);
    }
    return difference == 0;
}

// The "user:password" an Authorization header carries, decoded into `login`; false when
// it is not a basic login or holds a NUL. `colon` is where the user ends.
bool Decode(std::string_view authorization, Secret* login, std::size_t* colon) {
    constexpr std::string_view Scheme = "Basic ";
    if (authorization.size() < Scheme.size() ||
        ::strncasecmp(authorization.data(), Scheme.data(), Scheme.size()) != 0 ||
        !Base64::Decode(authorization.substr(Scheme.size()), &login->text)) {
        return false;
    }
    *colon = login->text.find(':');
    return *colon != std::string::npos && login->text.find('\0') == std::string::npos;
}

} // namespace

// One login waiting for the checker; it holds the only copy of the password it carries.
struct BasicAuth::Job {
    std::string user;
    Secret password;
    const std::string* hash = nullptr; // none for an unknown user
    Client client{};
    Done done;
    // Its place in the turns: the checks begun before it was queued, and its client's
    // checks waiting ahead of it.
    std::uint64_t turn = 0;
};

BasicAuth::BasicAuth(std::map<std::string, std::string> users) : BasicAuth(std::move(users), Limits{}) {}

BasicAuth::BasicAuth(std::map<std::string, std::string> users, Limits limits)
    : users_(std::move(users)), limits_(limits) {
    if (Required()) {
        thread_ = std::thread([this] { Run(); });
    }
}

BasicAuth::~BasicAuth() {
    Stop();
}

void BasicAuth::Stop() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) {
        thread_.join();
    }
}

bool BasicAuth::IsHash(const std::string& hash) {
    const bool shaped = hash.size() == 60 &&
                        (hash.starts_with("$2a$") || hash.starts_with("$2b$") || hash.starts_with("$2y$")) &&
                        hash[6] == '$';
    // crypt refuses a setting it cannot use with a text that starts with '*'.
    auto data = std::make_unique<crypt_data>();
    const char* result = shaped ? crypt_r("", hash.c_str(), data.get()) : nullptr;
    return result != nullptr && result[0] != '*';
}

bool BasicAuth::Matches(const std::string& password, const std::string& hash) {
    auto data = std::make_unique<crypt_data>();
    const char* result = crypt_r(password.c_str(), hash.c_str(), data.get());
    const bool matches = result != nullptr && ::strlen(result) == hash.size() &&
                         SameInConstantTime(result, hash.data(), hash.size());
    explicit_bzero(data.get(), sizeof(crypt_data));
    return matches;
}

BasicAuth::Verdict BasicAuth::Check(std::string_view authorization) {
    Secret login;
    std::size_t colon = 0;
    if (!Decode(authorization, &login, &colon)) {
        return Verdict::Refused;
    }
    const std::string_view text = login.text;
    return cache_.Contains(text.substr(0, colon), text.substr(colon + 1)) ? Verdict::Accepted
                                                                          : Verdict::Unchecked;
}

bool BasicAuth::Queue(std::string_view authorization, const Client& client, Done done) {
    auto job = std::make_unique<Job>();
    std::size_t colon = 0;
    {
        Secret login;
        if (!Decode(authorization, &login, &colon)) {
            return false;
        }
        job->user.assign(login.text, 0, colon);
        job->password.text.assign(login.text, colon + 1);
    }
    const auto user = users_.find(job->user);
    job->hash = user != users_.end() ? &user->second : nullptr;
    job->client = client;
    job->done = std::move(done);
    {
        const std::lock_guard lock(mutex_);
        const auto waiting = static_cast<std::size_t>(std::count_if(
            queue_.begin(), queue_.end(), [&](const auto& queued) { return queued->client == client; }));
        const std::size_t theirs = waiting + (running_ && running_client_ == client ? 1 : 0);
        if (stopping_ || !thread_.joinable() || queue_.size() >= limits_.queued ||
            theirs >= limits_.per_client) {
            return false;
        }
        job->turn = begun_ + waiting;
        queue_.push_back(std::move(job));
    }
    wake_.notify_one();
    return true;
}

void BasicAuth::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) {
            break;
        }
        // The earliest turn, and of those the check queued first.
        const auto next = std::min_element(queue_.begin(), queue_.end(),
                                           [](const auto& a, const auto& b) { return a->turn < b->turn; });
        std::unique_ptr<Job> job = std::move(*next);
        queue_.erase(next);
        ++begun_;
        running_ = true;
        running_client_ = job->client;
        lock.unlock();
        const bool matches = Matches(job->password.text, job->hash != nullptr ? *job->hash : NobodysHash);
        const bool accepted = matches && job->hash != nullptr;
        if (accepted) {
            cache_.Add(job->user, job->password.text);
        }
        job->done(accepted ? Verdict::Accepted : Verdict::Refused);
        job.reset();
        lock.lock();
        running_ = false;
    }
    std::deque<std::unique_ptr<Job>> left;
    left.swap(queue_);
    lock.unlock();
    for (const auto& job : left) {
        job->done(Verdict::Refused);
    }
}

} // namespace dbengine
