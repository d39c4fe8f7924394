#include "platform/MainIcon.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

TEST(MainIcon, IsOne32By32PictureInSixteenColours) {
    const QImage icon = forms::MainIconImage();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.size(), QSize(32, 32));
    QSet<QRgb> colours;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            colours.insert(icon.pixel(x, y));
    EXPECT_LE(colours.size(), 16);
    // The three bars of the monitor, in its legend's colours.
    EXPECT_TRUE(colours.contains(qRgb(255, 0, 0)));
    EXPECT_TRUE(colours.contains(qRgb(0, 0, 255)));
    EXPECT_FALSE(forms::MainIcon().isNull());
}

} // namespace
