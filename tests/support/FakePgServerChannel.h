#pragma once

#include <cstddef>
#include <string>

struct ssl_ctx_st;
struct ssl_st;

namespace fakepg {

// The byte stream of one connection of the fake server: the socket itself, or TLS over
// it once StartTls has shaken hands. Every wait also watches `stop`, so that a stopping
// server ends it wherever it waits. Owns neither descriptor.
class FakePgServerChannel {
public:
    FakePgServerChannel(int socket, int stop) : socket_(socket), stop_(stop) {}
    ~FakePgServerChannel();
    FakePgServerChannel(const FakePgServerChannel&) = delete;
    FakePgServerChannel& operator=(const FakePgServerChannel&) = delete;

    // Shakes hands as a TLS server with the certificate of `context`; false when that fails.
    bool StartTls(ssl_ctx_st* context);
    bool Encrypted() const { return tls_ != nullptr; }

    // Reads exactly `size` bytes; false at the end of the stream, on an error or at stop.
    bool ReadExactly(std::size_t size, std::string* bytes);
    bool SendAll(const std::string& bytes);
    // One message of the client: its type and body; false at the end of the stream, at
    // stop, or for a length no client sends.
    bool Receive(char* type, std::string* body);
    // One message of the startup phase, which has no type: its body.
    bool ReceiveStartup(std::string* body);
    void WaitForStop() const;

private:
    // Waits until the socket has `events` or the server stops; false at stop or on an error.
    bool Wait(short events) const;

    int socket_;
    int stop_;
    ssl_st* tls_ = nullptr;
};

} // namespace fakepg
