#include "HostileServerFixture.h"

namespace pgtest {
namespace {

namespace code = engine::code;

// A server that asks for the password and cannot be trusted with it: whatever it does,
// the open fails, no password reaches it, and nothing of it is on the error stack.
struct UnprovenServer {
    const char* name;
    fakepg::Auth auth;
    // The alias's lines after its connection; empty leaves every setting at its default.
    std::string extra;
    bool tls = false;
    // The user's own PGCHANNELBINDING, when set.
    const char* channel_binding = nullptr;
};

const UnprovenServer UnprovenServers[] = {
    // Without an SSL MODE: no TLS, no login at all; over TLS, only a SCRAM login that the
    // server sees through to its proof.
    {"CleartextOverPlainTcp", fakepg::Auth::Cleartext, ""},
    {"CleartextOverTls", fakepg::Auth::Cleartext, "", true},
    {"ScramClaimingSuccessWithoutProofOverTls", fakepg::Auth::ScramOkWithoutProof, "", true},
    {"ScramStoppingMidwayOverTls", fakepg::Auth::ScramStopsMidway, "", true},
    {"ScramStoppingMidway", fakepg::Auth::ScramStopsMidway, ""},
    {"ScramStoppingMidwayWithoutTls", fakepg::Auth::ScramStopsMidway, "SSL MODE = disable\n"},
    // TLS with a certificate nobody checks hides the password from the network, not from
    // the server at the other end; with channel binding required, that server must prove
    // it knows the password, and this one cannot.
    {"ScramClaimingSuccessWithoutProofOverTlsWithChannelBinding", fakepg::Auth::ScramOkWithoutProof,
     "SSL MODE = require\n", true, "require"},
};

void PrintTo(const UnprovenServer& server, std::ostream* out) {
    *out << server.name;
}

class HostileLoginTest : public HostileServerFixture, public ::testing::WithParamInterface<UnprovenServer> {
protected:
    void ExpectPasswordKept() {
        for (const std::string& sent : server_->Received().passwords) {
            EXPECT_EQ(sent.find(Password()), std::string::npos) << "the server received the password";
        }
    }
};

TEST_P(HostileLoginTest, TheOpenFailsAndThePasswordStaysHere) {
    fakepg::Scenario scenario = Healthy();
    scenario.auth = GetParam().auth;
    scenario.tls = GetParam().tls;
    if (GetParam().channel_binding != nullptr) {
        env_.Set("PGCHANNELBINDING", GetParam().channel_binding);
    }
    Serve(std::move(scenario), GetParam().extra);
    const engine::Result opened = OpenDatabase(Password());
    EXPECT_EQ(opened, code::ServerConnectFailed) << ErrorTexts(opened);
    EXPECT_EQ(ErrorTexts(opened).find(Password()), std::string::npos);
    ExpectPasswordKept();

    const ToolRun run = Count("TakipData.DB", Password());
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, "TakipData.DB\t-1\n");
    EXPECT_EQ(run.err.find(Password()), std::string::npos);
    EXPECT_EQ(TerminalControls(run.err), "") << run.err;
    ExpectPasswordKept();
}

INSTANTIATE_TEST_SUITE_P(Logins, HostileLoginTest, ::testing::ValuesIn(UnprovenServers),
                         [](const ::testing::TestParamInfo<UnprovenServer>& info) {
                             return info.param.name;
                         });

// An alias that widens the login on purpose lets a password go to a server that only
// shows a certificate.
TEST_F(HostileLoginTest, OverTlsAPasswordLoginGoesAheadWhereTheAliasAllowsIt) {
    fakepg::Scenario scenario = Healthy();
    scenario.auth = fakepg::Auth::Cleartext;
    scenario.tls = true;
    Serve(std::move(scenario), "SSL MODE = require\nCHANNEL BINDING = prefer\n");
    ASSERT_EQ(OpenDatabase(Password()), code::Ok) << ErrorTexts(code::Ok);
    engine::CursorHandle cursor = engine::CursorHandle::Null;
    ASSERT_EQ(Open("TakipData.DB", &cursor), code::Ok) << ErrorTexts(code::Ok);
    std::int32_t count = -1;
    EXPECT_EQ(engine_->GetExactRecordCount(cursor, &count), code::Ok);
    EXPECT_EQ(count, 3);
    const fakepg::Seen seen = server_->Received();
    EXPECT_EQ(seen.encrypted_connections, seen.connections);
    EXPECT_EQ(seen.passwords,
              std::vector<std::string>(static_cast<std::size_t>(seen.connections), Password() + '\0'));
}

} // namespace
} // namespace pgtest
