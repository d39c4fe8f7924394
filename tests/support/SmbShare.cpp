#include "SmbShare.h"

#include "ServerProcess.h"
#include "share/ShareControl.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace sharetest {

using namespace std::chrono_literals;

bool SmbShare::Available(std::string* why) {
    if (::geteuid() != 0) {
        *why = "an SMB share on port 445 needs root";
        return false;
    }
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        *why = "/dev/fuse is not there or not usable";
        return false;
    }
    if (::access(VORN_TEST_SMB, X_OK) != 0) {
        *why = "smbd or smbnetfs is not installed (scripts/bootstrap.sh installs them)";
        return false;
    }
    return true;
}

SmbShare::SmbShare(std::string server, const std::string& state) : server_(std::move(server)) {
    std::filesystem::create_directories(server_);
    std::filesystem::create_directories(state);
    socket_ = state + "/smb.sock";
    log_ = state + "/harness.log";
    pid_ = servertest::ServerProcess::Spawn({VORN_TEST_SMB, server_, state, socket_}, log_, ::geteuid(),
                                            ::getegid(), SIGTERM);
    try {
        servertest::ServerProcess::AwaitStart(
            &pid_, 50ms, [&] { return testshare::ShareControl::Tell(socket_, "ping") == "ok"; },
            [&] { return servertest::ServerProcess::ReadFile(log_); });
        client_ = Tell("path");
    } catch (...) {
        if (pid_ > 0) {
            servertest::ServerProcess::Stop(pid_, SIGTERM, std::chrono::seconds(20), SIGKILL);
        }
        throw;
    }
}

SmbShare::~SmbShare() {
    if (pid_ > 0) {
        servertest::ServerProcess::Stop(pid_, SIGTERM, std::chrono::seconds(20), SIGKILL);
    }
}

void SmbShare::StopServer() const {
    Tell("server stop");
}

void SmbShare::StartServer() const {
    Tell("server start");
}

void SmbShare::FreezeServer() const {
    Tell("server freeze");
}

void SmbShare::ThawServer() const {
    Tell("server thaw");
}

std::string SmbShare::Tell(const std::string& command) const {
    const std::string answer = testshare::ShareControl::Tell(socket_, command);
    if (answer.rfind("ok", 0) != 0) {
        throw std::runtime_error("the SMB share answered \"" + command + "\" with: " + answer);
    }
    return answer.size() > 3 ? answer.substr(3) : std::string();
}

} // namespace sharetest
