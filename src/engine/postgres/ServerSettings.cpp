#include "postgres/ServerSettings.h"

#include "ErrorStack.h"
#include "Password.h"
#include "TextCase.h"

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

bool HoldsZeroByte(std::string_view text) {
    return text.find('\0') != std::string_view::npos;
}

} // namespace

ServerSettings::~ServerSettings() {
    if (password_) {
        WipeMemory(password_.get(), password_size_);
    }
}

Result ServerSettings::Read(const AliasDescription& alias, std::string_view user_name,
                            std::string_view password, std::string_view client_name, ErrorStack& errors,
                            std::unique_ptr<ServerSettings>* settings) {
    auto read = std::make_unique<ServerSettings>();
    const auto invalid = [&](std::string_view key) {
        return errors.Raise(code::InvalidParameter, 0, "alias " + alias.name + ": " + std::string(key));
    };
    // Only what the alias sets is passed on, so that libpq's own defaults (its
    // environment, service and password files) fill in the rest.
    const auto pass = [&](std::string_view key, const char* keyword) {
        const std::optional<std::string> value = alias.Param(key);
        if (value && !value->empty()) {
            if (HoldsZeroByte(*value)) {
                return false;
            }
            read->parameters_.emplace_back(keyword, *value);
        }
        return true;
    };
    if (!pass("SERVER NAME", "host")) {
        return invalid("SERVER NAME");
    }
    if (!pass("DATABASE NAME", "dbname")) {
        return invalid("DATABASE NAME");
    }
    if (!pass("SSL MODE", "sslmode")) {
        return invalid("SSL MODE");
    }
    std::int64_t number = 0;
    if (const std::optional<std::string> port = alias.Param("PORT"); port && !port->empty()) {
        if (!ReadNumber(*port, 1, 65535, &number)) {
            return invalid("PORT");
        }
        read->parameters_.emplace_back("port", std::to_string(number));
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
    if (const std::optional<std::string> schema = alias.Param("SCHEMA NAME")) {
        if (HoldsZeroByte(*schema)) {
            return invalid("SCHEMA NAME");
        }
        read->schema_ = *schema;
    }
    if (!user_name.empty()) {
        if (HoldsZeroByte(user_name)) {
            return errors.Raise(code::InvalidParameter, 0, "a user name cannot hold a zero byte");
        }
        read->parameters_.emplace_back("user", std::string(user_name));
    } else if (!pass("USER NAME", "user")) {
        return invalid("USER NAME");
    }
    if (HoldsZeroByte(password)) {
        // The password itself never goes into an error entry.
        return errors.Raise(code::InvalidParameter, 0, "a password cannot hold a zero byte");
    }
    read->parameters_.emplace_back("connect_timeout", std::to_string(read->connect_timeout_.count()));
    if (!client_name.empty() && !HoldsZeroByte(client_name)) {
        read->parameters_.emplace_back("application_name", std::string(client_name));
    }
    // Read-only on the server's side too, and no statement runs longer than a count may.
    // Compiling a count's plan (JIT) would cost more than the count saves, most of all
    // where the count is then skipped.
    read->parameters_.emplace_back("options",
                                   "-c default_transaction_read_only=on -c jit=off -c statement_timeout=" +
                                       std::to_string(read->count_timeout_.count()));
    read->parameters_.emplace_back("client_encoding", "UTF8");
    if (!password.empty()) {
        read->password_ = std::make_unique<char[]>(password.size() + 1);
        std::memcpy(read->password_.get(), password.data(), password.size());
        read->password_size_ = password.size() + 1;
    }
    *settings = std::move(read);
    return code::Ok;
}

ServerSettings::Arrays ServerSettings::Parameters() const {
    Arrays arrays;
    arrays.keywords.reserve(parameters_.size() + 2);
    arrays.values.reserve(parameters_.size() + 2);
    for (const auto& [keyword, value] : parameters_) {
        arrays.keywords.push_back(keyword.c_str());
        arrays.values.push_back(value.c_str());
    }
    if (password_) {
        arrays.keywords.push_back("password");
        arrays.values.push_back(password_.get());
    }
    arrays.keywords.push_back(nullptr);
    arrays.values.push_back(nullptr);
    return arrays;
}

void ServerSettings::PinAddress(std::string_view address) {
    for (const auto& [keyword, value] : parameters_) {
        // A socket folder needs no address, and a list of hosts has one address each.
        if (keyword == "host" && (value.front() == '/' || value.find(',') != std::string::npos)) {
            return;
        }
        if (keyword == "hostaddr") {
            return;
        }
    }
    if (!address.empty()) {
        parameters_.emplace_back("hostaddr", std::string(address));
    }
}

} // namespace engine
