#include "OdbcEnvironment.h"
#include "forms/TApplication.h"

#include <QByteArray>
#include <QtGlobal>
#include <gtest/gtest.h>

// The tables against a MariaDB server of the program's own, without a display.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new odbctest::OdbcEnvironment);
    forms::TApplication application("tables_odbc_tests");
    return RUN_ALL_TESTS();
}
