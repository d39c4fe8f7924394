#include "PxWriter.h"
#include "TablesFixture.h"
#include "engine/Engine.h"
#include "tables/EDBEngineError.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace tables::test {
namespace {

namespace fs = std::filesystem;

// The real engine over a private folder that the alias "Vorn2002" names.
class RealEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tables-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        std::ofstream(folder_ / "aliases.conf")
            << "[Vorn2002]\nTYPE = STANDARD\nPATH = " << folder_.string() << "\nDEFAULT DRIVER = PARADOX\n";
        setenv("DBENGINE_CONFIG", (folder_ / "aliases.conf").c_str(), 1);

        auto scripted = std::make_unique<ScriptedPrompts>();
        prompts = scripted.get();
        session_ = std::make_unique<TSession>(engine::CreateEngine, std::move(scripted));
    }

    void TearDown() override {
        form_.reset();
        session_.reset();
        unsetenv("DBENGINE_CONFIG");
        fs::remove_all(folder_);
    }

    std::string Path(const std::string& table) const { return (folder_ / table).string(); }

    TTable& AddTable(const std::string& name, const std::string& table_name) {
        return AddTableTo(*form_, name, table_name);
    }

    ScriptedPrompts* prompts = nullptr;

private:
    std::unique_ptr<TSession> session_;
    fs::path folder_;
    std::unique_ptr<forms::TComponent> form_ = std::make_unique<forms::TComponent>();
};

TEST_F(RealEngineTest, OpensAndCountsAndSeesRecordsAppendedLater) {
    ASSERT_TRUE(PxWriter::Create(Path("TakipData.DB"), 12));
    ASSERT_TRUE(PxWriter::Create(Path("TakipData2.DB"), 0));
    TTable& table1 = AddTable("Table1", "TakipData.DB");
    TTable& table2 = AddTable("Table2", "TakipData2.DB");
    table1.Open();
    table2.Open();
    EXPECT_EQ(table1.RecordCount(), 12);
    EXPECT_EQ(table2.RecordCount(), 0);

    ASSERT_TRUE(PxWriter::Append(Path("TakipData.DB"), 5));
    EXPECT_EQ(table1.RecordCount(), 17);
    EXPECT_EQ(table2.RecordCount(), 0);
}

TEST_F(RealEngineTest, AMissingTableFailsWithTheEnginesText) {
    ASSERT_TRUE(PxWriter::Create(Path("TakipData.DB"), 1));
    AddTable("Table1", "TakipData.DB").Open();
    TTable& table2 = AddTable("Table2", "TakipData2.DB");
    std::optional<EDBEngineError> error = Raised<EDBEngineError>([&] { table2.Open(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->ErrorCode(), engine::code::TableNotFound);
    std::string text;
    engine::CreateEngine()->GetErrorText(engine::code::TableNotFound, &text);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(error->Message().substr(0, text.size()), text);
    EXPECT_FALSE(table2.Active());
    std::optional<EDatabaseError> countError = Raised<EDatabaseError>([&] { table2.RecordCount(); });
    ASSERT_TRUE(countError);
    EXPECT_EQ(countError->Message(), "Table2: Cannot perform this operation on a closed dataset");
}

TEST_F(RealEngineTest, APasswordProtectedTableAsksUntilTheRightPassword) {
    ASSERT_TRUE(PxWriter::Create(Path("TakipData.DB"), 4, "geheim"));
    ASSERT_TRUE(PxWriter::Create(Path("TakipData2.DB"), 6, "geheim"));
    std::vector<std::string> answers{"falsch", "geheim"};
    prompts->password = [&](TSession& session) {
        session.AddPassword(answers.at(static_cast<std::size_t>(prompts->password_prompts - 1)));
        return true;
    };
    TTable& table1 = AddTable("Table1", "TakipData.DB");
    table1.Open();
    EXPECT_EQ(prompts->password_prompts, 2);
    EXPECT_EQ(table1.RecordCount(), 4);

    TTable& table2 = AddTable("Table2", "TakipData2.DB");
    table2.Open();
    EXPECT_EQ(prompts->password_prompts, 2);
    EXPECT_EQ(table2.RecordCount(), 6);
}

TEST_F(RealEngineTest, CancellingThePasswordPromptFailsWithTheEngineError) {
    ASSERT_TRUE(PxWriter::Create(Path("TakipData.DB"), 4, "geheim"));
    prompts->password = [](TSession&) { return false; };
    TTable& table = AddTable("Table1", "TakipData.DB");
    std::optional<EDBEngineError> error = Raised<EDBEngineError>([&] { table.Open(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->ErrorCode(), engine::code::PasswordRequired);
    EXPECT_FALSE(error->Message().empty());
    EXPECT_FALSE(table.Active());
}

// A malformed alias file fails the engine's start: the box shows the start's own
// sentence, then the engine's lines with the file and the faulty line; every later
// open fails the same way, without another start.
TEST_F(RealEngineTest, AMalformedAliasFileIsNamedWithItsLineInTheStartFailure) {
    const std::string file = Path("aliases.conf");
    std::ofstream(file) << "[Vorn2002]\nPATH = /x\nnot a setting\n";
    TTable& table = AddTable("Table1", "TakipData.DB");
    std::optional<EDBEngineError> error = Raised<EDBEngineError>([&] { table.Open(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->ErrorCode(), engine::code::ConfigSyntax);
    std::string text;
    engine::CreateEngine()->GetErrorText(engine::code::ConfigSyntax, &text);
    EXPECT_EQ(error->Message(),
              "An error occurred while attempting to initialize the Borland Database Engine "
              "(error $2a0c)\r\n" +
                  text + "\r\n" + file + "\r\nline 3: expected '[ALIAS]' or 'KEY = VALUE'");
    std::optional<EDBEngineError> again = Raised<EDBEngineError>([&] { AddTable("Table2", "T.DB").Open(); });
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Message(), error->Message());
}

} // namespace
} // namespace tables::test
