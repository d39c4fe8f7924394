#pragma once

#include "ServerLoginFixture.h"
#include "engine/Engine.h"
#include "tables/EDBEngineError.h"
#include "tables/EDatabaseError.h"

#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace tables::test {

// The login prompt's cases, the same on every kind of server. `Server` is a
// ServerLoginFixture whose alias has the tables TakipData (3 rows) and TakipData2 (none)
// and whose login gets in with Server::RightPassword() and no other; it also says how
// the server words a wrong password (WrongPasswordWords), names a login that needs no
// password (PasswordlessLogin), changes the login's password or drops the login and ends
// its sessions on the server (ChangePassword, DropLogin), and counts the logins the
// server refused so far (FailedLogins).
template <class Server> class ServerLoginCases : public Server {
protected:
    // While the window counts, the server stops taking its login (`refuse` does that and
    // ends its sessions): the ticks go on, as the window's timer makes them, faster here.
    // The count that meets the refusal raises it once, with the server's words; every
    // later tick shows -1 without raising; and the server sees the login tried once, not
    // on every statement of every tick.
    void ExpectARefusalToldOnceAndNotTriedAgain(void (Server::*refuse)()) {
        this->Answer(true, Server::RightPassword());
        TTable& table1 = this->AddTable("Table1", "TakipData.DB");
        TTable& table2 = this->AddTable("Table2", "TakipData2.DB");
        table1.Open();
        table2.Open();
        ASSERT_EQ(table1.RecordCount(), 3);
        (this->*refuse)();
        const std::int64_t refused_before = this->FailedLogins();
        int raised = 0;
        for (int tick = 0; tick < 30; ++tick) {
            try {
                EXPECT_EQ(table1.RecordCount(), -1);
                EXPECT_EQ(table2.RecordCount(), -1);
            } catch (const EDBEngineError& error) {
                ++raised;
                EXPECT_EQ(error.ErrorCode(), engine::code::LoginRefused);
                EXPECT_NE(error.Message().find(this->WrongPasswordWords()), std::string::npos)
                    << error.Message();
                EXPECT_EQ(error.Message().find(Server::RightPassword()), std::string::npos);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        EXPECT_EQ(raised, 1);
        EXPECT_EQ(this->FailedLogins(), refused_before + 1);
    }
};

TYPED_TEST_SUITE_P(ServerLoginCases);

TYPED_TEST_P(ServerLoginCases, TheRightPasswordOpensEveryTableWithOneLogin) {
    this->Answer(true, TypeParam::RightPassword());
    TTable& table1 = this->AddTable("Table1", "TakipData.DB");
    TTable& table2 = this->AddTable("Table2", "TakipData2.DB");
    table1.Open();
    table2.Open();
    EXPECT_EQ(this->prompts->login_prompts, 1);
    EXPECT_EQ(table1.RecordCount(), 3);
    EXPECT_EQ(table2.RecordCount(), 0);
}

TYPED_TEST_P(ServerLoginCases, AWrongPasswordFailsWithTheServersWordsAndTheNextTableAsksAgain) {
    const std::string wrong = "Wrong-Basalt-9931";
    this->Answer(true, wrong);
    TTable& table1 = this->AddTable("Table1", "TakipData.DB");
    std::optional<EDBEngineError> error = Raised<EDBEngineError>([&] { table1.Open(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->ErrorCode(), engine::code::LoginRefused);
    EXPECT_NE(error->Message().find(this->WrongPasswordWords()), std::string::npos) << error->Message();
    EXPECT_EQ(error->Message().find(wrong), std::string::npos);

    this->Answer(true, TypeParam::RightPassword());
    TTable& table2 = this->AddTable("Table2", "TakipData2.DB");
    table2.Open();
    EXPECT_EQ(this->prompts->login_prompts, 2);
    EXPECT_EQ(table2.RecordCount(), 0);
}

TYPED_TEST_P(ServerLoginCases, CancelCannotConnect) {
    this->Answer(false, TypeParam::RightPassword());
    TTable& table1 = this->AddTable("Table1", "TakipData.DB");
    std::optional<EDatabaseError> error = Raised<EDatabaseError>([&] { table1.Open(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Message(), "Cannot connect to database 'Vorn2002'");
    EXPECT_FALSE(table1.Active());
}

TYPED_TEST_P(ServerLoginCases, TheUserNameTypedAtThePromptLogsIn) {
    this->Answer(true, "", this->PasswordlessLogin());
    TTable& table1 = this->AddTable("Table1", "TakipData.DB");
    table1.Open();
    EXPECT_EQ(table1.RecordCount(), 3);
}

TYPED_TEST_P(ServerLoginCases, APasswordChangedWhileCountingIsToldOnceAndNotTriedAgain) {
    this->ExpectARefusalToldOnceAndNotTriedAgain(&TypeParam::ChangePassword);
}

TYPED_TEST_P(ServerLoginCases, ALoginDroppedWhileCountingIsToldOnceAndNotTriedAgain) {
    this->ExpectARefusalToldOnceAndNotTriedAgain(&TypeParam::DropLogin);
}

REGISTER_TYPED_TEST_SUITE_P(ServerLoginCases, TheRightPasswordOpensEveryTableWithOneLogin,
                            AWrongPasswordFailsWithTheServersWordsAndTheNextTableAsksAgain,
                            CancelCannotConnect, TheUserNameTypedAtThePromptLogsIn,
                            APasswordChangedWhileCountingIsToldOnceAndNotTriedAgain,
                            ALoginDroppedWhileCountingIsToldOnceAndNotTriedAgain);

} // namespace tables::test
