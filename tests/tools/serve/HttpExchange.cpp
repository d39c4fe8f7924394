#include "HttpExchange.h"

#include <arpa/inet.h>
#include <cctype>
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

} // namespace

HttpAnswer Exchange(int port, const std::string& request, std::chrono::milliseconds timeout) {
    const auto began = std::chrono::steady_clock::now();
    const auto due = began + timeout;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string raw;
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(due - std::chrono::steady_clock::now());
            pollfd ready{fd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
                break;
            }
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
