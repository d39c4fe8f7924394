#include "odbc/OdbcConnection.h"

#include "ErrorStack.h"
#include "Password.h"
#include "TextCase.h"
#include "odbc/ConnectionString.h"
#include "odbc/OdbcDiagnostics.h"
#include "odbc/OdbcLibrary.h"
#include "odbc/OdbcSettings.h"
#include "odbc/OdbcStatement.h"
#include "server/LoginBackoff.h"
#include "work/DatabaseJob.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <vector>

namespace engine {

namespace {

SQLPOINTER Number(SQLULEN value) {
    return reinterpret_cast<SQLPOINTER>(value);
}

// The whole seconds ODBC timeouts count in, never less than the milliseconds asked for.
SQLULEN Seconds(std::chrono::milliseconds time) {
    return static_cast<SQLULEN>((time.count() + 999) / 1000);
}

// A text that a driver wrote into `buffer`, up to its first zero byte or the buffer's end.
std::string Filled(const char* buffer, std::size_t size) {
    std::size_t length = 0;
    while (length < size && buffer[length] != '\0') {
        ++length;
    }
    return {buffer, length};
}

} // namespace

OdbcConnection::OdbcConnection(const OdbcLibrary& odbc, std::unique_ptr<const OdbcSettings> settings,
                               std::shared_ptr<LoginBackoff> login)
    : odbc_(odbc), settings_(std::move(settings)), login_(std::move(login)), watch_(odbc) {}

OdbcConnection::~OdbcConnection() {
    Disconnect();
}

void OdbcConnection::Keep(OdbcStatement* statement) {
    kept_.push_back(statement);
}

void OdbcConnection::Forget(OdbcStatement* statement) {
    std::erase(kept_, statement);
}

void OdbcConnection::Disconnect() {
    up_ = false;
    // A statement cannot outlive its connection.
    for (OdbcStatement* statement : kept_) {
        statement->Drop();
    }
    if (connected_) {
        odbc_.disconnect(connection_.Get());
        connected_ = false;
    }
    connection_.Reset();
    environment_.Reset();
}

Result OdbcConnection::FollowFile(ErrorStack& errors, bool* again) {
    *again = false;
    if (!file_.Held()) {
        return code::Ok;
    }
    int error = 0;
    const OdbcDatabaseFile::Look look = file_.Compare(&error);
    if (look == OdbcDatabaseFile::Look::Same) {
        return code::Ok;
    }
    // The driver would go on reading the file it opened, which has no name any more.
    Disconnect();
    if (look == OdbcDatabaseFile::Look::Gone) {
        return file_.RaiseGone(error, errors);
    }
    *again = true;
    return code::Ok;
}

Result OdbcConnection::Connect(const JobRun& run) {
    ErrorStack& errors = run.errors;
    if (connected_ && !lost_) {
        bool again = false;
        if (const Result result = FollowFile(errors, &again); result != code::Ok || !again) {
            return result;
        }
    }
    Disconnect();
    lost_ = false;
    file_.Forget();
    if (!login_->MayTry(settings_->LoginPassword(), std::chrono::steady_clock::now(), errors)) {
        return code::LoginRefused;
    }
    const auto failed = [&](const OdbcHandle& handle, std::string_view context) {
        errors.Raise(code::ServerConnectFailed, 0, context);
        OdbcDiagnostics::Carry(odbc_, handle, code::ServerConnectFailed, errors);
        return code::ServerConnectFailed;
    };
    if (!SQL_SUCCEEDED(environment_.Allocate(odbc_, SQL_HANDLE_ENV, SQL_NULL_HANDLE)) ||
        !SQL_SUCCEEDED(
            odbc_.set_env_attr(environment_.Get(), SQL_ATTR_ODBC_VERSION, Number(SQL_OV_ODBC3), 0))) {
        return failed(environment_, "the ODBC driver manager cannot make an environment");
    }
    if (!SQL_SUCCEEDED(connection_.Allocate(odbc_, SQL_HANDLE_DBC, environment_.Get()))) {
        return failed(environment_, "the ODBC driver manager cannot make a connection");
    }
    kind_ = OdbcDriverKind::Of(odbc_, environment_.Get(), *settings_);
    const SQLULEN connect_seconds =
        std::max<SQLULEN>(Seconds(std::chrono::ceil<std::chrono::milliseconds>(run.deadline.Left())), 1);
    odbc_.set_connect_attr(connection_.Get(), SQL_ATTR_LOGIN_TIMEOUT, Number(connect_seconds), 0);
    odbc_.set_connect_attr(connection_.Get(), SQL_ATTR_CONNECTION_TIMEOUT, Number(connect_seconds), 0);
    {
        ConnectionString text(kind_.BracesKeepSemicolons());
        if (const Result result = settings_->Write(kind_, &text, errors); result != code::Ok) {
            return result;
        }
        if (!kind_.AddOwnAttributes(&text)) {
            return errors.Raise(code::InvalidParameter, 0,
                                "the alias's values are too long for a connection");
        }
        // A driver that makes a missing database file would make it under an unmounted
        // share's mount point, or wherever a path leads by mistake: the file must be there,
        // whether the alias names it or an earlier connection of the data source told it.
        const std::string file = settings_->Database().empty() ? file_.Path() : settings_->Database();
        if (kind_.FileDatabase() && !file.empty()) {
            if (const Result result = file_.Find(file, errors); result != code::Ok) {
                return result;
            }
        }
        std::array<SQLCHAR, 1024> completed{};
        SQLSMALLINT completed_size = 0;
        // The completed text may echo the password; it is overwritten before it is left.
        const SQLRETURN returned = odbc_.driver_connect(
            connection_.Get(), nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.Text())),
            static_cast<SQLSMALLINT>(text.Size()), completed.data(),
            static_cast<SQLSMALLINT>(completed.size()), &completed_size, SQL_DRIVER_NOPROMPT);
        WipeMemory(completed.data(), completed.size());
        if (!SQL_SUCCEEDED(returned)) {
            return Refused(run)
                       ? code::LoginRefused
                       : failed(connection_,
                                kind_.FileDatabase() && file.empty()
                                    ? "cannot open the data source's database file, which may not exist"
                                    : "cannot connect to the ODBC data source");
        }
    }
    login_->Accepted();
    connected_ = true;
    // Drivers that cannot make a session read-only say so and go on; the engine sends
    // them nothing but SELECT statements and catalogue calls all the same.
    odbc_.set_connect_attr(connection_.Get(), SQL_ATTR_ACCESS_MODE, Number(SQL_MODE_READ_ONLY), 0);
    if (!Autocommitting()) {
        // Inside one transaction a count could keep showing the rows of its first
        // snapshot, so such a session is not used.
        errors.Raise(code::ServerConnectFailed, 0, "the ODBC data source keeps the session in a transaction");
        OdbcDiagnostics::Carry(odbc_, connection_, code::ServerConnectFailed, errors);
        Disconnect();
        return code::ServerConnectFailed;
    }
    ReadInfo();
    MakeReadOnly(run.deadline);
    up_ = true;
    return code::Ok;
}

