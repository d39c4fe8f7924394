#include "HostileServerFixture.h"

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

// The healthy answer with its row sent twice.
Answerer Twice() {
    return [](const Statement& statement) {
        Reply reply = HostileServerFixture::Catalog().Answer(statement);
        reply.repeat = 2;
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
// table opened, the codes of its exact and its plain count.
struct WrongAnswer {
    const char* name;
    std::vector<Asked> spoiled;
    Answerer answer;
    engine::Result open = code::Ok;
    engine::Result exact = code::ServerAnswerInvalid;
    engine::Result plain = code::ServerAnswerInvalid;
};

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
    {"LookUpWithZeroByteInName", {Asked::LookUp}, WithCell(2, std::string("Takip\0Data", 10)),
     code::ServerAnswerInvalid},
    {"CountsOfNoColumns", Counts, Narrowed(0)},
    {"CountsOfOneColumn", Counts, Narrowed(1)},
    {"CountsOfTwoColumns", Counts, Narrowed(2)},
    {"CountsOfTwoRows", Counts, Twice()},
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
        EXPECT_EQ(plain_code, wrong.plain) << ErrorTexts(plain_code);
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
    EXPECT_EQ(TerminalControls(run.err), "");
}

INSTANTIATE_TEST_SUITE_P(Answers, HostileAnswerTest, ::testing::ValuesIn(WrongAnswers),
                         [](const ::testing::TestParamInfo<WrongAnswer>& info) { return info.param.name; });

TEST_F(HostileAnswerTest, AHealthyServerIsCounted) {
    Serve(Healthy());
    ASSERT_EQ(OpenDatabase(), code::Ok) << ErrorTexts(code::Ok);
    for (const auto& [table, rows] : {std::pair{"TakipData.DB", 3}, {"TakipData2.DB", 5}, {"TakipData4.DB", 7}}) {
        engine::CursorHandle cursor = engine::CursorHandle::Null;
        ASSERT_EQ(Open(table, &cursor), code::Ok) << ErrorTexts(code::Ok);
        std::int32_t count = -1;
        EXPECT_EQ(engine_->GetExactRecordCount(cursor, &count), code::Ok);
        EXPECT_EQ(count, rows);
        EXPECT_EQ(engine_->GetRecordCount(cursor, &count), code::Ok);
        EXPECT_EQ(count, rows);
    }
    const ToolRun run = Tool({"count", "--password-stdin", "Vorn2002", "TakipData.DB", "TakipData4.DB"}, "\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "TakipData.DB\t3\nTakipData4.DB\t7\n");
    EXPECT_EQ(run.err, "");
}

} // namespace
} // namespace pgtest
