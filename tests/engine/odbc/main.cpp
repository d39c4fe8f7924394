#include "OdbcEnvironment.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new odbctest::OdbcEnvironment);
    return RUN_ALL_TESTS();
}
