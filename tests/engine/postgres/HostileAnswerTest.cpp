#include "HostileServerFixture.h"
#include "ToolProcess.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <thread>

namespace pgtest {
namespace {

namespace code = engine::code;
using fakepg::Asked;
using fakepg::Cell;
using fakepg::Reply;
using fakepg::Row;
using fakepg::Statement;
using Answerer = HostileServerFixture::Answerer;

// The healthy answer cut to its first `columns` columns.
Answerer Narrowed(int columns) {
    return [columns](const Statement& statement) {
        Reply reply = HostileServerFixture::Catalog().Answer(statement);
        const auto keep = static_cast<std::size_t>(columns);
        reply.columns.resize(std::min(keep, reply.columns.size()));
        for (Row& row : reply.rows) {
            row.resize(std::min(keep, row.size()));
        }
        return reply;
    };
}

// The healthy answer with every number of rows in it replaced by `rows`.
Answerer Saying(const Cell& rows) {
    return [rows](const Statement& statement) {
        Reply reply = HostileServerFixture::Catalog().Answer(statement);
        const bool statistics = fakepg::Classify(statement.sql) == Asked::Statistics;
        for (Row& row : reply.rows) {
            row[2] = rows;
            if (statistics) {
                row[4] = rows;
            }
        }
        return reply;
    };
}

// The healthy answer whose rows hold fewer cells than its description names.
Answerer RowsShorterThanDescribed() {
    return [](const Statement& statement) {
        Reply reply = HostileServerFixture::Catalog().Answer(statement);
        for (Row& row : reply.rows) {
            row.pop_back();
        }
        return reply;
    };
}

// The healthy answer with its row sent twice.
Answerer Twice() {
    return [](const Statement& statement) {
        Reply reply = HostileServerFixture::Catalog().Answer(statement);
        reply.repeat = 2;
        return reply;
    };
}

// The healthy answer, then the same again as a second answer to the one statement.
Answerer TwoAnswers() {
    return [](const Statement& statement) {
        Reply reply = HostileServerFixture::Catalog().Answer(statement);
        reply.twice = true;
        return reply;
    };
}

// The healthy answer with cell `column` of its row replaced by `value`.
Answerer WithCell(std::size_t column, const Cell& value) {
    return [column, value](const Statement& statement) {
        Reply reply = HostileServerFixture::Catalog().Answer(statement);
        for (Row& row : reply.rows) {
            row[column] = value;
        }
        return reply;
    };
}

Answerer Empty() {
    return [](const Statement& statement) {
        Reply reply = HostileServerFixture::Catalog().Answer(statement);
        reply.rows.clear();
        return reply;
    };
}

// One wrong answer and what the engine makes of it: the open's code, and, when the
// table opened, the codes of its exact and its plain count. When the exact count's
// answer made the engine drop the connection (`remade`), the plain count meets either
// the connection still being made (ServerLost) or, once it is back, the same answer.
struct WrongAnswer {
    const char* name;
    std::vector<Asked> spoiled;
    Answerer answer;
    engine::Result open = code::Ok;
    engine::Result exact = code::ServerAnswerInvalid;
    engine::Result plain = code::ServerAnswerInvalid;
    bool remade = false;
};

constexpr bool Remade = true;

const std::vector<Asked> Counts = {Asked::Count, Asked::Statistics};

const WrongAnswer WrongAnswers[] = {
    {"LookUpOfNoColumns", {Asked::LookUp}, Narrowed(0), code::ServerAnswerInvalid},
    {"LookUpOfOneColumn", {Asked::LookUp}, Narrowed(1), code::ServerAnswerInvalid},
    {"LookUpOfSevenColumns", {Asked::LookUp}, Narrowed(7), code::ServerAnswerInvalid},
    {"LookUpWithNullKind", {Asked::LookUp}, WithCell(3, std::nullopt), code::ServerAnswerInvalid},
    {"LookUpWithNullFlag", {Asked::LookUp}, WithCell(4, std::nullopt), code::ServerAnswerInvalid},
    {"LookUpWithWordForNumber", {Asked::LookUp}, WithCell(0, "sixteen"), code::ServerAnswerInvalid},
    {"LookUpWithNegativeNumber", {Asked::LookUp}, WithCell(0, "-16384"), code::ServerAnswerInvalid},
    {"LookUpWithNeitherTrueNorFalse", {Asked::LookUp}, WithCell(6, "maybe"), code::ServerAnswerInvalid},
    {"LookUpWithZeroByteInName",
     {Asked::LookUp},
     WithCell(2, std::string("Takip\0Data", 10)),
     code::ServerAnswerInvalid},
    {"LookUpWithAHugeName",
     {Asked::LookUp},
     WithCell(2, std::string(100'000, 'x')),
     code::ServerAnswerInvalid},
    {"CountsOfNoColumns", Counts, Narrowed(0)},
    {"CountsOfOneColumn", Counts, Narrowed(1)},
    {"CountsOfTwoColumns", Counts, Narrowed(2)},
    {"CountsOfRowsShorterThanDescribed", Counts, RowsShorterThanDescribed()},
    // Rows or answers past those asked for are not read: the connection is dropped and made anew.
    {"CountsOfTwoRows", Counts, Twice(), code::Ok, code::ServerAnswerInvalid, code::ServerAnswerInvalid,
     Remade},
    {"CountsInTwoAnswers", Counts, TwoAnswers(), code::Ok, code::ServerAnswerInvalid,
     code::ServerAnswerInvalid, Remade},
    {"CountsOfMinusOne", Counts, Saying("-1")},
    {"CountsOfMinusFive", Counts, Saying("-5")},
    {"CountsOfWord", Counts, Saying("abc")},
    {"CountsOfEmptyText", Counts, Saying("")},
    {"CountsInExponentForm", Counts, Saying("1e9")},
    {"CountsWithFraction", Counts, Saying("3.5")},
    {"CountsWithPlusSign", Counts, Saying("+3")},
    {"CountsWithSpaces", Counts, Saying(" 3 ")},
    {"CountsBeyondSixtyFourBits", Counts, Saying("99999999999999999999")},
    {"CountsBeyondThirtyTwoBits", Counts, Saying("3000000000"), code::Ok, code::CountTooLarge,
     code::CountTooLarge},
    // A null count is the server's word that the table is past the exact count's limit;
    // a null in the statistics is no number at all.
    {"CountsOfNull", Counts, Saying(std::nullopt), code::Ok, code::CountSkipped, code::ServerAnswerInvalid},
    {"CountsWithNullFlag", {Asked::Statistics}, WithCell(3, std::nullopt), code::Ok, code::Ok},
    {"CountsOfNoRows", Counts, Empty(), code::Ok, code::TableGone, code::TableGone},
};

// Names the case in gtest's messages instead of dumping its bytes.
void PrintTo(const WrongAnswer& wrong, std::ostream* out) {
    *out << wrong.name;
}

class HostileAnswerTest : public HostileServerFixture, public ::testing::WithParamInterface<WrongAnswer> {};

TEST_P(HostileAnswerTest, FailsWithItsOwnCodeAndNeverMakesUpACount) {
    const WrongAnswer& wrong = GetParam();
    Serve(Spoiling(wrong.spoiled, wrong.answer));
    ASSERT_EQ(OpenDatabase(), code::Ok) << ErrorTexts(code::Ok);
    engine::CursorHandle cursor = engine::CursorHandle::Null;
    const engine::Result opened = Open("TakipData.DB", &cursor);
    ASSERT_EQ(opened, wrong.open) << ErrorTexts(opened);
    const bool all_fail = wrong.open != code::Ok || (wrong.exact != code::Ok && wrong.plain != code::Ok);
    if (wrong.open == code::Ok) {
        std::int32_t exact = -1;
        const engine::Result exact_code = engine_->GetExactRecordCount(cursor, &exact);
        EXPECT_EQ(exact_code, wrong.exact) << ErrorTexts(exact_code);
        EXPECT_EQ(exact, exact_code == code::Ok ? 3 : -1);
        EXPECT_EQ(TerminalControls(ErrorTexts(exact_code)), "");
        std::int32_t plain = -1;
        const engine::Result plain_code = engine_->GetRecordCount(cursor, &plain);
        if (!wrong.remade || plain_code != code::ServerLost) {
            EXPECT_EQ(plain_code, wrong.plain) << ErrorTexts(plain_code);
        }
        EXPECT_EQ(plain, plain_code == code::Ok ? 3 : -1);
    } else {
        EXPECT_EQ(cursor, engine::CursorHandle::Null);
    }

    const ToolRun run = Count("TakipData.DB");
    if (all_fail) {
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.out, "TakipData.DB\t-1\n");
        EXPECT_NE(run.err.find("dbengine: TakipData.DB: "), std::string::npos) << run.err;
    } else {
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "TakipData.DB\t3\n");
    }
    EXPECT_EQ(TerminalControls(run.err), "") << run.err;
}

INSTANTIATE_TEST_SUITE_P(Answers, HostileAnswerTest, ::testing::ValuesIn(WrongAnswers),
                         [](const ::testing::TestParamInfo<WrongAnswer>& info) { return info.param.name; });

TEST_F(HostileAnswerTest, AHealthyServerIsCounted) {
    Serve(Healthy());
    ASSERT_EQ(OpenDatabase(), code::Ok) << ErrorTexts(code::Ok);
    for (const auto& [table, rows] :
         {std::pair{"TakipData.DB", 3}, {"TakipData2.DB", 5}, {"TakipData4.DB", 7}}) {
        engine::CursorHandle cursor = engine::CursorHandle::Null;
        ASSERT_EQ(Open(table, &cursor), code::Ok) << ErrorTexts(code::Ok);
        std::int32_t count = -1;
        EXPECT_EQ(engine_->GetExactRecordCount(cursor, &count), code::Ok);
        EXPECT_EQ(count, rows);
        EXPECT_EQ(engine_->GetRecordCount(cursor, &count), code::Ok);
        EXPECT_EQ(count, rows);
    }
    const ToolRun run =
        Tool({"count", "--password-stdin", "Vorn2002", "TakipData.DB", "TakipData4.DB"}, "\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "TakipData.DB\t3\nTakipData4.DB\t7\n");
    EXPECT_EQ(run.err, "");
}

// Texts meant to act on a terminal: set its title, clear it, colour it, ring it, in the
// 7-bit and the 8-bit (C1) forms, and bytes that are not UTF-8.
const std::string TerminalAttack = "\x1b]0;owned\x07\x1b[2J\x1b[31mred\x1b[0m \xc2\x9b"
                                   "2J \x9b"
                                   "1m\x07\x7f\r end";

std::string ThousandLines() {
    std::string text;
    for (int line = 1; line <= 1000; ++line) {
        text += "line " + std::to_string(line) + " of a message that never ends\n";
    }
    return text;
}

// An answer that never makes a count: the engine's code for the exact count, and both
// counts and dbengine fail with a short, clean reason.
struct BrokenAnswer {
    const char* name;
    Answerer answer;
    engine::Result exact;
};

Answerer Failing(fakepg::Fate fate) {
    return [fate](const Statement& statement) {
        Reply reply = HostileServerFixture::Catalog().Answer(statement);
        reply.fate = fate;
        return reply;
    };
}

Answerer Refusing(const std::string& message, const std::string& detail) {
    return [message, detail](const Statement&) {
        Reply reply = Reply::Error("XX000", message);
        reply.error->detail = detail;
        reply.error->hint = detail;
        return reply;
    };
}

const BrokenAnswer BrokenAnswers[] = {
    {"CutInTheMiddleOfARow", Failing(fakepg::Fate::CutMidRow), code::ServerLost},
    // The caller is not held for the answer: the count says the server has not answered
    // yet; dbengine, which may wait, waits the count timeout and says so.
    {"NeverComes", Failing(fakepg::Fate::Silence), code::ServerBusy},
    {"ErrorWithTerminalControls", Refusing(TerminalAttack, TerminalAttack), code::ServerRejected},
    {"ErrorOfAThousandLines", Refusing(ThousandLines(), ThousandLines()), code::ServerRejected},
    {"ErrorOfAMegabyteLine", Refusing(std::string(1 << 20, 'x'), {}), code::ServerRejected},
};

void PrintTo(const BrokenAnswer& broken, std::ostream* out) {
    *out << broken.name;
}

class BrokenAnswerTest : public HostileServerFixture, public ::testing::WithParamInterface<BrokenAnswer> {};

TEST_P(BrokenAnswerTest, GivesNoCountAndAShortCleanReason) {
    Serve(Spoiling(Counts, GetParam().answer), "SSL MODE = disable\nCOUNT TIMEOUT = 300\n");
    ASSERT_EQ(OpenDatabase(), code::Ok) << ErrorTexts(code::Ok);
    engine::CursorHandle cursor = engine::CursorHandle::Null;
    ASSERT_EQ(Open("TakipData.DB", &cursor), code::Ok);
    std::int32_t count = -1;
    const engine::Result exact = engine_->GetExactRecordCount(cursor, &count);
    EXPECT_EQ(exact, GetParam().exact) << ErrorTexts(exact);
    const std::string texts = ErrorTexts(exact);
    EXPECT_EQ(TerminalControls(texts), "") << texts;
    EXPECT_LT(texts.size(), 4096U);
    EXPECT_NE(engine_->GetRecordCount(cursor, &count), code::Ok);
    EXPECT_EQ(count, -1);

    const ToolRun run = Count("TakipData.DB");
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, "TakipData.DB\t-1\n");
    EXPECT_EQ(TerminalControls(run.err), "") << run.err;
    EXPECT_NE(run.err.find("dbengine: TakipData.DB: "), std::string::npos) << run.err;
    EXPECT_LT(run.err.size(), 4096U);
}

INSTANTIATE_TEST_SUITE_P(Answers, BrokenAnswerTest, ::testing::ValuesIn(BrokenAnswers),
                         [](const ::testing::TestParamInfo<BrokenAnswer>& info) { return info.param.name; });

// However long the alias lets a count run, a server that never answers holds the
// window's engine only within its budget: on every tick each table's counts fail at once
// with ServerBusy (were they to wait for the count timeout of ten minutes, this test
// would not end), and none of them waits behind another.
TEST_F(HostileAnswerTest, AReplyThatNeverComesHoldsNoTick) {
    Serve(Spoiling(Counts, Failing(fakepg::Fate::Silence)), "SSL MODE = disable\nCOUNT TIMEOUT = 600000\n");
    ASSERT_EQ(OpenDatabase(), code::Ok) << ErrorTexts(code::Ok);
    std::vector<engine::CursorHandle> cursors;
    for (const char* table : {"TakipData.DB", "TakipData2.DB", "TakipData4.DB"}) {
        cursors.push_back(engine::CursorHandle::Null);
        ASSERT_EQ(Open(table, &cursors.back()), code::Ok) << ErrorTexts(code::Ok);
    }
    for (int tick = 0; tick < 3; ++tick) {
        for (const engine::CursorHandle cursor : cursors) {
            std::int32_t count = -1;
            const engine::Result exact = engine_->GetExactRecordCount(cursor, &count);
            EXPECT_EQ(exact, code::ServerBusy) << tick << " " << ErrorTexts(exact);
            EXPECT_EQ(count, -1);
            const engine::Result plain = engine_->GetRecordCount(cursor, &count);
            EXPECT_EQ(plain, code::ServerBusy) << tick << " " << ErrorTexts(plain);
            EXPECT_EQ(count, -1);
            EXPECT_EQ(TerminalControls(ErrorTexts(plain)), "");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

// An answer cut off in the middle costs no count: it is made again at once on a new
// connection, and so is the next tick's, on that one.
TEST_F(HostileAnswerTest, ACountWhoseConnectionDroppedIsMadeAgainOnANewOne) {
    const auto cut = std::make_shared<std::atomic<bool>>(false);
    Serve(Spoiling({Asked::Count}, [cut](const Statement& statement) {
        Reply reply = Catalog().Answer(statement);
        if (!cut->exchange(true)) {
            reply.fate = fakepg::Fate::CutMidRow;
        }
        return reply;
    }));
    ASSERT_EQ(OpenDatabase(), code::Ok) << ErrorTexts(code::Ok);
    engine::CursorHandle cursor = engine::CursorHandle::Null;
    ASSERT_EQ(Open("TakipData.DB", &cursor), code::Ok);
    for (int tick = 0; tick < 2; ++tick) {
        SCOPED_TRACE(tick);
        std::int32_t count = -1;
        const engine::Result result = engine_->GetExactRecordCount(cursor, &count);
        EXPECT_EQ(result, code::Ok) << ErrorTexts(result);
        EXPECT_EQ(count, 3);
        // The next tick, as the window's timer would give it.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_EQ(server_->Received().connections, 2);
}

TEST_F(HostileAnswerTest, AFloodOfNoticesIsNotShown) {
    Serve(Spoiling(Counts, [](const Statement& statement) {
        Reply reply = Catalog().Answer(statement);
        fakepg::ServerText notice{
            "NOTICE", "00000", TerminalAttack + std::string(300, 'n'), TerminalAttack, {}};
        reply.notices.assign(5000, notice);
        return reply;
    }));
    ASSERT_EQ(OpenDatabase(), code::Ok) << ErrorTexts(code::Ok);
    engine::CursorHandle cursor = engine::CursorHandle::Null;
    ASSERT_EQ(Open("TakipData.DB", &cursor), code::Ok);
    std::int32_t count = -1;
    EXPECT_EQ(engine_->GetExactRecordCount(cursor, &count), code::Ok);
    EXPECT_EQ(count, 3);

    const ToolRun run = Count("TakipData.DB");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "TakipData.DB\t3\n");
    EXPECT_LT(run.err.size(), 1024U);
    EXPECT_EQ(TerminalControls(run.err), "") << run.err;
}

TEST_F(HostileAnswerTest, ALookUpOfAMillionRowsIsNotHeld) {
    Serve(Healthy());
    const ToolRun healthy = Count("TakipData.DB");
    ASSERT_EQ(healthy.status, 0) << healthy.err;

    // With time enough to take in the whole answer, as the tool took 361 MB with it.
    Serve(Spoiling({Asked::LookUp},
                   [](const Statement& statement) {
                       Reply reply = Catalog().Answer(statement);
                       reply.repeat = 1'000'000;
                       return reply;
                   }),
          "SSL MODE = disable\nCOUNT TIMEOUT = 5000\n");
    ASSERT_EQ(OpenDatabase(), code::Ok) << ErrorTexts(code::Ok);
    engine::CursorHandle cursor = engine::CursorHandle::Null;
    const engine::Result opened = Open("TakipData.DB", &cursor);
    EXPECT_EQ(opened, code::ServerAnswerInvalid) << ErrorTexts(opened);

    const ToolRun run = Count("TakipData.DB");
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, "TakipData.DB\t-1\n");
    // The whole answer would take some 60 MB.
    EXPECT_LT(run.max_resident_kb, healthy.max_resident_kb + 16 * 1024);
}

TEST_F(HostileAnswerTest, AWatchTellsAFailureOnceAndGoesOn) {
    const auto refusing = std::make_shared<std::atomic<bool>>(true);
    Serve(Spoiling(Counts, [refusing](const Statement& statement) {
        return refusing->load() ? Refusing(TerminalAttack, TerminalAttack)(statement)
                                : Catalog().Answer(statement);
    }));
    ToolProcess watch(DBENGINE_TOOL,
                      {"count", "--password-stdin", "--watch", "1", "Vorn2002", "TakipData.DB"},
                      folder_ / "watch-err");
    for (int round = 0; round < 3; ++round) {
        const std::optional<std::string> line = watch.ReadLine(std::chrono::seconds(10));
        ASSERT_TRUE(line.has_value()) << folder_.Read("watch-err");
        EXPECT_EQ(line->substr(line->find('\t')), "\t-1");
    }
    refusing->store(false);
    bool counted = false;
    for (int round = 0; round < 10 && !counted; ++round) {
        const std::optional<std::string> line = watch.ReadLine(std::chrono::seconds(10));
        ASSERT_TRUE(line.has_value()) << folder_.Read("watch-err");
        counted = line->substr(line->find('\t')) == "\t3";
    }
    EXPECT_TRUE(counted);
    watch.Signal(SIGINT);
    EXPECT_EQ(watch.Wait(std::chrono::seconds(10)), 0);

    const std::string err = folder_.Read("watch-err");
    EXPECT_EQ(TerminalControls(err), "") << err;
    const std::string told = "dbengine: TakipData.DB: ";
    const std::size_t first = err.find(told);
    ASSERT_NE(first, std::string::npos) << err;
    // Once when the failure starts and once when the table is counted again.
    const std::size_t second = err.find(told, first + 1);
    ASSERT_NE(second, std::string::npos) << err;
    EXPECT_EQ(err.substr(second), told + "counted again\n");
}

} // namespace
} // namespace pgtest
