#include "TestForm.h"
#include "forms/Exception.h"
#include "forms/TCGauge.h"

#include <QImage>
#include <QPainter>
#include <array>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace {

using forms::TCGauge;
constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t Min = std::numeric_limits<std::int32_t>::min();

struct PercentCase {
    std::int32_t min, max, progress;
    int percent;
};

void PrintTo(const PercentCase& c, std::ostream* os) {
    *os << c.progress << " of " << c.min << ".." << c.max;
}

class PercentDoneTest : public testing::TestWithParam<PercentCase> {};

TEST_P(PercentDoneTest, IsExactAndRoundedDown) {
    const PercentCase& c = GetParam();
    TCGauge gauge(nullptr);
    gauge.SetMaxValue(c.max);
    gauge.SetMinValue(c.min);
    gauge.SetProgress(c.progress);
    EXPECT_EQ(gauge.PercentDone(), c.percent);
}

INSTANTIATE_TEST_SUITE_P(Values, PercentDoneTest,
                         testing::Values(PercentCase{0, 40, 10, 25}, PercentCase{0, 3, 1, 33},
                                         PercentCase{0, 3, 2, 66}, PercentCase{0, 40, 39, 97},
                                         PercentCase{0, 40, 40, 100}, PercentCase{0, 100, 0, 0},
                                         PercentCase{0, Max, Max - 1, 99}, PercentCase{Min, Max, 0, 50},
                                         PercentCase{5, 5, 5, 0}));

// One value set on a gauge that starts at MinValue 0, `max` and `progress`.
struct RuleCase {
    const char* what;
    std::int32_t max, progress;
    enum { SetMin, SetMax, SetProgress } op;
    std::int32_t value;
    std::int32_t expect_max, expect_progress;
    bool expect_redrawn;
    const char* error;
};

void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << c.what;
}

class GaugeRuleTest : public testing::TestWithParam<RuleCase> {};

// What the gauge draws from its values as they are now.
QImage DrawnAlone(TCGauge& gauge) {
    QImage image(gauge.Width(), gauge.Height(), QImage::Format_RGB32);
    QPainter painter(&image);
    gauge.Paint(painter);
    return image;
}

