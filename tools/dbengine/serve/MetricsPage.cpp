#include "MetricsPage.h"

#include "MetricsFormatter.h"

#include <prometheus/text_serializer.h>

namespace dbengine {

std::shared_ptr<const std::string> MetricsPage::Text() {
    const std::lock_guard lock(mutex_);
    if (!made_ || snapshot_.Generation() != generation_) {
        std::vector<prometheus::MetricFamily> families =
            MetricsFormatter::Families(snapshot_.Read(&generation_));
        families.push_back(MetricsFormatter::BuildInfo(version_));
        text_ = std::make_shared<const std::string>(prometheus::TextSerializer().Serialize(families));
        made_ = true;
    }
    return text_;
}

} // namespace dbengine
