#include "forms/TApplication.h"

#include <QByteArray>
#include <QtGlobal>
#include <gtest/gtest.h>

// The dialog tests need the application and its widgets; they run without a display.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    forms::TApplication application("tables_tests");
    return RUN_ALL_TESTS();
}
