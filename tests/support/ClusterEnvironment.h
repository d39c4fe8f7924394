#pragma once

#include "PgCluster.h"

#include <gtest/gtest.h>
#include <memory>

namespace pgtest {

// The one cluster of a test program: started before its first test and torn down after
// its last, whether the tests passed or not.
class ClusterEnvironment : public ::testing::Environment {
public:
    static PgCluster& Cluster() { return *Slot(); }

    void SetUp() override { Slot() = std::make_unique<PgCluster>(); }
    void TearDown() override { Slot().reset(); }

private:
    static std::unique_ptr<PgCluster>& Slot() {
        static std::unique_ptr<PgCluster> cluster;
        return cluster;
    }
};

} // namespace pgtest
