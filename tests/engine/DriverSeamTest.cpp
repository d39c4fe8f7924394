#include "EngineCore.h"
#include "ErrorStack.h"
#include "HandMadeTable.h"
#include "ScopedEnv.h"
#include "TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace code = engine::code;
using engine::OpenMode;
using engine::ShareMode;

// What the engine asked of the scripted driver, and what the driver answers.
struct Script {
    std::vector<std::string> calls;
    engine::Result count_result = code::Ok;
    int made = 0;
};

class ScriptedCursor final : public engine::DriverCursor {
public:
    ScriptedCursor(Script& script, const engine::DriverContext& context)
        : script_(script), context_(context) {}
    engine::Result GetExactRecordCount(std::int32_t* count) override { return Answer("exact", 41, count); }
    engine::Result GetRecordCount(std::int32_t* count) override { return Answer("plain", 42, count); }

private:
    engine::Result Answer(const char* call, std::int32_t value, std::int32_t* count) {
        script_.calls.emplace_back(call);
        if (script_.count_result != code::Ok) {
            return context_.errors.Raise(script_.count_result, 7, "the server went away");
        }
        *count = value;
        return code::Ok;
    }
    Script& script_;
    engine::DriverContext context_;
};

class ScriptedDatabase final : public engine::DriverDatabase {
public:
    ScriptedDatabase(Script& script, const engine::DriverContext& context)
        : script_(script), context_(context) {}
    ~ScriptedDatabase() override { script_.calls.emplace_back("close database"); }
    engine::Result OpenTable(const engine::TableRequest& request,
                             std::unique_ptr<engine::DriverCursor>* cursor) override {
        script_.calls.push_back("table " + std::string(request.name) +
                                " mode=" + std::to_string(static_cast<int>(request.open_mode)));
        *cursor = std::make_unique<ScriptedCursor>(script_, context_);
        return code::Ok;
    }

private:
    Script& script_;
    engine::DriverContext context_;
};

class ScriptedDriver final : public engine::Driver {
public:
    ScriptedDriver(Script& script, const engine::DriverContext& context)
        : script_(script), context_(context) {}
    engine::Result OpenDatabase(const engine::DatabaseRequest& request,
                                std::unique_ptr<engine::DriverDatabase>* database) override {
        script_.calls.push_back(
            "database " + request.alias.name + " host=" + request.alias.Param("SERVER NAME").value_or("") +
            " user=" + std::string(request.user_name) + " password=" + std::string(request.password));
        *database = std::make_unique<ScriptedDatabase>(script_, context_);
        return code::Ok;
    }

private:
    Script& script_;
    engine::DriverContext context_;
};

// An engine with the built-in drivers and a scripted one of TYPE "SCRIPTED", over a
// configuration with an alias of each kind.
class DriverSeamTest : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(folder_ / "data");
        folder_.Write("data/TakipData.DB", HandMadeTable(12, 3).Bytes());
        folder_.Write("aliases.conf", "[Untyped]\nPATH = data\n\n[Lower]\nTYPE = standard\nPATH = data\n\n"
                                      "[Empty]\nTYPE =\nPATH = data\n\n[Other]\nTYPE = MYSQL\nPATH = data\n\n"
                                      "[Server]\nTYPE = Scripted\nSERVER NAME = db.example\n");
        env_.Set("DBENGINE_CONFIG", folder_ / "aliases.conf");
        engine::DriverRegistry drivers = engine::DriverRegistry::Builtin();
        drivers.Register("SCRIPTED", [this](const engine::DriverContext& context) {
            ++script_.made;
            return std::make_unique<ScriptedDriver>(script_, context);
        });
        engine_ = std::make_unique<engine::EngineCore>(std::move(drivers));
        ASSERT_EQ(engine_->Start(engine::InterfaceVersion, {}), code::Ok);
    }
    void TearDown() override { engine_->Exit(); }

    engine::Result Open(const std::string& alias, engine::DatabaseHandle* database) {
        return engine_->OpenDatabase(alias, {}, OpenMode::ReadWrite, ShareMode::Shared, "operator", "letmein",
                                     database);
    }

    TempFolder folder_;
    ScopedEnv env_;
    Script script_;
    std::unique_ptr<engine::EngineCore> engine_;
};

TEST_F(DriverSeamTest, StandardTypeInAnyCaseOrNoneIsTheParadoxFolder) {
    for (const char* alias : {"Untyped", "Lower", "Empty"}) {
        engine::DatabaseHandle database = engine::DatabaseHandle::Null;
        ASSERT_EQ(Open(alias, &database), code::Ok) << alias;
        engine::OpenTableArgs args;
        args.database = database;
        args.table_name = "TakipData.DB";
        engine::CursorHandle cursor = engine::CursorHandle::Null;
        ASSERT_EQ(engine_->OpenTable(args, &cursor), code::Ok) << alias;
        std::int32_t count = -1;
        EXPECT_EQ(engine_->GetExactRecordCount(cursor, &count), code::Ok);
        EXPECT_EQ(count, 3);
        EXPECT_EQ(engine_->CloseDatabase(&database), code::Ok);
    }
    EXPECT_EQ(script_.made, 0);
}

