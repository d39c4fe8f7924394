#include "odbc/OdbcSettings.h"

#include "ErrorStack.h"
#include "Password.h"
#include "odbc/ConnectionString.h"
#include "server/AliasParameters.h"

#include <span>

namespace engine {

namespace {

std::string_view AsText(std::span<const unsigned char> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

} // namespace

OdbcSettings::OdbcSettings() = default;

OdbcSettings::~OdbcSettings() = default;

Result OdbcSettings::Read(AliasParameters& parameters, std::string_view user_name, std::string_view password,
                          ErrorStack& errors, std::unique_ptr<OdbcSettings>* settings) {
    auto read = std::make_unique<OdbcSettings>();
    const auto text = [&](std::string_view key, std::string* field) {
        std::optional<std::string> value;
        if (const Result result = parameters.Text(key, &value); result != code::Ok) {
            return result;
        }
        if (value && !ConnectionString::Passable(*value)) {
            return parameters.Invalid(key, "cannot hold a ';', which would add a setting to the connection");
        }
        *field = value.value_or(std::string());
        return code::Ok;
    };
    std::optional<std::int64_t> port;
    // Each value is read in turn; the first that is wrong fails the open.
    Result result = code::Ok;
    const auto then = [&result](auto&& read_one) {
        if (result == code::Ok) {
            result = read_one();
        }
    };
    then([&] { return text("ODBC DSN", &read->dsn_); });
    then([&] { return text("ODBC DRIVER", &read->driver_); });
    then([&] { return text("SERVER NAME", &read->server_); });
    then([&] { return text("DATABASE NAME", &read->database_); });
    then([&] { return text("USER NAME", &read->user_); });
    then([&] { return text("SCHEMA NAME", &read->schema_); });
    then([&] { return parameters.Number("PORT", 1, 65535, &port); });
    if (result != code::Ok) {
        return result;
    }
    if (read->dsn_.empty() && read->driver_.empty()) {
        return parameters.Invalid("ODBC DSN", "or ODBC DRIVER is needed to reach a database");
    }
    read->port_ = port ? std::to_string(*port) : std::string();
    if (!user_name.empty()) {
        if (!ConnectionString::Passable(user_name)) {
            return errors.Raise(code::InvalidParameter, 0, "a user name cannot hold a ';' or a zero byte");
        }
        read->user_ = std::string(user_name);
    }
    // The password itself never goes into an error entry.
    if (!ConnectionString::Passable(password)) {
        return errors.Raise(code::InvalidParameter, 0, "a password cannot hold a ';' or a zero byte");
    }
    if (password.size() > Password::MaxSize) {
        return errors.Raise(code::InvalidParameter, 0, "the password is too long");
    }
    if (!password.empty()) {
        read->password_ = std::make_unique<Password>(password);
    }
    *settings = std::move(read);
    return code::Ok;
}

bool OdbcSettings::Write(ConnectionString* text) const {
    // Only what the alias sets is passed on, so that the data source's own settings in
    // odbc.ini fill in the rest.
    const auto add = [&](std::string_view key, const std::string& value) {
        return value.empty() || text->Add(key, value);
    };
    return add("DSN", dsn_) && add("DRIVER", driver_) && add("SERVER", server_) && add("PORT", port_) &&
           add("DATABASE", database_) && add("UID", user_) &&
           (!password_ || text->Add("PWD", AsText(password_->Bytes())));
}

} // namespace engine
