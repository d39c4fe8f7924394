#pragma once

#include <chrono>
#include <map>
#include <string>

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
