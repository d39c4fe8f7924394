#pragma once

#include "server/LoginBackoff.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

// The login backoffs of one driver (LoginBackoff), one for each alias and user, so that
// every database the driver opens for them shares it. On the callers' thread only.
class LoginBackoffs {
public:
    // The one for `alias` and `user`, made the first time.
    std::shared_ptr<LoginBackoff> For(std::string_view alias, std::string_view user);

private:
    std::map<std::string, std::shared_ptr<LoginBackoff>, std::less<>> logins_;
};

} // namespace engine
