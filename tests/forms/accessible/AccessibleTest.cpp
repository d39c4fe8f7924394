// What assistive technology reads of a form: its window, its gauges as progress bars
// and its labels as static text, and the events that tell it of changes.
#include "AccessibilityListener.h"
#include "TestForm.h"
#include "forms/TCGauge.h"
#include "forms/TLabel.h"
#include "forms/TShape.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QWidget>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using forms_test::TestForm;
using support::AccessibilityListener;

// A gauge with a label over its lower part and one beside it, between two shapes that
// have nothing to read.
constexpr const char* Design = R"(object Form1: TestForm
  Caption = "Vorn2002 [DataBase Grafiği]"
  ClientWidth = 200
  ClientHeight = 260
  object Shape1: TShape
    Width = 200
    Height = 260
  end
  object CGauge1: TCGauge
    Left = 32
    Top = 8
    Width = 57
    Height = 236
    Kind = gkVerticalBar
    MaxValue = 40
    Progress = 10
  end
  object Label1: TLabel
    Left = 40
    Top = 224
    Width = 41
    Height = 13
    AutoSize = False
    Caption = "0"
  end
  object Label4: TLabel
    Left = 100
    Top = 96
    Caption = "Örnek No : 1"
  end
  object Shape2: TShape
    Left = 100
    Top = 120
    Width = 17
    Height = 17
  end
end
)";

class AccessibleForm : public testing::Test {
protected:
    AccessibleForm() {
        form.Member("CGauge1", gauge);
        form.Member("Label1", count);
        form.Member("Label4", legend);
        form.CreateFromText(Design);
        gauge->SetAccessibleName(legend->Caption());
    }
    QAccessibleInterface* Window() const { return QAccessible::queryAccessibleInterface(form.Widget()); }
    // Shows the window and lets what showing it brings pass, so that only the events of
    // the changes a test makes are heard.
    void Show() {
        form.Show();
        QCoreApplication::processEvents();
    }

    TestForm form;
    forms::TCGauge* gauge = nullptr;
    forms::TLabel* count = nullptr;
    forms::TLabel* legend = nullptr;
};

TEST_F(AccessibleForm, TheWindowHoldsItsGaugesAndLabelsInStackingOrder) {
    QAccessibleInterface* window = Window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), QStringLiteral("Vorn2002 [DataBase Grafiği]"));
    struct Child {
        QAccessible::Role role;
        QString name;
    };
    const Child expected[] = {{QAccessible::ProgressBar, QStringLiteral("Örnek No : 1")},
                              {QAccessible::StaticText, QStringLiteral("0")},
                              {QAccessible::StaticText, QStringLiteral("Örnek No : 1")}};
    ASSERT_EQ(window->childCount(), 3);
    for (int i = 0; i < 3; ++i) {
        QAccessibleInterface* child = window->child(i);
        ASSERT_NE(child, nullptr) << i;
        EXPECT_EQ(child->role(), expected[i].role) << i;
        EXPECT_EQ(child->text(QAccessible::Name), expected[i].name) << i;
        EXPECT_EQ(child->parent(), window) << i;
        EXPECT_EQ(window->indexOfChild(child), i);
        EXPECT_EQ(child->childCount(), 0);
    }
    EXPECT_EQ(window->child(3), nullptr);
    EXPECT_EQ(window->child(-1), nullptr);
}

TEST_F(AccessibleForm, AGaugeGivesItsRangeProgressAndPercentage) {
    QAccessibleInterface* bar = gauge->AccessibleInterface();
    QAccessibleValueInterface* value = bar->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->minimumValue().toInt(), 0);
    EXPECT_EQ(value->maximumValue().toInt(), 40);
    EXPECT_EQ(value->currentValue().toInt(), 10);
    EXPECT_EQ(bar->text(QAccessible::Value), QStringLiteral("25%"));
    // Nothing in the window is set from outside.
    value->setCurrentValue(30);
    EXPECT_EQ(gauge->Progress(), 10);

    gauge->SetMaxValue(3);
    gauge->SetProgress(2);
    EXPECT_EQ(value->maximumValue().toInt(), 3);
    EXPECT_EQ(value->currentValue().toInt(), 2);
    EXPECT_EQ(bar->text(QAccessible::Value), QStringLiteral("66%"));
    EXPECT_EQ(count->AccessibleInterface()->valueInterface(), nullptr);
}

TEST_F(AccessibleForm, ChildrenLieWhereTheyAreDrawn) {
    form.Show();
    QWidget* widget = form.Widget();
    QAccessibleInterface* window = Window();
    EXPECT_EQ(gauge->AccessibleInterface()->rect(),
              QRect(widget->mapToGlobal(QPoint(32, 8)), QSize(57, 236)));
    EXPECT_EQ(gauge->AccessibleInterface()->window(), widget->windowHandle());
    // The topmost control under a point is the one found there; shapes are not.
    const auto at = [&](int x, int y) {
        const QPoint global = widget->mapToGlobal(QPoint(x, y));
        return window->childAt(global.x(), global.y());
    };
    EXPECT_EQ(at(35, 20), gauge->AccessibleInterface());
    EXPECT_EQ(at(45, 230), count->AccessibleInterface());
    EXPECT_EQ(at(105, 125), nullptr);
    count->SetVisible(false);
    EXPECT_EQ(at(45, 230), gauge->AccessibleInterface());
    EXPECT_TRUE(count->AccessibleInterface()->state().invisible);
}

