#include "MetricsFormatter.h"

#include "base/CleanText.h"

#include <chrono>
#include <cstdio>

namespace dbengine {

namespace {

using prometheus::ClientMetric;
using prometheus::MetricFamily;
using prometheus::MetricType;

MetricFamily Family(const char* name, const char* help, MetricType type) {
    return MetricFamily{name, help, type, {}};
}

ClientMetric Sample(std::vector<ClientMetric::Label> labels, double value, MetricType type) {
    ClientMetric metric;
    metric.label = std::move(labels);
    if (type == MetricType::Counter) {
        metric.counter.value = value;
    } else {
        metric.gauge.value = value;
    }
    return metric;
}

void Add(MetricFamily& family, std::vector<ClientMetric::Label> labels, double value) {
    family.metric.push_back(Sample(std::move(labels), value, family.type));
}

std::string CodeText(engine::Result code) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(code));
    return text;
}

// The name of a failure's code, as the engine's table of codes has it.
std::string CodeName(engine::Result code) {
    const std::string_view name = engine::ErrorName(code);
    return name.empty() ? "Unknown" : std::string(name);
}

double Seconds(std::chrono::system_clock::time_point when) {
    return std::chrono::duration<double>(when.time_since_epoch()).count();
}

} // namespace

std::string MetricsFormatter::LabelValue(std::string_view text) {
    return base::WellFormedText(text);
}

std::vector<MetricFamily> MetricsFormatter::Families(const std::vector<AliasState>& aliases) {
    MetricFamily records = Family("dbengine_table_records",
                                  "Records the table holds, from its last count; "
                                  "no sample while it cannot be counted.",
                                  MetricType::Gauge);
    MetricFamily up = Family("dbengine_table_up", "1 when the last round counted the table, 0 otherwise.",
                             MetricType::Gauge);
    MetricFamily method = Family(
        "dbengine_table_count_method",
        "The count that gave the records: exact, or plain when the exact count failed.", MetricType::Gauge);
    MetricFamily success =
        Family("dbengine_table_last_success_timestamp_seconds",
               "When the table was last counted, in seconds since the epoch.", MetricType::Gauge);
    MetricFamily failure = Family("dbengine_table_failure_info",
                                  "While the table cannot be counted: the engine's code of the failure, or "
                                  "code none with reason Overdue when the round passed its deadline.",
                                  MetricType::Gauge);
    MetricFamily duration =
        Family("dbengine_round_duration_seconds", "How long the alias's last round took.", MetricType::Gauge);
    MetricFamily rounds = Family("dbengine_rounds_total", "Rounds of counts finished.", MetricType::Counter);
    MetricFamily failed =
        Family("dbengine_round_failures_total",
               "Rounds that left a table uncounted or passed their deadline.", MetricType::Counter);
    for (const AliasState& alias : aliases) {
        const std::string alias_label = LabelValue(alias.name);
        for (const TableState& table : alias.tables) {
            if (table.phase == TableState::Phase::Pending) {
                continue;
            }
            const std::vector<ClientMetric::Label> labels{{"alias", alias_label},
                                                          {"table", LabelValue(table.name)}};
            Add(up, labels, table.Up() ? 1 : 0);
            if (table.Up()) {
                Add(records, labels, table.records);
                for (const engine::CountMethod each :
                     {engine::CountMethod::Exact, engine::CountMethod::Plain}) {
                    std::vector<ClientMetric::Label> with_method = labels;
                    with_method.push_back({"method", engine::CountMethodName(each)});
                    Add(method, with_method, table.method == each ? 1 : 0);
                }
            } else {
                const bool overdue = table.phase == TableState::Phase::Overdue;
                std::vector<ClientMetric::Label> with_code = labels;
                with_code.push_back({"code", overdue ? "none" : CodeText(table.code)});
                with_code.push_back({"reason", overdue ? "Overdue" : CodeName(table.code)});
                Add(failure, with_code, 1);
            }
            if (table.last_success) {
                Add(success, labels, Seconds(*table.last_success));
            }
        }
        if (alias.last_round) {
            Add(duration, {{"alias", alias_label}}, std::chrono::duration<double>(*alias.last_round).count());
        }
        Add(rounds, {{"alias", alias_label}}, static_cast<double>(alias.rounds));
        Add(failed, {{"alias", alias_label}}, static_cast<double>(alias.failed_rounds));
    }
    std::vector<MetricFamily> families;
    for (MetricFamily* family : {&records, &up, &method, &success, &failure, &duration, &rounds, &failed}) {
        if (!family->metric.empty()) {
            families.push_back(std::move(*family));
        }
    }
    return families;
}

prometheus::MetricFamily MetricsFormatter::BuildInfo(std::string_view version) {
    MetricFamily info = Family("dbengine_build_info", "The exporter's version; always 1.", MetricType::Gauge);
    Add(info, {{"version", LabelValue(version)}}, 1);
    return info;
}

} // namespace dbengine
