#pragma once

#include "Engine.h"
#include "odbc/OdbcHandle.h"
#include "odbc/StatementWatch.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class ErrorStack;
class OdbcSettings;

// The connection to one ODBC data source, and what its driver said of itself when it was
// made. Used only on its database's worker thread, since every call may block. A call that
// finds the connection lost marks it, and the next Connect makes it anew.
class OdbcConnection {
public:
    OdbcConnection(const OdbcLibrary& odbc, std::shared_ptr<const OdbcSettings> settings);
    ~OdbcConnection();
    OdbcConnection(const OdbcConnection&) = delete;
    OdbcConnection& operator=(const OdbcConnection&) = delete;

    // Connects when there is no usable connection, waiting at most the connect timeout.
    // The session is read-only where the driver honours it, and in autocommit: a driver
    // that says it stays in a transaction is refused. Ok, or ServerConnectFailed with the
    // driver's diagnostics.
    Result Connect(ErrorStack& errors);

    // A statement whose every execution the driver is asked to stop after `longest`,
    // rounded up to whole seconds as ODBC counts them. Ok or ServerLost.
    Result NewStatement(OdbcHandle* statement, std::chrono::milliseconds longest, ErrorStack& errors);

    // Makes `call`, one call of the driver on `statement`, and cancels it from another
    // thread once `longest` has passed (StatementWatch). The call's code.
    SQLRETURN Watched(const OdbcHandle& statement, std::chrono::milliseconds longest,
                      const std::function<SQLRETURN()>& call);

    // How long one statement may run: while a table is opened (the connect timeout),
    // and while it is counted (the count timeout).
    std::chrono::milliseconds OpenLimit() const;
    std::chrono::milliseconds CountLimit() const;

    // Ok when `returned` is a success. Otherwise raises `failure` with `context` and the
    // handle's diagnostics: ServerLost instead when they say the connection is gone (it is
    // then made anew by the next Connect), ServerTimeout when the driver's timeout ran out
    // or the call was cancelled past it.
    Result Check(SQLRETURN returned, const OdbcHandle& handle, Result failure, std::string_view context,
                 ErrorStack& errors);

    // The SQLSTATE of the last failure that Check saw, empty when it had none.
    const std::string& LastState() const { return last_state_; }

    const OdbcLibrary& Odbc() const { return odbc_; }
    const OdbcSettings& Settings() const { return *settings_; }

    // The driver's identifier quote, empty when it quotes none.
    const std::string& Quote() const { return quote_; }
    // The database that the connection is in, empty when the driver has none; the table
    // look-up stays inside it.
    const std::string& CurrentCatalog() const { return current_catalog_; }
    bool CatalogsInStatements() const { return catalogs_in_statements_; }
    bool SchemasInStatements() const { return schemas_in_statements_; }
    const std::string& CatalogSeparator() const { return catalog_separator_; }

private:
    void Disconnect();
    // Puts the session in autocommit; false only when the driver says it is not.
    bool Autocommitting() const;
    // Reads what the driver tells of itself, for the look-up and the count statement.
    void ReadInfo();
    std::string InfoText(SQLUSMALLINT info) const;

    const OdbcLibrary& odbc_;
    std::shared_ptr<const OdbcSettings> settings_;
    StatementWatch watch_;
    OdbcHandle environment_;
    OdbcHandle connection_;
    bool connected_ = false;
    bool lost_ = false;
    std::string last_state_;
    std::string quote_;
    std::string current_catalog_;
    std::string catalog_separator_ = ".";
    bool catalogs_in_statements_ = false;
    bool schemas_in_statements_ = false;
};

} // namespace engine
