// vorn-test-smb: a real SMB share for the tests. It starts Samba's smbd with a
// configuration of its own (the loopback address only, every state folder in its own
// folder, guests mapped to the owner of the shared folder) and mounts the share through
// smbnetfs, which speaks SMB2/3 through libsmbclient, the way a desktop mounts a
// Windows share without the kernel's client.
//
//   vorn-test-smb FOLDER STATE_FOLDER SOCKET
//
// FOLDER is the share "vorn" on the server's side; the share is mounted below
// STATE_FOLDER/mnt, and "path" tells where its folder is. Commands on the Unix socket
// SOCKET (one line each, see ShareControl.h): "ping", "path", "server stop" (smbd ends,
// as a server that goes down), "server start" (it comes back), "server freeze" (smbd
// and its processes stop where they are, as a server that hangs) and "server thaw"
// (they go on). SIGTERM, SIGINT or
// SIGHUP unmount the share, stop smbd and end it with status 0.
//
// libsmbclient reaches only the standard port, 445, so only one of these can run on a
// machine at a time, and it needs root to listen there.
#include "ServerProcess.h"
#include "ShareControl.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using servertest::ServerProcess;

constexpr int SmbPort = 445;

bool PortAnswers() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(SmbPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool answers = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return answers;
}

bool Mounted(const std::string& path) {
    struct stat here {};
    struct stat parent {};
    return ::stat(path.c_str(), &here) == 0 && ::stat((path + "/..").c_str(), &parent) == 0 &&
           here.st_dev != parent.st_dev;
}

void Write(const std::string& path, const std::string& text, mode_t mode) {
    std::ofstream(path) << text;
    ::chmod(path.c_str(), mode);
}

// smbd and the smbnetfs mount of its share.
class SmbShare {
public:
    SmbShare(std::string folder, std::string state) : folder_(std::move(folder)), state_(std::move(state)) {}

    // Writes the configurations; false with the reason in `why`.
    bool Prepare(std::string* why);
    // Starts smbd and waits until it answers; false with the reason in `why`.
    bool StartServer(std::string* why);
    // Ends smbd and every process it started.
    void StopServer();
    // Stops smbd and its processes where they are, or lets them go on.
    void FreezeServer(bool frozen) const;
    // Mounts the share; false with the reason in `why`.
    bool Mount(std::string* why);
    void Unmount();

    std::string Path() const { return state_ + "/mnt/127.0.0.1/vorn"; }

private:
    std::string folder_;
    std::string state_;
    pid_t smbd_ = 0;
    pid_t smbnetfs_ = 0;
};

bool SmbShare::Prepare(std::string* why) {
    for (const char* sub :
         {"", "/private", "/state", "/cache", "/lock", "/pid", "/home", "/home/.smb", "/mnt"}) {
        if (::mkdir((state_ + sub).c_str(), 0700) != 0 && errno != EEXIST) {
            *why = state_ + sub + ": " + std::strerror(errno);
            return false;
        }
    }
    const std::string& s = state_;
    Write(s + "/smb.conf",
          "[global]\n"
          "server role = standalone server\n"
          "interfaces = 127.0.0.1\n"
          "bind interfaces only = yes\n"
          "smb ports = 445\n"
          "disable netbios = yes\n"
          "server min protocol = SMB2_10\n"
          "private dir = " +
              s +
              "/private\n"
              "state directory = " +
              s +
              "/state\n"
              "cache directory = " +
              s +
              "/cache\n"
              "lock directory = " +
              s +
              "/lock\n"
              "pid directory = " +
              s +
              "/pid\n"
              "ncalrpc dir = " +
              s +
              "/state/ncalrpc\n"
              "log file = " +
              s +
              "/smbd.log\n"
              "log level = 1\n"
              "map to guest = Bad User\n"
              "load printers = no\n"
              "printing = bsd\n"
              "printcap name = /dev/null\n"
              "disable spoolss = yes\n"
              "[vorn]\n"
              "path = " +
              folder_ +
              "\n"
              "read only = no\n"
              "guest ok = yes\n"
              "guest only = yes\n"
              "force user = root\n",
          0600);
    // The client's own configuration: libsmbclient and smbnetfs read it from its home.
    Write(s + "/home/.smb/smb.conf", "[global]\nclient min protocol = SMB2\n", 0600);
    Write(s + "/home/.smb/smbnetfs.conf",
          "smb_query_browsers false\nuse_libsecret false\nauth \"guest\" \"\"\nlog_file \"" + s +
              "/smbnetfs.log\"\n",
          0600);
    return true;
}

