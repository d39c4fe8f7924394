#pragma once

#include "ScriptedEngine.h"
#include "Secret.h"
#include "forms/TComponent.h"
#include "tables/Prompts.h"
#include "tables/TSession.h"
#include "tables/TTable.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace tables::test {

// The error of type E that `action` raises, or nothing when it raises none. An error
// of another type passes on and fails the test.
template <class E, class F> std::optional<E> Raised(F&& action) {
    try {
        action();
    } catch (const E& error) {
        return error;
    }
    return std::nullopt;
}

// A table named `name` over `table_name` of `database_name`, owned by `owner`.
inline TTable& AddTableTo(forms::TComponent& owner, const std::string& name, const std::string& table_name,
                          const std::string& database_name = "Vorn2002") {
    auto table = std::make_unique<TTable>(&owner);
    table->SetName(name);
    table->SetTableName(table_name);
    table->SetDatabaseName(database_name);
    return *owner.Insert(std::move(table));
}

// Answers the prompts from the test. An unexpected prompt fails the test and cancels.
class ScriptedPrompts : public Prompts {
public:
    std::function<bool(TSession&)> password = [](TSession&) {
        ADD_FAILURE() << "unexpected password prompt";
        return false;
    };
    std::function<bool(const std::string&, std::string&, Secret&)> login = [](const std::string&,
                                                                              std::string&, Secret&) {
        ADD_FAILURE() << "unexpected login prompt";
        return false;
    };
    int password_prompts = 0;
    int login_prompts = 0;

    bool Password(TSession& session) override {
        ++password_prompts;
        return password(session);
    }
    bool Login(const std::string& database_name, std::string& user_name, Secret& secret) override {
        ++login_prompts;
        return login(database_name, user_name, secret);
    }
};

// A default session over a scripted engine, and a form that owns the tables.
class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto scripted = std::make_unique<ScriptedPrompts>();
        prompts = scripted.get();
        MakeSession(std::move(scripted));
        script.tables["TakipData.DB"].records = 3;
        script.tables["TakipData2.DB"].records = 5;
        script.tables["TakipData4.DB"].records = 8;
    }
    void TearDown() override { session.reset(); }

    // The default session, over the scripted engine as the program's is over the real
    // one; `with` null means the real dialogs.
    void MakeSession(std::unique_ptr<Prompts> with) {
        session.reset();
        session = std::make_unique<TSession>([this] { return make_engine(); }, std::move(with));
    }

    TSession& Session() { return *session; }

    // A table owned by `owner`, by default the fixture's form.
    TTable& AddTable(const std::string& name, const std::string& table_name,
                     const std::string& database_name = "Vorn2002", forms::TComponent* owner = nullptr) {
        return AddTableTo(owner == nullptr ? form : *owner, name, table_name, database_name);
    }

    Script script;
    std::function<std::unique_ptr<engine::Engine>()> make_engine = [this] {
        return std::make_unique<ScriptedEngine>(script);
    };
    ScriptedPrompts* prompts = nullptr;
    std::unique_ptr<TSession> session;
    forms::TComponent form;
};

} // namespace tables::test
