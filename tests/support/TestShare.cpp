#include "TestShare.h"

#include "ServerProcess.h"
#include "share/ShareControl.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace sharetest {

namespace {

using namespace std::chrono_literals;

// Whether a mount other than the parent's covers `path`.
bool Mounted(const std::string& path) {
    struct stat here {};
    struct stat parent {};
    return ::stat(path.c_str(), &here) == 0 && ::stat((path + "/..").c_str(), &parent) == 0 &&
           here.st_dev != parent.st_dev;
}

std::string Answer(const std::string& socket, const std::string& command) {
    return testshare::ShareControl::Tell(socket, command);
}

} // namespace

bool TestShare::Available(std::string* why) {
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        *why = "/dev/fuse is not there or not usable";
        return false;
    }
    if (::access(VORN_TEST_SHARE, X_OK) != 0) {
        *why = std::string(VORN_TEST_SHARE) + " was not built";
        return false;
    }
    return true;
}

TestShare::TestShare(std::string server, std::string client, const std::string& cache, bool read_only)
    : server_(std::move(server)), client_(std::move(client)) {
    std::filesystem::create_directories(server_);
    std::filesystem::create_directories(client_);
    const std::string base = std::filesystem::path(client_).parent_path();
    socket_ = base + "/share.sock";
    log_ = base + "/share.log";
    std::vector<std::string> argv = {VORN_TEST_SHARE, "serve", server_, client_, socket_, cache};
    if (read_only) {
        argv.emplace_back("ro");
    }
    pid_ = servertest::ServerProcess::Spawn(argv, log_, ::geteuid(), ::getegid(), SIGTERM);
    try {
        servertest::ServerProcess::AwaitStart(
            &pid_, 20ms, [&] { return Mounted(client_) && Answer(socket_, "ping") == "ok"; },
            [&] { return servertest::ServerProcess::ReadFile(log_); });
    } catch (...) {
        if (pid_ > 0) {
            servertest::ServerProcess::Stop(pid_, SIGTERM, std::chrono::seconds(5), SIGKILL);
        }
        throw;
    }
}

TestShare::~TestShare() {
    if (pid_ > 0) {
        Answer(socket_, "release");
        servertest::ServerProcess::Stop(pid_, SIGTERM, std::chrono::seconds(5), SIGKILL);
    }
    // A share whose program was killed is still mounted, with nobody to answer it.
    if (Mounted(client_)) {
        ::umount2(client_.c_str(), MNT_DETACH);
    }
}

std::string TestShare::Tell(const std::string& command) const {
    const std::string answer = Answer(socket_, command);
    if (answer.rfind("ok", 0) != 0) {
        throw std::runtime_error("the test share answered \"" + command + "\" with: " + answer);
    }
    return answer.size() > 3 ? answer.substr(3) : std::string();
}

std::map<std::string, std::uint64_t> TestShare::Counts() const {
    std::map<std::string, std::uint64_t> counts;
    std::istringstream words(Tell("count"));
    for (std::string word; words >> word;) {
        if (const std::size_t equals = word.find('='); equals != std::string::npos) {
            counts[word.substr(0, equals)] = std::stoull(word.substr(equals + 1));
        }
    }
    return counts;
}

} // namespace sharetest
