#include "FakePgServerChannel.h"

#include "FakePgServerWire.h"

#include <algorithm>
#include <cerrno>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>

namespace fakepg {

namespace {

// No real client sends more in one message; a larger length means the stream is lost.
constexpr std::int32_t LargestMessage = 16 * 1024 * 1024;
constexpr std::int32_t LargestStartup = 10'000;

} // namespace

FakePgServerChannel::~FakePgServerChannel() {
    if (tls_ != nullptr) {
        SSL_free(tls_);
    }
}

bool FakePgServerChannel::StartTls(ssl_ctx_st* context) {
    tls_ = SSL_new(context);
    return tls_ != nullptr && SSL_set_fd(tls_, socket_) == 1 && SSL_accept(tls_) == 1;
}

bool FakePgServerChannel::Wait(short events) const {
    for (;;) {
        pollfd ready[2] = {{socket_, events, 0}, {stop_, POLLIN, 0}};
        if (::poll(ready, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        return ready[1].revents == 0;
    }
}

bool FakePgServerChannel::ReadExactly(std::size_t size, std::string* bytes) {
    bytes->clear();
    char chunk[4096];
    while (bytes->size() < size) {
        // Bytes that TLS has already decrypted are not seen by a wait on the socket.
        if ((tls_ == nullptr || SSL_pending(tls_) == 0) && !Wait(POLLIN)) {
            return false;
        }
        const std::size_t wanted = std::min(sizeof chunk, size - bytes->size());
        const long got = tls_ != nullptr ? SSL_read(tls_, chunk, static_cast<int>(wanted))
                                         : ::recv(socket_, chunk, wanted, 0);
        if (got <= 0) {
            return false;
        }
        bytes->append(chunk, static_cast<std::size_t>(got));
    }
    return true;
}

bool FakePgServerChannel::SendAll(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        if (!Wait(POLLOUT)) {
            return false;
        }
        const std::size_t left = bytes.size() - sent;
        const long done = tls_ != nullptr ? SSL_write(tls_, bytes.data() + sent,
                                                      static_cast<int>(std::min<std::size_t>(left, 1 << 20)))
                                          : ::send(socket_, bytes.data() + sent, left, MSG_NOSIGNAL);
        if (done <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(done);
    }
    return true;
}

bool FakePgServerChannel::ReceiveStartup(std::string* body) {
    std::string length_bytes;
    if (!ReadExactly(4, &length_bytes)) {
        return false;
    }
    const std::optional<std::int32_t> length = BodyReader(length_bytes).Int32();
    if (!length || *length < 8 || *length > LargestStartup) {
        return false;
    }
    return ReadExactly(static_cast<std::size_t>(*length - 4), body);
}

bool FakePgServerChannel::Receive(char* type, std::string* body) {
    std::string header;
    if (!ReadExactly(5, &header)) {
        return false;
    }
    *type = header[0];
    const std::optional<std::int32_t> length = BodyReader(std::string_view(header).substr(1)).Int32();
    if (!length || *length < 4 || *length > LargestMessage) {
        return false;
    }
    return ReadExactly(static_cast<std::size_t>(*length - 4), body);
}

void FakePgServerChannel::WaitForStop() const {
    pollfd ready{stop_, POLLIN, 0};
    while (::poll(&ready, 1, -1) < 0 && errno == EINTR) {
    }
}

} // namespace fakepg
