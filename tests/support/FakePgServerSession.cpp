#include "FakePgServerSession.h"

#include "FakePgServerLogin.h"

namespace fakepg {

namespace {

// How much of a long answer is held before it is sent.
constexpr std::size_t StreamChunk = 1024 * 1024;

} // namespace

void FakePgServerSession::Run() {
    if (!FakePgServerLogin(channel_, tls_, scenario_, seen_).Run()) {
        return;
    }
    char type = 0;
    std::string body;
    while (channel_.Receive(&type, &body) && Handle(type, body)) {
    }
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
        WriteServerText(out_, 'N', notice);
    }
    std::size_t cut_at = 0;
    if (reply.error) {
        WriteServerText(out_, 'E', *reply.error);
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
        // A second answer to the same statement, described anew, as no server sends it.
        if (reply.twice) {
            Describe(reply);
            for (const Row& row : reply.rows) {
                WriteRow(row);
            }
            out_.Start('C').Text("SELECT " + std::to_string(reply.rows.size()));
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
