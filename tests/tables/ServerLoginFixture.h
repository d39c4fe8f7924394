#pragma once

#include "TablesFixture.h"
#include "engine/Engine.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace tables::test {

// The real engine and the login prompt, answered by the test, over a server alias
// "Vorn2002" in a folder of the test's own, whose "USER NAME" is a login of the server
// that a derived fixture makes.
class ServerLoginFixture : public ::testing::Test {
protected:
    // Writes the alias, `lines` and "USER NAME" for `login`, and starts the session.
    void Begin(const std::string& lines, const std::string& login) {
        login_ = login;
        std::string pattern = (std::filesystem::temp_directory_path() / "tables-login-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        alias_ = "[Vorn2002]\n" + lines;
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
        if (!folder_.empty()) {
            std::filesystem::remove_all(folder_);
        }
    }

    // The alias's lines and `extra`, in place of what was written before.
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
    std::filesystem::path folder_;

private:
    std::unique_ptr<TSession> session_;
    std::string alias_;
    std::unique_ptr<forms::TComponent> form_ = std::make_unique<forms::TComponent>();
};

} // namespace tables::test
