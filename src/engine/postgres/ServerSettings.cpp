#include "postgres/ServerSettings.h"

#include "ErrorStack.h"
#include "Password.h"
#include "postgres/PgClient.h"
#include "server/AliasParameters.h"

#include <cstdlib>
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

Result ServerSettings::Read(const PgClient& client, const AliasDescription& alias, std::string_view user_name,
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
    std::optional<std::string> auth_methods;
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
    then([&] { return parameters.Text("AUTH METHODS", &auth_methods); });
    if (result != code::Ok) {
        return result;
    }
    // A password goes only to a server that has shown itself over TLS, unless the alias
    // (or the user's own PGSSLMODE) says otherwise on purpose; over a Unix socket libpq
    // uses no TLS, and needs none.
    const char* user_sslmode = std::getenv("PGSSLMODE");
    if (sslmode || user_sslmode == nullptr || *user_sslmode == '\0') {
        read->parameters_.emplace_back("sslmode", sslmode.value_or("require"));
    }
    // Where libpq can refuse ways of logging in (version 16 and later), it allows only
    // SCRAM, which never shows the password to the server, or none at all.
    if (client.KnowsKeyword("require_auth")) {
        read->parameters_.emplace_back("require_auth", auth_methods.value_or("scram-sha-256,none"));
    } else if (auth_methods) {
        return parameters.Invalid("AUTH METHODS", "needs libpq 16 or later, which this system does not have");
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
    // Only where the alias names one host by name: a socket folder needs no address, a
    // list of hosts has one address each, and hosts from the environment or a service
    // file are libpq's to choose, whose list a single address would break.
    bool one_host = false;
    for (const auto& [keyword, value] : parameters_) {
        if (keyword == "hostaddr") {
            return;
        }
        if (keyword == "host") {
            one_host = !value.empty() && value.front() != '/' && value.front() != '@' &&
                       value.find(',') == std::string::npos;
        }
    }
    if (one_host && !address.empty()) {
        parameters_.emplace_back("hostaddr", std::string(address));
    }
}

} // namespace engine
