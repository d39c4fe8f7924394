#include "ShareControl.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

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
        WriteAll(connection, handler_(ReadLine(connection)) + "\n");
        ::close(connection);
    }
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
