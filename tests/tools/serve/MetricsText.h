#pragma once

#include <map>
#include <string>

// The samples of one metric in a page of the Prometheus text format: each sample's
// labels as written between the braces, and its value as written.
std::map<std::string, std::string> Samples(const std::string& page, const std::string& metric);
