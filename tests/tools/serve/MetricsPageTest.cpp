#include "dbengine/serve/MetricsPage.h"

#include "MetricsText.h"
#include "dbengine/serve/MetricsFormatter.h"
#include "dbengine/serve/Snapshot.h"

#include <gtest/gtest.h>
#include <prometheus/text_serializer.h>
#include <sstream>

// The text of /metrics as rounds of counts leave it.
namespace {

using namespace std::chrono_literals;
using dbengine::MetricsPage;
using dbengine::ServeOptions;
using dbengine::Snapshot;
using engine::CountMethod;
using engine::CountOutcome;
namespace code = engine::code;

CountOutcome Exact(std::int32_t records) {
    return {records, CountMethod::Exact, code::Ok, {}};
}

CountOutcome Plain(std::int32_t records) {
    return {records, CountMethod::Plain, code::CountSkipped, {}};
}

CountOutcome Failed(engine::Result result) {
    return {-1, CountMethod::None, result, "Table does not exist.\r\n/data/T.DB"};
}

const std::chrono::system_clock::time_point Noon{std::chrono::seconds(1'766'577'600)};

class MetricsPageTest : public testing::Test {
protected:
    // One finished round of the alias "Vorn2002" with `outcomes`, `minutes` after noon.
    std::vector<Snapshot::Change> Round(const std::vector<CountOutcome>& outcomes, int minutes = 0) {
        snapshot_.BeginRound(0, Snapshot::Clock::now() + 15s);
        return snapshot_.FinishRound(0, outcomes, 25ms, Noon + std::chrono::minutes(minutes));
    }
    std::map<std::string, std::string> Of(const std::string& metric) {
        return Samples(*page_.Text(), metric);
    }

    Snapshot snapshot_{std::vector<ServeOptions::Target>{{"Vorn2002", {"A.DB", "B.DB"}}}};
    MetricsPage page_{snapshot_, "1.2.3"};
};

constexpr const char* A = R"(alias="Vorn2002",table="A.DB")";
constexpr const char* B = R"(alias="Vorn2002",table="B.DB")";

TEST_F(MetricsPageTest, BeforeTheFirstRoundOnlyTheBuildAndTheCountersShow) {
    const std::string text = *page_.Text();
    EXPECT_EQ(Of("dbengine_build_info"), (std::map<std::string, std::string>{{R"(version="1.2.3")", "1"}}));
    EXPECT_EQ(Of("dbengine_rounds_total"),
              (std::map<std::string, std::string>{{R"(alias="Vorn2002")", "0"}}));
    EXPECT_TRUE(Of("dbengine_table_up").empty()) << text;
    EXPECT_TRUE(Of("dbengine_table_records").empty()) << text;
    EXPECT_NE(text.find("# TYPE dbengine_rounds_total counter\n"), std::string::npos) << text;
}

TEST_F(MetricsPageTest, ExactAndPlainCountsNameTheirMethod) {
    // A table counted by its plain count, the server's estimate, is told once in the log.
    const std::vector<Snapshot::Change> told = Round({Exact(1234), Plain(77)});
    ASSERT_EQ(told.size(), 1U);
    EXPECT_EQ(told[0].table, "B.DB");
    EXPECT_TRUE(told[0].up);
    EXPECT_EQ(told[0].method, engine::CountMethod::Plain);
    EXPECT_TRUE(Round({Exact(1234), Plain(77)}).empty());
    EXPECT_EQ(Of("dbengine_table_records"), (std::map<std::string, std::string>{{A, "1234"}, {B, "77"}}));
    EXPECT_EQ(Of("dbengine_table_up"), (std::map<std::string, std::string>{{A, "1"}, {B, "1"}}));
    EXPECT_EQ(Of("dbengine_table_count_method"),
              (std::map<std::string, std::string>{{std::string(A) + R"(,method="exact")", "1"},
                                                  {std::string(A) + R"(,method="plain")", "0"},
                                                  {std::string(B) + R"(,method="exact")", "0"},
                                                  {std::string(B) + R"(,method="plain")", "1"}}));
    EXPECT_EQ(Of("dbengine_table_last_success_timestamp_seconds"),
              (std::map<std::string, std::string>{{A, "1766577600"}, {B, "1766577600"}}));
    EXPECT_TRUE(Of("dbengine_table_failure_info").empty());
    EXPECT_EQ(Of("dbengine_round_duration_seconds"),
              (std::map<std::string, std::string>{{R"(alias="Vorn2002")", "0.025"}}));
    EXPECT_EQ(Of("dbengine_round_failures_total").at(R"(alias="Vorn2002")"), "0");
}

TEST_F(MetricsPageTest, AFailingTableHasNoCountUntilItComesBack) {
    Round({Exact(10), Exact(20)});
    const std::vector<Snapshot::Change> failed = Round({Exact(11), Failed(code::TableNotFound)}, 1);
    ASSERT_EQ(failed.size(), 1U);
    EXPECT_EQ(failed[0].table, "B.DB");
    EXPECT_FALSE(failed[0].up);

    // The last good value is gone, not kept looking fresh; the time of the last good count
    // stays, so that an alert can tell how long the table has been unreadable.
    EXPECT_EQ(Of("dbengine_table_records"), (std::map<std::string, std::string>{{A, "11"}}));
    EXPECT_EQ(Of("dbengine_table_up"), (std::map<std::string, std::string>{{A, "1"}, {B, "0"}}));
    EXPECT_EQ(Of("dbengine_table_failure_info"),
              (std::map<std::string, std::string>{
                  {std::string(B) + R"(,code="0x2712",reason="TableNotFound")", "1"}}));
    EXPECT_EQ(Of("dbengine_table_last_success_timestamp_seconds"),
              (std::map<std::string, std::string>{{A, "1766577660"}, {B, "1766577600"}}));
    EXPECT_EQ(Of("dbengine_table_count_method").count(std::string(B) + R"(,method="exact")"), 0U);
    // The failure's words, which may name paths, reach the log only.
    EXPECT_EQ(page_.Text()->find("/data/T.DB"), std::string::npos);

    // A second round with the same failure tells nothing new.
    EXPECT_TRUE(Round({Exact(12), Failed(code::TableNotFound)}, 2).empty());
    const std::vector<Snapshot::Change> back = Round({Exact(13), Plain(25)}, 3);
    ASSERT_EQ(back.size(), 1U);
    EXPECT_TRUE(back[0].up);
    EXPECT_EQ(Of("dbengine_table_records"), (std::map<std::string, std::string>{{A, "13"}, {B, "25"}}));
    EXPECT_TRUE(Of("dbengine_table_failure_info").empty());
    EXPECT_EQ(Of("dbengine_rounds_total").at(R"(alias="Vorn2002")"), "4");
    EXPECT_EQ(Of("dbengine_round_failures_total").at(R"(alias="Vorn2002")"), "2");
}

TEST_F(MetricsPageTest, ATableThatNeverCountedHasNoTimeOfSuccess) {
    Round({Failed(code::TableNotFound), Exact(1)});
    EXPECT_EQ(Of("dbengine_table_last_success_timestamp_seconds"),
              (std::map<std::string, std::string>{{B, "1766577600"}}));
    EXPECT_EQ(Of("dbengine_table_up").at(A), "0");
}

TEST_F(MetricsPageTest, ARoundPastItsDeadlineMarksItsTablesDown) {
    Round({Exact(5), Exact(6)});
    const auto began = Snapshot::Clock::now();
    snapshot_.BeginRound(0, began + 1s);
    EXPECT_EQ(snapshot_.NextDeadline(), began + 1s);
    EXPECT_TRUE(snapshot_.Expire(began + 999ms).empty());
    EXPECT_EQ(Of("dbengine_table_up").at(A), "1");

    const std::vector<Snapshot::Change> overdue = snapshot_.Expire(began + 1s);
    EXPECT_EQ(overdue.size(), 2U);
    EXPECT_FALSE(snapshot_.NextDeadline().has_value());
    EXPECT_TRUE(Of("dbengine_table_records").empty());
    EXPECT_EQ(Of("dbengine_table_up"), (std::map<std::string, std::string>{{A, "0"}, {B, "0"}}));
    EXPECT_EQ(Of("dbengine_table_failure_info").at(std::string(A) + R"(,code="none",reason="Overdue")"), "1");
    // Told once, however often the deadline is looked at again.
    EXPECT_TRUE(snapshot_.Expire(began + 5s).empty());

    // The late round's end brings the tables back and counts as a failed round.
    const std::vector<Snapshot::Change> back =
        snapshot_.FinishRound(0, {Exact(7), Exact(8)}, 1500ms, Noon + 1min);
    EXPECT_EQ(back.size(), 2U);
    EXPECT_EQ(Of("dbengine_table_records"), (std::map<std::string, std::string>{{A, "7"}, {B, "8"}}));
    EXPECT_EQ(Of("dbengine_round_failures_total").at(R"(alias="Vorn2002")"), "1");
}

// Between rounds every scrape gets the very text made before, not a copy made again.
TEST_F(MetricsPageTest, TheTextIsMadeAgainOnlyWhenTheStateChanged) {
    Round({Exact(1), Exact(2)});
    const std::shared_ptr<const std::string> first = page_.Text();
    EXPECT_EQ(page_.Text(), first);
    Round({Exact(1), Exact(3)});
    const std::shared_ptr<const std::string> second = page_.Text();
    EXPECT_NE(second, first);
    EXPECT_NE(*second, *first);
}

// Both formats carry the same samples: OpenMetrics differs in its comments, in naming a
// counter's family without "_total", and in its end.
TEST_F(MetricsPageTest, OpenMetricsCarriesTheSameSamples) {
    Round({Exact(10), Exact(20)});
    Round({Plain(11), Failed(code::TableNotFound)}, 1);
    const std::string text = *page_.Text(MetricsPage::Kind::Text);
    const std::string open = *page_.Text(MetricsPage::Kind::OpenMetrics);
    const auto samples = [](const std::string& page) {
        std::vector<std::string> lines;
        std::istringstream in(page);
        for (std::string line; std::getline(in, line);) {
            if (!line.starts_with("#")) {
                lines.push_back(line);
            }
        }
        return lines;
    };
    EXPECT_FALSE(samples(text).empty());
    EXPECT_EQ(samples(open), samples(text)) << open;
    for (const char* line :
         {"# TYPE dbengine_rounds counter\n", "# TYPE dbengine_round_failures counter\n",
          "# TYPE dbengine_table_records gauge\n", "# UNIT dbengine_round_duration_seconds seconds\n",
          "# UNIT dbengine_table_last_success_timestamp_seconds seconds\n"}) {
        EXPECT_NE(open.find(line), std::string::npos) << line << open;
    }
    EXPECT_TRUE(open.ends_with("\n# EOF\n")) << open;
    EXPECT_EQ(text.find("# EOF"), std::string::npos);
    // Each format's text is made once a state, like the text format's.
    EXPECT_EQ(page_.Text(MetricsPage::Kind::OpenMetrics).get(),
              page_.Text(MetricsPage::Kind::OpenMetrics).get());
    Round({Plain(12), Exact(21)}, 2);
    EXPECT_NE(*page_.Text(MetricsPage::Kind::OpenMetrics), open);
}

// Table names are whatever bytes a folder or a server holds; each must come out as one
// well-formed label value.
TEST(MetricsLabelTest, HostileTableNamesAreEscapedAndMadeValidText) {
    struct Case {
        std::string name;
        std::string label; // as it appears between the quotes
    };
    const Case cases[] = {
        {"plain.DB", "plain.DB"},
        {"quote\"d", "quote\\\"d"},
        {"back\\slash", "back\\\\slash"},
        {"two\nlines", "two\\nlines"},
        {"} 1\nfake_metric{a=\"b", "} 1\\nfake_metric{a=\\\"b"},
        {"Takip\xC4\xB0", "Takip\xC4\xB0"},                     // well-formed UTF-8 stays
        {"cp1254 \xDD\xFE", "cp1254 \xEF\xBF\xBD\xEF\xBF\xBD"}, // stray bytes become U+FFFD
        {"cut \xE2\x82", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"overlong \xC0\xAF", "overlong \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"surrogate \xED\xA0\x80", "surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const Case& each : cases) {
        dbengine::AliasState alias;
        alias.name = "Vorn2002";
        dbengine::TableState table;
        table.name = each.name;
        table.phase = dbengine::TableState::Phase::Counted;
        table.records = 1;
        alias.tables.push_back(table);
        const std::string text =
            prometheus::TextSerializer().Serialize(dbengine::MetricsFormatter::Families({alias}));
        const std::string expected = "dbengine_table_up{alias=\"Vorn2002\",table=\"" + each.label + "\"} 1\n";
        EXPECT_NE(text.find(expected), std::string::npos) << each.label << "\n" << text;
        // Every line of the page is a comment or a sample of this exporter's own.
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
            const std::string line = text.substr(start, end - start);
            EXPECT_TRUE(line.starts_with("# ") || line.starts_with("dbengine_")) << line;
        }
    }
}

} // namespace
