#include "OdbcEnvironment.h"
#include "OdbcSql.h"
#include "TablesFixture.h"
#include "engine/Engine.h"
#include "tables/EDBEngineError.h"
#include "tables/EDatabaseError.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace tables::test {
namespace {

namespace fs = std::filesystem;
using odbctest::OdbcEnvironment;
using odbctest::OdbcSql;

const std::string RightPassword = "Lantern-Quartz-7142";
const std::string WrongPassword = "Wrong-Basalt-9931";

// The real engine and the login prompt, answered by the test, over an ODBC alias
// "Vorn2002" on the program's MariaDB server whose "USER NAME" is a login that gets in
// with RightPassword.
class OdbcLoginPromptTest : public ::testing::Test {
protected:
    void SetUp() override {
        static int made = 0;
        ++made;
        database_ = "tables_test_" + std::to_string(made);
        login_ = "clerk_" + std::to_string(made);
        {
            OdbcSql server(OdbcEnvironment::Server().AdminConnection());
            server.Exec("CREATE DATABASE " + database_);
            server.Exec("CREATE USER '" + login_ + "'@'localhost' IDENTIFIED BY '" + RightPassword + "'");
            server.Exec("GRANT SELECT ON " + database_ + ".* TO '" + login_ + "'@'localhost'");
            server.Exec("CREATE TABLE " + database_ + ".TakipData (id INTEGER)");
            server.Exec("INSERT INTO " + database_ + ".TakipData VALUES (1), (2), (3)");
            server.Exec("CREATE TABLE " + database_ + ".TakipData2 (id INTEGER)");
        }
        std::string pattern = (fs::temp_directory_path() / "tables-odbc-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        alias_ = std::string("[Vorn2002]\nTYPE = ODBC\nODBC DSN = ") + OdbcEnvironment::MariaDsn +
                 "\nDATABASE NAME = " + database_ + "\n";
        WriteAlias("USER NAME = " + login_ + "\n");
        setenv("DBENGINE_CONFIG", (folder_ / "aliases.conf").c_str(), 1);

        auto scripted = std::make_unique<ScriptedPrompts>();
        prompts = scripted.get();
        session_ = std::make_unique<TSession>([] { return engine::CreateEngineFor("VornChart"); },
                                              std::move(scripted));
    }

    void TearDown() override {
        form_.reset();
        session_.reset();
        unsetenv("DBENGINE_CONFIG");
        fs::remove_all(folder_);
        OdbcSql server(OdbcEnvironment::Server().AdminConnection());
        server.Exec("DROP DATABASE " + database_);
        server.Exec("DROP USER '" + login_ + "'@'localhost'");
    }

    void WriteAlias(const std::string& extra) { std::ofstream(folder_ / "aliases.conf") << alias_ << extra; }

    // The login prompt answers with `user` (empty: as filled in) and `password`, or
    // cancels; it checks what it was shown.
    void Answer(bool ok, const std::string& password, const std::string& user = {}) {
        prompts->login = [=, this](const std::string& database, std::string& user_name, Secret& secret) {
            EXPECT_EQ(database, "Vorn2002");
            EXPECT_EQ(user_name, login_);
            if (!user.empty())
                user_name = user;
            secret.Assign(password);
            return ok;
        };
    }

    TTable& AddTable(const std::string& name, const std::string& table_name) {
        return AddTableTo(*form_, name, table_name);
    }

    ScriptedPrompts* prompts = nullptr;
    std::string login_;

private:
    std::unique_ptr<TSession> session_;
    fs::path folder_;
    std::string alias_;
    std::string database_;
    std::unique_ptr<forms::TComponent> form_ = std::make_unique<forms::TComponent>();
};

TEST_F(OdbcLoginPromptTest, TheRightPasswordOpensEveryTableWithOneLogin) {
    Answer(true, RightPassword);
    TTable& table1 = AddTable("Table1", "TakipData.DB");
    TTable& table2 = AddTable("Table2", "TakipData2.DB");
    table1.Open();
    table2.Open();
    EXPECT_EQ(prompts->login_prompts, 1);
    EXPECT_EQ(table1.RecordCount(), 3);
    EXPECT_EQ(table2.RecordCount(), 0);
}

TEST_F(OdbcLoginPromptTest, AWrongPasswordFailsWithTheServersWordsAndTheNextTableAsksAgain) {
    Answer(true, WrongPassword);
    TTable& table1 = AddTable("Table1", "TakipData.DB");
    std::optional<EDBEngineError> error = Raised<EDBEngineError>([&] { table1.Open(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->ErrorCode(), engine::code::ServerConnectFailed);
    EXPECT_NE(error->Message().find("Access denied for user '" + login_ + "'"), std::string::npos)
        << error->Message();
    EXPECT_EQ(error->Message().find(WrongPassword), std::string::npos);

    Answer(true, RightPassword);
    TTable& table2 = AddTable("Table2", "TakipData2.DB");
    table2.Open();
    EXPECT_EQ(prompts->login_prompts, 2);
    EXPECT_EQ(table2.RecordCount(), 0);
}

TEST_F(OdbcLoginPromptTest, CancelCannotConnect) {
    Answer(false, RightPassword);
    TTable& table1 = AddTable("Table1", "TakipData.DB");
    std::optional<EDatabaseError> error = Raised<EDatabaseError>([&] { table1.Open(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Message(), "Cannot connect to database 'Vorn2002'");
    EXPECT_FALSE(table1.Active());
}

TEST_F(OdbcLoginPromptTest, TheUserNameTypedAtThePromptLogsIn) {
    // The server's root logs in over its socket without a password; the alias's login
    // would need one.
    Answer(true, "", "root");
    TTable& table1 = AddTable("Table1", "TakipData.DB");
    table1.Open();
    EXPECT_EQ(table1.RecordCount(), 3);
}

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
