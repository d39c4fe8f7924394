#include "dbengine/serve/ExpositionFormat.h"

#include "dbengine/serve/OpenMetricsSerializer.h"

#include <gtest/gtest.h>
#include <limits>

// The choice of a format by the Accept header, and the OpenMetrics text of families.
namespace {

using dbengine::ExpositionFormat;
using dbengine::OpenMetricsSerializer;
using prometheus::ClientMetric;
using prometheus::MetricFamily;
using prometheus::MetricType;

TEST(ExpositionFormatTest, TheScrapersPreferenceChoosesTheFormat) {
    constexpr auto Text = ExpositionFormat::Kind::Text;
    constexpr auto Open = ExpositionFormat::Kind::OpenMetrics;
    struct Case {
        const char* accept;
        ExpositionFormat::Kind kind;
    };
    const Case cases[] = {
        {"", Text},
        {"*/*", Text},
        // What Prometheus 2.x sends.
        {"application/openmetrics-text;version=1.0.0,application/openmetrics-text;version=0.0.1;q=0.75,"
         "text/plain;version=0.0.4;q=0.5,*/*;q=0.1",
         Open},
        {"application/openmetrics-text", Open},
        {"Application/OpenMetrics-Text; Version=\"1.0.0\"", Open},
        {"application/openmetrics-text; version=0.0.1", Open},
        // A version this exporter cannot write is not taken for one it can.
        {"application/openmetrics-text; version=2.0.0", Text},
        {"text/plain;version=0.0.4", Text},
        {"text/plain;q=0.9, application/openmetrics-text;q=0.8", Text},
        {"text/plain;q=0.5, application/openmetrics-text", Open},
        // Equal weights: the named type before a wildcard, then the earlier one.
        {"*/*, application/openmetrics-text", Open},
        {"application/openmetrics-text, text/plain", Open},
        {"text/plain, application/openmetrics-text", Text},
        // Refused (q=0) or malformed weights leave their range out.
        {"application/openmetrics-text;q=0, text/plain;q=0.1", Text},
        {"application/openmetrics-text;q=0.000", Text},
        {"application/openmetrics-text;q=2, text/plain;q=0.1", Text},
        {"application/openmetrics-text;q=0.5x, text/plain;q=0.1", Text},
        {"application/openmetrics-text;q=1.000", Open},
        // Nothing either format can give: the text format all the same.
        {"image/png, application/json", Text},
        {",,;;=,q=", Text},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(ExpositionFormat::FromAccept(each.accept), each.kind) << each.accept;
    }
    EXPECT_EQ(ExpositionFormat::ContentType(Open),
              "application/openmetrics-text; version=1.0.0; charset=utf-8");
    EXPECT_EQ(ExpositionFormat::ContentType(Text), "text/plain; version=0.0.4; charset=utf-8");
}

ClientMetric Labelled(std::vector<ClientMetric::Label> labels) {
    ClientMetric metric;
    metric.label = std::move(labels);
    return metric;
}

TEST(OpenMetricsSerializerTest, EachTypeIsWrittenAsTheFormatNamesIt) {
    MetricFamily counter{
        "jobs_total", "Jobs done.", MetricType::Counter, {Labelled({{"queue", "a\"b\\c\nd"}})}};
    counter.metric[0].counter.value = 3;
    MetricFamily gauge{"wait_seconds", "Help with \\ and\nline.", MetricType::Gauge, {Labelled({})}};
    gauge.metric[0].gauge.value = 0.25;
    MetricFamily odd{"odd", "", MetricType::Untyped, {Labelled({}), Labelled({}), Labelled({})}};
    odd.metric[0].untyped.value = std::numeric_limits<double>::quiet_NaN();
    odd.metric[1].untyped.value = std::numeric_limits<double>::infinity();
    odd.metric[2].untyped.value = 1e21;
    odd.metric[2].timestamp_ms = 1'500;
    MetricFamily histogram{"size", "Sizes.", MetricType::Histogram, {Labelled({})}};
    histogram.metric[0].histogram = {7, 12.5, {{2, 1}, {7, std::numeric_limits<double>::infinity()}}};
    MetricFamily summary{"latency", "Latency.", MetricType::Summary, {Labelled({})}};
    summary.metric[0].summary = {4, 2, {{0.5, 0.4}}};

    EXPECT_EQ(OpenMetricsSerializer::Serialize({counter, gauge, odd, histogram, summary}),
              "# TYPE jobs counter\n"
              "# HELP jobs Jobs done.\n"
              "jobs_total{queue=\"a\\\"b\\\\c\\nd\"} 3\n"
              "# TYPE wait_seconds gauge\n"
              "# UNIT wait_seconds seconds\n"
              "# HELP wait_seconds Help with \\\\ and\\nline.\n"
              "wait_seconds 0.25\n"
              "# TYPE odd unknown\n"
              "odd NaN\n"
              "odd +Inf\n"
              "odd 1e+21 1.5\n"
              "# TYPE size histogram\n"
              "# HELP size Sizes.\n"
              "size_bucket{le=\"1\"} 2\n"
              "size_bucket{le=\"+Inf\"} 7\n"
              "size_sum 12.5\n"
              "size_count 7\n"
              "# TYPE latency summary\n"
              "# HELP latency Latency.\n"
              "latency{quantile=\"0.5\"} 0.4\n"
              "latency_sum 2\n"
              "latency_count 4\n"
              "# EOF\n");
    EXPECT_EQ(OpenMetricsSerializer::Serialize({}), "# EOF\n");
}

} // namespace
