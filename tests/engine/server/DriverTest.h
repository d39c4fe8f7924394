#pragma once

#include "Driver.h"
#include "ErrorEntries.h"
#include "ErrorStack.h"
#include "PasswordList.h"
#include "work/WaitBudget.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>

// A server driver's case on its own, without the engine around it: the alias the case
// fills in, the context that the engine would lend the driver (no time for waits), and
// the driver, database and table the case opens.
class DriverTest : public testing::Test {
protected:
    // The table, the database and the driver go before what the case made them with.
    void TearDown() override {
        cursor_.reset();
        database_.reset();
        driver_.reset();
    }

    // Keeps `driver`, made over `context_`, and opens `alias_` with it in `database_`, in
    // place of the database and table opened before (the table first, as the engine
    // closes them).
    engine::Result OpenWith(std::unique_ptr<engine::Driver> driver) {
        cursor_.reset();
        database_.reset();
        driver_ = std::move(driver);
        return driver_->OpenDatabase(engine::DatabaseRequest{alias_, {}, "operator", "secret"}, &database_);
    }

    // Opens TakipData.DB read-only in `database_`, dropping the table opened before.
    engine::Result OpenTable() {
        cursor_.reset();
        return database_->OpenTable(engine::TableRequest{"TakipData.DB", engine::OpenMode::ReadOnly},
                                    &cursor_);
    }

    // Every entry of the failure, one a line.
    std::string Entries() const { return ErrorEntries(errors_); }

    engine::AliasDescription alias_;
    engine::ErrorStack errors_;
    engine::PasswordList passwords_;
    engine::WaitBudget waits_{std::chrono::milliseconds(0)};
    engine::DriverContext context_{errors_, passwords_, "VornChart", {waits_}};
    std::unique_ptr<engine::Driver> driver_;
    std::unique_ptr<engine::DriverDatabase> database_;
    std::unique_ptr<engine::DriverCursor> cursor_;
};