TEST_F(DriverSeamTest, UnknownTypeFailsTheOpenAndNamesTheType) {
    engine::DatabaseHandle database = static_cast<engine::DatabaseHandle>(5);
    EXPECT_EQ(Open("Other", &database), code::UnknownDriver);
    EXPECT_EQ(database, engine::DatabaseHandle::Null);
    engine::ErrorEntry entry;
    EXPECT_EQ(engine_->GetErrorEntry(1, &entry), code::UnknownDriver);
    EXPECT_EQ(entry.context, "MYSQL");
    EXPECT_EQ(engine_->GetErrorEntry(2, &entry), code::Ok);
}

TEST_F(DriverSeamTest, RegisteredDriverGetsTheAliasTheLoginAndItsTables) {
    engine::DatabaseHandle database = engine::DatabaseHandle::Null;
    ASSERT_EQ(Open("server", &database), code::Ok);
    engine::DatabaseHandle second = engine::DatabaseHandle::Null;
    ASSERT_EQ(Open("Server", &second), code::Ok);
    EXPECT_EQ(script_.made, 1) << "one driver serves every database of its type";

    engine::OpenTableArgs args;
    args.database = database;
    args.table_name = "TakipData.DB";
    engine::CursorHandle cursor = engine::CursorHandle::Null;
    ASSERT_EQ(engine_->OpenTable(args, &cursor), code::Ok);
    std::int32_t count = -1;
    EXPECT_EQ(engine_->GetExactRecordCount(cursor, &count), code::Ok);
    EXPECT_EQ(count, 41);
    EXPECT_EQ(engine_->GetRecordCount(cursor, &count), code::Ok);
    EXPECT_EQ(count, 42);

    script_.count_result = code::TableGone;
    EXPECT_EQ(engine_->GetRecordCount(cursor, &count), code::TableGone);
    engine::ErrorEntry entry;
    EXPECT_EQ(engine_->GetErrorEntry(1, &entry), code::TableGone);
    EXPECT_EQ(entry.native_code, 7);
    EXPECT_EQ(entry.context, "the server went away");

    EXPECT_EQ(engine_->CloseDatabase(&database), code::Ok);
    EXPECT_EQ(engine_->CloseCursor(&cursor), code::InvalidHandle) << "closing the database closed its table";
    EXPECT_EQ(script_.calls, (std::vector<std::string>{
                                 "database Server host=db.example user=operator password=letmein",
                                 "database Server host=db.example user=operator password=letmein",
                                 "table TakipData.DB mode=0",
                                 "exact",
                                 "plain",
                                 "plain",
                                 "close database",
                             }));
}

TEST_F(DriverSeamTest, ReadOnlyDatabaseOpensItsTablesReadOnlyWhateverTheDriver) {
    engine::DatabaseHandle database = engine::DatabaseHandle::Null;
    ASSERT_EQ(engine_->OpenDatabase("Server", {}, OpenMode::ReadOnly, ShareMode::Shared, {}, {}, &database),
              code::Ok);
    engine::OpenTableArgs args;
    args.database = database;
    args.table_name = "T";
    args.driver = "";
    engine::CursorHandle cursor = engine::CursorHandle::Null;
    ASSERT_EQ(engine_->OpenTable(args, &cursor), code::Ok);
    EXPECT_EQ(script_.calls.back(), "table T mode=1");
}

// The table driver is checked once, by the core, before any database driver is asked.
TEST_F(DriverSeamTest, AnotherTableDriverIsRefusedBeforeTheDriverIsAsked) {
    engine::DatabaseHandle database = engine::DatabaseHandle::Null;
    ASSERT_EQ(engine_->OpenDatabase("Server", {}, OpenMode::ReadWrite, ShareMode::Shared, {}, {}, &database),
              code::Ok);
    for (const char* driver : {"DBASE", "ASCIIDRV", "paradoxx"}) {
        engine::OpenTableArgs args;
        args.database = database;
        args.table_name = "T";
        args.driver = driver;
        const std::size_t calls = script_.calls.size();
        engine::CursorHandle cursor = engine::CursorHandle::Null;
        EXPECT_EQ(engine_->OpenTable(args, &cursor), code::UnknownDriver) << driver;
        EXPECT_EQ(cursor, engine::CursorHandle::Null);
        EXPECT_EQ(script_.calls.size(), calls) << driver;
        engine::ErrorEntry entry;
        EXPECT_EQ(engine_->GetErrorEntry(1, &entry), code::UnknownDriver);
        EXPECT_EQ(entry.context, driver);
    }
}

} // namespace
