#include "CredentialCache.h"

#include <algorithm>
#include <gnutls/crypto.h>
#include <gnutls/gnutls.h>
#include <string.h>

namespace dbengine {

CredentialCache::CredentialCache() {
    // Without a key of its own the cache would hold digests anyone could compute, so it
    // stays empty instead and every login goes to bcrypt.
    if (gnutls_rnd(GNUTLS_RND_KEY, key_.data(), key_.size()) != 0) {
        uses_ = UINT64_MAX;
    }
}

CredentialCache::~CredentialCache() {
    explicit_bzero(key_.data(), key_.size());
    explicit_bzero(entries_.data(), sizeof entries_);
}

CredentialCache::Digest CredentialCache::DigestOf(std::string_view user, std::string_view password) const {
    // The user's length first, so that no other split of the same bytes gives the same
    // digest.
    gnutls_hmac_hd_t hmac = nullptr;
    Digest digest{};
    if (gnutls_hmac_init(&hmac, GNUTLS_MAC_SHA256, key_.data(), key_.size()) == 0) {
        const std::uint64_t size = user.size();
        gnutls_hmac(hmac, &size, sizeof size);
        gnutls_hmac(hmac, user.data(), user.size());
        gnutls_hmac(hmac, password.data(), password.size());
        gnutls_hmac_deinit(hmac, digest.data());
    }
    return digest;
}

CredentialCache::Entry* CredentialCache::Find(const Digest& digest) {
    for (Entry& entry : entries_) {
        // Every byte of the digest is compared, so that the time taken does not say how
        // much of it matched.
        unsigned char difference = entry.used == 0 ? 1 : 0;
        for (std::size_t i = 0; i < digest.size(); ++i) {
            difference |= static_cast<unsigned char>(entry.digest[i] ^ digest[i]);
        }
        if (difference == 0) {
            return &entry;
        }
    }
    return nullptr;
}

bool CredentialCache::Contains(std::string_view user, std::string_view password) {
    const Digest digest = DigestOf(user, password);
    const std::lock_guard lock(mutex_);
    if (uses_ == UINT64_MAX) {
        return false;
    }
    if (Entry* entry = Find(digest)) {
        entry->used = ++uses_;
        return true;
    }
    return false;
}

void CredentialCache::Add(std::string_view user, std::string_view password) {
    const Digest digest = DigestOf(user, password);
    const std::lock_guard lock(mutex_);
    if (uses_ == UINT64_MAX) {
        return;
    }
    // Two scrapes with the same new login may both have been checked.
    Entry* entry = Find(digest);
    if (entry == nullptr) {
        entry = &*std::min_element(entries_.begin(), entries_.end(),
                                   [](const Entry& a, const Entry& b) { return a.used < b.used; });
        entry->digest = digest;
    }
    entry->used = ++uses_;
}

} // namespace dbengine
