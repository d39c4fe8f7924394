#pragma once

#include <QFont>
#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace forms {

// A font as glyphs are drawn in it: at a scale of the screen's device pixels to the
// window's pixels (2 on a screen of twice the pixels).
struct FontAtScale {
    QFont font;
    qreal scale = 1;

    bool operator==(const FontAtScale&) const = default;
};

// What is drawn once per font and scale and shared by the pictures drawn in it: kept for
// the few asked for last, most recent first, so that fonts that come and go (a design of
// its own, a window built again at another scale) leave at most `Capacity` behind. An
// entry stays alive for as long as a picture holds it, whether or not the cache still
// does. The pictures live on the thread of their window, and so does the cache.
template <class T, std::size_t Capacity> class FontCache {
public:
    // The entry of `font`; `make(font)` gives a new one when none is kept.
    template <class Make> std::shared_ptr<T> Get(const FontAtScale& font, Make make) {
        const auto found = std::find_if(entries_.begin(), entries_.end(),
                                        [&font](const Entry& entry) { return entry.first == font; });
        if (found != entries_.end()) {
            std::rotate(entries_.begin(), found, found + 1);
            return entries_.front().second;
        }
        std::shared_ptr<T> made = make(font);
        if (entries_.size() == Capacity)
            entries_.pop_back();
        entries_.insert(entries_.begin(), Entry(font, made));
        return made;
    }

    std::size_t Size() const { return entries_.size(); }

private:
    using Entry = std::pair<FontAtScale, std::shared_ptr<T>>;
    std::vector<Entry> entries_;
};

} // namespace forms
