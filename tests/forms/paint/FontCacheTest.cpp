// The glyphs drawn once per font are kept for a few fonts only, whatever fonts come and
// go, and live for as long as a picture draws in them.
#include "paint/FontCache.h"

#include "paint/GaugePicture.h"
#include "paint/LabelPicture.h"
#include "platform/FontFace.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <memory>
#include <vector>

namespace {

QFont OfHeight(int height) {
    return forms::FontFace::Make(height, false);
}

forms::FontAtScale AtOne(int height) {
    return {OfHeight(height), 1};
}

TEST(FontCache, KeepsTheFontsAskedForLastAndMakesEachOnce) {
    forms::FontCache<int, 2> cache;
    int made = 0;
    const auto make = [&made](const forms::FontAtScale&) { return std::make_shared<int>(++made); };
    const std::shared_ptr<int> first = cache.Get(AtOne(10), make);
    EXPECT_EQ(*cache.Get(AtOne(11), make), 2);
    // Asking again finds it, and makes it the most recent.
    EXPECT_EQ(cache.Get(AtOne(10), make), first);
    EXPECT_EQ(*cache.Get(AtOne(12), make), 3);
    EXPECT_EQ(cache.Size(), 2u);
    // 11 was the least recent, so it went; 10 stayed.
    EXPECT_EQ(cache.Get(AtOne(10), make), first);
    EXPECT_EQ(*cache.Get(AtOne(11), make), 4);
    // The same font at another scale is drawn apart.
    EXPECT_EQ(*cache.Get({OfHeight(10), 2}, make), 5);
    EXPECT_EQ(made, 5);
    // What a holder keeps outlives the cache's entry.
    cache.Get(AtOne(13), make);
    cache.Get(AtOne(14), make);
    EXPECT_EQ(*first, 1);
}

std::size_t HeapInUse() {
    return mallinfo2().uordblks;
}

// A picture composed in one font after another, as a design fuzzed or windows built at
// many scales would have it: what stays behind does not grow with the number of fonts.
TEST(FontCache, GlyphsOfFontsThatCameAndWentDoNotStay) {
    forms::GaugePicture gauge;
    forms::LabelPicture label;
    const auto draw = [&](int height) {
        const QFont font = OfHeight(height);
        gauge.Compose(QSize(400, 400), 88, QColor(Qt::red), QColor(Qt::white), font);
        label.Compose("1234567890-", QSize(400, 400), {font, QColor(Qt::black), QColor(), {}});
    };
    for (int height = 40; height < 60; ++height)
        draw(height);
    const std::size_t settled = HeapInUse();
    for (int height = 60; height < 160; ++height)
        draw(height);
    // Each of these fonts' glyphs takes a hundred kilobytes or more; a hundred of them
    // kept would take tens of megabytes. Qt keeps a bounded cache of its own fonts, a few
    // megabytes. (Without glibc's counts, under a sanitizer, both figures are 0.)
    EXPECT_LT(HeapInUse(), settled + 8 * 1024 * 1024)
        << "in use before " << settled << ", after " << HeapInUse();
}

} // namespace
