// The monitor window over real tables that another program (pxlib) writes: what the
// creation handler opens and what each tick shows.
#include "AccessibilityListener.h"
#include "PaintCounter.h"
#include "PxWriter.h"
#include "WindowPixels.h"
#include "forms/TApplication.h"
#include "monitor/Unit1.h"
#include "tables/EDatabaseError.h"
#include "tables/TSession.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QWidget>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tables::test::PxWriter;

using Triple = std::array<int, 3>;
using Labels = std::array<std::string, 3>;

// The index is shared throughout: entry 0 is the file of Table1, shown by CGauge1 and Label1, and
// so on. Path, Hold and the triples rely on this order.
const char* const Tables[] = {"TakipData.DB", "TakipData2.DB", "TakipData4.DB"};

// A private folder named by the alias "Vorn2002", a fresh session over the real
// engine, and the monitor window built from its embedded design.
class MonitorTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        forms::ApplicationSettings settings;
        // Boxes are collected instead of failing the test at once, because one test expects a box;
        // the others check for themselves that none came.
        settings.show_error_box = [](const std::string&, const std::string& text) { boxes.push_back(text); };
        application = new forms::TApplication("monitor_tests", std::move(settings));
    }
    static void TearDownTestSuite() { delete application; }

    void SetUp() override {
        boxes.clear();
        // mkdtemp overwrites the six X's in place, so it needs a writable string, and folder_
        // takes the name only afterwards.
        std::string pattern = (fs::temp_directory_path() / "monitor-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        std::ofstream(folder_ / "aliases.conf")
            << "[Vorn2002]\nTYPE = STANDARD\nPATH = " << folder_.string() << "\nDEFAULT DRIVER = PARADOX\n";
        // The alias file is written and named in the environment before the session is made, so
        // the engine finds this test's folder and not a configuration of the machine.
        setenv("DBENGINE_CONFIG", (folder_ / "aliases.conf").c_str(), 1);
        session_ = std::make_unique<tables::TSession>(engine::CreateEngine);
    }

    void TearDown() override {
        // The form goes first because its tables work over the session, then the session, and the
        // folder last, when neither still uses its files.
        form_.reset();
        session_.reset();
        unsetenv("DBENGINE_CONFIG");
        fs::remove_all(folder_);
    }

    // Builds the window, which opens the tables in its creation handler.
    monitor::TForm1& Build() {
        // With no owner passed in, form_ alone owns the window. The files must be in place before
        // this call, as Create runs the handler that opens them.
        form_ = std::make_unique<monitor::TForm1>(nullptr);
        form_->Create();
        return *form_;
    }

    std::string Path(int table) const { return (folder_ / Tables[table]).string(); }

    // Makes the tables hold these counts; -1 removes the table's file, so that the
    // engine can no longer count it. A table is rewritten under another name and
    // moved into place, as a program that replaces its file does.
    void Hold(const Triple& counts) {
        // Removing a file that is already gone is no error, so -1 may be given for the same table
        // in successive ticks. After a rename, a handle opened earlier still refers to the old
        // file, so a new count shows only if the table's path is looked at again.
        for (int i = 0; i < 3; ++i) {
            if (counts[i] < 0) {
                fs::remove(Path(i));
                continue;
            }
            const std::string fresh = Path(i) + ".new";
            ASSERT_TRUE(PxWriter::Create(fresh, counts[i]));
            fs::rename(fresh, Path(i));
        }
    }

    Triple Maxima() const {
        return {form_->CGauge1->MaxValue(), form_->CGauge2->MaxValue(), form_->CGauge3->MaxValue()};
    }
    Triple Progress() const {
        return {form_->CGauge1->Progress(), form_->CGauge2->Progress(), form_->CGauge3->Progress()};
    }
    Labels Captions() const {
        return {form_->Label1->Caption(), form_->Label2->Caption(), form_->Label3->Caption()};
    }

    static inline forms::TApplication* application = nullptr;
    static inline std::vector<std::string> boxes;
    fs::path folder_;
    std::unique_ptr<tables::TSession> session_;
    std::unique_ptr<monitor::TForm1> form_;
};

// One step of a case: the counts put into the files before the tick, then what the gauges and
// labels must show after it. A count of -1 stands for a removed file.
struct Tick {
    Triple counts;
    Triple maxima;
    Triple progress;
    Labels labels;
};

struct TickCase {
    // The name becomes part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    std::vector<Tick> ticks;
};

class TickTest : public MonitorTest, public testing::WithParamInterface<TickCase> {};

