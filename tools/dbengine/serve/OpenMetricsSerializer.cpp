#include "OpenMetricsSerializer.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace dbengine {

namespace {

using prometheus::ClientMetric;
using prometheus::MetricFamily;
using prometheus::MetricType;

void Escaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            out += c;
        }
    }
}

void Number(std::string& out, double value) {
    if (std::isnan(value)) {
        out += "NaN";
    } else if (std::isinf(value)) {
        out += value > 0 ? "+Inf" : "-Inf";
    } else {
        char text[32];
        const auto [end, failure] = std::to_chars(text, text + sizeof text, value);
        out.append(text, failure == std::errc() ? end : text);
    }
}

// One sample line: `name`, the metric's labels and `extra` (a bucket's or quantile's), the
// value and, when the metric has one, its time in seconds.
void Line(std::string& out, std::string_view name, const ClientMetric& metric, double value,
          const ClientMetric::Label* extra = nullptr) {
    out += name;
    if (!metric.label.empty() || extra != nullptr) {
        out += '{';
        bool first = true;
        const auto label = [&](const ClientMetric::Label& each) {
            out += first ? "" : ",";
            first = false;
            out += each.name;
            out += "=\"";
            Escaped(out, each.value);
            out += '"';
        };
        for (const ClientMetric::Label& each : metric.label) {
            label(each);
        }
        if (extra != nullptr) {
            label(*extra);
        }
        out += '}';
    }
    out += ' ';
    Number(out, value);
    if (metric.timestamp_ms != 0) {
        out += ' ';
        Number(out, static_cast<double>(metric.timestamp_ms) / 1000);
    }
    out += '\n';
}

const char* TypeName(MetricType type) {
    switch (type) {
    case MetricType::Counter:
        return "counter";
    case MetricType::Gauge:
        return "gauge";
    case MetricType::Summary:
        return "summary";
    case MetricType::Histogram:
        return "histogram";
    case MetricType::Untyped:
        break;
    }
    return "unknown";
}

void Samples(std::string& out, const MetricFamily& family, const std::string& name) {
    for (const ClientMetric& metric : family.metric) {
        switch (family.type) {
        case MetricType::Counter:
            Line(out, name + "_total", metric, metric.counter.value);
            break;
        case MetricType::Gauge:
            Line(out, name, metric, metric.gauge.value);
            break;
        case MetricType::Untyped:
            Line(out, name, metric, metric.untyped.value);
            break;
        case MetricType::Summary:
            for (const ClientMetric::Quantile& quantile : metric.summary.quantile) {
                std::string at;
                Number(at, quantile.quantile);
                const ClientMetric::Label label{"quantile", at};
                Line(out, name, metric, quantile.value, &label);
            }
            Line(out, name + "_sum", metric, metric.summary.sample_sum);
            Line(out, name + "_count", metric, static_cast<double>(metric.summary.sample_count));
            break;
        case MetricType::Histogram:
            for (const ClientMetric::Bucket& bucket : metric.histogram.bucket) {
                std::string bound;
                Number(bound, bucket.upper_bound);
                const ClientMetric::Label label{"le", bound};
                Line(out, name + "_bucket", metric, static_cast<double>(bucket.cumulative_count), &label);
            }
            Line(out, name + "_sum", metric, metric.histogram.sample_sum);
            Line(out, name + "_count", metric, static_cast<double>(metric.histogram.sample_count));
            break;
        }
    }
}

} // namespace

std::string OpenMetricsSerializer::Serialize(const std::vector<MetricFamily>& families) {
    std::string out;
    for (const MetricFamily& family : families) {
        std::string name = family.name;
        if (family.type == MetricType::Counter && name.ends_with("_total")) {
            name.resize(name.size() - std::string_view("_total").size());
        }
        out += "# TYPE " + name + " " + TypeName(family.type) + "\n";
        if (name.ends_with("_seconds")) {
            out += "# UNIT " + name + " seconds\n";
        }
        if (!family.help.empty()) {
            out += "# HELP " + name + " ";
            Escaped(out, family.help);
            out += '\n';
        }
        Samples(out, family, name);
    }
    out += "# EOF\n";
    return out;
}

} // namespace dbengine
