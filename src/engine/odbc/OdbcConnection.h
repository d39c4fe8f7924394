#pragma once

#include "Engine.h"
#include "odbc/OdbcDatabaseFile.h"
#include "odbc/OdbcDriverKind.h"
#include "odbc/OdbcHandle.h"
#include "odbc/StatementWatch.h"
#include "work/Deadline.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class ErrorStack;
class LoginBackoff;
class OdbcSettings;
class OdbcStatement;
struct JobRun;

// The connection to one ODBC data source, and what its driver said of itself when it was
// made. Used only on its database's worker thread, since every call may block. A call that
// finds the connection lost marks it, and the next Connect makes it anew; the statements
// that tables keep on it (OdbcStatement) are dropped before it goes. The connection of a
// file database follows its file (OdbcDatabaseFile): every Connect looks at the file's
// name, and a file replaced or deleted under it ends the connection.
class OdbcConnection {
public:
    // `login` is the alias's and user's LoginBackoff.
    OdbcConnection(const OdbcLibrary& odbc, std::unique_ptr<const OdbcSettings> settings,
                   std::shared_ptr<LoginBackoff> login);
    ~OdbcConnection();
    OdbcConnection(const OdbcConnection&) = delete;
    OdbcConnection& operator=(const OdbcConnection&) = delete;

    // Whether a usable connection is up; from any thread.
    bool Connected() const { return up_.load(); }

    // Connects when there is no usable connection, by run.deadline (the driver's login
    // timeout, in whole seconds, is what is left of it). The session is read-only where
    // the driver or the server honours it, and in autocommit, with any transaction that
    // the data source's own settings began ended: a driver that says it stays in a
    // transaction is refused. A file database's file must exist first, and is followed:
    // replaced, it is connected to anew; deleted, the call fails. Ok; LoginRefused when
    // the server refused the login (a SQLSTATE of class 28), or refused it a short while
    // ago (LoginBackoff); ServerConnectFailed with the driver's diagnostics, or saying
    // that the database file does not exist or is gone; InvalidParameter for an alias
    // value that the driver cannot be given.
    Result Connect(const JobRun& run);

    // A statement for the calls of one job. Ok or ServerLost.
    Result NewStatement(OdbcHandle* statement, ErrorStack& errors);

    // Makes `call`, one call of the driver on `statement`, by `deadline`: the driver is
    // asked to stop it then (in whole seconds, as ODBC counts them), and another thread
    // cancels it once the deadline has passed (StatementWatch). The call's code.
    template <class Call> SQLRETURN Watched(SQLHSTMT statement, const Deadline& deadline, Call&& call) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline.Left());
        SetTimeout(statement, left);
        watch_.Start(statement, left);
        const SQLRETURN returned = call();
        watch_.Stop();
        return returned;
    }

    // Ok when `returned` is a success. Otherwise raises `failure` with `context` and the
    // handle's diagnostics: ServerLost instead when they say the connection is gone
    // (OdbcDiagnostics::ConnectionLost; it is then made anew by the next Connect),
    // ServerTimeout when the driver's timeout ran out or the call was cancelled past it.
    Result Check(SQLRETURN returned, const OdbcHandle& handle, Result failure, std::string_view context,
                 ErrorStack& errors);

    // The SQLSTATE of the last failure that Check saw, empty when it had none.
    const std::string& LastState() const { return last_state_; }

    const OdbcLibrary& Odbc() const { return odbc_; }
    const OdbcSettings& Settings() const { return *settings_; }
    SQLHDBC Handle() const { return connection_.Get(); }

    // The driver's identifier quote, empty when it quotes none.
    const std::string& Quote() const { return quote_; }
    // The database that the connection is in, empty when the driver has none; the table
    // look-up stays inside it.
    const std::string& CurrentCatalog() const { return current_catalog_; }
    bool CatalogsInStatements() const { return catalogs_in_statements_; }
    bool SchemasInStatements() const { return schemas_in_statements_; }
    const std::string& CatalogSeparator() const { return catalog_separator_; }
    // The driver's escape for "_" and "%" in a catalogue call's search pattern, empty when
    // it has none.
    const std::string& SearchEscape() const { return search_escape_; }
    // The database server's product, as the driver names it ("PostgreSQL", "MariaDB").
    const std::string& Dbms() const { return dbms_; }
    const OdbcDriverKind& Kind() const { return kind_; }

    // For OdbcStatement: the statements kept on the connection, each dropped before the
    // connection is made anew or closed.
    void Keep(OdbcStatement* statement);
    void Forget(OdbcStatement* statement);

private:
    void Disconnect();
    // Whether the failed connect was the server's refusal of the login; then it is raised
    // as LoginRefused and the login waits out its pause.
    bool Refused(const JobRun& run);
    void SetTimeout(SQLHSTMT statement, std::chrono::milliseconds longest) const;
    // Puts the session in autocommit, ending a transaction that the data source's own
    // settings began; false only when the driver says it is not in autocommit.
    bool Autocommitting() const;
    // Makes the session read-only on the server where the server has a statement for it,
    // by `deadline`.
    void MakeReadOnly(const Deadline& deadline);
    // Looks at the database file's name on a connection that is up: Ok to go on with it;
    // ServerConnectFailed when the file is gone (the connection is then ended); a replaced
    // file ends the connection too, with `*again` set, so that it is made anew.
    Result FollowFile(ErrorStack& errors, bool* again);
    // Reads what the driver tells of itself, for the look-up and the count statement.
    void ReadInfo();
    std::string InfoText(SQLUSMALLINT info) const;

    const OdbcLibrary& odbc_;
    std::unique_ptr<const OdbcSettings> settings_;
    const std::shared_ptr<LoginBackoff> login_;
    StatementWatch watch_;
    OdbcHandle environment_;
    OdbcHandle connection_;
    std::vector<OdbcStatement*> kept_;
    bool connected_ = false;
    bool lost_ = false;
    std::atomic<bool> up_{false};
    std::string last_state_;
    std::string quote_;
    std::string current_catalog_;
    std::string catalog_separator_ = ".";
    std::string search_escape_;
    std::string dbms_;
    OdbcDriverKind kind_ = OdbcDriverKind::OfLibrary({});
    OdbcDatabaseFile file_;
    bool catalogs_in_statements_ = false;
    bool schemas_in_statements_ = false;
};

} // namespace engine