TEST_P(GaugeRuleTest, FollowsTheValueRules) {
    const RuleCase& c = GetParam();
    forms_test::TestForm form;
    forms_test::ShowEmpty(form, 80, 260);
    TCGauge gauge(&form);
    gauge.SetBounds(10, 10, 57, 236);
    gauge.SetMaxValue(c.max);
    gauge.SetProgress(c.progress);
    forms_test::DrawMarked(*form.Widget());
    const forms_test::PaintCounter redrawn(*form.Widget(), gauge.BoundsRect());
    std::optional<std::string> error;
    try {
        if (c.op == RuleCase::SetMin)
            gauge.SetMinValue(c.value);
        else if (c.op == RuleCase::SetMax)
            gauge.SetMaxValue(c.value);
        else
            gauge.SetProgress(c.value);
    } catch (const forms::Exception& e) {
        error = e.Message();
    }
    EXPECT_EQ(error.value_or(""), c.error ? c.error : "");
    EXPECT_EQ(gauge.MinValue(), 0);
    EXPECT_EQ(gauge.MaxValue(), c.expect_max);
    EXPECT_EQ(gauge.Progress(), c.expect_progress);
    // A redraw brings the gauge's picture up to date at once, but reaches the screen
    // only with the window's next paint, together with whatever else changed.
    EXPECT_EQ(gauge.Picture(), DrawnAlone(gauge));
    EXPECT_EQ(redrawn.Paints(), 0);
    forms_test::DrawMarked(*form.Widget());
    EXPECT_EQ(redrawn.Paints(), c.expect_redrawn ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, GaugeRuleTest,
    testing::Values(
        RuleCase{"equal min changes nothing", 40, 10, RuleCase::SetMin, 0, 40, 10, false, nullptr},
        RuleCase{"min above max is refused", 40, 10, RuleCase::SetMin, 41, 40, 10, false,
                 "Value must be between -2147483648 and 40"},
        RuleCase{"max 0 is ignored", 40, 10, RuleCase::SetMax, 0, 40, 10, false, nullptr},
        RuleCase{"max below min is refused", 40, 10, RuleCase::SetMax, -1, 40, 10, false,
                 "Value must be between 1 and 2147483647"},
        RuleCase{"lowest max is refused", 40, 10, RuleCase::SetMax, Min, 40, 10, false,
                 "Value must be between 1 and 2147483647"},
        RuleCase{"equal max is set and redrawn", 100, 15, RuleCase::SetMax, 100, 100, 15, true, nullptr},
        RuleCase{"raised max", 100, 20, RuleCase::SetMax, 150, 150, 20, true, nullptr},
        RuleCase{"lowered max lowers progress", 150, 150, RuleCase::SetMax, 10, 10, 10, true, nullptr},
        RuleCase{"progress equal changes nothing", 40, 10, RuleCase::SetProgress, 10, 40, 10, false, nullptr},
        RuleCase{"progress -1 is clamped to 0", 20, 0, RuleCase::SetProgress, -1, 20, 0, false, nullptr},
        RuleCase{"progress clamped from below", 20, 5, RuleCase::SetProgress, -1, 20, 0, true, nullptr},
        RuleCase{"progress clamped from above", 100, 15, RuleCase::SetProgress, 500, 100, 100, true, nullptr},
        RuleCase{"progress within the same percent", 1000, 0, RuleCase::SetProgress, 5, 1000, 5, false, nullptr},
        RuleCase{"progress to another percent", 40, 10, RuleCase::SetProgress, 11, 40, 11, true, nullptr}),
    [](const testing::TestParamInfo<RuleCase>& info) {
        std::string name = info.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST(GaugeRule, MaxBelowARaisedMinNamesTheRange) {
    TCGauge gauge(nullptr);
    gauge.SetMinValue(5);
    try {
        gauge.SetMaxValue(3);
        ADD_FAILURE() << "a maximum below the minimum was accepted";
    } catch (const forms::Exception& e) {
        EXPECT_EQ(e.Message(), "Value must be between 6 and 2147483647");
    }
    EXPECT_EQ(gauge.MaxValue(), 100);
}

// The three gauges as a refresh tick drives them: the largest count to every gauge as
// its maximum, then each its own count as its progress.
class TickTest : public testing::Test {
protected:
    TickTest() {
        forms_test::ShowEmpty(form, 240, 260);
        const std::array<std::pair<int, int>, 3> designed{{{40, 10}, {100, 15}, {100, 20}}};
        for (std::size_t i = 0; i < 3; ++i) {
            gauges[i].SetBounds(10 + 80 * static_cast<int>(i), 10, 57, 236);
            gauges[i].SetMaxValue(designed[i].first);
            gauges[i].SetProgress(designed[i].second);
        }
    }

    void Tick(std::array<std::int32_t, 3> counts) {
        const std::int32_t largest = std::max({counts[0], counts[1], counts[2]});
        for (TCGauge& gauge : gauges)
            gauge.SetMaxValue(largest);
        for (std::size_t i = 0; i < 3; ++i)
            gauges[i].SetProgress(counts[i]);
    }

    void Expect(std::array<std::int32_t, 3> max, std::array<std::int32_t, 3> progress) {
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(gauges[i].MaxValue(), max[i]) << "gauge " << i + 1;
            EXPECT_EQ(gauges[i].Progress(), progress[i]) << "gauge " << i + 1;
        }
    }

    // The gauges stand side by side on a shown form, so that their redraws can be watched.
    forms_test::TestForm form;
    std::array<TCGauge, 3> gauges{TCGauge(&form), TCGauge(&form), TCGauge(&form)};
};

TEST_F(TickTest, CountsOnOneCommonScale) {
    struct Row {
        std::array<std::int32_t, 3> counts, max, progress;
    };
    const Row rows[] = {
        {{5, 12, 7}, {12, 12, 12}, {5, 12, 7}},
        {{12, 12, 3}, {12, 12, 12}, {12, 12, 3}},
        {{8, 8, 8}, {8, 8, 8}, {8, 8, 8}},
        {{-1, 20, 4}, {20, 20, 20}, {0, 20, 4}},
        {{150, 20, 30}, {150, 150, 150}, {150, 20, 30}},
        {{10, 5, 2}, {10, 10, 10}, {10, 5, 2}},
    };
    for (const Row& row : rows) {
        Tick(row.counts);
        Expect(row.max, row.progress);
    }
    for (const TCGauge& gauge : gauges)
        EXPECT_EQ(gauge.PercentDone(), gauge.Progress() * 100 / gauge.MaxValue());
}

TEST_F(TickTest, ZeroCountsOnTheFirstTickKeepTheDesignedMaxima) {
    Tick({0, 0, 0});
    Expect({40, 100, 100}, {0, 0, 0});
}

TEST_F(TickTest, LoweringTheMaximumLowersProgressAtOnce) {
    Tick({150, 20, 30});
    gauges[0].SetMaxValue(10);
    EXPECT_EQ(gauges[0].Progress(), 10);
}

// Every gauge is redrawn again, and the tick's redraws reach the screen as one paint.
TEST_F(TickTest, TheSameCountsRedrawEveryGaugeAgainInOnePaint) {
    Tick({5, 12, 7});
    forms_test::DrawMarked(*form.Widget());
    std::vector<std::unique_ptr<forms_test::PaintCounter>> redrawn;
    for (const TCGauge& gauge : gauges)
        redrawn.push_back(std::make_unique<forms_test::PaintCounter>(*form.Widget(), gauge.BoundsRect()));
    const forms_test::PaintCounter window(*form.Widget(), form.Widget()->rect());
    Tick({5, 12, 7});
    EXPECT_EQ(window.Paints(), 0);
    forms_test::DrawMarked(*form.Widget());
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(redrawn[i]->Paints(), 1) << "gauge " << i + 1;
    EXPECT_EQ(window.Paints(), 1);
}

// Rows of a 57 × 236 vertical gauge covered by its bar, away from the text.
struct BarCase {
    int percent;
    int first_row; // 236 when no row is covered
};

void PrintTo(const BarCase& c, std::ostream* os) {
    *os << c.percent << "%";
}

class GaugeBarTest : public testing::TestWithParam<BarCase> {};

TEST_P(GaugeBarTest, GrowsUpFromTheBottomRow) {
    TCGauge gauge(nullptr);
    gauge.SetBounds(0, 0, 57, 236);
    gauge.SetKind(TCGauge::TGaugeKind::gkVerticalBar);
    gauge.SetBorderStyle(TCGauge::TBorderStyle::bsNone);
    gauge.SetForeColor(forms::clRed);
    gauge.SetProgress(GetParam().percent);
    QImage image(57, 236, QImage::Format_RGB32);
    {
        QPainter painter(&image);
        gauge.Paint(painter);
    }
    for (int row = 0; row < 236; ++row) {
        const QRgb expected = row >= GetParam().first_row ? qRgb(255, 0, 0) : qRgb(255, 255, 255);
        ASSERT_EQ(image.pixel(0, row), expected) << "row " << row;
    }
}

INSTANTIATE_TEST_SUITE_P(Bars, GaugeBarTest,
                         testing::Values(BarCase{0, 236}, BarCase{1, 235}, BarCase{15, 202}, BarCase{25, 178},
                                         BarCase{50, 119}, BarCase{99, 3}, BarCase{100, 1}));

} // namespace
