#pragma once

#include <map>
#include <string>
#include <string_view>

namespace dbengine {

// Checks HTTP basic authentication against bcrypt hashes through the system's crypt
// (libxcrypt), as Prometheus's web configuration asks. An unknown user costs as much
// time as a wrong password, so that the answer's delay does not tell which names exist.
class BasicAuth {
public:
    explicit BasicAuth(std::map<std::string, std::string> users) : users_(std::move(users)) {}

    bool Required() const { return !users_.empty(); }
    // True when `authorization`, an Authorization header ("Basic " and base64 of
    // USER:PASSWORD), names a user whose hash the password matches.
    bool Accepts(std::string_view authorization) const;

    // Whether `hash` is a bcrypt hash that crypt takes: $2a$, $2b$ or $2y$, the cost,
    // then 53 characters of salt and digest.
    static bool IsHash(const std::string& hash);
    // Whether `password` matches `hash`, compared in constant time.
    static bool Matches(const std::string& password, const std::string& hash);

private:
    std::map<std::string, std::string> users_;
};

} // namespace dbengine
