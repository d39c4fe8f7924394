#include "MetricsText.h"

#include <sstream>

std::map<std::string, std::string> Samples(const std::string& page, const std::string& metric) {
    std::map<std::string, std::string> samples;
    std::istringstream lines(page);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(metric, 0) != 0 || line.size() <= metric.size()) {
            continue;
        }
        const char next = line[metric.size()];
        if (next == ' ') {
            samples[""] = line.substr(metric.size() + 1);
        } else if (next == '{') {
            const std::size_t close = line.rfind("} ");
            samples[line.substr(metric.size() + 1, close - metric.size() - 1)] = line.substr(close + 2);
        }
    }
    return samples;
}
