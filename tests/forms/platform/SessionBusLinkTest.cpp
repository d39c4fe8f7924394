// Whether a bus answers is found out within a bound, whatever the bus does.
#include "platform/SessionBusLink.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

using forms::SessionBusLink;
using namespace std::chrono_literals;

// A listening socket that either answers a client's first words, as a bus does, or
// takes the connection and never says a thing, as a frozen bus does.
class Server {
public:
    enum class Kind { Answering, Silent };

    Server(Kind kind, bool tcp) : kind_(kind) {
        if (tcp) {
            fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            socklen_t length = sizeof address;
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
            address_ = "tcp:host=127.0.0.1,port=" + std::to_string(ntohs(address.sin_port));
        } else {
            folder_ = std::filesystem::temp_directory_path() /
                      ("vorn-bus-" + std::to_string(getpid()) + "-" + std::to_string(next_++));
            std::filesystem::create_directories(folder_);
            const std::string path = (folder_ / "bus").string();
            fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
            EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            address_ = "unix:path=" + path;
        }
        EXPECT_EQ(listen(fd_, 8), 0);
        if (kind_ == Kind::Answering)
            serving_ = std::thread([this] { Serve(); });
    }
    ~Server() {
        stop_ = true;
        if (serving_.joinable())
            serving_.join();
        close(fd_);
        if (!folder_.empty())
            std::filesystem::remove_all(folder_);
    }

    const std::string& Address() const { return address_; }

private:
    void Serve() {
        while (!stop_) {
            pollfd watched{fd_, POLLIN, 0};
            if (poll(&watched, 1, 20) <= 0)
                continue;
            const int client = accept(fd_, nullptr, nullptr);
            char words[256];
            if (client >= 0 && read(client, words, sizeof words) > 0) {
                const char answer[] = "OK 0123456789abcdef0123456789abcdef\r\n";
                [[maybe_unused]] const ssize_t sent = write(client, answer, sizeof answer - 1);
            }
            if (client >= 0)
                close(client);
        }
    }

    static inline int next_ = 0;
    Kind kind_;
    int fd_ = -1;
    std::string address_;
    std::filesystem::path folder_;
    std::atomic<bool> stop_{false};
    std::thread serving_;
};

struct AskCase {
    const char* name;
    Server::Kind kind;
    bool tcp;
    // The address asked, with {} for the server's own.
    const char* address;
    bool answers;
};

void PrintTo(const AskCase& c, std::ostream* os) {
    *os << c.name;
}

class AskingABus : public testing::TestWithParam<AskCase> {};

TEST_P(AskingABus, TellsWhetherItAnswersWithinThePatienceGiven) {
    const Server server(GetParam().kind, GetParam().tcp);
    std::string address = GetParam().address;
    if (const std::size_t mark = address.find("{}"); mark != std::string::npos)
        address.replace(mark, 2, server.Address());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SessionBusLink::Answers(address, 300ms), GetParam().answers) << address;
    // However the bus behaves, the question is over by the end of the patience; a bus
    // that answers or cannot be reached at all ends it at once.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

INSTANTIATE_TEST_SUITE_P(
    Buses, AskingABus,
    testing::Values(
        AskCase{"Answering", Server::Kind::Answering, false, "{}", true},
        AskCase{"AnsweringOverTcp", Server::Kind::Answering, true, "{}", true},
        AskCase{"Silent", Server::Kind::Silent, false, "{}", false},
        AskCase{"SilentOverTcp", Server::Kind::Silent, true, "{}", false},
        AskCase{"NothingThere", Server::Kind::Silent, false, "unix:path=/nonexistent/bus", false},
        // The first entry that answers is the bus, as for libdbus.
        AskCase{"SecondEntryAnswers", Server::Kind::Answering, false, "unix:path=/nonexistent/bus;{}", true},
        AskCase{"SilentThenNothing", Server::Kind::Silent, false, "{};unix:path=/nonexistent/bus", false},
        // Ways that cannot be asked without a wait of their own are never taken.
        AskCase{"LaunchedOnDemand", Server::Kind::Silent, false, "autolaunch:", false},
        AskCase{"TurnedOff", Server::Kind::Silent, false, "disabled:", false},
        AskCase{"HostByName", Server::Kind::Silent, false, "tcp:host=localhost,port=1", false},
        AskCase{"Empty", Server::Kind::Silent, false, "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// A silent bus is given up on at the end of its patience, and the process's session bus
// is then turned off, so that Qt never waits for it.
TEST(SessionBusLinkTest, ASilentBusIsGivenUpOnAndTurnedOff) {
    const Server server(Server::Kind::Silent, false);
    const QByteArray saved_session = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const QByteArray saved_atspi = qgetenv("AT_SPI_BUS_ADDRESS");
    qunsetenv("AT_SPI_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray::fromStdString(server.Address()));
    const auto start = std::chrono::steady_clock::now();
    {
        SessionBusLink link;
        EXPECT_FALSE(link.AwaitAnswer());
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_EQ(qgetenv("DBUS_SESSION_BUS_ADDRESS"), "disabled:");
    qputenv("DBUS_SESSION_BUS_ADDRESS", saved_session);
    if (!saved_atspi.isEmpty())
        qputenv("AT_SPI_BUS_ADDRESS", saved_atspi);
}

} // namespace
