// vorn-test-share: a file system in user space that stands in for a network share in the
// tests. It passes every operation through to a real folder (the server's side), and
// the test tells it at run time how the client caches, and whether the share is slow,
// stalled or failing; it counts the operations that reach it.
//
//   vorn-test-share serve FOLDER MOUNT_POINT SOCKET [kept|uncached|none [ro]]
//   vorn-test-share tell SOCKET COMMAND...
//
// serve mounts FOLDER at MOUNT_POINT (read-only with "ro", as a monitor's machine mounts
// a share that it only reads) and takes commands on the Unix socket SOCKET (see
// ShareControl.h) until SIGTERM, SIGINT or SIGHUP, which let every held operation go,
// unmount and end it with status 0. The socket exists only while the share is mounted.
// tell sends one command and prints the answer; its status is 0 for "ok ...".
#include "ShareControl.h"
#include "ShareFileSystem.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

int Usage() {
    std::fputs("usage: vorn-test-share serve FOLDER MOUNT_POINT SOCKET [kept|uncached|none [ro]]\n"
               "       vorn-test-share tell SOCKET COMMAND...\n",
               stderr);
    return 2;
}

void Interrupted(int) {}

int Tell(int argc, char** argv) {
    std::string command;
    for (int i = 3; i < argc; ++i) {
        command += (i > 3 ? " " : "") + std::string(argv[i]);
    }
    const std::string answer = testshare::ShareControl::Tell(argv[2], command);
    std::printf("%s\n", answer.c_str());
    return answer.rfind("ok", 0) == 0 ? 0 : 1;
}

int Serve(const char* folder_path, const char* mount_point, const char* socket, const char* cache,
          bool read_only) {
    testshare::ShareSettings settings;
    if (cache != nullptr) {
        const std::string mode = cache;
        if (mode != "kept" && mode != "uncached" && mode != "none") {
            return Usage();
        }
        settings.SetCache(mode == "kept"       ? testshare::CacheMode::Kept
                          : mode == "uncached" ? testshare::CacheMode::Uncached
                                               : testshare::CacheMode::None);
    }
    const int folder = ::open(folder_path, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        std::fprintf(stderr, "vorn-test-share: %s: %s\n", folder_path, std::strerror(errno));
        return 1;
    }

    // The ending signals are taken by a thread of their own, so that they reach the share
    // even while an operation is held at its gate; the file system's thread is woken from
    // its wait for the kernel by SIGUSR1.
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGINT);
    sigaddset(&ending, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);
    struct sigaction wake {};
    wake.sa_handler = Interrupted;
    sigaction(SIGUSR1, &wake, nullptr);

    testshare::ShareFileSystem file_system(folder, settings);
    const std::string options = std::string(::geteuid() == 0 ? "allow_other," : "") +
                                (read_only ? "ro," : "") +
                                "default_permissions,noatime,fsname=vorn-test-share,subtype=vorn-test-share";
    std::vector<std::string> words = {"vorn-test-share", "-o", options};
    std::vector<char*> arguments;
    for (std::string& word : words) {
        arguments.push_back(word.data());
    }
    fuse_args args = FUSE_ARGS_INIT(static_cast<int>(arguments.size()), arguments.data());
    fuse* share = fuse_new(&args, &testshare::ShareFileSystem::Operations(),
                           sizeof(testshare::ShareFileSystem::Operations()), &file_system);
    if (share == nullptr) {
        return 1;
    }
    if (fuse_mount(share, mount_point) != 0) {
        fuse_destroy(share);
        return 1;
    }
    testshare::ShareControl control([&](const std::string& command) { return settings.Obey(command); });
    if (!control.Listen(socket)) {
        std::fprintf(stderr, "vorn-test-share: %s: %s\n", socket, std::strerror(errno));
        fuse_unmount(share);
        fuse_destroy(share);
        return 1;
    }

    const pthread_t serving = pthread_self();
    std::thread ender([&] {
        int signal = 0;
        sigwait(&ending, &signal);
        settings.Stop();
        fuse_exit(share);
        pthread_kill(serving, SIGUSR1);
    });
    // Several threads, so that an operation held at the gate holds only its own caller,
    // and the kernel's word that a held caller was interrupted reaches the share.
    fuse_loop_config threads{};
    threads.clone_fd = 0;
    threads.max_idle_threads = 10;
    const int result = fuse_loop_mt(share, &threads);
    // The loop also ends when the share is unmounted from outside; the ender is then
    // still waiting for its signal, and gets one.
    settings.Stop();
    ::kill(::getpid(), SIGTERM);
    ender.join();
    control.Close();
    fuse_unmount(share);
    fuse_destroy(share);
    ::close(folder);
    return result == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "tell") == 0) {
        return Tell(argc, argv);
    }
    if (argc >= 5 && argc <= 7 && std::strcmp(argv[1], "serve") == 0) {
        if (argc == 7 && std::strcmp(argv[6], "ro") != 0) {
            return Usage();
        }
        return Serve(argv[2], argv[3], argv[4], argc >= 6 ? argv[5] : nullptr, argc == 7);
    }
    return Usage();
}
