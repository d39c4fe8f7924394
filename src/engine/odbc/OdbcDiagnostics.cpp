#include "odbc/OdbcDiagnostics.h"

#include "ErrorStack.h"
#include "base/SystemError.h"
#include "server/LoginBackoff.h"
#include "server/ServerMessage.h"

#include <array>
#include <cerrno>

namespace engine {

namespace {

// The text in a buffer the driver filled, up to its first zero byte or the buffer's end,
// whichever comes first: neither the driver's length nor its terminator is trusted.
template <std::size_t Size> std::string_view Filled(const std::array<SQLCHAR, Size>& buffer) {
    const auto* begin = reinterpret_cast<const char*>(buffer.data());
    std::size_t length = 0;
    while (length < Size && begin[length] != '\0') {
        ++length;
    }
    return {begin, length};
}

// The system's errors of a connection that broke under its user.
constexpr int BrokenConnection[] = {EPIPE, ECONNRESET, ECONNABORTED, ENOTCONN, ESHUTDOWN, EBADF};

// A MySQL client's "server has gone away", "lost connection during query" and "lost
// connection, system error".
constexpr int MySqlConnectionLost[] = {2006, 2013, 2055};

// PostgreSQL's words for the refusals of class 28, after libpq's "FATAL:".
constexpr std::string_view PgRefusals[] = {"password authentication failed for user", "\" does not exist",
                                           "is not permitted to log in", "no pg_hba.conf entry",
                                           "pg_hba.conf rejects connection"};

} // namespace

std::vector<OdbcDiagnostics::Record> OdbcDiagnostics::Read(const OdbcLibrary& odbc,
                                                           const OdbcHandle& handle) {
    std::vector<Record> records;
    for (SQLSMALLINT number = 1; number <= MaxRecords; ++number) {
        std::array<SQLCHAR, 6> state{};
        std::array<SQLCHAR, 512> message{};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        const SQLRETURN returned =
            odbc.get_diag_rec(handle.Type(), handle.Get(), number, state.data(), &native, message.data(),
                              static_cast<SQLSMALLINT>(message.size()), &length);
        if (!SQL_SUCCEEDED(returned)) {
            break;
        }
        records.push_back(
            {std::string(Filled(state)), static_cast<int>(native), std::string(Filled(message))});
    }
    return records;
}

void OdbcDiagnostics::Carry(const std::vector<Record>& records, Result code, ErrorStack& errors) {
    // A driver's message may run over several lines; each is an entry of its own,
    // cleaned and bounded, the record's state before its first.
    for (const Record& record : records) {
        ServerMessage::Add(errors, code, "[" + record.state + "] " + record.message);
    }
}

std::string OdbcDiagnostics::Carry(const OdbcLibrary& odbc, const OdbcHandle& handle, Result code,
                                   ErrorStack& errors) {
    const std::vector<Record> records = Read(odbc, handle);
    Carry(records, code, errors);
    return records.empty() ? std::string() : records.front().state;
}

std::string OdbcDiagnostics::Text(const std::vector<Record>& records) {
    std::string text;
    for (const Record& record : records) {
        text += "[" + record.state + "] " + record.message + "\n";
    }
    return text;
}

bool OdbcDiagnostics::ConnectionLost(const Record& record) {
    if (record.state.starts_with("08")) {
        return true;
    }
    if (record.state != "HY000" && record.state != "S1000") {
        return false;
    }
    for (const int native : MySqlConnectionLost) {
        if (record.native == native) {
            return true;
        }
    }
    // The system's words in this process's language, which a driver in it uses too.
    std::array<char, base::SystemError::BufferSize> buffer{};
    for (const int error : BrokenConnection) {
        const std::string_view words = base::SystemError::Text(error, buffer);
        if (!words.empty() && record.message.find(words) != std::string::npos) {
            return true;
        }
    }
    return false;
}

bool OdbcDiagnostics::LoginRefused(const Record& record) {
    if (LoginBackoff::IsRefusal(record.state)) {
        return true;
    }
    if (record.state != "08001") {
        return false;
    }
    const std::size_t fatal = record.message.find("FATAL:");
    if (fatal == std::string::npos) {
        return false;
    }
    const std::string_view said = std::string_view(record.message).substr(fatal);
    // A database that does not exist is no refusal of the login.
    if (said.find("FATAL:  database \"") != std::string_view::npos) {
        return false;
    }
    for (const std::string_view words : PgRefusals) {
        if (said.find(words) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

} // namespace engine
