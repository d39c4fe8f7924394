#include "postgres/ServerSettings.h"

#include "ErrorStack.h"
#include "Password.h"
#include "server/AliasParameters.h"

#include <cstring>

namespace engine {

namespace {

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
    AliasParameters parameters(alias, errors);
    // Only what the alias sets is passed on, so that libpq's own defaults (its
    // environment, service and password files) fill in the rest.
    const auto pass = [&](std::string_view key, const char* keyword) {
        std::optional<std::string> value;
        const Result result = parameters.Text(key, &value);
        if (result == code::Ok && value) {
            read->parameters_.emplace_back(keyword, std::move(*value));
        }
        return result;
    };
    std::optional<std::string> sslmode;
    std::optional<std::vector<std::int64_t>> ports;
    std::optional<std::int64_t> connect_timeout;
    std::optional<std::int64_t> count_timeout;
    std::optional<std::int64_t> exact_limit;
    std::optional<std::string> schema;
    // Each value is read in turn; the first that is wrong fails the open.
    Result result = code::Ok;
    const auto then = [&result](auto&& read_one) {
        if (result == code::Ok) {
            result = read_one();
        }
    };
    then([&] { return pass("SERVER NAME", "host"); });
    then([&] { return pass("DATABASE NAME", "dbname"); });
    then([&] {
        return parameters.Choice(
            "SSL MODE", {"disable", "allow", "prefer", "require", "verify-ca", "verify-full"}, &sslmode);
    });
    then([&] { return parameters.NumberList("PORT", 1, 65535, &ports); });
    then([&] { return parameters.Number("CONNECT TIMEOUT", 1, 3600, &connect_timeout); });
    then([&] { return parameters.Number("COUNT TIMEOUT", 1, 600'000, &count_timeout); });
    then([&] { return parameters.Number("EXACT COUNT LIMIT", 0, INT32_MAX, &exact_limit); });
    then([&] { return parameters.Text("SCHEMA NAME", &schema); });
    if (result != code::Ok) {
        return result;
    }
    if (sslmode) {
        read->parameters_.emplace_back("sslmode", *sslmode);
    }
    if (ports) {
        std::string list;
        for (const std::int64_t port : *ports) {
            list += (list.empty() ? "" : ",") + std::to_string(port);
        }
        read->parameters_.emplace_back("port", list);
    }
    read->connect_timeout_ = connect_timeout ? std::chrono::seconds(*connect_timeout) : DefaultConnectTimeout;
    read->count_timeout_ = count_timeout ? std::chrono::milliseconds(*count_timeout) : DefaultCountTimeout;
    read->exact_count_limit_ = exact_limit.value_or(DefaultExactCountLimit);
    read->schema_ = schema.value_or(std::string());
    if (!user_name.empty()) {
        if (HoldsZeroByte(user_name)) {
            return errors.Raise(code::InvalidParameter, 0, "a user name cannot hold a zero byte");
        }
        read->parameters_.emplace_back("user", std::string(user_name));
    } else if (const Result user = pass("USER NAME", "user"); user != code::Ok) {
        return user;
    }
    if (HoldsZeroByte(password)) {
        // The password itself never goes into an error entry.
        return errors.Raise(code::InvalidParameter, 0, "a password cannot hold a zero byte");
    }
    read->parameters_.emplace_back("connect_timeout", std::to_string(read->connect_timeout_.count()));
    // The program's name only where the user's own (PGAPPNAME) does not say otherwise.
    if (!client_name.empty() && !HoldsZeroByte(client_name)) {
        read->parameters_.emplace_back("fallback_application_name", std::string(client_name));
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
