#include "ClusterEnvironment.h"
#include "forms/TApplication.h"

#include <QByteArray>
#include <QtGlobal>
#include <gtest/gtest.h>

// The tables against a PostgreSQL cluster of the program's own, without a display.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new pgtest::ClusterEnvironment);
    forms::TApplication application("tables_postgres_tests");
    return RUN_ALL_TESTS();
}
