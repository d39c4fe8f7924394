#include "TestApplication.h"
#include "forms/Exception.h"
#include "forms/TTimer.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimerEvent>
#include <gtest/gtest.h>

namespace {

using forms::TTimer;

TEST(Timer, CountsOnlyWithAnIntervalAHandlerAndEnabled) {
    TTimer timer(nullptr);
    EXPECT_FALSE(timer.Active());
    timer.SetInterval(1500);
    EXPECT_FALSE(timer.Active());
    timer.SetOnTimer([](forms::TComponent*) {});
    EXPECT_TRUE(timer.Active());
    timer.SetEnabled(false);
    EXPECT_FALSE(timer.Active());
    timer.SetEnabled(true);
    EXPECT_TRUE(timer.Active());
    timer.SetInterval(0);
    EXPECT_FALSE(timer.Active());
}

TEST(Timer, TicksComeFromTheEventLoop) {
    TTimer timer(nullptr);
    int ticks = 0;
    forms::TComponent* sender = nullptr;
    timer.SetInterval(5);
    timer.SetOnTimer([&](forms::TComponent* s) {
        ++ticks;
        sender = s;
    });
    EXPECT_EQ(ticks, 0);
    EXPECT_TRUE(forms_test::WaitUntil([&] { return ticks >= 3; }));
    EXPECT_EQ(sender, &timer);
}

TEST(Timer, NoSystemTimerIsNotEnoughTimers) {
    forms::Application()->SetStartTimer([](QObject&, int) { return 0; });
    TTimer timer(nullptr);
    timer.SetInterval(1500);
    try {
        timer.SetOnTimer([](forms::TComponent*) {});
        ADD_FAILURE() << "started without a timer";
    } catch (const forms::EOutOfResources& e) {
        EXPECT_EQ(e.Message(), "Not enough timers available");
    }
    forms::Application()->SetStartTimer(nullptr);
    EXPECT_FALSE(timer.Active());
}

// Drives the timer by hand: the system timer is real but never falls due by itself,
// and the test delivers its events.
class TimerByHand : public testing::Test {
protected:
    TimerByHand() {
        forms::Application()->SetStartTimer([this](QObject& target, int) {
            target_ = &target;
            id_ = target.startTimer(24 * 3600 * 1000);
            return id_;
        });
        timer_.SetInterval(1500);
        timer_.SetOnTimer([this](forms::TComponent*) { ++ticks_; });
    }
    // The source stays until the end: a test that gives the timer another handler starts
    // it afresh, and the new system timer must be one the test drives too.
    ~TimerByHand() override { forms::Application()->SetStartTimer(nullptr); }

    void FallDue() {
        QTimerEvent event(id_);
        QCoreApplication::sendEvent(target_, &event);
    }

    TTimer timer_{nullptr};
    QObject* target_ = nullptr;
    int id_ = 0;
    int ticks_ = 0;
};

TEST_F(TimerByHand, TicksDueWhileOneIsPendingMergeIntoIt) {
    FallDue();
    FallDue();
    FallDue();
    EXPECT_EQ(ticks_, 0);
    QCoreApplication::sendPostedEvents(target_);
    EXPECT_EQ(ticks_, 1);
    FallDue();
    QCoreApplication::sendPostedEvents(target_);
    EXPECT_EQ(ticks_, 2);
}

TEST_F(TimerByHand, StoppingDropsThePendingTick) {
    FallDue();
    timer_.SetEnabled(false);
    QCoreApplication::sendPostedEvents(target_);
    EXPECT_EQ(ticks_, 0);
}

TEST_F(TimerByHand, ATickComesWhileTheHandlerRunsAModalLoop) {
    // The first tick's handler runs a nested loop, as an error box does; a tick that
    // falls due meanwhile is handled inside it.
    int nested_ticks = -1;
    timer_.SetOnTimer([this, &nested_ticks](forms::TComponent*) {
        if (++ticks_ > 1)
            return;
        FallDue();
        QCoreApplication::sendPostedEvents(target_);
        nested_ticks = ticks_ - 1;
    });
    FallDue();
    QCoreApplication::sendPostedEvents(target_);
    EXPECT_EQ(nested_ticks, 1);
}

} // namespace
