#pragma once

#include "Snapshot.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace dbengine {

// The text of /metrics: the snapshot's families and the build information in the
// Prometheus text format 0.0.4. Nothing in the text depends on the moment it is asked
// for, so it is made again only when the snapshot changed; between rounds every scrape
// gets the same text without formatting or copying anything.
class MetricsPage {
public:
    MetricsPage(const Snapshot& snapshot, std::string version)
        : snapshot_(snapshot), version_(std::move(version)) {}

    std::shared_ptr<const std::string> Text();

private:
    const Snapshot& snapshot_;
    const std::string version_;
    std::mutex mutex_;
    bool made_ = false;
    std::uint64_t generation_ = 0;
    std::shared_ptr<const std::string> text_;
};

} // namespace dbengine
