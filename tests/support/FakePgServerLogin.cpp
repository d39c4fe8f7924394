#include "FakePgServerLogin.h"

namespace fakepg {

namespace {

// The request codes a client may send before its startup message.
constexpr std::int32_t ProtocolThree = 196608;
constexpr std::int32_t SslRequest = 80877103;
constexpr std::int32_t GssRequest = 80877104;

} // namespace

bool FakePgServerLogin::Run() {
    if (!Startup() || !Authenticate()) {
        return false;
    }
    Welcome();
    return Send();
}

bool FakePgServerLogin::Send() {
    return channel_.SendAll(out_.Take());
}

bool FakePgServerLogin::Startup() {
    for (;;) {
        std::string body;
        if (!channel_.ReceiveStartup(&body)) {
            return false;
        }
        BodyReader reader(body);
        const std::optional<std::int32_t> request = reader.Int32();
        if (request == SslRequest || request == GssRequest) {
            seen_.Record([](Seen& seen) { ++seen.encryption_requests; });
            // TLS when the scenario offers it, and never GSSAPI's encryption.
            const bool tls = request == SslRequest && tls_ != nullptr && !channel_.Encrypted();
            if (!channel_.SendAll(MessageWriter().Raw(tls ? 'S' : 'N').Take()) ||
                (tls && !channel_.StartTls(tls_))) {
                return false;
            }
            continue;
        }
        if (request != ProtocolThree) {
            return false;
        }
        std::map<std::string, std::string> parameters;
        for (std::optional<std::string> name = reader.Text(); name && !name->empty(); name = reader.Text()) {
            parameters[*name] = reader.Text().value_or("");
        }
        seen_.Record([&](Seen& seen) {
            ++seen.connections;
            seen.encrypted_connections += channel_.Encrypted() ? 1 : 0;
            seen.startups.push_back(parameters);
        });
        for (const std::string& refused : scenario_.refused_parameters) {
            if (parameters.count(refused) != 0) {
                WriteServerText(out_, 'E',
                                {"FATAL", "08P01", "unsupported startup parameter: " + refused, {}, {}});
                Send();
                return false;
            }
        }
        return true;
    }
}

bool FakePgServerLogin::Scram(bool prove) {
    // Over TLS a real server offers the form bound to the channel first.
    out_.Start('R').Int32(10);
    if (channel_.Encrypted()) {
        out_.Text("SCRAM-SHA-256-PLUS");
    }
    out_.Text("SCRAM-SHA-256").Byte('\0');
    char type = 0;
    std::string first;
    if (!Send() || !channel_.Receive(&type, &first) || type != 'p') {
        return false;
    }
    seen_.Record([&](Seen& seen) { seen.passwords.push_back(first); });
    if (!prove) {
        return false;
    }
    // The client's nonce is the value of "r=" in its first message; the server's own
    // nonce must begin with it.
    const std::size_t nonce_at = first.find("r=");
    const std::string nonce = nonce_at == std::string::npos ? std::string() : first.substr(nonce_at + 2);
    out_.Start('R').Int32(11).Bytes("r=" + nonce + "FakeServerNonce,s=c2FsdHNhbHRzYWx0c2FsdA==,i=4096");
    std::string final_message;
    if (!Send() || !channel_.Receive(&type, &final_message) || type != 'p') {
        return false;
    }
    seen_.Record([&](Seen& seen) { seen.passwords.push_back(final_message); });
    // Here a real server sends its signature (AuthenticationSASLFinal); this one claims
    // success without it.
    out_.Start('R').Int32(0);
    return true;
}

bool FakePgServerLogin::Authenticate() {
    switch (scenario_.auth) {
    case Auth::Trust:
        out_.Start('R').Int32(0);
        return true;
    case Auth::Cleartext: {
        out_.Start('R').Int32(3);
        char type = 0;
        std::string password;
        if (!Send() || !channel_.Receive(&type, &password) || type != 'p') {
            return false;
        }
        seen_.Record([&](Seen& seen) { seen.passwords.push_back(password); });
        out_.Start('R').Int32(0);
        return true;
    }
    case Auth::ScramOkWithoutProof:
        return Scram(true);
    case Auth::ScramStopsMidway:
        return Scram(false);
    }
    return false;
}

void FakePgServerLogin::Welcome() {
    for (const auto& [name, value] : std::map<std::string, std::string>{{"server_version", "15.0"},
                                                                        {"server_encoding", "UTF8"},
                                                                        {"client_encoding", "UTF8"},
                                                                        {"DateStyle", "ISO, MDY"},
                                                                        {"integer_datetimes", "on"},
                                                                        {"standard_conforming_strings", "on"},
                                                                        {"TimeZone", "UTC"}}) {
        out_.Start('S').Text(name).Text(value);
    }
    out_.Start('K').Int32(4242).Int32(0x5eed);
    out_.Start('Z').Byte('I');
}

} // namespace fakepg