TEST_P(TickTest, GaugesShareTheLargestCountAndLabelsShowEachCount) {
    const std::vector<Tick>& ticks = GetParam().ticks;
    // The window has to open all three tables before one can become uncountable, so -1 is raised
    // to 0 for the start. The case {-1, 20, 4} opens on {0, 20, 4}, and the loop then removes the
    // first file before its tick.
    Triple first = ticks.front().counts;
    for (int& c : first)
        c = std::max(c, 0);
    Hold(first);
    monitor::TForm1& form = Build();
    // The message is evaluated only when the assertion fails, so front() is never called on an
    // empty list.
    ASSERT_TRUE(boxes.empty()) << boxes.front();

    for (std::size_t n = 0; n < ticks.size(); ++n) {
        SCOPED_TRACE("tick " + std::to_string(n + 1));
        Hold(ticks[n].counts);
        // Calling the handler directly makes each tick happen exactly once, at a known point,
        // without waiting for the timer's interval.
        form.Timer1Timer(nullptr);
        EXPECT_EQ(Maxima(), ticks[n].maxima);
        EXPECT_EQ(Progress(), ticks[n].progress);
        EXPECT_EQ(Captions(), ticks[n].labels);
    }
    EXPECT_TRUE(boxes.empty());
}

// All three maxima become the largest count, except that a largest count of 0 or -1 leaves the
// designed 40, 100 and 100. For -1 the gauge stands at 0 while the label shows "-1". The two-tick
// cases move one window's maxima from 100 to 150 and from 150 to 10, so a maximum follows the
// present counts and not the highest seen so far.
INSTANTIATE_TEST_SUITE_P(
    Counts, TickTest,
    testing::Values(
        TickCase{"different", {{{5, 12, 7}, {12, 12, 12}, {5, 12, 7}, {"5", "12", "7"}}}},
        TickCase{"tie_for_largest", {{{12, 12, 3}, {12, 12, 12}, {12, 12, 3}, {"12", "12", "3"}}}},
        TickCase{"all_equal", {{{8, 8, 8}, {8, 8, 8}, {8, 8, 8}, {"8", "8", "8"}}}},
        TickCase{"all_empty_keeps_designed_maxima",
                 {{{0, 0, 0}, {40, 100, 100}, {0, 0, 0}, {"0", "0", "0"}}}},
        TickCase{"one_uncountable", {{{-1, 20, 4}, {20, 20, 20}, {0, 20, 4}, {"-1", "20", "4"}}}},
        TickCase{"none_countable", {{{-1, -1, -1}, {40, 100, 100}, {0, 0, 0}, {"-1", "-1", "-1"}}}},
        TickCase{"rising_above_the_old_maximum",
                 {{{100, 20, 30}, {100, 100, 100}, {100, 20, 30}, {"100", "20", "30"}},
                  {{150, 20, 30}, {150, 150, 150}, {150, 20, 30}, {"150", "20", "30"}}}},
        TickCase{"falling_below_the_old_maximum",
                 {{{150, 20, 30}, {150, 150, 150}, {150, 20, 30}, {"150", "20", "30"}},
                  {{10, 5, 2}, {10, 10, 10}, {10, 5, 2}, {"10", "5", "2"}}}}),
    [](const testing::TestParamInfo<TickCase>& info) { return std::string(info.param.name); });

TEST_F(MonitorTest, RecordsAppendedAfterTheOpenShowOnTheNextTick) {
    Hold({3, 4, 5});
    monitor::TForm1& form = Build();
    form.Timer1Timer(nullptr);
    ASSERT_EQ(Captions(), (Labels{"3", "4", "5"}));

    // Here the open file itself grows, unlike in Hold, which replaces it: 4 records and 5 more
    // make 9, which also becomes the new maximum for all three gauges.
    ASSERT_TRUE(PxWriter::Append(Path(1), 5));
    form.Timer1Timer(nullptr);
    EXPECT_EQ(Captions(), (Labels{"3", "9", "5"}));
    EXPECT_EQ(Maxima(), (Triple{9, 9, 9}));
    EXPECT_EQ(Progress(), (Triple{3, 9, 5}));
}

TEST_F(MonitorTest, TheSameCountsAgainRedrawTheGaugesInOneFrame) {
    Hold({5, 12, 7});
    monitor::TForm1& form = Build();
    form.Timer1Timer(nullptr);
    forms_test::ShowAndDraw(*form.Widget());
    std::vector<std::unique_ptr<forms_test::PaintCounter>> gauges;
    for (const forms::TCGauge* gauge : {form.CGauge1, form.CGauge2, form.CGauge3})
        gauges.push_back(std::make_unique<forms_test::PaintCounter>(*form.Widget(), gauge->BoundsRect()));
    const forms_test::PaintCounter frames(*form.Widget(), form.Widget()->rect());

    form.Timer1Timer(nullptr);
    // The maximum is accepted anew and every gauge redrawn; the screen gets the tick's
    // redraws as one frame, once the tick is over.
    EXPECT_EQ(frames.Paints(), 0);
    forms_test::DrawMarked(*form.Widget());
    EXPECT_EQ(frames.Paints(), 1);
    for (std::size_t i = 0; i < gauges.size(); ++i)
        EXPECT_EQ(gauges[i]->Paints(), 1) << "gauge " << i + 1;
    EXPECT_EQ(Captions(), (Labels{"5", "12", "7"}));
}

