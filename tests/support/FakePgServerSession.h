#pragma once

#include "FakePgServerChannel.h"
#include "FakePgServerScenario.h"
#include "FakePgServerWire.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace fakepg {

// What the sessions of one server were sent, written from their threads.
class SeenLog {
public:
    void Record(const std::function<void(Seen&)>& change) {
        const std::lock_guard lock(mutex_);
        change(seen_);
    }
    Seen Copy() const {
        const std::lock_guard lock(mutex_);
        return seen_;
    }

private:
    mutable std::mutex mutex_;
    Seen seen_;
};

// One client connection of the fake server, on a thread of its own: the login
// (FakePgServerLogin, with TLS when `tls` is given and the client asks for it), then both
// query protocols until the client leaves, the scenario hangs up, or the server stops
// (`stop` becomes readable).
class FakePgServerSession {
public:
    FakePgServerSession(int socket, int stop, ssl_ctx_st* tls, const Scenario& scenario, SeenLog& seen)
        : channel_(socket, stop), tls_(tls), scenario_(scenario), seen_(seen) {}

    void Run();

private:
    bool Handle(char type, const std::string& body);
    bool Bind(const std::string& body);
    // Writes the answer to an executed statement into the output; `describe` for the
    // simple protocol, where no Describe came before. A long answer goes out as it is
    // written; false when the client left meanwhile.
    bool Answer(const Reply& reply, bool describe);
    void WriteRow(const Row& row);
    void Describe(const Reply& reply);
    // Sends what is waiting, as the fate of what was answered says; false when the
    // session is over.
    bool Flush();

    FakePgServerChannel channel_;
    ssl_ctx_st* tls_;
    const Scenario& scenario_;
    SeenLog& seen_;
    MessageWriter out_;
    Fate fate_ = Fate::Answer;
    std::size_t cut_at_ = 0;
    // After an error in the extended protocol the server skips everything up to a Sync.
    bool skipping_ = false;
    std::map<std::string, std::string> prepared_;
    std::optional<Reply> portal_;
};

} // namespace fakepg
