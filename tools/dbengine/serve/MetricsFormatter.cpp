#include "MetricsFormatter.h"

#include <chrono>
#include <cstdio>

namespace dbengine {

namespace {

using prometheus::ClientMetric;
using prometheus::MetricFamily;
using prometheus::MetricType;

// The length of the well-formed UTF-8 sequence at the start of `text`, 0 when there is none.
std::size_t SequenceLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead < 0x80) {
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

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
    for (const engine::CodeEntry& entry : engine::ResultCodes) {
        if (entry.value == code) {
            return std::string(entry.name);
        }
    }
    return "Unknown";
}

double Seconds(std::chrono::system_clock::time_point when) {
    return std::chrono::duration<double>(when.time_since_epoch()).count();
}

} // namespace

std::string MetricsFormatter::LabelValue(std::string_view text) {
    std::string clean;
    clean.reserve(text.size());
    while (!text.empty()) {
        const std::size_t length = SequenceLength(text);
        if (length == 0) {
            clean += "\xEF\xBF\xBD";
            text.remove_prefix(1);
            continue;
        }
        clean.append(text.substr(0, length));
        text.remove_prefix(length);
    }
    return clean;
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