// The tables grow between ticks, moving bars, percentages and counts: each tick reaches
// the screen as one frame, and that frame is the window as its values draw it.
TEST_F(MonitorTest, EveryTickOfGrowingTablesReachesTheScreenAsOneFrameOfItsValues) {
    Hold({1, 1, 1});
    monitor::TForm1& form = Build();
    QWidget& window = *form.Widget();
    forms_test::ShowAndDraw(window);
    const Triple growth[] = {{3, 4, 5},    {3, 9, 5},       {20, 9, 5},       {20, 9, 40},       {41, 60, 40},
                             {41, 61, 40}, {150, 151, 152}, {1500, 151, 152}, {1500, 1500, 1499}};
    for (const Triple& counts : growth) {
        SCOPED_TRACE(std::to_string(counts[0]) + " " + std::to_string(counts[1]) + " " +
                     std::to_string(counts[2]));
        Hold(counts);
        const forms_test::PaintCounter frames(window, window.rect());
        form.Timer1Timer(nullptr);
        EXPECT_EQ(frames.Paints(), 0);
        forms_test::DrawMarked(window);
        EXPECT_EQ(frames.Paints(), 1);
        ASSERT_EQ(forms_test::OnScreen(window), forms_test::DrawnAfresh(window));
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MonitorTest, ATableThatFailedToOpenFailsEveryTickAndChangesNothing) {
    // The second file is left out on purpose: opening Table2 is what fails.
    ASSERT_TRUE(PxWriter::Create(Path(0), 6));
    ASSERT_TRUE(PxWriter::Create(Path(2), 9));
    monitor::TForm1& form = Build();

    // The failed open was reported while the window was built; the table before it
    // stays open, the one after it was never opened.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("TakipData2.DB"), std::string::npos) << boxes[0];
    EXPECT_TRUE(form.Table1->Active());
    EXPECT_FALSE(form.Table2->Active());
    EXPECT_FALSE(form.Table3->Active());

    // Table1 is open and has 6 records, yet Label1 stays "0": the tick fails before it shows any
    // count. The second round proves that the first left the window as it was. The direct call
    // lets the exception reach the test.
    for (int tick = 0; tick < 2; ++tick) {
        try {
            form.Timer1Timer(nullptr);
            ADD_FAILURE() << "the tick did not fail";
        } catch (const tables::EDatabaseError& error) {
            EXPECT_EQ(error.Message(), "Table2: Cannot perform this operation on a closed dataset");
        }
        EXPECT_EQ(Maxima(), (Triple{40, 100, 100}));
        EXPECT_EQ(Progress(), (Triple{10, 15, 20}));
        EXPECT_EQ(Captions(), (Labels{"0", "0", "0"}));
    }
}

TEST_F(MonitorTest, ATickIsHeardAndReadUnderTheLegend) {
    Hold({3, 9, 5});
    monitor::TForm1& form = Build();
    // Assistive technology hears of a window's changes once it is on screen.
    form.Show();
    QCoreApplication::processEvents();
    support::AccessibilityListener listener;
    form.Timer1Timer(nullptr);

    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(form.Widget());
    ASSERT_NE(window, nullptr);
    struct Bar {
        QString name;
        int value;
        QString percent;
    };
    const Bar bars[] = {{QStringLiteral("Örnek No : 1"), 3, QStringLiteral("33%")},
                        {QStringLiteral("Örnek No : 2"), 9, QStringLiteral("100%")},
                        {QStringLiteral("Örnek No : 4"), 5, QStringLiteral("55%")}};
    const QStringList texts{"3", "9", "5", "Örnek No : 1", "Örnek No : 2", "Örnek No : 4", "DataBase"};
    ASSERT_EQ(window->childCount(), 10);
    for (int i = 0; i < 3; ++i) {
        QAccessibleInterface* bar = window->child(i);
        EXPECT_EQ(bar->role(), QAccessible::ProgressBar);
        EXPECT_EQ(bar->text(QAccessible::Name), bars[i].name);
        EXPECT_EQ(bar->valueInterface()->currentValue().toInt(), bars[i].value);
        EXPECT_EQ(bar->valueInterface()->maximumValue().toInt(), 9);
        EXPECT_EQ(bar->text(QAccessible::Value), bars[i].percent);
    }
    for (int i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(window->child(3 + i)->role(), QAccessible::StaticText);
        EXPECT_EQ(window->child(3 + i)->text(QAccessible::Name), texts[i]);
    }

    // Each count label tells its new caption as it changes; each gauge tells its values
    // once, when the tick has ended, though the tick set its maximum and then its progress.
    QStringList names;
    for (const support::AccessibilityListener::Event& event : listener.Events()) {
        EXPECT_EQ(event.type, QAccessible::NameChanged);
        names << event.name;
    }
    EXPECT_EQ(names, (QStringList{"3", "9", "5"}));
    listener.Clear();
    QCoreApplication::processEvents();
    int told[3] = {0, 0, 0};
    for (const support::AccessibilityListener::Event& event : listener.Events()) {
        ASSERT_EQ(event.type, QAccessible::ValueChanged);
        const int i = window->indexOfChild(event.target);
        ASSERT_TRUE(i >= 0 && i < 3) << i;
        ++told[i];
        EXPECT_EQ(event.value.toInt(), bars[i].value) << i;
        EXPECT_EQ(event.target->valueInterface()->maximumValue().toInt(), 9) << i;
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(told[i], 1) << i;
}

} // namespace
