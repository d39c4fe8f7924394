#include "TDatabase.h"
#include "TablesFixture.h"
#include "dbengine/CountCommand.h"
#include "engine/TableAccess.h"
#include "tables/EDBEngineError.h"

#include <chrono>
#include <sstream>

// The monitor and `dbengine count` reach tables through the same rules; for the same
// failure the tool prints exactly the message the monitor's error box shows.
namespace tables::test {
namespace {

using engine::code::NoWriteAccess;
using engine::code::PasswordRequired;
using engine::code::TableNotFound;
using engine::code::UnknownAlias;

struct FailureCase {
    const char* name;
    // Runs once for each of the two scripts, so it must set up everything that its case needs and
    // keep no state of its own.
    std::function<void(Script&)> arrange;
    const char* subject; // what the tool names before the text
    const char* message;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class OneTextTest : public SessionTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(OneTextTest, TheToolPrintsTheMonitorsMessage) {
    const FailureCase& c = GetParam();
    c.arrange(script);
    // Answers the password prompt with a refusal, which NoPassword needs in order to fail. The
    // other cases set no password.
    prompts->password = [](TSession&) { return false; };
    std::optional<EDBEngineError> error =
        Raised<EDBEngineError>([&] { AddTable("Table1", "TakipData.DB").Open(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Message(), c.message);

    Script tool_script;
    // Set before `arrange`, because MissingTable erases this very entry. Adding it afterwards
    // would bring the table back and the tool would succeed.
    tool_script.tables["TakipData.DB"].records = 3;
    c.arrange(tool_script);
    ScriptedEngine engine(tool_script);
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(dbengine::CountCommand(engine, out, err).Run("Vorn2002", {"TakipData.DB"}, nullptr), 1);
    // The tool adds only its name, the subject and a final newline. UnknownAlias gives "dbengine:
    // Vorn2002: Unknown alias.\r\nVorn2002\n", where the second "Vorn2002" comes from the error
    // stack.
    EXPECT_EQ(err.str(), std::string("dbengine: ") + c.subject + ": " + error->Message() + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Failures, OneTextTest,
    ::testing::Values(
        FailureCase{
            "EngineStart", [](Script& s) { s.start_result = engine::code::ConfigSyntax; }, "start",
            "An error occurred while attempting to initialize the Borland Database Engine (error $2a0c)"},
        FailureCase{"UnknownAlias",
                    [](Script& s) {
                        s.aliases.clear();
                        s.texts[UnknownAlias] = "Unknown alias.";
                        s.stack = {{UnknownAlias, 0, "Vorn2002"}};
                    },
                    "Vorn2002", "Unknown alias.\r\nVorn2002"},
        FailureCase{"MissingTable",
                    [](Script& s) {
                        s.tables.erase("TakipData.DB");
                        // The blanks around the text and the doubled stack entry below must both
                        // vanish: the message has the trimmed text and the path once.
                        s.texts[TableNotFound] = " Table does not exist. ";
                        s.stack = {{TableNotFound, 2, "/data/TakipData.DB"},
                                   {TableNotFound, 2, "/data/TakipData.DB"}};
                    },
                    "TakipData.DB", "Table does not exist.\r\n/data/TakipData.DB"},
        FailureCase{"CodeWithoutText",
                    [](Script& s) { s.tables["TakipData.DB"].open_result = engine::code::TableUnreadable; },
                    "TakipData.DB", "BDE error $2713"},
        FailureCase{"ReadOnlyRetryFails",
                    [](Script& s) {
                        // `open_result` replaces every open, so the read-only attempt fails like
                        // the read-write one. `read_only_file` would refuse only the first and let
                        // the retry succeed.
                        s.tables["TakipData.DB"].open_result = NoWriteAccess;
                        s.texts[NoWriteAccess] = "Cannot open the table for writing.";
                    },
                    "TakipData.DB", "Cannot open the table for writing."},
        FailureCase{"NoPassword",
                    [](Script& s) {
                        s.tables["TakipData.DB"].password = "secret";
                        s.texts[PasswordRequired] = "The table is password-protected.";
                        s.texts[engine::code::TableUnreadable] = "Cannot read the table.";
                        // The entry has no context, so the text of its own code becomes the second
                        // line of the message.
                        s.stack = {{engine::code::TableUnreadable, 13, ""}};
                    },
                    "TakipData.DB", "The table is password-protected.\r\nCannot read the table."}),
    [](const auto& info) { return std::string(info.param.name); });

// How the engine's two counts fare, and what both programs then count. The tool fails
// a table that neither count answers, with the reason, though it prints its -1 too.
struct CountCase {
    const char* name;
    engine::Result exact;
    engine::Result plain;
    bool read_only_file;
    std::int32_t expected;
    engine::CountMethod method;
    engine::Result code; // the outcome's code
    const char* err;     // what the tool says on standard error
    const char* failure; // the outcome's words, with the engine's texts for CorruptHeader and CountSkipped
};

void PrintTo(const CountCase& c, std::ostream* os) {
    *os << c.name;
}

class OneCountTest : public SessionTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(OneCountTest, BothCountAlike) {
    const CountCase& c = GetParam();
    auto arrange = [&c](Script& s) {
        Script::Table& file = s.tables["TakipData.DB"];
        file.records = 42;
        file.plain_records = 40;
        file.exact_result = c.exact;
        file.plain_result = c.plain;
        file.read_only_file = c.read_only_file;
    };
    arrange(script);
    TTable& table = AddTable("Table1", "TakipData.DB", "/data");
    table.Open();
    EXPECT_EQ(table.RecordCount(), c.expected);

    Script tool_script;
    arrange(tool_script);
    ScriptedEngine engine(tool_script);
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(dbengine::CountCommand(engine, out, err).Run("/data", {"TakipData.DB"}, nullptr),
              c.err[0] == '\0' ? 0 : 1);
    EXPECT_EQ(err.str(), c.err);
    EXPECT_EQ(out.str(), "TakipData.DB\t" + std::to_string(c.expected) + "\n");
    EXPECT_EQ(tool_script.Calls("OpenTable"), script.Calls("OpenTable"));
    EXPECT_EQ(tool_script.Calls("OpenDatabase"), script.Calls("OpenDatabase"));
    EXPECT_EQ(tool_script.Calls("OpenDatabase"),
              std::vector<std::string>{"OpenDatabase name= dir=/data mode=0 share=0"});
}

TEST_P(OneCountTest, TheOutcomeSaysWhichCountAnswered) {
    const CountCase& c = GetParam();
    Script::Table& file = script.tables["TakipData.DB"];
    file.records = 42;
    file.plain_records = 40;
    file.exact_result = c.exact;
    file.plain_result = c.plain;
    file.read_only_file = c.read_only_file;
    script.texts[engine::code::CorruptHeader] = "The file is not a table.";
    script.texts[engine::code::CountSkipped] = "Too many rows to count exactly.";
    script.stack = {{engine::code::CorruptHeader, 0, "/data/TakipData.DB"}};
    TTable& table = AddTable("Table1", "TakipData.DB", "/data");
    table.Open();

    engine::Engine& engine = TSession::Default()->Engine();
    engine::OpenTableArgs args;
    args.database = TSession::Default()->FindDatabase("/data")->Handle();
    args.table_name = "TakipData.DB";
    engine::CursorHandle cursor = engine::CursorHandle::Null;
    ASSERT_EQ(engine::OpenTableOrReadOnly(engine, args, &cursor), engine::code::Ok);
    const engine::CountOutcome outcome = engine::CountTable(engine, cursor);
    engine.CloseCursor(&cursor);
    EXPECT_EQ(outcome.records, c.expected);
    EXPECT_EQ(outcome.method, c.method);
    EXPECT_EQ(outcome.code, c.code);
    EXPECT_EQ(outcome.failure, c.failure);
}

using engine::CountMethod;
INSTANTIATE_TEST_SUITE_P(
    Counts, OneCountTest,
    ::testing::Values(
        CountCase{"Exact", engine::code::Ok, engine::code::Ok, false, 42, CountMethod::Exact,
                  engine::code::Ok, "", ""},
        CountCase{"Plain", engine::code::TableGone, engine::code::Ok, false, 40, CountMethod::Plain,
                  engine::code::TableGone, "", ""},
        // The exact count's reason is the table's own, and survives the
        // plain count's failure.
        CountCase{"None", engine::code::TableGone, engine::code::CorruptHeader, false, -1, CountMethod::None,
                  engine::code::TableGone, "dbengine: TakipData.DB: BDE error $2714\n",
                  "BDE error $2714\r\n/data/TakipData.DB"},
        // So does a count too large to show, and a count the server did not let
        // the login make, when the server's statistics know nothing of the table.
        CountCase{"NoneAfterATooLargeCount", engine::code::CountTooLarge, engine::code::NoStatistics, false,
                  -1, CountMethod::None, engine::code::CountTooLarge,
                  "dbengine: TakipData.DB: BDE error $2c08\n", "BDE error $2c08\r\n/data/TakipData.DB"},
        CountCase{"NoneAfterARefusedCount", engine::code::ServerRejected, engine::code::NoStatistics, false,
                  -1, CountMethod::None, engine::code::ServerRejected,
                  "dbengine: TakipData.DB: BDE error $2c03\n", "BDE error $2c03\r\n/data/TakipData.DB"},
        // The exact count only sent the count to the plain one: the plain
        // count's reason, then why there was no exact count.
        CountCase{"NoneAfterASkippedCount", engine::code::CountSkipped, engine::code::CorruptHeader, false,
                  -1, CountMethod::None, engine::code::CorruptHeader,
                  "dbengine: TakipData.DB: BDE error $2101\n",
                  "The file is not a table.\r\n/data/TakipData.DB\r\nToo many rows to count exactly."},
        CountCase{"ReadOnlyFile", engine::code::Ok, engine::code::Ok, true, 42, CountMethod::Exact,
                  engine::code::Ok, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A watch tells a table counted by its plain count, the server's estimate, once with the
// reason, and its return to the exact count once; a round that counts as the one before
// says nothing.
TEST(WatchLogTest, ATableCountedByItsPlainCountIsToldOnceAndSoIsItsReturn) {
    Script script;
    Script::Table& table = script.tables["TakipData.DB"];
    table.records = 42;
    table.plain_records = 40;
    table.exact_result = engine::code::CountSkipped;
    ScriptedEngine engine(script);
    std::ostringstream out;
    std::ostringstream err;
    int rounds = 0;
    // Rounds 1 and 2 fall back, 3 and 4 count exactly, 5 fails, 6 falls back.
    const auto next = [&](dbengine::CountCommand::Clock::time_point) {
        ++rounds;
        table.exact_result = rounds == 2 || rounds == 3 ? engine::code::Ok : engine::code::CountSkipped;
        table.plain_result = rounds == 4 ? engine::code::TableGone : engine::code::Ok;
        return rounds == 6;
    };
    EXPECT_EQ(dbengine::CountCommand(engine, out, err)
                  .Watch("/data", {"TakipData.DB"}, nullptr, {}, std::chrono::seconds(0), next),
              0);
    const std::string plain =
        "counted by its plain count: " + std::string(engine::ErrorText(engine::code::CountSkipped));
    EXPECT_EQ(err.str(), "dbengine: TakipData.DB: " + plain +
                             "\ndbengine: TakipData.DB: counted exactly again\n" +
                             "dbengine: TakipData.DB: BDE error $2714\n" +
                             "dbengine: TakipData.DB: counted again, by its plain count: " +
                             std::string(engine::ErrorText(engine::code::CountSkipped)) + "\n");
}

} // namespace
} // namespace tables::test
