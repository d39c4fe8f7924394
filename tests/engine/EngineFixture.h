#pragma once

#include "BothCounts.h"
#include "EngineCore.h"
#include "ScopedEnv.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

// A started engine whose configuration names one alias, "Vorn2002", over the folder
// Data(), and an open database on it.
class EngineFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string Data(const std::string& name = {}) const;

    // A forked child (AsUnprivileged) has none of its parent's threads, so the engine's
    // workers are not there: a scenario run in one starts an engine of its own first,
    // with the same database open, which the helpers below use from then on.
    void StartInChild();
    engine::Engine& Used() { return child_ ? static_cast<engine::Engine&>(*child_) : engine_; }

    // Opens a table of the database; returns the engine's code.
    engine::Result Open(const std::string& name, engine::CursorHandle* cursor,
                        engine::OpenMode mode = engine::OpenMode::ReadWrite);

    using Counts = BothCounts;
    Counts CountBoth(engine::CursorHandle cursor) { return BothCounts::Of(Used(), cursor); }

    // Both counts succeed and agree: the number, else -1.
    std::int32_t Count(engine::CursorHandle cursor);

    // The contexts of the error stack, joined by " | ".
    std::string ErrorContexts();

    TempFolder folder_;
    ScopedEnv env_;
    engine::EngineCore engine_;
    engine::DatabaseHandle database_ = engine::DatabaseHandle::Null;
    std::unique_ptr<engine::EngineCore> child_;
};
