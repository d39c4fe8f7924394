#include "forms/FontFace.h"

#include <QApplication>
#include <gtest/gtest.h>

// Pixel tests draw with one pinned face, DejaVu Sans, so that their pictures do not
// depend on which other fonts the machine has.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    forms::FontFace::Pin(QStringLiteral("DejaVu Sans"));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
