#pragma once

#include <functional>
#include <map>
#include <string>

// The samples of one metric in a page of the Prometheus text format: each sample's
// labels as written between the braces, and its value as written.
std::map<std::string, std::string> Samples(const std::string& page, const std::string& metric);

// The samples of `metric` on the server at `port` once `done` holds for them, polling for
// a few seconds; the last ones read when it never does.
std::map<std::string, std::string>
SamplesOnceThey(int port, const std::string& metric,
                const std::function<bool(const std::map<std::string, std::string>&)>& done);
