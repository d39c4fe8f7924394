#pragma once

#include <prometheus/metric_family.h>
#include <string>
#include <vector>

namespace dbengine {

// Writes metric families in the OpenMetrics 1.0.0 text format, which prometheus-cpp does
// not: a counter's family is named without "_total" and its samples with it, a family
// whose name ends in "_seconds" states its unit, help and label values escape backslash,
// quote and line feed, and the text ends with "# EOF".
class OpenMetricsSerializer {
public:
    static std::string Serialize(const std::vector<prometheus::MetricFamily>& families);
};

} // namespace dbengine
