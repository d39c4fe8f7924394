#include "BasicAuth.h"

#include "Base64.h"

#include <crypt.h>
#include <memory>
#include <string.h>

namespace dbengine {

namespace {

// A hash of no password anybody knows, checked in place of an unknown user's.
constexpr const char* NobodysHash = "$2b$10$W5T8/YPyz5yC/Vt31ifA9uC7KcLfeyw2fEV6MphgI5sS048wse1Dq";

// Wipes a decoded "user:password" whichever way the check ends.
struct Credentials {
    std::string text;
    ~Credentials() { explicit_bzero(text.data(), text.size()); }
};

// Whether the two texts are equal, taking the same time wherever they differ.
bool SameInConstantTime(const char* left, const char* right, std::size_t size) {
    unsigned char difference = 0;
    for (std::size_t i = 0; i < size; ++i) {
        difference |= static_cast<unsigned char>(left[i] ^ right[i]);
    }
    return difference == 0;
}

} // namespace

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

bool BasicAuth::Accepts(std::string_view authorization) const {
    constexpr std::string_view Scheme = "Basic ";
    if (authorization.size() < Scheme.size() ||
        ::strncasecmp(authorization.data(), Scheme.data(), Scheme.size()) != 0) {
        return false;
    }
    Credentials credentials;
    if (!Base64::Decode(authorization.substr(Scheme.size()), &credentials.text)) {
        return false;
    }
    const std::size_t colon = credentials.text.find(':');
    if (colon == std::string::npos || credentials.text.find('\0') != std::string::npos) {
        return false;
    }
    const auto user = users_.find(credentials.text.substr(0, colon));
    Credentials password{credentials.text.substr(colon + 1)};
    const bool matches = Matches(password.text, user != users_.end() ? user->second : NobodysHash);
    return matches && user != users_.end();
}

} // namespace dbengine
