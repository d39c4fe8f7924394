#include "ExpositionFormat.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

namespace dbengine {

namespace {

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// A q value as RFC 9110 writes it ("0", "0.5", "1.000"), in thousandths; nothing when it is
// malformed, which leaves its media range out.
std::optional<int> Weight(std::string_view text) {
    if (text.empty() || (text[0] != '0' && text[0] != '1')) {
        return std::nullopt;
    }
    int thousandths = text[0] == '1' ? 1000 : 0;
    if (text.size() == 1) {
        return thousandths;
    }
    if (text[1] != '.' || text.size() > 5) {
        return std::nullopt;
    }
    int scale = 100;
    for (const char digit : text.substr(2)) {
        if (digit < '0' || digit > '9' || (thousandths == 1000 && digit != '0')) {
            return std::nullopt;
        }
        thousandths += (digit - '0') * scale;
        scale /= 10;
    }
    return thousandths;
}

// One media range of the header, as far as the choice needs it.
struct Range {
    ExpositionFormat::Kind kind = ExpositionFormat::Kind::Text;
    int weight = 1000;
    int specificity = 0; // 2 for a full type, 1 for "type/*", 0 for "*/*"
};

// What `element` ("type/subtype;param=value...") accepts of the two formats; nothing when
// it accepts neither or is malformed.
std::optional<Range> Read(std::string_view element) {
    std::string_view rest = element;
    const std::size_t semicolon = rest.find(';');
    const std::string type = Lower(Trim(rest.substr(0, semicolon)));
    rest = semicolon == std::string_view::npos ? std::string_view() : rest.substr(semicolon + 1);
    std::string version;
    Range range;
    while (!rest.empty()) {
        const std::size_t next = rest.find(';');
        const std::string_view parameter = rest.substr(0, next);
        rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
        const std::size_t equals = parameter.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        const std::string name = Lower(Trim(parameter.substr(0, equals)));
        std::string_view value = Trim(parameter.substr(equals + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        if (name == "q") {
            const std::optional<int> weight = Weight(value);
            if (!weight) {
                return std::nullopt;
            }
            range.weight = *weight;
        } else if (name == "version") {
            version = value;
        }
    }
    if (type == "application/openmetrics-text" &&
        (version.empty() || version == "1.0.0" || version == "0.0.1")) {
        range.kind = ExpositionFormat::Kind::OpenMetrics;
        range.specificity = 2;
    } else if (type == "text/plain" && (version.empty() || version == "0.0.4")) {
        range.specificity = 2;
    } else if (type == "text/*") {
        range.specificity = 1;
    } else if (type != "*/*") {
        return std::nullopt;
    }
    return range;
}

} // namespace

ExpositionFormat::Kind ExpositionFormat::FromAccept(std::string_view accept) {
    std::optional<Range> best;
    while (!accept.empty()) {
        const std::size_t comma = accept.find(',');
        const std::optional<Range> range = Read(accept.substr(0, comma));
        accept = comma == std::string_view::npos ? std::string_view() : accept.substr(comma + 1);
        // The heavier range wins, then the more specific one, then the earlier one.
        if (range && range->weight > 0 &&
            (!best || range->weight > best->weight ||
             (range->weight == best->weight && range->specificity > best->specificity))) {
            best = range;
        }
    }
    return best ? best->kind : Kind::Text;
}

} // namespace dbengine
