#include "odbc/OdbcSettings.h"

#include "ErrorStack.h"
#include "Password.h"
#include "TextCase.h"
#include "odbc/ConnectionString.h"
#include "odbc/OdbcDriverKind.h"
#include "server/AliasParameters.h"

#include <span>

namespace engine {

namespace {

std::string_view AsText(std::span<const unsigned char> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool HoldsZeroByte(std::string_view text) {
    return text.find('\0') != std::string_view::npos;
}

// What is wrong with `value` of `key`, after the key's name; none when nothing is.
std::optional<std::string> SemicolonProblem(std::string_view key, std::string_view value) {
    const bool dsn = TextCase::Equal(key, "ODBC DSN");
    if ((!dsn && !TextCase::Equal(key, "ODBC DRIVER")) || value.find(';') == std::string_view::npos) {
        return std::nullopt;
    }
    return std::string("names ") + (dsn ? "a data source of odbc.ini" : "a driver of odbcinst.ini") +
           ", and its ';' would add a setting to the connection ('" +
           std::string(value.substr(value.find(';') + 1)) +
           "'): give that setting in the data source, or by the alias's own key for it";
}

} // namespace

OdbcSettings::OdbcSettings() = default;

OdbcSettings::~OdbcSettings() = default;

std::optional<std::string> OdbcSettings::ValueProblem(std::string_view key, std::string_view value) {
    std::optional<std::string> problem = SemicolonProblem(key, value);
    if (problem) {
        problem = std::string(key) + " " + *problem;
    }
    return problem;
}

Result OdbcSettings::Read(AliasParameters& parameters, std::string_view user_name, std::string_view password,
                          ErrorStack& errors, std::unique_ptr<OdbcSettings>* settings) {
    auto read = std::make_unique<OdbcSettings>();
    const auto text = [&](std::string_view key, std::string* field) {
        std::optional<std::string> value;
        if (const Result result = parameters.Text(key, &value); result != code::Ok) {
            return result;
        }
        if (const std::optional<std::string> problem = value ? SemicolonProblem(key, *value) : std::nullopt) {
            return parameters.Invalid(key, *problem);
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
        if (HoldsZeroByte(user_name)) {
            return errors.Raise(code::InvalidParameter, 0, "a user name cannot hold a zero byte");
        }
        read->user_ = std::string(user_name);
    }
    // The password itself never goes into an error entry.
    if (HoldsZeroByte(password)) {
        return errors.Raise(code::InvalidParameter, 0, "a password cannot hold a zero byte");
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

Result OdbcSettings::Write(const OdbcDriverKind& driver, ConnectionString* text, ErrorStack& errors) const {
    // Only what the alias sets is passed on, so that the data source's own settings in
    // odbc.ini fill in the rest.
    struct Value {
        const char* attribute;
        std::string_view value;
        const char* named; // the key or the login's part, for the refusal
    };
    const std::string_view password = password_ ? AsText(password_->Bytes()) : std::string_view();
    const Value values[] = {
        {"DSN", dsn_, "ODBC DSN"},
        {"DRIVER", driver_, "ODBC DRIVER"},
        {"SERVER", server_, "SERVER NAME"},
        {"PORT", port_, "PORT"},
        {"DATABASE", database_, "DATABASE NAME"},
        {"UID", user_, "the user name"},
        {"PWD", password, "the password"},
    };
    for (const Value& value : values) {
        if (value.value.empty() || text->Add(value.attribute, value.value)) {
            continue;
        }
        if (!text->Passable(value.value)) {
            // The password itself never goes into an error entry.
            errors.Raise(code::InvalidParameter, 0, std::string(value.named) + " cannot hold a ';' here");
            return errors.Add(code::InvalidParameter, 0, driver.SemicolonRefusal());
        }
        return errors.Raise(code::InvalidParameter, 0, "the alias's values are too long for a connection");
    }
    return code::Ok;
}

std::string_view OdbcSettings::LoginPassword() const {
    return password_ ? std::string_view(password_->Text(), password_->Bytes().size()) : std::string_view();
}

} // namespace engine
