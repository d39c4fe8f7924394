// Without the design's face the window's texts are drawn as before: the fallback face
// draws them all, whatever font file the application was given.
#include "platform/FontFace.h"

#include "TestApplication.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <gtest/gtest.h>

namespace {

using forms::FontFace;

const QString DesignFamily = QString::fromLatin1(FontFace::DesignFamily);

class WithoutTheDesignFace : public testing::Test {
protected:
    void SetUp() override {
        if (QFontDatabase::families().contains(DesignFamily))
            GTEST_SKIP() << "fontconfig lists a face named " << FontFace::DesignFamily;
    }
};

TEST_F(WithoutTheDesignFace, TheFallbackDrawsEveryText) {
    ASSERT_FALSE(QFile::exists(QString::fromLatin1(forms_test::MissingDesignFace)));
    EXPECT_EQ(FontFace::Family(), QStringLiteral("DejaVu Sans"));
    for (auto [height, bold] : {std::pair{11, false}, std::pair{13, true}}) {
        const QFont font = FontFace::Make(height, bold, FontFace::FamilyFor(DesignFamily));
        EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("DejaVu Sans")) << height;
        EXPECT_EQ(QFontInfo(font).bold(), bold) << height;
    }
}

TEST_F(WithoutTheDesignFace, NoFileOrOneOfAnotherFaceBringsItIn) {
    for (const QString& file : {QString(), QString::fromLatin1(forms_test::MissingDesignFace),
                                QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf")}) {
        FontFace::LoadDesignFace(file);
        EXPECT_FALSE(QFontDatabase::families().contains(DesignFamily)) << file.toStdString();
    }
}

} // namespace
