#include "ServeOptions.h"

#include "base/WholeNumber.h"
#include "dbengine/Invocation.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdint>
#include <string_view>

namespace dbengine {

namespace {

// A whole number from `low` to `high` in plain digits, nothing else: not even "-0".
std::optional<std::int64_t> Number(std::string_view text, std::int64_t low, std::int64_t high) {
    if (text.starts_with('-')) {
        return std::nullopt;
    }
    return base::ParseWholeNumber(text, low, high);
}

bool IsIpv4(const std::string& host) {
    in_addr address{};
    return inet_pton(AF_INET, host.c_str(), &address) == 1;
}

bool IsIpv6(const std::string& host) {
    in6_addr address{};
    return inet_pton(AF_INET6, host.c_str(), &address) == 1;
}

} // namespace

bool ServeOptions::ParseListen(const std::string& value, std::string* error) {
    const std::size_t colon = value.rfind(':');
    const std::optional<std::int64_t> port =
        colon == std::string::npos ? std::nullopt
                                   : Number(std::string_view(value).substr(colon + 1), 0, 65535);
    std::string host = colon == std::string::npos ? std::string() : value.substr(0, colon);
    const bool bracketed = host.size() >= 2 && host.front() == '[' && host.back() == ']';
    if (host == "localhost") {
        host = DefaultHost;
    }
    const bool valid =
        port && (host.empty() || (bracketed ? IsIpv6(host.substr(1, host.size() - 2)) : IsIpv4(host)));
    if (!valid) {
        *error = "--listen takes HOST:PORT, [IPV6]:PORT or :PORT with a numeric address and a port from 0 "
                 "(any free one) to "
                 "65535, not \"" +
                 value + "\"";
        return false;
    }
    host_ = bracketed ? host.substr(1, host.size() - 2) : host;
    port_ = static_cast<int>(*port);
    return true;
}

bool ServeOptions::ParseTarget(const std::string& word, std::string* error) {
    const std::size_t colon = word.find(':');
    Target target;
    if (colon != std::string::npos) {
        target.alias = word.substr(0, colon);
        std::size_t start = colon + 1;
        for (std::size_t comma; start <= word.size(); start = comma + 1) {
            comma = std::min(word.find(',', start), word.size());
            target.tables.push_back(word.substr(start, comma - start));
        }
    }
    const bool empty_table = std::any_of(target.tables.begin(), target.tables.end(),
                                         [](const std::string& table) { return table.empty(); });
    if (target.alias.empty() || target.tables.empty() || empty_table) {
        *error = "an alias to serve is written ALIAS:TABLE[,TABLE...], not \"" + word + "\"";
        return false;
    }
    for (std::size_t i = 0; i < target.tables.size(); ++i) {
        if (std::find(target.tables.begin(), target.tables.begin() + static_cast<std::ptrdiff_t>(i),
                      target.tables[i]) != target.tables.begin() + static_cast<std::ptrdiff_t>(i)) {
            *error = "the table \"" + target.tables[i] + "\" is named twice for " + target.alias;
            return false;
        }
    }
    for (const Target& other : targets_) {
        if (other.alias == target.alias) {
            *error = "the alias \"" + target.alias + "\" is named twice; name all its tables in one argument";
            return false;
        }
    }
    targets_.push_back(std::move(target));
    return true;
}

bool ServeOptions::Read(const Invocation& invocation, std::string* problem) {
    if (const std::optional<std::string> value = invocation.Value("--listen");
        value && !ParseListen(*value, problem)) {
        return false;
    }
    if (const std::optional<std::string> value = invocation.Value("--interval")) {
        const std::optional<std::int64_t> seconds = Number(*value, 1, MaxInterval.count());
        if (!seconds) {
            *problem = "--interval takes a whole number of seconds from 1 to 86400, not \"" + *value + "\"";
            return false;
        }
        interval_ = std::chrono::seconds(*seconds);
    }
    for (const auto& [name, file] :
         {std::pair{"--password-file", &password_file_}, std::pair{"--web.config.file", &web_config_file_}}) {
        if (const std::optional<std::string> value = invocation.Value(name)) {
            if (value->empty()) {
                *problem = std::string(name) + " needs a file name";
                return false;
            }
            *file = *value;
        }
    }
    for (const std::string& operand : invocation.Operands()) {
        if (!ParseTarget(operand, problem)) {
            return false;
        }
    }
    if (targets_.empty()) {
        targets_.push_back({"Vorn2002", {"TakipData.DB", "TakipData2.DB", "TakipData4.DB"}});
    }
    return true;
}

} // namespace dbengine
