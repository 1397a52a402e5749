/*
 * Registers itself as Qt's accessibility activation observer for its whole lifetime and forwards
 * each change as activeChanged. active() asks Qt directly.
 */
#include "toolkit/ScreenReaderWatch.h"

namespace tavelo {

ScreenReaderWatch::ScreenReaderWatch(QObject* parent) : QObject(parent) {
    QAccessible::installActivationObserver(this);
}

ScreenReaderWatch::~ScreenReaderWatch() {
    QAccessible::removeActivationObserver(this);
}

bool ScreenReaderWatch::active() {
    return QAccessible::isActive();
}

void ScreenReaderWatch::accessibilityActiveChanged(bool active) {
    emit activeChanged(active);
}

}  // namespace tavelo
