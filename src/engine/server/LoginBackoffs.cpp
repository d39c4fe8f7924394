#include "server/LoginBackoffs.h"

namespace engine {

std::shared_ptr<LoginBackoff> LoginBackoffs::For(std::string_view alias, std::string_view user) {
    // A line break keeps them apart: an alias's name is one line of the alias file.
    std::string key = std::string(alias) + '\n' + std::string(user);
    auto found = logins_.find(key);
    if (found == logins_.end()) {
        found = logins_.emplace(std::move(key), std::make_shared<LoginBackoff>()).first;
    }
    return found->second;
}

} // namespace engine
