#pragma once

#include <chrono>
#include <map>
#include <string>
#include <string_view>

// One HTTP request sent as written to 127.0.0.1:`port`, and the whole answer read until
// the server closes the connection or `timeout` passes: the tests speak the protocol
// byte by byte, so that they can send what no well-behaved client would.
struct HttpAnswer {
    int status = 0;                             // 0 when no answer came
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;
    std::chrono::steady_clock::duration took{};
};

HttpAnswer Exchange(int port, const std::string& request,
                    std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

// GET `path` with "Connection: close" and the extra header lines in `headers`.
HttpAnswer Get(int port, const std::string& path, const std::string& headers = {});

// A TCP connection to 127.0.0.1:`port` from the loopback address `from` (any address of
// 127.0.0.0/8, so that one test can be many clients); -1 when it cannot be made. Without
// `wait`, the connection is left to complete on its own, so that thousands can be opened
// at once.
int OpenConnection(int port, const std::string& from = "127.0.0.1", bool wait = true);

// Whether the server has closed `fd` within `timeout`; what it sent is read and dropped.
bool ClosedWithin(int fd, std::chrono::milliseconds timeout);

// One connection kept open across requests, as a keep-alive client uses it.
class HttpClient {
public:
    explicit HttpClient(int port, const std::string& from = "127.0.0.1");
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    bool Send(std::string_view bytes);
    // The next answer, its body as long as its Content-Length says (none for `head`);
    // status 0 when no whole answer came within `timeout`.
    HttpAnswer Read(bool head = false, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    bool ClosedWithin(std::chrono::milliseconds timeout) { return ::ClosedWithin(fd_, timeout); }

private:
    int fd_ = -1;
    std::string pending_;
};
