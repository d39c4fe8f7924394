#include "FakePgServerSession.h"

namespace fakepg {

namespace {

// The request codes a client may send before its startup message.
constexpr std::int32_t ProtocolThree = 196608;
constexpr std::int32_t SslRequest = 80877103;
constexpr std::int32_t GssRequest = 80877104;

// No real client sends more in one message; a larger length means the stream is lost.
constexpr std::int32_t LargestMessage = 16 * 1024 * 1024;

// How much of a long answer is held before it is sent.
constexpr std::size_t StreamChunk = 1024 * 1024;

void WriteText(MessageWriter& out, char type, const ServerText& text) {
    out.Start(type).Byte('S').Text(text.severity).Byte('V').Text(text.severity).Byte('C').Text(text.sqlstate);
    out.Byte('M').Text(text.message);
    if (!text.detail.empty()) {
        out.Byte('D').Text(text.detail);
    }
    if (!text.hint.empty()) {
        out.Byte('H').Text(text.hint);
    }
    out.Byte('\0');
}

} // namespace

void FakePgServerSession::Run() {
    if (Startup() && Authenticate()) {
        Welcome();
        if (!Flush()) {
            return;
        }
        char type = 0;
        std::string body;
        while (Receive(&type, &body) && Handle(type, body)) {
        }
    }
}

bool FakePgServerSession::ReceiveStartup(std::string* body) {
    std::string length_bytes;
    if (!channel_.ReadExactly(4, &length_bytes)) {
        return false;
    }
    const std::optional<std::int32_t> length = BodyReader(length_bytes).Int32();
    if (!length || *length < 8 || *length > 10'000) {
        return false;
    }
    return channel_.ReadExactly(static_cast<std::size_t>(*length - 4), body);
}

bool FakePgServerSession::Receive(char* type, std::string* body) {
    std::string header;
    if (!channel_.ReadExactly(5, &header)) {
        return false;
    }
    *type = header[0];
    const std::optional<std::int32_t> length = BodyReader(std::string_view(header).substr(1)).Int32();
    if (!length || *length < 4 || *length > LargestMessage) {
        return false;
    }
    return channel_.ReadExactly(static_cast<std::size_t>(*length - 4), body);
}

bool FakePgServerSession::Startup() {
    for (;;) {
        std::string body;
        if (!ReceiveStartup(&body)) {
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
                WriteText(out_, 'E', {"FATAL", "08P01", "unsupported startup parameter: " + refused, {}, {}});
                Flush();
                return false;
            }
        }
        return true;
    }
}