bool SmbShare::StartServer(std::string* why) {
    if (PortAnswers()) {
        *why = "something already listens on 127.0.0.1:445 (another SMB share, or the machine's own smbd)";
        return false;
    }
    // smbd leads a process group of its own, with the processes it starts for connections.
    smbd_ = ServerProcess::Spawn(
        {"/usr/sbin/smbd", "--foreground", "--debug-stdout", "--configfile=" + state_ + "/smb.conf"},
        state_ + "/smbd.out", 0, 0, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!PortAnswers()) {
        int status = 0;
        if (::waitpid(smbd_, &status, WNOHANG) == smbd_ || std::chrono::steady_clock::now() > deadline) {
            *why = "smbd did not start:\n" + ServerProcess::ReadFile(state_ + "/smbd.out");
            smbd_ = 0;
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

void SmbShare::FreezeServer(bool frozen) const {
    if (smbd_ > 0) {
        ::kill(-smbd_, frozen ? SIGSTOP : SIGCONT);
    }
}

void SmbShare::StopServer() {
    if (smbd_ <= 0) {
        return;
    }
    // A frozen server takes its signal once it goes on.
    ::kill(-smbd_, SIGCONT);
    ::kill(-smbd_, SIGTERM);
    ServerProcess::Stop(smbd_, SIGTERM, 5s, SIGKILL);
    ::kill(-smbd_, SIGKILL);
    smbd_ = 0;
    // The port is free once the processes of the group are gone.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (PortAnswers() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
}

bool SmbShare::Mount(std::string* why) {
    ::setenv("HOME", (state_ + "/home").c_str(), 1);
    smbnetfs_ = ServerProcess::Spawn(
        {"/usr/bin/smbnetfs", state_ + "/mnt", "-f", "-o", "config=" + state_ + "/home/.smb/smbnetfs.conf"},
        state_ + "/smbnetfs.out", 0, 0, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    struct stat info {};
    while (!Mounted(state_ + "/mnt") || ::stat(Path().c_str(), &info) != 0) {
        int status = 0;
        if (::waitpid(smbnetfs_, &status, WNOHANG) == smbnetfs_ ||
            std::chrono::steady_clock::now() > deadline) {
            *why = "smbnetfs did not mount the share:\n" + ServerProcess::ReadFile(state_ + "/smbnetfs.out");
            return false;
        }
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

void SmbShare::Unmount() {
    if (Mounted(state_ + "/mnt")) {
        ::umount2((state_ + "/mnt").c_str(), MNT_DETACH);
    }
    if (smbnetfs_ > 0) {
        ServerProcess::Stop(smbnetfs_, SIGTERM, 5s, SIGKILL);
        smbnetfs_ = 0;
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: vorn-test-smb FOLDER STATE_FOLDER SOCKET\n", stderr);
        return 2;
    }
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGINT);
    sigaddset(&ending, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);

    SmbShare share(argv[1], argv[2]);
    std::string why;
    if (!share.Prepare(&why) || !share.StartServer(&why) || !share.Mount(&why)) {
        std::fprintf(stderr, "vorn-test-smb: %s\n", why.c_str());
        share.Unmount();
        share.StopServer();
        return 1;
    }
    std::mutex mutex;
    testshare::ShareControl control([&](const std::string& command) -> std::string {
        const std::lock_guard lock(mutex);
        std::string reason;
        if (command == "ping") {
            return "ok";
        }
        if (command == "path") {
            return "ok " + share.Path();
        }
        if (command == "server stop") {
            share.StopServer();
            return "ok";
        }
        if (command == "server start") {
            return share.StartServer(&reason) ? "ok" : "error: " + reason;
        }
        if (command == "server freeze" || command == "server thaw") {
            share.FreezeServer(command == "server freeze");
            return "ok";
        }
        return "error: not a command: " + command.substr(0, 80);
    });
    if (!control.Listen(argv[3])) {
        std::fprintf(stderr, "vorn-test-smb: %s: %s\n", argv[3], std::strerror(errno));
        share.Unmount();
        share.StopServer();
        return 1;
    }
    int signal = 0;
    sigwait(&ending, &signal);
    control.Close();
    share.Unmount();
    share.StopServer();
    return 0;
}
