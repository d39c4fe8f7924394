/*
 * Turns the alias's parameters and the login into a list of libpq keywords and values, and hands
 * that list out as the pointer arrays libpq connects with. Read fills a fresh object and gives it
 * to the caller only on success, so a failure leaves *settings as it was. The password stays out
 * of the list and joins it only in the arrays. PinAddress may add an entry later, so arrays taken
 * before it must not be used after it.
 */
#include "postgres/PgSettings.h"

#include "ErrorStack.h"
#include "Password.h"
#include "postgres/PgLibrary.h"
#include "postgres/PgTransport.h"
#include "server/AliasParameters.h"
#include "server/ServerLimits.h"

#include <optional>

namespace engine {

namespace {

// libpq takes C strings, which end at the first zero byte: without this check, "ab", a zero byte
// and "cd" would arrive as "ab".
bool HoldsZeroByte(std::string_view text) {
    return text.find('\0') != std::string_view::npos;
}

// The ports as libpq's list.
std::string PortList(const std::vector<std::int64_t>& ports) {
    // 5432 and 5433 become "5432,5433"; a single port has no comma.
    std::string list;
    for (const std::int64_t port : ports) {
        list += (list.empty() ? "" : ",") + std::to_string(port);
    }
    return list;
}

} // namespace

PgSettings::PgSettings() = default;

// Defined here, where Password is a complete type, which destroying the unique_ptr to it needs.
PgSettings::~PgSettings() = default;

Result PgSettings::Read(AliasParameters& parameters, const PgLibrary& pq, const ServerLimits& limits,
                        std::string_view user_name, std::string_view password, std::string_view client_name,
                        ErrorStack& errors, std::unique_ptr<PgSettings>* settings) {
    auto read = std::make_unique<PgSettings>();
    std::optional<std::string> host;
    std::optional<std::string> database;
    std::optional<std::string> user;
    std::optional<std::string> sslmode;
    std::optional<std::vector<std::int64_t>> ports;
    std::optional<std::string> schema;
    std::optional<std::string> auth_methods;
    std::optional<std::string> channel_binding;
    // Each value is read in turn; the first that is wrong fails the open.
    Result result = code::Ok;
    // Once one read has failed the later ones are not run, so the result stays that of the first
    // failure.
    const auto then = [&result](auto&& read_one) {
        if (result == code::Ok) {
            result = read_one();
        }
    };
    then([&] { return parameters.Text("SERVER NAME", &host); });
    then([&] { return parameters.Text("DATABASE NAME", &database); });
    then([&] {
        return parameters.Choice(
            "SSL MODE", {"disable", "allow", "prefer", "require", "verify-ca", "verify-full"}, &sslmode);
    });
    then([&] { return parameters.NumberList("PORT", 1, 65535, &ports); });
    then([&] { return parameters.Text("SCHEMA NAME", &schema); });
    then([&] { return parameters.Text("AUTH METHODS", &auth_methods); });
    then([&] {
        return parameters.Choice("CHANNEL BINDING", {"disable", "prefer", "require"}, &channel_binding);
    });
    then([&] { return parameters.Text("USER NAME", &user); });
    if (result != code::Ok) {
        return result;
    }
    // The views look into the optionals above without copying, so those must stay unchanged while
    // the views are in use.
    const auto view = [](const std::optional<std::string>& value) {
        return value ? std::optional<std::string_view>(*value) : std::nullopt;
    };
    const PgTransport transport = PgTransport::Decide(
        {host.value_or(std::string()), view(sslmode), view(auth_methods), view(channel_binding),
         pq.KnowsKeyword("require_auth"), PgTransport::Environment::OfProcess()});
    if (transport.auth_methods_refused) {
        return parameters.Invalid("AUTH METHODS", "needs libpq 16 or later, which this system does not have");
    }
    if (!user_name.empty()) {
        if (HoldsZeroByte(user_name)) {
            return errors.Raise(code::InvalidParameter, 0, "a user name cannot hold a zero byte");
        }
        user = std::string(user_name);
    }
    // The password itself never goes into an error entry.
    if (HoldsZeroByte(password)) {
        return errors.Raise(code::InvalidParameter, 0, "a password cannot hold a zero byte");
    }
    if (password.size() > Password::MaxSize) {
        return errors.Raise(code::InvalidParameter, 0, "the password is too long");
    }
    // Only what the alias sets is passed on, so that libpq's own defaults (its
    // environment, service and password files) fill in the rest.
    std::vector<std::pair<std::string, std::string>>& out = read->parameters_;
    const auto pass = [&out](const char* keyword, const auto& value) {
        if (value) {
            out.emplace_back(keyword, std::string(*value));
        }
    };
    pass("host", host);
    pass("dbname", database);
    // These three go in as PgTransport decided them, not as the alias wrote them.
    pass("sslmode", transport.ssl_mode);
    pass("require_auth", transport.require_auth);
    pass("channel_binding", transport.channel_binding);
    if (ports) {
        out.emplace_back("port", PortList(*ports));
    }
    pass("user", user);
    // Passed every time, so PGCONNECT_TIMEOUT has no effect; libpq reads the number as seconds.
    out.emplace_back("connect_timeout", std::to_string(limits.ConnectTimeout().count()));
    // The program's name only where the user's own (PGAPPNAME) does not say otherwise.
    if (!client_name.empty() && !HoldsZeroByte(client_name)) {
        out.emplace_back("fallback_application_name", std::string(client_name));
    }
    out.emplace_back("client_encoding", "UTF8");
    // Not a libpq keyword, so it stays out of the list; empty makes the table look-up use the
    // search path.
    read->schema_ = schema.value_or(std::string());
    if (!password.empty()) {
        read->password_ = std::make_unique<Password>(password);
    }
    *settings = std::move(read);
    return code::Ok;
}

PgSettings::Arrays PgSettings::Parameters(const char* passfile) const {
    Arrays arrays;
    // Room for a password, a passfile and the closing null: six parameters with both make nine
    // entries. A keyword and its value share the same index.
    arrays.keywords.reserve(parameters_.size() + 3);
    arrays.values.reserve(parameters_.size() + 3);
    for (const auto& [keyword, value] : parameters_) {
        arrays.keywords.push_back(keyword.c_str());
        arrays.values.push_back(value.c_str());
    }
    if (password_) {
        arrays.keywords.push_back("password");
        arrays.values.push_back(password_->Text());
    }
    // Null leaves the choice of file to libpq, while PgPasswordFile::None keeps it from reading
    // one.
    if (passfile != nullptr) {
        arrays.keywords.push_back("passfile");
        arrays.values.push_back(passfile);
    }
    // libpq stops at the first null keyword, so this pair must come last.
    arrays.keywords.push_back(nullptr);
    arrays.values.push_back(nullptr);
    return arrays;
}

std::string_view PgSettings::LoginPassword() const {
    return password_ ? std::string_view(password_->Text(), password_->Bytes().size()) : std::string_view();
}

void PgSettings::PinAddress(std::string_view address) {
    // Only where the alias names one host by name: a socket folder needs no address, a
    // list of hosts has one address each, and hosts from the environment or a service
    // file are libpq's to choose, whose list a single address would break.
    bool one_host = false;
    for (const auto& [keyword, value] : parameters_) {
        // Already pinned: the first address stays, and a second call changes nothing.
        if (keyword == "hostaddr") {
            return;
        }
        if (keyword == "host") {
            // "db1" passes; "/tmp", "@socket" and "db1,db2" do not.
            one_host = !value.empty() && value.front() != '/' && value.front() != '@' &&
                       value.find(',') == std::string::npos;
        }
    }
    if (one_host && !address.empty()) {
        // The host entry stays beside it: libpq connects to hostaddr but still checks the
        // certificate against host under verify-full.
        parameters_.emplace_back("hostaddr", std::string(address));
    }
}

} // namespace engine
