#include "forms/TFont.h"

#include <QFont>
#include <gtest/gtest.h>

namespace {

using forms::TFont;

// The font to draw with is kept between paints; every change made after it was first
// asked for shows in the next one.
TEST(Font, DrawsWithEveryChangeMadeAfterItWasDrawn) {
    TFont font;
    EXPECT_EQ(font.ToQFont().pixelSize(), 11);
    font.SetHeight(-13);
    EXPECT_EQ(font.ToQFont().pixelSize(), 13);
    font.SetStyles(TFont::fsBold | TFont::fsUnderline);
    EXPECT_TRUE(font.ToQFont().bold());
    EXPECT_TRUE(font.ToQFont().underline());
    TFont other;
    other.SetStyles(TFont::fsItalic);
    font.Assign(other);
    const QFont drawn = font.ToQFont();
    EXPECT_EQ(drawn.pixelSize(), 11);
    EXPECT_FALSE(drawn.bold());
    EXPECT_TRUE(drawn.italic());
    // A copy draws as its original does, and changes apart from it.
    TFont copy = font;
    copy.SetHeight(-20);
    EXPECT_EQ(copy.ToQFont().pixelSize(), 20);
    EXPECT_EQ(font.ToQFont().pixelSize(), 11);
}

} // namespace
