#pragma once

#include "Engine.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class AliasParameters;
class ConnectionString;
class ErrorStack;
class OdbcDriverKind;
class Password;

// How to reach one ODBC data source, from the alias and the login: a data source name or
// a driver with its server, port and database. The password is held as a Password,
// overwritten when the settings go away; it is never part of a text that could be shown.
class OdbcSettings {
public:
    // Reads "ODBC DSN", "ODBC DRIVER", "SERVER NAME", "PORT", "DATABASE NAME", "USER NAME"
    // and "SCHEMA NAME" through `parameters`. One of "ODBC DSN" and "ODBC DRIVER" is
    // needed. A user name given at the login replaces the alias's. Ok, or
    // InvalidParameter naming the parameter (or the login) whose value is out of range or
    // holds a zero byte, ODBC DSN or ODBC DRIVER holding ";" (ValueProblem), or a password
    // longer than Password::MaxSize. Whether a ";" elsewhere can reach the driver is its
    // driver's to say (Write).
    static Result Read(AliasParameters& parameters, std::string_view user_name, std::string_view password,
                       ErrorStack& errors, std::unique_ptr<OdbcSettings>* settings);

    // What is wrong with `value` for the alias key `key`, for a tool that checks an alias
    // before it writes it: ODBC DSN and ODBC DRIVER name an entry of odbc.ini or
    // odbcinst.ini, and a ";" in them would add an attribute of its own to the connection
    // ("pg;Username=postgres"), so it is refused with what to do instead.
    static std::optional<std::string> ValueProblem(std::string_view key, std::string_view value);

    OdbcSettings();
    ~OdbcSettings();
    OdbcSettings(const OdbcSettings&) = delete;
    OdbcSettings& operator=(const OdbcSettings&) = delete;

    // Fills `text` with the attributes for SQLDriverConnect, password included, as
    // `driver` reads them. Ok; InvalidParameter naming the value that holds a ";" which
    // `driver` cannot keep whole, or saying that the values do not fit.
    Result Write(const OdbcDriverKind& driver, ConnectionString* text, ErrorStack& errors) const;

    const std::string& Dsn() const { return dsn_; }
    const std::string& Driver() const { return driver_; }
    // The alias's DATABASE NAME: a SQLite file's path, say.
    const std::string& Database() const { return database_; }
    const std::string& Schema() const { return schema_; }
    // The login's password, empty when none was given; for the login's backoff
    // (LoginBackoff), never for a text.
    std::string_view LoginPassword() const;

private:
    std::string dsn_;
    std::string driver_;
    std::string server_;
    std::string port_;
    std::string database_;
    std::string user_;
    std::string schema_;
    std::unique_ptr<Password> password_;
};

} // namespace engine
