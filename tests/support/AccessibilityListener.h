#pragma once

#include <QAccessible>
#include <QString>
#include <QVariant>
#include <vector>

namespace support {

// Stands in for assistive technology in a test: while it lives, the platform's
// accessibility is switched on and every accessibility event is recorded.
class AccessibilityListener {
public:
    struct Event {
        QAccessible::Event type;
        QAccessibleInterface* target;
        // The target's name when the event came.
        QString name;
        // The new value of a value change.
        QVariant value;
    };

    AccessibilityListener();
    ~AccessibilityListener();
    AccessibilityListener(const AccessibilityListener&) = delete;
    AccessibilityListener& operator=(const AccessibilityListener&) = delete;

    const std::vector<Event>& Events() const { return events_; }
    void Clear() { events_.clear(); }

private:
    static void Record(QAccessibleEvent* event);

    std::vector<Event> events_;
};

} // namespace support