bool OdbcConnection::Refused(const JobRun& run) {
    const std::vector<OdbcDiagnostics::Record> records = OdbcDiagnostics::Read(odbc_, connection_);
    for (const OdbcDiagnostics::Record& record : records) {
        if (OdbcDiagnostics::LoginRefused(record)) {
            login_->Refused(settings_->LoginPassword(),
                            "cannot connect to the ODBC data source\n" + OdbcDiagnostics::Text(records),
                            std::chrono::steady_clock::now(), run.errors);
            return true;
        }
    }
    return false;
}

void OdbcConnection::MakeReadOnly(const Deadline& deadline) {
    // The engine sends nothing but SELECT and catalogue calls all the same; this keeps a
    // view or a function that writes from writing through the count. It lasts for the
    // session, which a pooler's reset (DISCARD ALL) ends with it.
    const char* sql = dbms_ == "PostgreSQL" ? "SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"
                      : dbms_ == "MariaDB" || dbms_ == "MySQL" ? "SET SESSION TRANSACTION READ ONLY"
                                                               : nullptr;
    OdbcHandle statement;
    if (sql == nullptr || !SQL_SUCCEEDED(statement.Allocate(odbc_, SQL_HANDLE_STMT, connection_.Get()))) {
        return;
    }
    Watched(statement.Get(), deadline, [&] {
        return odbc_.exec_direct(statement.Get(), reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)),
                                 SQL_NTS);
    });
}

bool OdbcConnection::Autocommitting() const {
    if (SQL_SUCCEEDED(
            odbc_.set_connect_attr(connection_.Get(), SQL_ATTR_AUTOCOMMIT, Number(SQL_AUTOCOMMIT_ON), 0))) {
        // A data source's own settings may have begun a transaction as the session
        // started (psqlODBC's ConnSettings, MariaDB's INITSTMT): autocommit holds only
        // from the next statement on, and inside that transaction every count would show
        // its first snapshot while the server's vacuum waited for it. Both drivers end it
        // here; nothing the engine sends begins another.
        odbc_.end_tran(SQL_HANDLE_DBC, connection_.Get(), SQL_COMMIT);
        return true;
    }
    // A driver that cannot be told may still be in autocommit, which is ODBC's default;
    // only one that says it is not is refused.
    SQLUINTEGER mode = SQL_AUTOCOMMIT_ON;
    return !SQL_SUCCEEDED(
               odbc_.get_connect_attr(connection_.Get(), SQL_ATTR_AUTOCOMMIT, &mode, sizeof mode, nullptr)) ||
           mode == SQL_AUTOCOMMIT_ON;
}

