#include "MariaClient.h"

#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

MariaClient::MariaClient(const std::string& socket) {
    int in[2];
    int out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const std::string socket_option = "--socket=" + socket;
    std::vector<const char*> argv = {"/usr/bin/mariadb",    "--no-defaults", socket_option.c_str(),
                                     "--user=root",         "--batch",       "--unbuffered",
                                     "--skip-column-names", nullptr};
    child_ = ::fork();
    if (child_ < 0) {
        throw std::runtime_error("fork failed");
    }
    if (child_ == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::execv(argv[0], const_cast<char* const*>(argv.data()));
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    to_ = in[1];
    from_ = out[0];
}

MariaClient::~MariaClient() {
    ::close(to_);
    ::close(from_);
    ::kill(child_, SIGTERM);
    int status = 0;
    ::waitpid(child_, &status, 0);
}

std::string MariaClient::Ask(const std::string& sql) {
    const std::string line = sql + ";\n";
    if (::write(to_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        throw std::runtime_error("the client does not take statements");
    }
    while (pending_.find('\n') == std::string::npos) {
        char buffer[256];
        const ssize_t got = ::read(from_, buffer, sizeof buffer);
        if (got <= 0) {
            throw std::runtime_error("the client ended");
        }
        pending_.append(buffer, static_cast<std::size_t>(got));
    }
    const std::size_t end = pending_.find('\n');
    std::string answer = pending_.substr(0, end);
    pending_.erase(0, end + 1);
    return answer;
}
