#include "AccessibilityListener.h"

#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

namespace support {

namespace {

std::vector<AccessibilityListener::Event>* recorded = nullptr;

// Qt offers no public switch: a platform turns accessibility on when a screen reader
// asks for it, as Qt's own tests do here.
void SetPlatformActive(bool active) {
    if (QPlatformIntegration* integration = QGuiApplicationPrivate::platformIntegration()) {
        if (QPlatformAccessibility* accessibility = integration->accessibility())
            accessibility->setActive(active);
    }
}

} // namespace

AccessibilityListener::AccessibilityListener() {
    recorded = &events_;
    QAccessible::installUpdateHandler(&Record);
    SetPlatformActive(true);
}

AccessibilityListener::~AccessibilityListener() {
    SetPlatformActive(false);
    QAccessible::installUpdateHandler(nullptr);
    recorded = nullptr;
}

void AccessibilityListener::Record(QAccessibleEvent* event) {
    if (!recorded)
        return;
    QAccessibleInterface* target = event->accessibleInterface();
    QVariant value;
    if (event->type() == QAccessible::ValueChanged)
        value = static_cast<QAccessibleValueChangeEvent*>(event)->value();
    recorded->push_back({event->type(), target, target ? target->text(QAccessible::Name) : QString(), value});
}

} // namespace support
