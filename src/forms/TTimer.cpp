#include "TTimer.h"

#include "ClassInfo.h"
#include "DesignValue.h"
#include "EventProperty.h"
#include "Exception.h"
#include "TApplication.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimerEvent>

namespace forms {

namespace {

QEvent::Type TickEventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

} // namespace

// Receives the system timer's events. A due tick is posted as an event of its own and
// the handler runs from that, so the system timer is never inside its own delivery:
// Qt does not deliver a timer again while its previous delivery is still running, as
// it is when a handler shows an error box.
class TTimer::Driver : public QObject {
public:
    explicit Driver(TTimer& timer) : timer_(timer) {}
    ~Driver() override { Stop(); }

    bool Active() const { return id_ != 0; }

    void Start(int interval) {
        Stop();
        const TApplication* application = Application();
        id_ = application ? application->StartTimer(*this, interval) : startTimer(interval, Qt::PreciseTimer);
        if (id_ == 0)
            throw EOutOfResources("Not enough timers available");
    }

    void Stop() {
        if (id_ != 0) {
            killTimer(id_);
            id_ = 0;
        }
        if (pending_) {
            QCoreApplication::removePostedEvents(this, TickEventType());
            pending_ = false;
        }
    }

protected:
    void timerEvent(QTimerEvent* event) override {
        // Ticks that fall due while one is waiting merge into it.
        if (event->timerId() != id_ || pending_)
            return;
        pending_ = true;
        QCoreApplication::postEvent(this, new QEvent(TickEventType()));
    }

    bool event(QEvent* event) override {
        if (event->type() != TickEventType())
            return QObject::event(event);
        pending_ = false;
        if (id_ != 0)
            timer_.Tick();
        return true;
    }

private:
    TTimer& timer_;
    int id_ = 0;
    bool pending_ = false;
};

TTimer::TTimer(TComponent* owner) : TComponent(owner), driver_(std::make_unique<Driver>(*this)) {}

TTimer::~TTimer() = default;

const ClassInfo& TTimer::StaticClass() {
    static const ClassInfo info{
        "TTimer",
        &TComponent::StaticClass(),
        [](TComponent* owner) -> std::unique_ptr<TComponent> { return std::make_unique<TTimer>(owner); },
        {
            {"Interval",
             [](TComponent& c, const DesignValue& v) { static_cast<TTimer&>(c).SetInterval(v.AsInteger()); }},
            {"Enabled",
             [](TComponent& c, const DesignValue& v) { static_cast<TTimer&>(c).SetEnabled(v.AsBoolean()); }},
            {"OnTimer",
             [](TComponent& c, const DesignValue& v) {
                 static_cast<TTimer&>(c).SetOnTimer(HandlerFromDesign(c, v));
             }},
        }};
    return info;
}

void TTimer::SetInterval(int interval) {
    if (interval < 0)
        throw Exception("The interval of a timer cannot be negative");
    if (interval == interval_)
        return;
    interval_ = interval;
    UpdateTimer();
}

void TTimer::SetEnabled(bool enabled) {
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent handler) {
    on_timer_ = std::move(handler);
    UpdateTimer();
}

bool TTimer::Active() const {
    return driver_->Active();
}

void TTimer::UpdateTimer() {
    driver_->Stop();
    if (enabled_ && interval_ > 0 && on_timer_)
        driver_->Start(interval_);
}

void TTimer::Tick() {
    // A copy, so that a handler that replaces the timer's handler does not pull the
    // running one from under itself.
    TNotifyEvent handler = on_timer_;
    try {
        handler(this);
    } catch (...) {
        HandleCurrentException();
    }
}

} // namespace forms
