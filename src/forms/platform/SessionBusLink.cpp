#include "SessionBusLink.h"

#include <QDBusConnection>
#include <QtGlobal>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace forms {

namespace {

using Clock = std::chrono::steady_clock;

// An address no D-Bus library can open: it fails at once, without a wait or a daemon
// started on its behalf.
constexpr const char* NoBus = "disabled:";

// The bus libdbus finds for the session where none is named: the user's runtime folder's.
std::string RuntimeBus() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        return {};
    const std::string path = runtime.toStdString() + "/bus";
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) || info.st_uid != getuid())
        return {};
    return "unix:path=" + path;
}

void TurnOffBus() {
    qputenv("DBUS_SESSION_BUS_ADDRESS", NoBus);
    qunsetenv("AT_SPI_BUS_ADDRESS");
}

// An address's value with its %XX escapes undone.
std::string Unescaped(std::string_view value) {
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '%' && i + 2 < value.size()) {
            const std::string hex(value.substr(i + 1, 2));
            char* end = nullptr;
            const long code = std::strtol(hex.c_str(), &end, 16);
            if (end == hex.c_str() + 2) {
                text += static_cast<char>(code);
                i += 2;
                continue;
            }
        }
        text += value[i];
    }
    return text;
}

// The value of `key` in an address entry's "key=value,key=value" list, or an empty one.
std::string ValueOf(std::string_view pairs, std::string_view key) {
    while (!pairs.empty()) {
        const std::string_view pair = pairs.substr(0, pairs.find(','));
        pairs.remove_prefix(std::min(pairs.size(), pair.size() + 1));
        if (pair.size() > key.size() && pair.substr(0, key.size()) == key && pair[key.size()] == '=')
            return Unescaped(pair.substr(key.size() + 1));
    }
    return {};
}

class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0)
            close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int Fd() const { return fd_; }

private:
    int fd_;
};

// Waits for `events` on `fd` until `deadline`.
bool Ready(int fd, short events, Clock::time_point deadline) {
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd watched{fd, events, 0};
        const int ready = poll(&watched, 1, static_cast<int>(left.count()));
        if (ready > 0)
            return (watched.revents & events) != 0;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

// Connects to the server at `address` and sends a client's first words, D-Bus's
// authentication by the process's user; any answer at all before the deadline will do.
bool AnswersAt(const sockaddr* address, socklen_t length, Clock::time_point deadline) {
    const Socket socket(::socket(address->sa_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket.Fd() < 0)
        return false;
    if (connect(socket.Fd(), address, length) != 0) {
        if (errno != EINPROGRESS || !Ready(socket.Fd(), POLLOUT, deadline))
            return false;
        int failure = 0;
        socklen_t size = sizeof failure;
        if (getsockopt(socket.Fd(), SOL_SOCKET, SO_ERROR, &failure, &size) != 0 || failure != 0)
            return false;
    }
    std::string hello(1, '\0');
    hello += "AUTH EXTERNAL ";
    for (const char digit : std::to_string(getuid())) {
        constexpr char Hex[] = "0123456789abcdef";
        hello += Hex[static_cast<unsigned char>(digit) >> 4];
        hello += Hex[static_cast<unsigned char>(digit) & 15];
    }
    hello += "\r\n";
    if (send(socket.Fd(), hello.data(), hello.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(hello.size()))
        return false;
    if (!Ready(socket.Fd(), POLLIN, deadline))
        return false;
    char answer[64];
    return recv(socket.Fd(), answer, sizeof answer, 0) > 0;
}

bool EntryAnswers(std::string_view entry, Clock::time_point deadline) {
    const std::size_t colon = entry.find(':');
    if (colon == std::string_view::npos)
        return false;
    const std::string_view kind = entry.substr(0, colon);
    const std::string_view pairs = entry.substr(colon + 1);
    if (kind == "unix") {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = ValueOf(pairs, "path");
        const std::string abstract = ValueOf(pairs, "abstract");
        const std::string& name = path.empty() ? abstract : path;
        if (name.empty() || name.size() + 1 > sizeof address.sun_path)
            return false;
        // An abstract name starts with a zero byte and is not ended by one.
        const std::size_t start = path.empty() ? 1 : 0;
        std::memcpy(address.sun_path + start, name.data(), name.size());
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + start + name.size() +
                                                   (path.empty() ? 0 : 1));
        return AnswersAt(reinterpret_cast<const sockaddr*>(&address), length, deadline);
    }
    if (kind == "tcp") {
        // Only numeric hosts: a name would have to be looked up, which has no bound.
        addrinfo hints{};
        hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        const std::string host = ValueOf(pairs, "host");
        const std::string port = ValueOf(pairs, "port");
        if (getaddrinfo(host.empty() ? "127.0.0.1" : host.c_str(), port.c_str(), &hints, &found) != 0)
            return false;
        bool answered = false;
        for (const addrinfo* each = found; each && !answered; each = each->ai_next)
            answered = AnswersAt(each->ai_addr, each->ai_addrlen, deadline);
        freeaddrinfo(found);
        return answered;
    }
    return false;
}

} // namespace

void SessionBusLink::ForgoAutolaunch() {
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") && RuntimeBus().empty())
        TurnOffBus();
}

bool SessionBusLink::Answers(const std::string& address, std::chrono::milliseconds patience) {
    const Clock::time_point deadline = Clock::now() + patience;
    std::string_view entries = address;
    while (!entries.empty()) {
        const std::string_view entry = entries.substr(0, entries.find(';'));
        entries.remove_prefix(std::min(entries.size(), entry.size() + 1));
        if (EntryAnswers(entry, deadline))
            return true;
    }
    return false;
}

SessionBusLink::SessionBusLink() {
    // Qt's bridge to assistive technology goes straight to the bus this names, if any,
    // and to the session bus otherwise.
    std::string address = qEnvironmentVariable("AT_SPI_BUS_ADDRESS").toStdString();
    const bool session = address.empty();
    if (session) {
        address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").toStdString();
        if (address.empty())
            address = RuntimeBus();
    }
    try {
        asking_ = std::thread([this, address, session] { Ask(address, session); });
    } catch (const std::system_error&) {
        // No thread to spare: the bus is asked when the answer is needed.
        Ask(address, false);
    }
}

SessionBusLink::~SessionBusLink() {
    if (asking_.joinable())
        asking_.join();
}

void SessionBusLink::Ask(std::string address, bool connect_qt) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(started_ + Patience - Clock::now());
    const bool answered = !address.empty() && left.count() > 0 && Answers(address, left);
    bool connect = false;
    {
        const std::lock_guard lock(mutex_);
        // An answer that comes once the wait has been given up on is not taken: the bus
        // is off by then.
        if (!given_up_) {
            asked_ = true;
            answered_ = answered;
            connect = answered && connect_qt;
        }
    }
    told_.notify_all();
    // Qt's connection takes some milliseconds more; made now, it is there by the time the
    // first window is shown. Only a bus that answered is given it.
    if (connect)
        QDBusConnection::sessionBus();
}

bool SessionBusLink::AwaitAnswer() {
    std::unique_lock lock(mutex_);
    if (!told_.wait_until(lock, started_ + Patience, [this] { return asked_; }))
        given_up_ = true;
    if (!answered_)
        TurnOffBus();
    return answered_;
}

bool SessionBusLink::UsedBy(const QString& platform_name) {
    return platform_name == QLatin1String("xcb") || platform_name == QLatin1String("wayland");
}

} // namespace forms
