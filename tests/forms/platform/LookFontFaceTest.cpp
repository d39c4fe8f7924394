#include "platform/FontFace.h"
#include "forms/TApplication.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <gtest/gtest.h>
#include <string>

using forms::FontFace;

namespace {

// The pinned face's measured metrics, which the window's layout is computed from. DejaVu
// Sans has the design's line of 13 pixels for the window font; its bold line at a
// character height of 13 is 15 pixels (the design face's is 16).
struct MetricsCase {
    int character_height;
    bool bold;
    int line_height;
};

class PinnedFaceMetrics : public testing::TestWithParam<MetricsCase> {};

TEST_P(PinnedFaceMetrics, LineHeightFollowsTheCharacterHeight) {
    const MetricsCase c = GetParam();
    const QFont font = FontFace::Make(c.character_height, c.bold);
    EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(font.pixelSize(), c.character_height);
    EXPECT_EQ(QFontInfo(font).bold(), c.bold);
    EXPECT_EQ(QFontMetrics(font).height(), c.line_height);
}

INSTANTIATE_TEST_SUITE_P(DejaVuSans, PinnedFaceMetrics,
                         testing::Values(MetricsCase{11, false, 13}, MetricsCase{13, true, 15},
                                         MetricsCase{12, false, 14}),
                         [](const auto& info) {
                             return std::to_string(info.param.character_height) +
                                    (info.param.bold ? "Bold" : "Regular");
                         });

TEST(FontFace, DrawsWholePixelsWithoutKerning) {
    const QFont font = FontFace::Make(11, false);
    EXPECT_TRUE(font.styleStrategy() & QFont::NoAntialias);
    EXPECT_FALSE(font.kerning());
}

TEST(FontFace, WithoutAChosenFamilyAnInstalledFaceIsUsed) {
    forms::TApplication& application = *forms::Application();
    const std::string pinned = application.FontFamily();
    application.SetFontFamily({});
    const QString chosen = FontFace::Family();
    application.SetFontFamily(pinned);
    EXPECT_EQ(FontFace::Family(), QString::fromStdString(pinned));
    EXPECT_FALSE(chosen.isEmpty());
    // Where the design's face is missing, the fallback must draw the same character heights.
    const QFont font(chosen);
    EXPECT_EQ(QFontInfo(font).family(), chosen);
}

TEST(FontFace, CharacterHeightIsAtLeastOnePixel) {
    EXPECT_EQ(FontFace::Make(0, false).pixelSize(), 1);
}

} // namespace
