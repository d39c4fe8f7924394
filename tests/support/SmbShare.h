#pragma once

#include <string>
#include <sys/types.h>

namespace sharetest {

// A real SMB share for one test (vorn-test-smb): Samba's smbd on 127.0.0.1:445 sharing
// `server`, the server's side, which the test writes as the other machine would, and
// its smbnetfs mount, the share as the monitor's machine sees it. Everything it started
// ends when this goes. Only one can run at a time (libsmbclient reaches only port 445):
// tests that use it hold the CTest resource lock "smb445".
class SmbShare {
public:
    // `state` is a folder of its own for the server's and the client's state. Throws
    // std::runtime_error when the share does not come up.
    SmbShare(std::string server, const std::string& state);
    ~SmbShare();
    SmbShare(const SmbShare&) = delete;
    SmbShare& operator=(const SmbShare&) = delete;

    // Whether this machine can run it: root (to listen on port 445), smbd, smbnetfs and
    // /dev/fuse. When not, `why` says what is missing, for the test to skip.
    static bool Available(std::string* why);

    const std::string& Server() const { return server_; }
    // The share's folder on the client's side.
    const std::string& Client() const { return client_; }
    std::string ClientPath(const std::string& name) const { return client_ + "/" + name; }
    std::string ServerPath(const std::string& name) const { return server_ + "/" + name; }

    // smbd ends, as a file server that goes down, and comes back.
    void StopServer() const;
    void StartServer() const;
    // smbd stops where it is, as a file server that hangs, and goes on.
    void FreezeServer() const;
    void ThawServer() const;

private:
    std::string Tell(const std::string& command) const;

    std::string server_;
    std::string client_;
    std::string socket_;
    std::string log_;
    pid_t pid_ = -1;
};

} // namespace sharetest
