#include "ToolProcess.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

ToolProcess::ToolProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& err_path, const std::string& in_path) {
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
        return;
    }
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
        const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in = ::open(in_path.c_str(), O_RDONLY);
        ::dup2(in, STDIN_FILENO);
        ::dup2(pipe_fds[1], STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(pipe_fds[1]);
    out_ = pipe_fds[0];
}

ToolProcess::~ToolProcess() {
    if (pid_ > 0 && !Wait(std::chrono::milliseconds(0))) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) {
        ::close(out_);
    }
}

std::optional<std::string> ToolProcess::ReadLine(std::chrono::milliseconds timeout) {
    const auto due = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (const auto end = buffered_.find('\n'); end != std::string::npos) {
            std::string line = buffered_.substr(0, end);
            buffered_.erase(0, end + 1);
            return line;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(due - std::chrono::steady_clock::now());
        pollfd ready{out_, POLLIN, 0};
        if (out_ < 0 || left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
            return std::nullopt;
        }
        char bytes[256];
        const ssize_t got = ::read(out_, bytes, sizeof bytes);
        if (got <= 0) {
            return std::nullopt;
        }
        buffered_.append(bytes, static_cast<std::size_t>(got));
    }
}

void ToolProcess::Signal(int signal) const {
    if (pid_ > 0) {
        ::kill(pid_, signal);
    }
}

std::optional<int> ToolProcess::Wait(std::chrono::milliseconds timeout) {
    const auto due = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        if (pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (pid_ <= 0 || std::chrono::steady_clock::now() >= due) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
