#include "HttpExchange.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

std::string Lower(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

HttpAnswer Parse(const std::string& raw) {
    HttpAnswer answer;
    const std::size_t head_end = raw.find("\r\n\r\n");
    if (raw.rfind("HTTP/1.", 0) != 0 || head_end == std::string::npos) {
        return answer;
    }
    answer.status = std::stoi(raw.substr(9, 3));
    std::size_t line = raw.find("\r\n") + 2;
    while (line < head_end) {
        const std::size_t end = raw.find("\r\n", line);
        const std::string field = raw.substr(line, end - line);
        if (const std::size_t colon = field.find(':'); colon != std::string::npos) {
            std::size_t value = colon + 1;
            while (value < field.size() && field[value] == ' ') {
                ++value;
            }
            answer.headers[Lower(field.substr(0, colon))] = field.substr(value);
        }
        line = end + 2;
    }
    answer.body = raw.substr(head_end + 4);
    return answer;
}

// Waits for `fd` to have something to read until `due`, or only looks when that is past;
// false when nothing came.
bool Readable(int fd, std::chrono::steady_clock::time_point due) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(due - std::chrono::steady_clock::now());
    pollfd ready{fd, POLLIN, 0};
    return ::poll(&ready, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0))) > 0;
}

} // namespace

int OpenConnection(int port, const std::string& from, bool wait) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (wait ? 0 : SOCK_NONBLOCK), 0);
    sockaddr_in source{};
    source.sin_family = AF_INET;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::inet_pton(AF_INET, from.c_str(), &source.sin_addr) != 1 ||
        ::bind(fd, reinterpret_cast<const sockaddr*>(&source), sizeof source) != 0 ||
        (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
         (wait || errno != EINPROGRESS))) {
        if (fd >= 0) {
            ::close(fd);
        }
        return -1;
    }
    return fd;
}

bool ClosedWithin(int fd, std::chrono::milliseconds timeout) {
    const auto due = std::chrono::steady_clock::now() + timeout;
    while (Readable(fd, due)) {
        char bytes[4096];
        const ssize_t got = ::recv(fd, bytes, sizeof bytes, MSG_DONTWAIT);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
            return true;
        }
    }
    return false;
}

HttpClient::HttpClient(int port, const std::string& from) : fd_(OpenConnection(port, from)) {}

HttpClient::~HttpClient() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool HttpClient::Send(std::string_view bytes) {
    return fd_ >= 0 &&
           ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

HttpAnswer HttpClient::Read(bool head, std::chrono::milliseconds timeout) {
    const auto began = std::chrono::steady_clock::now();
    const auto due = began + timeout;
    for (;;) {
        const std::size_t head_end = pending_.find("\r\n\r\n");
        if (head_end != std::string::npos) {
            HttpAnswer answer = Parse(pending_.substr(0, head_end + 4));
            const auto length = answer.headers.find("content-length");
            const std::size_t body = head || length == answer.headers.end() ? 0 : std::stoul(length->second);
            if (pending_.size() >= head_end + 4 + body) {
                answer.body = pending_.substr(head_end + 4, body);
                pending_.erase(0, head_end + 4 + body);
                answer.took = std::chrono::steady_clock::now() - began;
                return answer;
            }
        }
        char bytes[4096];
        const ssize_t got = fd_ >= 0 && Readable(fd_, due) ? ::recv(fd_, bytes, sizeof bytes, 0) : 0;
        if (got <= 0) {
            return {};
        }
        pending_.append(bytes, static_cast<std::size_t>(got));
    }
}

HttpAnswer Exchange(int port, const std::string& request, std::chrono::milliseconds timeout) {
    const auto began = std::chrono::steady_clock::now();
    const auto due = began + timeout;
    const int fd = OpenConnection(port);
    std::string raw;
    if (fd >= 0 &&
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        while (Readable(fd, due)) {
            char bytes[4096];
            const ssize_t got = ::recv(fd, bytes, sizeof bytes, 0);
            if (got <= 0) {
                break;
            }
            raw.append(bytes, static_cast<std::size_t>(got));
        }
    }
    if (fd >= 0) {
        ::close(fd);
    }
    HttpAnswer answer = Parse(raw);
    answer.took = std::chrono::steady_clock::now() - began;
    return answer;
}

HttpAnswer Get(int port, const std::string& path, const std::string& headers) {
    return Exchange(port, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + headers +
                              "\r\n");
}
