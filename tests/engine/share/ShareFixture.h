#pragma once

#include "ScopedEnv.h"
#include "TempFolder.h"
#include "TestShare.h"
#include "engine/CountOutcome.h"
#include "engine/Engine.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

// A test share over a fresh folder of the test's own, and an engine that counts its
// tables through the share's client side the way every program does (the engine's
// counting path, a folder named directly). The server's side is written as the other
// machine writes it.
class ShareFixture : public testing::Test {
protected:
    // Mounts the share with `cache` ("kept", "uncached", "none"), read-only or not, and
    // opens the database on its client side. Skips the test where the machine cannot
    // mount it.
    void Mount(const std::string& cache, bool read_only = false);
    // An alias file of the test's own, readable by another user too, in which
    // "Vorn2002" names the share's client side.
    void SetUp() override;
    void TearDown() override;

    // Opens a table through the share to count it; null with the failure in `failure`.
    engine::CursorHandle Open(const std::string& table, engine::CountOutcome* failure = nullptr);
    engine::CountOutcome Count(engine::CursorHandle cursor);
    // Opens, counts and closes a table, as each round of `dbengine count --watch` does.
    engine::CountOutcome CountAfresh(const std::string& table);

    // A path on the server's side.
    std::string Server(const std::string& name) const { return share_->ServerPath(name); }

    TempFolder folder_;
    ScopedEnv env_;
    std::unique_ptr<sharetest::TestShare> share_;
    std::unique_ptr<engine::Engine> engine_;
    engine::DatabaseHandle database_ = engine::DatabaseHandle::Null;
};
