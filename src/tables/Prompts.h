#pragma once

#include <string>

namespace tables {

class Secret;
class TSession;

// What the session asks the user. The default shows the password and login dialogs;
// tests put scripted answers in its place.
class Prompts {
public:
    virtual ~Prompts() = default;

    // A table is password-protected and none of the session's passwords opens it.
    // The prompt hands passwords to `session` (AddPassword, RemovePassword,
    // RemoveAllPasswords). True means try the open again, false gives up.
    virtual bool Password(TSession& session) = 0;

    // The database asks for a login. `user_name` comes in with the configured user name
    // and goes out with the one entered, `password` with the one entered. False on Cancel.
    virtual bool Login(const std::string& database_name, std::string& user_name, Secret& password) = 0;
};

} // namespace tables
