#pragma once

#include "base/UniqueFd.h"

#include <string>

namespace dbengine {

// The folder in which systemd hands a service its credentials, $CREDENTIALS_DIRECTORY.
// systemd makes it for one run of one service and lets no other user into it, so a
// file there is the service's own by construction, whatever owner, mode and ACL it was
// given: on most systems it is root's, mode 0400, with an ACL that lets the service's
// user read it (which stat shows as a group bit), on others the user's own. The checks
// that keep a secret file from being one that others can read do not apply to it.
//
// A folder that its owner alone may not write, or that belongs to another user than
// root or this one, is not taken for one: a variable set by mistake to /tmp does not
// make /tmp's files secret.
class CredentialFolder {
public:
    enum class Open { NotACredential, Opened, Failed };

    // Opens `path` for reading when it names a file directly in the credential folder,
    // without following a symbolic link in its place. NotACredential when it does not
    // (or there is no folder), for the caller to apply its own rules; Failed with the
    // system's error number in `error`.
    static Open OpenFile(const std::string& path, base::UniqueFd* fd, int* error);

    // libpq ignores a password file that its group or others may read, which it takes
    // an ACL's mask for, and says so on every connect. When PGPASSFILE names a credential
    // that libpq would ignore, it is copied into memory of this process's own (mode 0600)
    // and PGPASSFILE names the copy instead, for as long as `copy` is held. Nothing is
    // changed otherwise. Runs before any thread, since it sets the environment. False,
    // with the reason in `problem`, when the copy cannot be made.
    static bool ShareWithLibpq(base::UniqueFd* copy, std::string* problem);
};

} // namespace dbengine
