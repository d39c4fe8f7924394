// The window in the design's own face, "MS Sans Serif" from Debian's fonts-wine, which
// the application loads at start: its one strike draws the window font, the fallback the
// bold count font.
#include "LookDesignedPicture.h"
#include "LookPixels.h"
#include "LookWindow.h"
#include "forms/TApplication.h"
#include "platform/FontFace.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>

using forms::FontFace;
using look_test::At;

namespace {

const QString DesignFamily = QString::fromLatin1(FontFace::DesignFamily);

bool DesignFaceLoaded() {
    return QFontDatabase::families().contains(DesignFamily);
}

// Which face draws a font asked of the design's family, and how it measures.
struct StrikeCase {
    const char* name;
    int character_height;
    bool bold;
    const char* drawn_in;
    int line_height;
    const char* text;
    int width;
};

class DesignFaceStrike : public testing::TestWithParam<StrikeCase> {
protected:
    void SetUp() override {
        if (!DesignFaceLoaded())
            GTEST_SKIP() << "fonts-wine is not installed (scripts/bootstrap.sh installs it)";
    }
};

TEST_P(DesignFaceStrike, DrawsItsOneStrikeAndLeavesTheRestToTheFallback) {
    const StrikeCase& c = GetParam();
    const QFont font = FontFace::Make(c.character_height, c.bold, DesignFamily);
    EXPECT_EQ(QFontInfo(font).family(), QString::fromLatin1(c.drawn_in));
    EXPECT_EQ(QFontInfo(font).bold(), c.bold);
    // The face of bitmaps names the fallback that draws what it has no glyphs for.
    const QStringList families = QFontInfo(font).family() == DesignFamily
                                     ? QStringList{DesignFamily, QStringLiteral("DejaVu Sans")}
                                     : QStringList{QString::fromLatin1(c.drawn_in)};
    EXPECT_EQ(font.families(), families);
    const QFontMetrics metrics(font);
    EXPECT_EQ(metrics.height(), c.line_height);
    EXPECT_EQ(metrics.horizontalAdvance(QString::fromUtf8(c.text)), c.width);
}

INSTANTIATE_TEST_SUITE_P(Heights, DesignFaceStrike,
                         testing::Values(StrikeCase{"WindowFont", 11, false, "MS Sans Serif", 13,
                                                    "Örnek No : 1", 61},
                                         StrikeCase{"CountFont", 13, true, "DejaVu Sans", 15, "DataBase", 71},
                                         StrikeCase{"BoldAtTheStrike", 11, true, "DejaVu Sans", 13, "0", 8},
                                         StrikeCase{"AnotherHeight", 12, false, "DejaVu Sans", 14, "0", 8}),
                         [](const auto& info) { return std::string(info.param.name); });

class LookDesignFace : public testing::Test {
protected:
    void SetUp() override {
        if (!DesignFaceLoaded())
            GTEST_SKIP() << "fonts-wine is not installed (scripts/bootstrap.sh installs it)";
        chosen_.emplace(FontFace::DesignFamily);
        window_ = look_test::BuildWindow();
    }
    void TearDown() override {
        window_.reset();
        chosen_.reset();
    }

    // Every text in the design's face, as where nothing else is chosen.
    std::optional<look_test::FaceChosen> chosen_;
    std::unique_ptr<look_test::LookWindow> window_;
};

TEST_F(LookDesignFace, TheLegendIsAsWideAsDesignedAndTheWindowKeepsItsSize) {
    EXPECT_EQ(window_->ClientWidth(), 427);
    EXPECT_EQ(window_->ClientHeight(), 282);
    for (auto [name, top] : {std::pair{"Label4", 96}, std::pair{"Label5", 120}, std::pair{"Label6", 144}}) {
        const auto* label = dynamic_cast<forms::TControl*>(window_->FindComponent(name));
        ASSERT_NE(label, nullptr) << name;
        EXPECT_EQ(label->BoundsRect(), QRect(344, top, 61, 13)) << name;
    }
    // "DataBase" stays in the fallback's bold: a pixel wider and one row shorter than designed.
    EXPECT_EQ(window_->Label7->BoundsRect(), QRect(104, 248, 71, 15));

    const QImage picture = look_test::Render(*window_);
    look_test::SaveForViewing(picture, QStringLiteral("window_design_face"));
    const QPalette palette = QApplication::palette();
    const look_test::SchemeColours scheme{palette.color(QPalette::Button).rgb(),
                                          palette.color(QPalette::WindowText).rgb()};
    for (const std::string& fault : look_test::DesignedPictureFaults(picture, scheme))
        ADD_FAILURE() << fault;
}

// The percentage of CGauge2 (15 %, black on white) lies, glyph for glyph, where the
// face's "15%" falls at column ⌊(58 − text width) / 2⌋ and row 112 of the gauge.
TEST_F(LookDesignFace, ThePercentagesAreSetInTheFace) {
    const QImage picture = look_test::Render(*window_);
    const QRect gauge(112, 8, 57, 236);
    const auto mask = [&](const QFont& font) {
        const QFontMetrics metrics(font);
        const QString text = QStringLiteral("15%");
        QImage glyphs(gauge.size(), QImage::Format_RGB32);
        glyphs.fill(Qt::white);
        QPainter painter(&glyphs);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText((58 - metrics.horizontalAdvance(text)) / 2, 112 + metrics.ascent(), text);
        return glyphs;
    };
    const QImage face = mask(FontFace::Make(11, false, DesignFamily));
    ASSERT_NE(face, mask(FontFace::Make(11, false, QStringLiteral("DejaVu Sans"))))
        << "the two faces must set the text apart for this test to tell them";
    for (int y = 100; y < 140; ++y) {
        for (int x = 1; x < gauge.width(); ++x) {
            ASSERT_EQ(At(picture, gauge.left() + x, gauge.top() + y), At(face, x, y))
                << "gauge pixel (" << x << ", " << y << ")";
        }
    }
}

} // namespace