bool FakePgServerSession::Scram(bool prove) {
    // Over TLS a real server offers the form bound to the channel first.
    out_.Start('R').Int32(10);
    if (channel_.Encrypted()) {
        out_.Text("SCRAM-SHA-256-PLUS");
    }
    out_.Text("SCRAM-SHA-256").Byte('\0');
    char type = 0;
    std::string first;
    if (!Flush() || !Receive(&type, &first) || type != 'p') {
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
    if (!Flush() || !Receive(&type, &final_message) || type != 'p') {
        return false;
    }
    seen_.Record([&](Seen& seen) { seen.passwords.push_back(final_message); });
    // Here a real server sends its signature (AuthenticationSASLFinal); this one claims
    // success without it.
    out_.Start('R').Int32(0);
    return true;
}

bool FakePgServerSession::Authenticate() {
    switch (scenario_.auth) {
    case Auth::Trust:
        out_.Start('R').Int32(0);
        return true;
    case Auth::Cleartext: {
        out_.Start('R').Int32(3);
        char type = 0;
        std::string password;
        if (!Flush() || !Receive(&type, &password) || type != 'p') {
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

void FakePgServerSession::Welcome() {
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

bool FakePgServerSession::Handle(char type, const std::string& body) {
    BodyReader reader(body);
    if (skipping_ && type != 'S' && type != 'X') {
        return true;
    }
    switch (type) {
    case 'Q': {
        const Statement statement{reader.Text().value_or(""), {}};
        seen_.Record([&](Seen& seen) { seen.statements.push_back(statement.sql); });
        if (!Answer(scenario_.answer(statement), true)) {
            return false;
        }
        skipping_ = false;
        out_.Start('Z').Byte('I');
        return Flush();
    }
    case 'P': {
        const std::string name = reader.Text().value_or("");
        if (!name.empty()) {
            seen_.Record([&](Seen& seen) { seen.named_statements.push_back(name); });
        }
        prepared_[name] = reader.Text().value_or("");
        out_.Start('1');
        return true;
    }
    case 'B':
        return Bind(body);
    case 'D':
        if (reader.Byte() == 'S') {
            out_.Start('t').Int16(0);
            out_.Start('n');
        } else if (portal_) {
            Describe(*portal_);
        }
        return true;
    case 'E':
        return !portal_ || Answer(*portal_, false);
    case 'C':
        out_.Start('3');
        return true;
    case 'H':
        return Flush();
    case 'S':
        skipping_ = false;
        out_.Start('Z').Byte('I');
        return Flush();
    default:
        // Terminate, or a message this server does not know: the session ends.
        return false;
    }
}

bool FakePgServerSession::Bind(const std::string& body) {
    BodyReader reader(body);
    reader.Text();
    Statement statement{prepared_[reader.Text().value_or("")], {}};
    const int formats = reader.Int16().value_or(0);
    for (int i = 0; i < formats; ++i) {
        reader.Int16();
    }
    const int parameters = reader.Int16().value_or(0);
    for (int i = 0; i < parameters && !reader.Failed(); ++i) {
        const std::int32_t size = reader.Int32().value_or(-1);
        statement.parameters.push_back(size < 0 ? Cell() : reader.Bytes(static_cast<std::size_t>(size)));
    }
    seen_.Record([&](Seen& seen) { seen.statements.push_back(statement.sql); });
    portal_ = scenario_.answer(statement);
    out_.Start('2');
    return true;
}

void FakePgServerSession::Describe(const Reply& reply) {
    // A command or an error has no rows to describe; a reply of rows is described even
    // when it has no columns at all.
    if (reply.error || (reply.columns.empty() && !reply.tag.empty())) {
        out_.Start('n');
        return;
    }
    out_.Start('T').Int16(static_cast<std::int16_t>(reply.columns.size()));
    for (const std::string& column : reply.columns) {
        // Every column is text (type 25), in text format.
        out_.Text(column).Int32(0).Int16(0).Int32(25).Int16(-1).Int32(-1).Int16(0);
    }
}

void FakePgServerSession::WriteRow(const Row& row) {
    out_.Start('D').Int16(static_cast<std::int16_t>(row.size()));
    for (const Cell& cell : row) {
        out_.Int32(cell ? static_cast<std::int32_t>(cell->size()) : -1);
        if (cell) {
            out_.Bytes(*cell);
        }
    }
}

bool FakePgServerSession::Answer(const Reply& reply, bool describe) {
    for (const ServerText& notice : reply.notices) {
        WriteText(out_, 'N', notice);
    }
    std::size_t cut_at = 0;
    if (reply.error) {
        WriteText(out_, 'E', *reply.error);
        cut_at = out_.CurrentStart() + 8;
        skipping_ = true;
    } else {
        if (describe) {
            Describe(reply);
        }
        const bool streamed = reply.fate == Fate::Answer && fate_ == Fate::Answer;
        for (std::size_t round = 0; round < reply.repeat; ++round) {
            for (const Row& row : reply.rows) {
                WriteRow(row);
                if (cut_at == 0) {
                    // Past the row's header and column count, before its first cell.
                    cut_at = out_.CurrentStart() + 7;
                }
            }
            if (streamed && out_.Size() > StreamChunk && !channel_.SendAll(out_.Take())) {
                return false;
            }
        }
        const std::size_t rows = reply.rows.size() * reply.repeat;
        out_.Start('C').Text(reply.tag.empty() ? "SELECT " + std::to_string(rows) : reply.tag);
        if (cut_at == 0) {
            cut_at = out_.CurrentStart() + 6;
        }
    }
    if (reply.fate != Fate::Answer && fate_ == Fate::Answer) {
        fate_ = reply.fate;
        cut_at_ = cut_at;
    }
    return true;
}

bool FakePgServerSession::Flush() {
    std::string bytes = out_.Take();
    switch (fate_) {
    case Fate::Answer:
        return channel_.SendAll(bytes);
    case Fate::CutMidRow:
        channel_.SendAll(bytes.substr(0, std::min(cut_at_, bytes.size())));
        return false;
    case Fate::Silence:
        channel_.WaitForStop();
        return false;
    }
    return false;
}

} // namespace fakepg
