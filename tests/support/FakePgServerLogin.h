#pragma once

#include "FakePgServerChannel.h"
#include "FakePgServerScenario.h"
#include "FakePgServerSession.h"
#include "FakePgServerWire.h"

namespace fakepg {

// The start of a connection of the fake server: the requests for encryption (TLS when
// `tls` is given), the startup message, the login the scenario names, and the server's
// welcome up to its first ReadyForQuery. Each step is recorded in `seen`.
class FakePgServerLogin {
public:
    FakePgServerLogin(FakePgServerChannel& channel, ssl_ctx_st* tls, const Scenario& scenario, SeenLog& seen)
        : channel_(channel), tls_(tls), scenario_(scenario), seen_(seen) {}

    // Whether the client is logged in and the session may go on.
    bool Run();

private:
    bool Startup();
    bool Authenticate();
    // SCRAM-SHA-256 up to the client's last message, then OK without the server's proof;
    // without `prove`, it hangs up after the client's first message.
    bool Scram(bool prove);
    void Welcome();
    bool Send();

    FakePgServerChannel& channel_;
    ssl_ctx_st* tls_;
    const Scenario& scenario_;
    SeenLog& seen_;
    MessageWriter out_;
};

} // namespace fakepg
