#include "Unprivileged.h"

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

std::optional<std::string> AsUnprivileged(const std::string& folder,
                                          const std::function<std::string()>& scenario) {
    const passwd* nobody = ::geteuid() == 0 ? ::getpwnam("nobody") : nullptr;
    if (::geteuid() == 0 && nobody == nullptr) {
        return std::nullopt;
    }
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) {
        return "no pipe";
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe_fds[0]);
        std::string report;
        if (nobody != nullptr) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
                if (::lchown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
                    report = "cannot hand " + entry.path().string() + " to nobody";
                }
            }
            if (::chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
                report = "cannot hand " + folder + " to nobody";
            }
            if (report.empty() && (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)) {
                report = "cannot become nobody";
            }
        }
        if (report.empty()) {
            report = scenario();
        }
        const ssize_t wrote = ::write(pipe_fds[1], report.data(), report.size());
        std::_Exit(wrote == static_cast<ssize_t>(report.size()) ? 0 : 1);
    }
    ::close(pipe_fds[1]);
    std::string report;
    char buffer[512];
    for (ssize_t got = 0; (got = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) {
        report.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        report += " (the child did not end normally)";
    }
    return report;
}
