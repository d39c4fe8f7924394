#include "postgres/PgSettings.h"

#include "ErrorStack.h"
#include "Password.h"
#include "postgres/PgLibrary.h"
#include "server/AliasParameters.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace engine {

namespace {

bool HoldsZeroByte(std::string_view text) {
    return text.find('\0') != std::string_view::npos;
}

// The user's own setting of a libpq variable, or null when it is unset or empty.
const char* UserSetting(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// Whether every host libpq will try is a Unix socket: those of the alias's SERVER NAME,
// else of the user's PGHOST, where an empty entry is libpq's default socket. Without
// either, the default socket, unless PGHOSTADDR or a service (PGSERVICE) may name hosts
// on the network, which counts as TCP.
bool OnlySockets(std::string_view alias_hosts) {
    if (UserSetting("PGHOSTADDR") != nullptr) {
        return false;
    }
    std::string_view hosts = alias_hosts;
    if (hosts.empty()) {
        const char* user = UserSetting("PGHOST");
        if (user == nullptr) {
            return UserSetting("PGSERVICE") == nullptr;
        }
        hosts = user;
    }
    for (std::size_t start = 0; start <= hosts.size();) {
        const std::size_t end = std::min(hosts.find(',', start), hosts.size());
        const std::string_view host = hosts.substr(start, end - start);
        if (!host.empty() && host.front() != '/' && host.front() != '@') {
            return false;
        }
        start = end + 1;
    }
    return true;
}

} // namespace

PgSettings::~PgSettings() {
    if (password_) {
        WipeMemory(password_.get(), password_size_);
    }
}

Result PgSettings::Read(const PgLibrary& pq, const AliasDescription& alias, std::string_view user_name,
                        std::string_view password, std::string_view client_name, ErrorStack& errors,
                        std::unique_ptr<PgSettings>* settings) {
    auto read = std::make_unique<PgSettings>();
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
    std::optional<std::string> channel_binding;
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
    then([&] {
        return parameters.Choice("CHANNEL BINDING", {"disable", "prefer", "require"}, &channel_binding);
    });
    if (result != code::Ok) {
        return result;
    }
    // A password goes only to a server that has shown itself over TLS, unless the alias
    // (or the user's own PGSSLMODE) says otherwise on purpose; over a Unix socket libpq
    // uses no TLS, and needs none.
    const char* user_sslmode = UserSetting("PGSSLMODE");
    if (sslmode || user_sslmode == nullptr) {
        read->parameters_.emplace_back("sslmode", sslmode.value_or("require"));
    }
    const std::string_view tls_mode = sslmode                   ? std::string_view(*sslmode)
                                      : user_sslmode != nullptr ? std::string_view(user_sslmode)
                                                                : std::string_view("require");
    const bool tls = tls_mode == "require" || tls_mode == "verify-ca" || tls_mode == "verify-full";
    std::string_view alias_hosts;
    for (const auto& [keyword, value] : read->parameters_) {
        alias_hosts = keyword == "host" ? std::string_view(value) : alias_hosts;
    }
    const bool network = !OnlySockets(alias_hosts);
    // Over the network the server must prove that it knows the password before the
    // connection counts as made: a server that claims success in the middle of SCRAM,
    // without its signature, may be one that only collects what the client sends. Where
    // libpq can refuse ways of logging in (version 16 and later), it allows only SCRAM,
    // which it then insists on seeing to its end. An older libpq checks that end only
    // with channel binding, which TLS makes possible: it is required over TLS.
    const bool knows_require_auth = pq.KnowsKeyword("require_auth");
    if (knows_require_auth) {
        if (auth_methods) {
            read->parameters_.emplace_back("require_auth", *auth_methods);
        } else if (network && UserSetting("PGREQUIREAUTH") == nullptr) {
            read->parameters_.emplace_back("require_auth", "scram-sha-256");
        }
    } else if (auth_methods) {
        return parameters.Invalid("AUTH METHODS", "needs libpq 16 or later, which this system does not have");
    }
    if (channel_binding) {
        read->parameters_.emplace_back("channel_binding", *channel_binding);
    } else if (network && tls && !knows_require_auth && UserSetting("PGCHANNELBINDING") == nullptr) {
        read->parameters_.emplace_back("channel_binding", "require");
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

PgSettings::Arrays PgSettings::Parameters() const {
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

void PgSettings::PinAddress(std::string_view address) {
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
