#pragma once

#include "dbengine/PasswordReader.h"

#include <string>

namespace dbengine {

// The file that --password-file names: the passwords of protected tables, one a line.
// As libpq does with ~/.pgpass, the file is refused unless it is a regular file of the
// user's own that neither the group nor others may read or write: a secret that others
// can read is no longer one. A credential that systemd handed the service is its own by
// construction (see CredentialFolder) and taken whatever its owner and mode; it is never
// read through a symbolic link.
class PasswordFile {
public:
    // False, with a message that names the file but none of its text, when the file is
    // refused or cannot be read.
    static bool Read(const std::string& path, PasswordReader* passwords, std::string* error);
};

} // namespace dbengine
