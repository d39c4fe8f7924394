#pragma once

#include <functional>
#include <optional>
#include <string>

// Runs `scenario` in a child process as a user whom permission bits bind: this user
// when it is not root, else "nobody", who is given `folder` and everything in it first.
// Returns what the scenario reported, empty when all went well; nullopt when there is
// no such user, for the test to skip with NoUnprivilegedUser.
std::optional<std::string> AsUnprivileged(const std::string& folder,
                                          const std::function<std::string()>& scenario);

inline constexpr const char* NoUnprivilegedUser =
    "running as root without a user \"nobody\" to whom permission bits apply";
