#pragma once

#include "BothCounts.h"
#include "PgSql.h"
#include "ScopedEnv.h"
#include "TempFolder.h"
#include "engine/Engine.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace pgtest {

// A database of its own on the test program's cluster for each test, a role that may
// log in to it with Password(), and a started engine whose alias "Vorn2002" names that
// database with TYPE POSTGRESQL.
class ServerFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the alias, the connection to the test database with "USER NAME" and `extra`
    // lines, and starts the engine anew so that it reads them.
    void WriteAlias(const std::string& extra = {}) { WriteConfig("USER NAME = " + Role() + "\n" + extra); }
    // The same without "USER NAME".
    void WriteConfig(const std::string& extra);
    // Writes `aliases` as the whole alias file and starts the engine anew so that it reads it.
    void WriteAliases(const std::string& aliases);

    // Opens "Vorn2002" with the role and `password`; the engine's code.
    engine::Result OpenDatabase(const std::string& password) { return OpenDatabaseAs(role_, password); }
    engine::Result OpenDatabase() { return OpenDatabase(Password()); }
    // The same as `user`.
    engine::Result OpenDatabaseAs(const std::string& user, const std::string& password);
    engine::Result Open(const std::string& table, engine::CursorHandle* cursor);

    using Counts = BothCounts;
    Counts CountBoth(engine::CursorHandle cursor) { return BothCounts::Of(*engine_, cursor); }
    // What the table components do: the exact count, else the plain one, else -1.
    std::int32_t Count(engine::CursorHandle cursor);

    // Drops the engine's sessions three times with `drop`: each time the count that finds the
    // connection broken may say so (ServerLost), and the next one is back with `rows`.
    void ExpectEachDropBackAtTheNextCount(engine::CursorHandle cursor, const std::function<void()>& drop,
                                          std::int32_t rows);

    // The texts of the code and of every entry of the error stack, joined by " | ".
    std::string ErrorTexts(engine::Result result);

    // The cluster's superuser on the test database.
    PgSql& Admin() { return *admin_; }
    const std::string& Database() const { return database_; }
    const std::string& Role() const { return role_; }
    static std::string Password() { return "Lantern-Quartz-7142"; }

    TempFolder folder_;
    ScopedEnv env_;
    // Its counts wait as long as the alias's timeouts allow, so that a slow machine cannot
    // turn a count into ServerBusy; the bound on a window's wait is tested apart.
    std::unique_ptr<engine::Engine> engine_ =
        engine::CreateEngineWith({"VornChart", std::chrono::milliseconds(0)});
    engine::DatabaseHandle database_handle_ = engine::DatabaseHandle::Null;

private:
    std::string database_;
    std::string role_;
    std::unique_ptr<PgSql> admin_;
    bool started_ = false;
};

} // namespace pgtest
