#pragma once

#include "ExpositionFormat.h"
#include "Snapshot.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace dbengine {

// The text of /metrics: the snapshot's families and the build information, in the
// Prometheus text format 0.0.4 or in OpenMetrics. Nothing in the text depends on the
// moment it is asked for, so both texts are made again only when the snapshot changed;
// between rounds every scrape gets the same text without formatting or copying anything.
class MetricsPage {
public:
    using Kind = ExpositionFormat::Kind;

    MetricsPage(const Snapshot& snapshot, std::string version)
        : snapshot_(snapshot), version_(std::move(version)) {}

    std::shared_ptr<const std::string> Text(Kind kind = Kind::Text);

private:
    const Snapshot& snapshot_;
    const std::string version_;
    std::mutex mutex_;
    bool made_ = false;
    std::uint64_t generation_ = 0;
    // Each format's text of the snapshot's generation_.
    std::array<std::shared_ptr<const std::string>, 2> texts_;
};

} // namespace dbengine
