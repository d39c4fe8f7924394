// Where a form's own frame puts its parts: which buttons the border icons give, where each
// part lies at the design's caption line and at larger ones, and what a point hits.
#include "frame/FrameLayout.h"

#include <QRect>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace forms {

// The names gtest prints for parts in its messages.
void PrintTo(FramePart part, std::ostream* out) {
    static const char* const names[] = {"Outside", "Client",   "Border",   "Caption",
                                        "Icon",    "Minimize", "Maximize", "Close"};
    *out << names[static_cast<int>(part)];
}

} // namespace forms

namespace {

using forms::FrameLayout;
using forms::FramePart;
using forms::TForm;
using Style = TForm::TBorderStyle;

constexpr unsigned SystemMenu = TForm::biSystemMenu;
constexpr unsigned Minimize = TForm::biMinimize;
constexpr unsigned Maximize = TForm::biMaximize;
constexpr unsigned Help = TForm::biHelp;

struct ButtonsCase {
    const char* name;
    Style style;
    unsigned icons;
    std::vector<FramePart> buttons;
    bool icon;
};

class FrameButtons : public testing::TestWithParam<ButtonsCase> {};

TEST_P(FrameButtons, AreThoseTheBorderIconsGiveTheStyle) {
    const ButtonsCase& c = GetParam();
    EXPECT_EQ(FrameLayout::ButtonsFor(c.style, c.icons), c.buttons);
    EXPECT_EQ(FrameLayout::IconFor(c.style, c.icons), c.icon);
    // The layout lays out exactly those, from left to right, and the icon where it shows.
    const FrameLayout layout(QSize(427, 282), c.style, c.icons, 13);
    std::vector<FramePart> laid_out;
    for (const FrameLayout::Button& button : layout.Buttons())
        laid_out.push_back(button.part);
    EXPECT_EQ(laid_out, c.buttons);
    EXPECT_EQ(!layout.Icon().isEmpty(), c.icon);
}

INSTANTIATE_TEST_SUITE_P(
    BorderIcons, FrameButtons,
    testing::Values(
        // The monitor's window: minimise and close, no maximise.
        ButtonsCase{
            "Design", Style::bsSingle, SystemMenu | Minimize, {FramePart::Minimize, FramePart::Close}, true},
        ButtonsCase{"All",
                    Style::bsSingle,
                    SystemMenu | Minimize | Maximize,
                    {FramePart::Minimize, FramePart::Maximize, FramePart::Close},
                    true},
        ButtonsCase{"MaximizeOnly",
                    Style::bsSingle,
                    SystemMenu | Maximize,
                    {FramePart::Maximize, FramePart::Close},
                    true},
        ButtonsCase{"SystemMenuOnly", Style::bsSingle, SystemMenu, {FramePart::Close}, true},
        // Without the system menu there is no button at all, and no icon to open it.
        ButtonsCase{"NoSystemMenu", Style::bsSingle, Minimize | Maximize, {}, false},
        ButtonsCase{"HelpIsNotOffered", Style::bsSingle, SystemMenu | Help, {FramePart::Close}, true},
        // Dialogs and tool windows: only close, and no icon.
        ButtonsCase{"Dialog", Style::bsDialog, SystemMenu | Minimize | Maximize, {FramePart::Close}, false},
        ButtonsCase{"ToolWindow", Style::bsToolWindow, SystemMenu | Minimize, {FramePart::Close}, false}),
    [](const testing::TestParamInfo<ButtonsCase>& info) { return info.param.name; });

TEST(FrameStyles, OnlyTheFixedStylesWithATitleBarGetTheFormsOwnFrame) {
    EXPECT_TRUE(FrameLayout::Frames(Style::bsSingle));
    EXPECT_TRUE(FrameLayout::Frames(Style::bsDialog));
    EXPECT_TRUE(FrameLayout::Frames(Style::bsToolWindow));
    // Resizable windows keep the platform's frame, which has edges to resize by.
    EXPECT_FALSE(FrameLayout::Frames(Style::bsSizeable));
    EXPECT_FALSE(FrameLayout::Frames(Style::bsSizeToolWin));
    EXPECT_FALSE(FrameLayout::Frames(Style::bsNone));
}

struct PlaceCase {
    const char* name;
    int caption_line;
    unsigned icons;
    QSize window;
    QRect client;
    QRect title_bar;
    QRect icon;
    QRect caption;
    std::vector<QRect> buttons;
};

class FramePlaces : public testing::TestWithParam<PlaceCase> {};

TEST_P(FramePlaces, FollowTheCaptionLine) {
    const PlaceCase& c = GetParam();
    const FrameLayout layout(QSize(427, 282), Style::bsSingle, c.icons, c.caption_line);
    EXPECT_EQ(layout.WindowSize(), c.window);
    EXPECT_EQ(layout.Client(), c.client);
    EXPECT_EQ(layout.ClientOrigin(), c.client.topLeft());
    EXPECT_EQ(layout.TitleBar(), c.title_bar);
    EXPECT_EQ(layout.Icon(), c.icon);
    EXPECT_EQ(layout.Caption(), c.caption);
    std::vector<QRect> buttons;
    for (const FrameLayout::Button& button : layout.Buttons())
        buttons.push_back(button.rect);
    EXPECT_EQ(buttons, c.buttons);
    // The client area keeps its size whatever the frame's, and the frame lies around it.
    EXPECT_EQ(layout.Client().size(), QSize(427, 282));
    EXPECT_EQ(layout.WindowSize(), layout.Client().size().grownBy(layout.Margins()));
}

INSTANTIATE_TEST_SUITE_P(CaptionLines, FramePlaces,
                         testing::Values(
                             // Three lines of border, an 18-pixel title bar and one line under it; buttons of
                             // 16 x 14 two pixels in from the bar's top and right, minimise two pixels apart
                             // from close, where a maximise button would have stood beside it.
                             PlaceCase{"Design",
                                       13,
                                       SystemMenu | Minimize,
                                       QSize(433, 307),
                                       QRect(3, 22, 427, 282),
                                       QRect(3, 3, 427, 18),
                                       QRect(5, 4, 16, 16),
                                       QRect(23, 3, 369, 18),
                                       {QRect(394, 5, 16, 14), QRect(412, 5, 16, 14)}},
                             PlaceCase{"DesignWithMaximize",
                                       13,
                                       SystemMenu | Minimize | Maximize,
                                       QSize(433, 307),
                                       QRect(3, 22, 427, 282),
                                       QRect(3, 3, 427, 18),
                                       QRect(5, 4, 16, 16),
                                       QRect(23, 3, 353, 18),
                                       {QRect(378, 5, 16, 14), QRect(394, 5, 16, 14), QRect(412, 5, 16, 14)}},
                             // A line of 14 makes the bar 14/13 as high; lines stay one pixel.
                             PlaceCase{"Line14",
                                       14,
                                       SystemMenu | Minimize,
                                       QSize(433, 308),
                                       QRect(3, 23, 427, 282),
                                       QRect(3, 3, 427, 19),
                                       QRect(5, 4, 17, 17),
                                       QRect(24, 3, 366, 19),
                                       {QRect(392, 5, 17, 15), QRect(411, 5, 17, 15)}},
                             // Twice the line: every measure and every line twice as much.
                             PlaceCase{"Line26",
                                       26,
                                       SystemMenu | Minimize,
                                       QSize(439, 332),
                                       QRect(6, 44, 427, 282),
                                       QRect(6, 6, 427, 36),
                                       QRect(10, 8, 32, 32),
                                       QRect(46, 6, 311, 36),
                                       {QRect(361, 10, 32, 28), QRect(397, 10, 32, 28)}},
                             // Without the system menu: no icon, no buttons, the caption across the bar.
                             PlaceCase{"NoSystemMenu",
                                       13,
                                       Minimize,
                                       QSize(433, 307),
                                       QRect(3, 22, 427, 282),
                                       QRect(3, 3, 427, 18),
                                       QRect(),
                                       QRect(5, 3, 423, 18),
                                       {}}),
                         [](const testing::TestParamInfo<PlaceCase>& info) { return info.param.name; });

struct HitCase {
    QPoint point;
    FramePart part;
};

class FrameHits : public testing::TestWithParam<HitCase> {};

TEST_P(FrameHits, NameThePartUnderThePoint) {
    const FrameLayout layout(QSize(427, 282), Style::bsSingle, SystemMenu | Minimize, 13);
    EXPECT_EQ(layout.PartAt(GetParam().point), GetParam().part)
        << "at " << GetParam().point.x() << ", " << GetParam().point.y();
}

// The design's window, 433 x 307: each part's first and last pixels and those just beside.
INSTANTIATE_TEST_SUITE_P(
    Design, FrameHits,
    testing::Values(HitCase{{-1, 10}, FramePart::Outside}, HitCase{{433, 10}, FramePart::Outside},
                    HitCase{{10, 307}, FramePart::Outside}, HitCase{{0, 0}, FramePart::Border},
                    HitCase{{2, 10}, FramePart::Border}, HitCase{{430, 10}, FramePart::Border},
                    HitCase{{10, 2}, FramePart::Border}, HitCase{{432, 306}, FramePart::Border},
                    // The line of the face between the title bar and the client area.
                    HitCase{{200, 21}, FramePart::Border}, HitCase{{3, 3}, FramePart::Caption},
                    HitCase{{4, 10}, FramePart::Caption}, HitCase{{5, 4}, FramePart::Icon},
                    HitCase{{20, 19}, FramePart::Icon}, HitCase{{21, 10}, FramePart::Caption},
                    HitCase{{200, 10}, FramePart::Caption}, HitCase{{393, 10}, FramePart::Caption},
                    HitCase{{394, 5}, FramePart::Minimize}, HitCase{{409, 18}, FramePart::Minimize},
                    HitCase{{394, 4}, FramePart::Caption}, HitCase{{394, 19}, FramePart::Caption},
                    // The gap between minimise and close moves the window, as the bar does.
                    HitCase{{410, 10}, FramePart::Caption}, HitCase{{411, 10}, FramePart::Caption},
                    HitCase{{412, 5}, FramePart::Close}, HitCase{{427, 18}, FramePart::Close},
                    HitCase{{428, 10}, FramePart::Caption}, HitCase{{429, 20}, FramePart::Caption},
                    HitCase{{3, 22}, FramePart::Client}, HitCase{{429, 303}, FramePart::Client},
                    HitCase{{430, 303}, FramePart::Border}, HitCase{{429, 304}, FramePart::Border}));

} // namespace
