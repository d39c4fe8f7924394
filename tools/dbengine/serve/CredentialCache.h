#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string_view>

namespace dbengine {

// The few logins that bcrypt has accepted, so that a scraper that sends the same user and
// password on every scrape costs bcrypt once, not every time. An entry is a keyed digest
// (HMAC-SHA-256) of the user and the password under a key drawn at random for this process,
// so the cache holds no password and nothing that could be tried against one outside the
// process. It holds Capacity entries; a new one takes the place of the one used least
// recently.
class CredentialCache {
public:
    static constexpr std::size_t Capacity = 16;

    CredentialCache();
    ~CredentialCache();
    CredentialCache(const CredentialCache&) = delete;
    CredentialCache& operator=(const CredentialCache&) = delete;

    // Whether this user and password were accepted before; safe from any thread.
    bool Contains(std::string_view user, std::string_view password);
    void Add(std::string_view user, std::string_view password);

private:
    using Digest = std::array<unsigned char, 32>;
    struct Entry {
        Digest digest{};
        std::uint64_t used = 0; // 0 for an empty entry
    };

    Digest DigestOf(std::string_view user, std::string_view password) const;
    // The entry that holds `digest`, under the mutex.
    Entry* Find(const Digest& digest);

    std::array<unsigned char, 32> key_{};
    std::mutex mutex_;
    std::array<Entry, Capacity> entries_{};
    std::uint64_t uses_ = 0;
};

} // namespace dbengine
