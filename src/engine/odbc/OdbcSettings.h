#pragma once

#include "Engine.h"

#include <memory>
#include <string>
#include <string_view>

namespace engine {

class AliasParameters;
class ConnectionString;
class ErrorStack;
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
    // holds ";" or a zero byte, which no connection string can carry safely, or a password
    // longer than Password::MaxSize.
    static Result Read(AliasParameters& parameters, std::string_view user_name, std::string_view password,
                       ErrorStack& errors, std::unique_ptr<OdbcSettings>* settings);

    OdbcSettings();
    ~OdbcSettings();
    OdbcSettings(const OdbcSettings&) = delete;
    OdbcSettings& operator=(const OdbcSettings&) = delete;

    // Fills `text` with the attributes for SQLDriverConnect, password included. False only
    // when they do not fit.
    bool Write(ConnectionString* text) const;

    const std::string& Schema() const { return schema_; }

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
