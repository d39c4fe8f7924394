#pragma once

#include <functional>
#include <string>

// Runs `scenario` in a child process as a user whom permission bits bind: this user
// when it is not root, else "nobody", who is given `folder` and everything in it first.
// Returns what the scenario reported, empty when all went well; sets `skipped` when
// there is no such user.
std::string AsUnprivileged(const std::string& folder, const std::function<std::string()>& scenario,
                           bool* skipped);
