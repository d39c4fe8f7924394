#include "OdbcEnvironment.h"
#include "OdbcSql.h"
#include "ServerLoginCases.h"
#include "engine/Engine.h"

#include <cstdint>
#include <unistd.h>

namespace tables::test {
namespace {

using odbctest::OdbcEnvironment;
using odbctest::OdbcSql;

// The login prompt over an ODBC alias on the program's MariaDB server whose "USER NAME"
// is a login that gets in with RightPassword().
class OdbcLoginPromptTest : public ServerLoginFixture {
public:
    static std::string RightPassword() { return "Lantern-Quartz-7142"; }
    std::string WrongPasswordWords() const { return "Access denied for user '" + login_ + "'"; }
    static std::string PasswordlessLogin() { return "root"; }

    void ChangePassword() {
        OdbcSql server(OdbcEnvironment::Server().AdminConnection());
        server.Exec("ALTER USER '" + login_ + "'@'localhost' IDENTIFIED BY 'Changed-Ember-2208'");
        server.Exec("KILL CONNECTION USER '" + login_ + "'@'localhost'");
    }
    void DropLogin() {
        OdbcSql server(OdbcEnvironment::Server().AdminConnection());
        server.Exec("KILL CONNECTION USER '" + login_ + "'@'localhost'");
        server.Exec("DROP USER '" + login_ + "'@'localhost'");
    }
    // The server counts the logins it refused.
    std::int64_t FailedLogins() const {
        OdbcSql server(OdbcEnvironment::Server().AdminConnection());
        return server.Number("SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS "
                             "WHERE VARIABLE_NAME = 'ACCESS_DENIED_ERRORS'");
    }

protected:
    void SetUp() override {
        static int made = 0;
        ++made;
        database_ = "tables_test_" + std::to_string(made);
        const std::string login = "clerk_" + std::to_string(made);
        {
            OdbcSql server(OdbcEnvironment::Server().AdminConnection());
            server.Exec("CREATE DATABASE " + database_);
            server.Exec("CREATE USER '" + login + "'@'localhost' IDENTIFIED BY '" + RightPassword() + "'");
            server.Exec("GRANT SELECT ON " + database_ + ".* TO '" + login + "'@'localhost'");
            server.Exec("CREATE TABLE " + database_ + ".TakipData (id INTEGER)");
            server.Exec("INSERT INTO " + database_ + ".TakipData VALUES (1), (2), (3)");
            server.Exec("CREATE TABLE " + database_ + ".TakipData2 (id INTEGER)");
        }
        Begin(std::string("TYPE = ODBC\nODBC DSN = ") + OdbcEnvironment::MariaDsn +
                  "\nDATABASE NAME = " + database_ + "\n",
              login);
    }

    void TearDown() override {
        ServerLoginFixture::TearDown();
        OdbcSql server(OdbcEnvironment::Server().AdminConnection());
        server.Exec("DROP DATABASE " + database_);
        server.Exec("DROP USER IF EXISTS '" + login_ + "'@'localhost'");
    }

private:
    std::string database_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(MariaDB, ServerLoginCases, OdbcLoginPromptTest);

TEST_F(OdbcLoginPromptTest, WithoutUserNameNoPromptAndTheDataSourcesOwnLogin) {
    // The driver then logs in as the program's own user, root here, as MariaDB's
    // clients do.
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root has a login of the same name on the test server";
    }
    WriteAlias({});
    TTable& table1 = AddTable("Table1", "TakipData.DB");
    table1.Open();
    EXPECT_EQ(prompts->login_prompts, 0);
    EXPECT_EQ(table1.RecordCount(), 3);
}

} // namespace
} // namespace tables::test
