#include "MetricsText.h"

#include "HttpExchange.h"

#include <chrono>
#include <sstream>
#include <thread>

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

std::map<std::string, std::string>
SamplesOnceThey(int port, const std::string& metric,
                const std::function<bool(const std::map<std::string, std::string>&)>& done) {
    std::map<std::string, std::string> samples;
    for (int i = 0; i < 100; ++i) {
        samples = Samples(Get(port, "/metrics").body, metric);
        if (done(samples)) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return samples;
}
