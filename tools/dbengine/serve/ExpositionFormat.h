#pragma once

#include <cstdint>
#include <string_view>

namespace dbengine {

// The two texts /metrics is served in, and the choice between them by a scraper's Accept
// header: OpenMetrics 1.0.0 when the scraper prefers it (Prometheus itself does), the
// Prometheus text format 0.0.4 otherwise, also when the header asks for nothing either
// can give, as Prometheus's own exporters answer then.
class ExpositionFormat {
public:
    enum class Kind : std::uint8_t { Text, OpenMetrics };

    static constexpr std::string_view TextType = "text/plain; version=0.0.4; charset=utf-8";
    static constexpr std::string_view OpenMetricsType =
        "application/openmetrics-text; version=1.0.0; charset=utf-8";

    // The format for an Accept header's value; Text for none (an empty value).
    static Kind FromAccept(std::string_view accept);
    static std::string_view ContentType(Kind kind) { return kind == Kind::Text ? TextType : OpenMetricsType; }
};

} // namespace dbengine
