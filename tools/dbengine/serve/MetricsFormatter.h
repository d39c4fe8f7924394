#pragma once

#include "AliasState.h"

#include <prometheus/metric_family.h>
#include <string>
#include <string_view>
#include <vector>

namespace dbengine {

// Turns the exporter's state into metric families, named by Prometheus's conventions
// under the prefix "dbengine_". Pure: the same state gives the same families.
//
// Per table (labels alias, table): the records while the table counts, and no sample
// while it does not, so that an alert can tell "stopped growing" from "cannot be read";
// whether the last round counted it; which count gave the records; when it last counted;
// and, while it does not count, the engine's code of the failure. Per alias: the last
// round's duration and counters of rounds and of failed rounds. A table that no round
// has reached yet has no samples at all.
class MetricsFormatter {
public:
    static std::vector<prometheus::MetricFamily> Families(const std::vector<AliasState>& aliases);
    // dbengine_build_info{version}, always 1.
    static prometheus::MetricFamily BuildInfo(std::string_view version);

    // `text` as valid UTF-8, which the exposition formats demand of label values: every
    // byte that does not belong to a well-formed sequence becomes U+FFFD. The serializer
    // then escapes backslashes, quotes and line breaks.
    static std::string LabelValue(std::string_view text);
};

} // namespace dbengine
