#include "FakePgServer.h"

#include "FakePgServerCertificate.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fakepg {

FakePgServer::FakePgServer(Scenario scenario) : scenario_(std::move(scenario)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    stop_ = ::eventfd(0, EFD_CLOEXEC);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listener_ < 0 || stop_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        const int error = errno;
        ::close(listener_);
        ::close(stop_);
        throw std::runtime_error("the fake server cannot listen: errno " + std::to_string(error));
    }
    port_ = ntohs(address.sin_port);
    if (scenario_.tls) {
        tls_ = FakePgServerCertificate::MakeContext();
        if (!tls_) {
            ::close(listener_);
            ::close(stop_);
            throw std::runtime_error("the fake server cannot make its TLS certificate");
        }
    }
    if (!scenario_.answer) {
        scenario_.answer = [](const Statement&) { return Reply::Command("SELECT 0"); };
    }
    acceptor_ = std::thread([this] { Accept(); });
}

FakePgServer::~FakePgServer() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(stop_, &one, sizeof one);
    acceptor_.join();
    for (std::thread& session : sessions_) {
        session.join();
    }
    for (const int socket : sockets_) {
        ::close(socket);
    }
    ::close(listener_);
    ::close(stop_);
}

void FakePgServer::Accept() {
    for (;;) {
        pollfd ready[2] = {{listener_, POLLIN, 0}, {stop_, POLLIN, 0}};
        if (::poll(ready, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (ready[1].revents != 0) {
            return;
        }
        const int socket = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0) {
            continue;
        }
        const std::lock_guard lock(mutex_);
        sockets_.push_back(socket);
        sessions_.emplace_back([this, socket] {
            // TLS writes to a client that left raise SIGPIPE; blocked on this thread alone,
            // they fail with EPIPE instead, and the programs the tests start are untouched.
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
            FakePgServerSession(socket, stop_, tls_.get(), scenario_, seen_).Run();
            // The client sees the end of the connection at once, not when the server stops.
            ::shutdown(socket, SHUT_RDWR);
        });
    }
}

} // namespace fakepg
