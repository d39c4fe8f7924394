#include "MetricsPage.h"

#include "MetricsFormatter.h"
#include "OpenMetricsSerializer.h"

#include <prometheus/text_serializer.h>

namespace dbengine {

std::shared_ptr<const std::string> MetricsPage::Text(Kind kind) {
    const std::lock_guard lock(mutex_);
    if (!made_ || snapshot_.Generation() != generation_) {
        families_ = MetricsFormatter::Families(snapshot_.Read(&generation_));
        families_.push_back(MetricsFormatter::BuildInfo(version_));
        texts_ = {};
        made_ = true;
    }
    std::shared_ptr<const std::string>& text = texts_[static_cast<std::size_t>(kind)];
    if (!text) {
        text = std::make_shared<const std::string>(kind == Kind::Text
                                                       ? prometheus::TextSerializer().Serialize(families_)
                                                       : OpenMetricsSerializer::Serialize(families_));
    }
    return text;
}

} // namespace dbengine
