#include "ServerFixture.h"

#include "ClusterEnvironment.h"
#include "EngineAnswers.h"
#include "ErrorTexts.h"

namespace pgtest {

namespace code = engine::code;

void ServerFixture::SetUp() {
    static int made = 0;
    ++made;
    database_ = "vorn_test_" + std::to_string(made);
    role_ = "reader_" + std::to_string(made);
    PgCluster& cluster = ClusterEnvironment::Cluster();
    {
        PgSql server(cluster, "postgres");
        server.Exec("CREATE DATABASE " + database_);
        server.Exec("CREATE ROLE " + role_ + " LOGIN PASSWORD " + PgSql::Literal(Password()));
    }
    admin_ = std::make_unique<PgSql>(cluster, database_);
    // New tables are readable by the test role unless a test takes that away.
    admin_->Exec("GRANT USAGE ON SCHEMA public TO " + role_ + "; ALTER DEFAULT PRIVILEGES IN SCHEMA public " +
                 "GRANT SELECT ON TABLES TO " + role_);
    // Nothing from the caller's own environment may reach libpq.
    for (const char* name : {"PGHOST", "PGPORT", "PGDATABASE", "PGUSER", "PGPASSWORD", "PGPASSFILE",
                             "PGSERVICE", "PGSSLMODE", "PGOPTIONS", "PGAPPNAME"}) {
        env_.Unset(name);
    }
    env_.Set("PGPASSFILE", folder_ / "no-password-file");
    env_.Set("DBENGINE_CONFIG", folder_ / "aliases.conf");
    WriteAlias();
}

void ServerFixture::TearDown() {
    if (started_) {
        engine_->Exit();
    }
}

void ServerFixture::WriteConfig(const std::string& extra) {
    const PgCluster& cluster = ClusterEnvironment::Cluster();
    WriteAliases("[Vorn2002]\nTYPE = POSTGRESQL\nSERVER NAME = " + cluster.SocketFolder() +
                 "\nPORT = " + cluster.PortText() + "\nDATABASE NAME = " + database_ + "\n" + extra);
}

void ServerFixture::WriteAliases(const std::string& aliases) {
    folder_.Write("aliases.conf", aliases);
    if (started_) {
        engine_->Exit();
    }
    started_ = engine_->Start(engine::InterfaceVersion, engine::Environment{}) == code::Ok;
    ASSERT_TRUE(started_);
    database_handle_ = engine::DatabaseHandle::Null;
}

engine::Result ServerFixture::OpenDatabaseAs(const std::string& user, const std::string& password) {
    return engine_->OpenDatabase("Vorn2002", {}, engine::OpenMode::ReadWrite, engine::ShareMode::Shared, user,
                                 password, &database_handle_);
}

engine::Result ServerFixture::Open(const std::string& table, engine::CursorHandle* cursor) {
    engine::OpenTableArgs args;
    args.database = database_handle_;
    args.table_name = table;
    return engine_->OpenTable(args, cursor);
}

std::int32_t ServerFixture::Count(engine::CursorHandle cursor) {
    return engineanswers::ComponentCount(*engine_, cursor);
}

void ServerFixture::ExpectEachDropBackAtTheNextCount(engine::CursorHandle cursor,
                                                     const std::function<void()>& drop, std::int32_t rows) {
    for (int round = 0; round < 3; ++round) {
        drop();
        const Counts first = CountBoth(cursor);
        if (first.exact_code != code::Ok) {
            EXPECT_EQ(first.exact_code, code::ServerLost) << ErrorTexts(first.exact_code);
        }
        const Counts second = CountBoth(cursor);
        EXPECT_EQ(second.exact_code, code::Ok) << ErrorTexts(second.exact_code);
        EXPECT_EQ(second.exact, rows);
    }
}

std::string ServerFixture::ErrorTexts(engine::Result result) {
    return ::ErrorTexts(*engine_, result, " | ");
}

} // namespace pgtest