// Names are told as they change. A gauge's values are told once the event that changed
// them has ended, one event for all it changed, with the values it left: a tick sets the
// maximum and then the progress, and the state between the two is never told.
TEST_F(AccessibleForm, ChangesReachListenersAsEvents) {
    Show();
    AccessibilityListener listener;
    gauge->SetMaxValue(80);
    gauge->SetProgress(20);
    gauge->SetProgress(21);
    count->SetCaption("21");
    gauge->SetAccessibleName("Örnek No : 2");
    QAccessibleInterface* bar = gauge->AccessibleInterface();
    ASSERT_EQ(listener.Events().size(), 2u);
    QCoreApplication::processEvents();
    // A later event's change is told again, after that event.
    gauge->SetProgress(22);
    QCoreApplication::processEvents();
    struct Expected {
        QAccessible::Event type;
        QAccessibleInterface* target;
        QString name;
        QVariant value;
    };
    const QString name2 = QStringLiteral("Örnek No : 2");
    const Expected expected[] = {{QAccessible::NameChanged, count->AccessibleInterface(), "21", {}},
                                 {QAccessible::NameChanged, bar, name2, {}},
                                 {QAccessible::ValueChanged, bar, name2, 21},
                                 {QAccessible::ValueChanged, bar, name2, 22}};
    ASSERT_EQ(listener.Events().size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        const AccessibilityListener::Event& seen = listener.Events()[i];
        EXPECT_EQ(seen.type, expected[i].type) << i;
        EXPECT_EQ(seen.target, expected[i].target) << i;
        EXPECT_EQ(seen.name, expected[i].name) << i;
        EXPECT_EQ(seen.value, expected[i].value) << i;
    }
}

// A gauge that goes before its change is told tells nothing.
TEST_F(AccessibleForm, AGaugeThatGoesTellsNothingMore) {
    Show();
    AccessibilityListener listener;
    {
        forms::TCGauge extra(&form);
        extra.SetProgress(5);
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(listener.Events().empty());
}

TEST_F(AccessibleForm, WhatChangesNothingTellsNothing) {
    Show();
    AccessibilityListener listener;
    // The same maximum redraws the gauge, as its rules say, but no value changed.
    gauge->SetMaxValue(40);
    gauge->SetProgress(10);
    // Above the maximum is held to it: one change, and then none.
    gauge->SetProgress(50);
    gauge->SetProgress(41);
    count->SetCaption("0");
    gauge->SetAccessibleName("Örnek No : 1");
    QCoreApplication::processEvents();
    ASSERT_EQ(listener.Events().size(), 1u);
    EXPECT_EQ(listener.Events()[0].value.toInt(), 40);
    EXPECT_EQ(gauge->Progress(), 40);
}

// Nothing can have read a window that was never shown, so its changes make no events
// (and do not start Qt's link to assistive technology before the window is up); what
// they changed is read all the same, and the events come once the window is shown.
TEST_F(AccessibleForm, AWindowNotYetShownTellsNothingButReadsTheSame) {
    AccessibilityListener listener;
    gauge->SetProgress(20);
    count->SetCaption("20");
    gauge->SetAccessibleName("Örnek No : 2");
    EXPECT_TRUE(listener.Events().empty());
    EXPECT_EQ(gauge->AccessibleInterface()->valueInterface()->currentValue().toInt(), 20);
    EXPECT_EQ(count->AccessibleInterface()->text(QAccessible::Name), QStringLiteral("20"));
    EXPECT_EQ(gauge->AccessibleInterface()->text(QAccessible::Name), QStringLiteral("Örnek No : 2"));

    Show();
    listener.Clear();
    gauge->SetProgress(21);
    QCoreApplication::processEvents();
    ASSERT_EQ(listener.Events().size(), 1u);
    EXPECT_EQ(listener.Events()[0].type, QAccessible::ValueChanged);
    EXPECT_EQ(listener.Events()[0].value.toInt(), 21);
}

TEST_F(AccessibleForm, AControlThatGoesLeavesTheTree) {
    QAccessibleInterface* window = Window();
    QAccessible::Id id = 0;
    {
        forms::TLabel extra(&form);
        extra.SetCaption("extra");
        ASSERT_EQ(window->childCount(), 4);
        id = QAccessible::uniqueId(window->child(3));
        EXPECT_EQ(QAccessible::accessibleInterface(id)->text(QAccessible::Name), QStringLiteral("extra"));
    }
    EXPECT_EQ(window->childCount(), 3);
    EXPECT_EQ(QAccessible::accessibleInterface(id), nullptr);
}

} // namespace
