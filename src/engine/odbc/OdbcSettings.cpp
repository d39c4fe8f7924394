#include "odbc/OdbcSettings.h"

#include "ErrorStack.h"
#include "Password.h"
#include "TextCase.h"
#include "odbc/ConnectionString.h"

#include <charconv>
#include <cstring>

namespace engine {

namespace {

// A whole number in [low, high], written in decimal digits alone.
bool ReadNumber(std::string_view text, std::int64_t low, std::int64_t high, std::int64_t* number) {
    text = TextCase::Trim(text);
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
        return false;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *number);
    return error == std::errc() && end == text.data() + text.size() && *number >= low && *number <= high;
}

} // namespace

OdbcSettings::~OdbcSettings() {
    if (password_) {
        WipeMemory(password_.get(), password_size_);
    }
}

Result OdbcSettings::Read(const AliasDescription& alias, std::string_view user_name,
                          std::string_view password, ErrorStack& errors,
                          std::unique_ptr<OdbcSettings>* settings) {
    auto read = std::make_unique<OdbcSettings>();
    const auto invalid = [&](std::string_view key) {
        return errors.Raise(code::InvalidParameter, 0, "alias " + alias.name + ": " + std::string(key));
    };
    const auto text = [&](std::string_view key, std::string* field) {
        const std::optional<std::string> value = alias.Param(key);
        if (value) {
            *field = std::string(TextCase::Trim(*value));
        }
        return ConnectionString::Passable(*field);
    };
    for (const auto& [key, field] : {std::pair{"ODBC DSN", &read->dsn_},
                                     {"ODBC DRIVER", &read->driver_},
                                     {"SERVER NAME", &read->server_},
                                     {"DATABASE NAME", &read->database_},
                                     {"USER NAME", &read->user_},
                                     {"SCHEMA NAME", &read->schema_}}) {
        if (!text(key, field)) {
            return invalid(key);
        }
    }
    if (read->dsn_.empty() && read->driver_.empty()) {
        return invalid("ODBC DSN or ODBC DRIVER");
    }
    std::int64_t number = 0;
    if (const std::optional<std::string> port = alias.Param("PORT"); port && !TextCase::Trim(*port).empty()) {
        if (!ReadNumber(*port, 1, 65535, &number)) {
            return invalid("PORT");
        }
        read->port_ = std::to_string(number);
    }
    if (const std::optional<std::string> value = alias.Param("CONNECT TIMEOUT"); value && !value->empty()) {
        if (!ReadNumber(*value, 1, 3600, &number)) {
            return invalid("CONNECT TIMEOUT");
        }
        read->connect_timeout_ = std::chrono::seconds(number);
    }
    if (const std::optional<std::string> value = alias.Param("COUNT TIMEOUT"); value && !value->empty()) {
        if (!ReadNumber(*value, 1, 600'000, &number)) {
            return invalid("COUNT TIMEOUT");
        }
        read->count_timeout_ = std::chrono::milliseconds(number);
    }
    if (const std::optional<std::string> value = alias.Param("EXACT COUNT LIMIT"); value && !value->empty()) {
        if (!ReadNumber(*value, 0, INT32_MAX, &number)) {
            return invalid("EXACT COUNT LIMIT");
        }
        read->exact_count_limit_ = number;
    }
    if (!user_name.empty()) {
        if (!ConnectionString::Passable(user_name)) {
            return errors.Raise(code::InvalidParameter, 0, "a user name cannot hold a ';' or a zero byte");
        }
        read->user_ = std::string(user_name);
    }
    if (!ConnectionString::Passable(password)) {
        // The password itself never goes into an error entry.
        return errors.Raise(code::InvalidParameter, 0, "a password cannot hold a ';' or a zero byte");
    }
    if (!password.empty()) {
        read->password_ = std::make_unique<char[]>(password.size() + 1);
        std::memcpy(read->password_.get(), password.data(), password.size());
        read->password_size_ = password.size();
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
           (password_size_ == 0 || text->Add("PWD", std::string_view(password_.get(), password_size_)));
}

} // namespace engine
