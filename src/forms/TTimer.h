#pragma once

#include "TComponent.h"
#include "TNotifyEvent.h"

#include <functional>
#include <memory>

class QObject;

namespace forms {

// A periodic tick on the event loop. The timer counts while it is enabled, has an
// interval above 0 and a handler; any change of these starts it afresh. At most one
// tick is pending at a time and missed ticks are not made up. Ticks keep coming while
// a handler runs a modal loop, such as an error box. Destroying the timer stops it.
class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* owner);
    ~TTimer() override;

    static const ClassInfo& StaticClass();
    const ClassInfo& Class() const override { return StaticClass(); }

    // Milliseconds between ticks; 1000 unless set.
    int Interval() const { return interval_; }
    // Throws EOutOfResources "Not enough timers available" when the system gives no timer.
    void SetInterval(int interval);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    const TNotifyEvent& OnTimer() const { return on_timer_; }
    void SetOnTimer(TNotifyEvent handler);

    // Whether a system timer is counting for it.
    bool Active() const;

    // Starts a system timer for `target` and gives its id, or 0 when there is none.
    using TimerSource = std::function<int(QObject& target, int interval_ms)>;
    // Replaces how system timers are started, so that tests can make it fail; an empty
    // source restores the system's own.
    static void SetTimerSourceForTesting(TimerSource source);

private:
    class Driver;

    void UpdateTimer();
    void Tick();

    int interval_ = 1000;
    bool enabled_ = true;
    TNotifyEvent on_timer_;
    std::unique_ptr<Driver> driver_;
};

} // namespace forms
