#include "ShareControl.h"

#include <cerrno>
#include <cstring>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace testshare {

namespace {

// Long enough for the answer to "count".
constexpr std::size_t MaxLine = 4096;

bool Address(const std::string& path, sockaddr_un* address) {
    *address = sockaddr_un{};
    address->sun_family = AF_UNIX;
    if (path.size() >= sizeof address->sun_path) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Reads one line of at most MaxLine bytes, without its line break.
std::string ReadLine(int fd) {
    std::string line;
    char c = 0;
    while (line.size() < MaxLine && ::read(fd, &c, 1) == 1 && c != '\n') {
        line += c;
    }
    return line;
}

void WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote <= 0) {
            return;
        }
        done += static_cast<std::size_t>(wrote);
    }
}

bool Milliseconds(const std::string& word, long* value) {
    if (word.empty() || word.size() > 9 || word.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    *value = std::stol(word);
    return true;
}

} // namespace

ShareControl::~ShareControl() {
    Close();
}

bool ShareControl::Listen(const std::string& path) {
    sockaddr_un address{};
    if (!Address(path, &address)) {
        return false;
    }
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) {
        return false;
    }
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0) {
        const int error = errno;
        ::close(listener_);
        listener_ = -1;
        errno = error;
        return false;
    }
    path_ = path;
    thread_ = std::thread([this] { Serve(); });
    return true;
}

void ShareControl::Close() {
    if (listener_ >= 0) {
        ::shutdown(listener_, SHUT_RDWR);
    }
    if (thread_.joinable()) {
        thread_.join();
    }
    if (listener_ >= 0) {
        ::close(listener_);
        listener_ = -1;
        ::unlink(path_.c_str());
    }
}

void ShareControl::Serve() {
    for (;;) {
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            return;
        }
        WriteAll(connection, Answer(ReadLine(connection)) + "\n");
        ::close(connection);
    }
}

std::string ShareControl::Answer(const std::string& command) {
    std::istringstream words(command);
    std::vector<std::string> word;
    for (std::string w; words >> w;) {
        word.push_back(w);
    }
    const std::string verb = word.empty() ? std::string() : word[0];
    const std::string argument = word.size() > 1 ? word[1] : std::string();
    long value = 0;
    if (verb == "ping" && word.size() == 1) {
        return "ok";
    }
    if (verb == "cache" && word.size() == 2) {
        if (argument == "kept" || argument == "uncached" || argument == "none") {
            settings_.SetCache(argument == "kept"       ? CacheMode::Kept
                               : argument == "uncached" ? CacheMode::Uncached
                                                        : CacheMode::None);
            return "ok";
        }
    } else if (verb == "locks" && word.size() == 2) {
        if (argument == "advisory" || argument == "mandatory") {
            settings_.SetLocks(argument == "advisory" ? LockMode::Advisory : LockMode::Mandatory);
            return "ok";
        }
    } else if (verb == "delay" && word.size() == 2 && Milliseconds(argument, &value)) {
        settings_.SetDelay(std::chrono::milliseconds(value));
        return "ok";
    } else if (verb == "block" && word.size() == 1) {
        settings_.Block();
        return "ok";
    } else if (verb == "release" && word.size() == 1) {
        settings_.Release();
        return "ok";
    } else if (verb == "waiting" && word.size() == 1) {
        return "ok " + std::to_string(settings_.Waiting());
    } else if (verb == "fail" && word.size() == 2 && argument == "off") {
        settings_.SetFailure(std::chrono::milliseconds(-1));
        return "ok";
    } else if (verb == "fail" && word.size() == 2 && Milliseconds(argument, &value)) {
        settings_.SetFailure(std::chrono::milliseconds(value));
        return "ok";
    } else if (verb == "count" && word.size() == 1) {
        return "ok " + settings_.Counts();
    } else if (verb == "reset" && word.size() == 1) {
        settings_.ResetCounts();
        return "ok";
    }
    return "error: not a command: " + command.substr(0, 80);
}

std::string ShareControl::Tell(const std::string& path, const std::string& command) {
    sockaddr_un address{};
    if (!Address(path, &address)) {
        return "error: the socket's path is too long";
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return "error: no socket";
    }
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        const std::string reason = std::strerror(errno);
        ::close(fd);
        return "error: the share does not answer on " + path + ": " + reason;
    }
    WriteAll(fd, command + "\n");
    std::string answer = ReadLine(fd);
    ::close(fd);
    return answer.empty() ? "error: no answer" : answer;
}

} // namespace testshare
