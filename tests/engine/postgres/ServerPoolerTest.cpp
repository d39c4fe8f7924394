#include "ClusterEnvironment.h"
#include "PgBouncer.h"
#include "ServerFixture.h"

namespace pgtest {
namespace {

namespace code = engine::code;

class ServerPoolerTest : public ServerFixture {};

// Behind pgbouncer in transaction pooling, with its default rules: several programs share
// two server connections, each statement may land on either, and still every count is
// right and every transaction read-only.
TEST_F(ServerPoolerTest, ThroughAPoolerInTransactionModeEveryCountHolds) {
    Admin().Exec(
        "CREATE TABLE \"TakipData\" (id int); INSERT INTO \"TakipData\" SELECT generate_series(1, 3)");
    Admin().Exec("CREATE VIEW read_only AS SELECT 1 AS one FROM pg_settings "
                 "WHERE name = 'transaction_read_only' AND setting = 'on'");
    PgBouncer bouncer(ClusterEnvironment::Cluster(), Role(), Password());
    const std::string alias = "[Vorn2002]\nTYPE = POSTGRESQL\nSERVER NAME = " + bouncer.SocketFolder() +
                              "\nPORT = " + bouncer.PortText() + "\nDATABASE NAME = " + Database() +
                              "\nUSER NAME = " + Role() + "\n";
    folder_.Write("aliases.conf", alias);

    struct Monitor {
        std::unique_ptr<engine::Engine> engine =
            engine::CreateEngineWith({"VornChart", std::chrono::milliseconds(0)});
        engine::DatabaseHandle database = engine::DatabaseHandle::Null;
        engine::CursorHandle table = engine::CursorHandle::Null;
        engine::CursorHandle view = engine::CursorHandle::Null;
    };
    std::vector<Monitor> monitors(4);
    for (Monitor& monitor : monitors) {
        ASSERT_EQ(monitor.engine->Start(engine::InterfaceVersion, engine::Environment{}), code::Ok);
        ASSERT_EQ(monitor.engine->OpenDatabase("Vorn2002", {}, engine::OpenMode::ReadWrite,
                                               engine::ShareMode::Shared, Role(), Password(),
                                               &monitor.database),
                  code::Ok)
            << bouncer.Log();
        for (auto [name, cursor] :
             {std::pair{"TakipData.DB", &monitor.table}, std::pair{"read_only", &monitor.view}}) {
            engine::OpenTableArgs args;
            args.database = monitor.database;
            args.table_name = name;
            ASSERT_EQ(monitor.engine->OpenTable(args, cursor), code::Ok) << name;
        }
    }
    for (int round = 0; round < 20; ++round) {
        for (Monitor& monitor : monitors) {
            std::int32_t count = -1;
            EXPECT_EQ(monitor.engine->GetExactRecordCount(monitor.table, &count), code::Ok) << round;
            EXPECT_EQ(count, 3);
            EXPECT_EQ(monitor.engine->GetExactRecordCount(monitor.view, &count), code::Ok) << round;
            EXPECT_EQ(count, 1) << "the transaction is read-only";
        }
    }
    for (Monitor& monitor : monitors) {
        monitor.engine->Exit();
    }
    EXPECT_EQ(bouncer.Log().find("unsupported startup parameter"), std::string::npos) << bouncer.Log();
}

} // namespace
} // namespace pgtest
