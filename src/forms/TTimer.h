#pragma once

#include "TComponent.h"
#include "TNotifyEvent.h"

#include <memory>

namespace forms {

// A periodic tick on the event loop. The timer counts while it is enabled, has an
// interval above 0 and a handler; any change of these starts it afresh. At most one
// tick is pending at a time and missed ticks are not made up. Ticks keep coming while
// a handler runs a modal loop, such as an error box. Destroying the timer stops it.
// System timers are started as the application's settings say.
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
