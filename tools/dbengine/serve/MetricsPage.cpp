#include "MetricsPage.h"

#include "MetricsFormatter.h"
#include "OpenMetricsSerializer.h"

#include <prometheus/text_serializer.h>

namespace dbengine {

std::shared_ptr<const std::string> MetricsPage::Text(Kind kind) {
    const std::lock_guard lock(mutex_);
    if (!made_ || snapshot_.Generation() != generation_) {
        // Both texts at once, so that the families, which take several times the memory
        // of a text, live only while they are written.
        std::vector<prometheus::MetricFamily> families =
            MetricsFormatter::Families(snapshot_.Read(&generation_));
        families.push_back(MetricsFormatter::BuildInfo(version_));
        texts_[static_cast<std::size_t>(Kind::Text)] =
            std::make_shared<const std::string>(prometheus::TextSerializer().Serialize(families));
        texts_[static_cast<std::size_t>(Kind::OpenMetrics)] =
            std::make_shared<const std::string>(OpenMetricsSerializer::Serialize(families));
        made_ = true;
    }
    return texts_[static_cast<std::size_t>(kind)];
}

} // namespace dbengine
