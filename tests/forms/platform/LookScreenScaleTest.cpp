#include "forms/TApplication.h"
#include "platform/ScreenScale.h"

#include <gtest/gtest.h>

using forms::ScreenScale;

namespace {

TEST(ScreenScaleMulDiv, RoundsHalvesAwayFromZero) {
    EXPECT_EQ(ScreenScale::MulDiv(13, 14, 13), 14);
    EXPECT_EQ(ScreenScale::MulDiv(1, 1, 2), 1);
    EXPECT_EQ(ScreenScale::MulDiv(-1, 1, 2), -1);
    EXPECT_EQ(ScreenScale::MulDiv(3, 1, 4), 1);
    EXPECT_EQ(ScreenScale::MulDiv(1, 1, 4), 0);
    EXPECT_EQ(ScreenScale::MulDiv(2147483647, 13, 13), 2147483647) << "no overflow in the product";
    EXPECT_EQ(ScreenScale::MulDiv(2147483647, 14, 13), 2147483647) << "held to the range of int";
    EXPECT_EQ(ScreenScale::MulDiv(-2147483647, 14, 13), -2147483647 - 1);
    EXPECT_EQ(ScreenScale::MulDiv(-2147483647 - 1, -2147483647 - 1, 1), 2147483647) << "the largest product";
    EXPECT_EQ(ScreenScale::MulDiv(-2147483647 - 1, -2147483647 - 1, -2147483647 - 1), -2147483647 - 1);
    EXPECT_EQ(ScreenScale::MulDiv(-2147483647 - 1, 2147483647, 2147483647), -2147483647 - 1);
    EXPECT_EQ(ScreenScale::MulDiv(5, 1, -2), -3);
}

TEST(ScreenScale, DesignLineHeightLeavesEverythingAsDesigned) {
    const ScreenScale scale(13);
    EXPECT_FALSE(scale.Scales());
    EXPECT_EQ(scale.Rect(QRect(32, 8, 57, 236)), QRect(32, 8, 57, 236));
    EXPECT_EQ(scale.Size(QSize(427, 282)), QSize(427, 282));
}

struct EdgeCase {
    const char* name;
    QRect designed;
    QRect scaled;
};

class ScreenScaleByFourteen : public testing::TestWithParam<EdgeCase> {};

// Each edge is scaled on its own and rounded, so widths follow from the new edges: a
// tick mark keeps its one-pixel height wherever it lies.
TEST_P(ScreenScaleByFourteen, ScalesEdgesNotSizes) {
    const ScreenScale scale(14);
    EXPECT_TRUE(scale.Scales());
    EXPECT_EQ(scale.Rect(GetParam().designed), GetParam().scaled);
}

INSTANTIATE_TEST_SUITE_P(WindowElements, ScreenScaleByFourteen,
                         testing::Values(
                             // CGauge1: edges 32, 8, 89, 244 become 34, 9, 96, 263.
                             EdgeCase{"CGauge1", QRect(32, 8, 57, 236), QRect(34, 9, 62, 254)},
                             // Shape1: edges 0, 0, 425, 281 become 0, 0, 458, 303.
                             EdgeCase{"Shape1", QRect(0, 0, 425, 281), QRect(0, 0, 458, 303)},
                             // Shape7, the first tick: edges 16, 24, 33, 25 become 17, 26, 36, 27.
                             EdgeCase{"Shape7", QRect(16, 24, 17, 1), QRect(17, 26, 19, 1)},
                             // Shape5, the axis: 1 wide at x 24 becomes x 26 to 27.
                             EdgeCase{"Shape5", QRect(24, 16, 1, 241), QRect(26, 17, 1, 260)}),
                         [](const auto& info) { return std::string(info.param.name); });

// At half as many pixels again, a line's edges alone would make it one pixel thick at
// some places and two at others; every line is as thick as one pixel scaled, two.
TEST(ScreenScale, EveryLineKeepsOneThicknessAtOneAndAHalf) {
    const ScreenScale scale(20);
    for (int k = 0; k < 22; ++k) {
        const QRect tick = scale.Rect(QRect(16, 24 + 10 * k, 17, 1));
        EXPECT_EQ(tick.height(), 2) << "tick " << k;
        EXPECT_EQ(tick.top(), ScreenScale::MulDiv(24 + 10 * k, 20, 13)) << "tick " << k;
    }
    EXPECT_EQ(scale.Rect(QRect(24, 16, 1, 241)), QRect(37, 25, 2, 370));
    EXPECT_EQ(scale.Rect(QRect(17, 244, 248, 1)).height(), 2);
    // What is not a line follows its edges.
    EXPECT_EQ(scale.Rect(QRect(32, 8, 57, 236)), QRect(49, 12, 88, 363));
}

TEST(ScreenScale, ClientSizeAndPointsScaleTheSameWay) {
    const ScreenScale scale(14);
    EXPECT_EQ(scale.Size(QSize(427, 282)), QSize(460, 304));
    EXPECT_EQ(scale.Points(10), 11);
}

TEST(ScreenScale, CharacterHeightFollowsTheResolution) {
    EXPECT_EQ(ScreenScale::FollowResolution(11, 96), 11);
    EXPECT_EQ(ScreenScale::FollowResolution(11, 120), 14);
    EXPECT_EQ(ScreenScale::FollowResolution(11, 105), 12);
    EXPECT_EQ(ScreenScale::FollowResolution(11, 144), 17);
    EXPECT_EQ(ScreenScale::FollowResolution(14, 96, 120), 11);
    EXPECT_EQ(ScreenScale::PointsFromPixels(13, 96), 10);
    EXPECT_EQ(ScreenScale::PixelsFromPoints(11, 96), 15);
}

TEST(ScreenScale, TheApplicationsResolutionWinsOverTheScreen) {
    forms::TApplication& application = *forms::Application();
    application.SetPixelsPerInch(120);
    EXPECT_EQ(application.PixelsPerInch(), 120);
    application.SetPixelsPerInch(0);
    EXPECT_EQ(application.PixelsPerInch(), ScreenScale::PixelsPerInch());
    EXPECT_GT(ScreenScale::PixelsPerInch(), 0);
}

} // namespace
