/*
 * Runs the tests with a ClusterEnvironment that GoogleTest owns and deletes.
 */
#include "ClusterEnvironment.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new pgtest::ClusterEnvironment);
    return RUN_ALL_TESTS();
}