std::string OdbcConnection::InfoText(SQLUSMALLINT info) const {
    std::array<char, 1024> text{};
    SQLSMALLINT size = 0;
    if (!SQL_SUCCEEDED(odbc_.get_info(connection_.Get(), info, text.data(),
                                      static_cast<SQLSMALLINT>(text.size()), &size))) {
        return {};
    }
    return Filled(text.data(), text.size());
}

void OdbcConnection::ReadInfo() {
    // A blank quote character means that the driver quotes no identifiers.
    quote_ = std::string(TextCase::Trim(InfoText(SQL_IDENTIFIER_QUOTE_CHAR)));
    std::string separator = InfoText(SQL_CATALOG_NAME_SEPARATOR);
    catalog_separator_ = separator.empty() ? std::string(1, '.') : std::move(separator);
    SQLUINTEGER usage = 0;
    catalogs_in_statements_ =
        SQL_SUCCEEDED(odbc_.get_info(connection_.Get(), SQL_CATALOG_USAGE, &usage, sizeof usage, nullptr)) &&
        (usage & SQL_CU_DML_STATEMENTS) != 0;
    usage = 0;
    schemas_in_statements_ =
        SQL_SUCCEEDED(odbc_.get_info(connection_.Get(), SQL_SCHEMA_USAGE, &usage, sizeof usage, nullptr)) &&
        (usage & SQL_SU_DML_STATEMENTS) != 0;
    search_escape_ = InfoText(SQL_SEARCH_PATTERN_ESCAPE);
    dbms_ = InfoText(SQL_DBMS_NAME);
    // A database that is a file (SQLite's, or one a driver says it keeps in files) is
    // followed by its file, whose path the driver gives as its database's name.
    if (!file_.Held()) {
        SQLUSMALLINT usage = SQL_FILE_NOT_SUPPORTED;
        const bool files =
            SQL_SUCCEEDED(odbc_.get_info(connection_.Get(), SQL_FILE_USAGE, &usage, sizeof usage, nullptr)) &&
            usage != SQL_FILE_NOT_SUPPORTED;
        const std::string name = InfoText(SQL_DATABASE_NAME);
        if (kind_.FileDatabase() || files || name.starts_with('/')) {
            file_.TakeIfFile(name);
        }
    }
    std::array<char, 256> catalog{};
    SQLINTEGER size = 0;
    current_catalog_.clear();
    if (SQL_SUCCEEDED(odbc_.get_connect_attr(connection_.Get(), SQL_ATTR_CURRENT_CATALOG, catalog.data(),
                                             static_cast<SQLINTEGER>(catalog.size()), &size))) {
        current_catalog_ = Filled(catalog.data(), catalog.size());
    }
}

void OdbcConnection::SetTimeout(SQLHSTMT statement, std::chrono::milliseconds longest) const {
    odbc_.set_stmt_attr(statement, SQL_ATTR_QUERY_TIMEOUT, Number(std::max<SQLULEN>(Seconds(longest), 1)), 0);
}

Result OdbcConnection::NewStatement(OdbcHandle* statement, ErrorStack& errors) {
    if (!connected_) {
        return errors.Raise(code::ServerLost, 0, "not connected");
    }
    if (const Result result = Check(statement->Allocate(odbc_, SQL_HANDLE_STMT, connection_.Get()),
                                    connection_, code::ServerLost, "cannot make a statement", errors);
        result != code::Ok) {
        lost_ = true;
        up_ = false;
        return code::ServerLost;
    }
    return code::Ok;
}

Result OdbcConnection::Check(SQLRETURN returned, const OdbcHandle& handle, Result failure,
                             std::string_view context, ErrorStack& errors) {
    if (SQL_SUCCEEDED(returned)) {
        return code::Ok;
    }
    const std::vector<OdbcDiagnostics::Record> records = OdbcDiagnostics::Read(odbc_, handle);
    const std::string state = records.empty() ? std::string() : records.front().state;
    last_state_ = state;
    Result code = failure;
    // A connection that is gone, whatever the driver calls it (OdbcDiagnostics); HYT00
    // and HYT01 are the driver's timeouts, HY008 a call that the watch cancelled.
    if (std::any_of(records.begin(), records.end(), &OdbcDiagnostics::ConnectionLost)) {
        lost_ = true;
        up_ = false;
        code = code::ServerLost;
    } else if (state == "HYT00" || state == "HYT01" || state == "HY008") {
        code = code::ServerTimeout;
    }
    errors.Raise(code, 0, context);
    OdbcDiagnostics::Carry(records, code, errors);
    return code;
}

} // namespace engine
