/*
 * Implements the frameless base window. An application-wide event filter turns Esc in any of the
 * window's widgets into a queued close. An optional list of weak pointers replaces Qt's Tab order,
 * and the first show centres the window. A left press that reaches the window starts the
 * platform's move. Where there is none, a move by hand is tracked through grabOffset_ across the
 * press, move and release handlers.
 */
#include "toolkit/BorderlessWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

#include "toolkit/AccessibleTree.h"

namespace tavelo {

BorderlessWindow::BorderlessWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowSystemMenuHint) {
    InstallAccessibleTree();
    // Filtering at the application sees key presses before any child widget can consume them.
    QCoreApplication::instance()->installEventFilter(this);
}

bool BorderlessWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        // Posted, like a close request, so that the key event in progress ends first.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        // Returning true swallows the Esc, so no control acts on it as well.
        return true;
    }
    return false;
}

void BorderlessWindow::setTabCycle(const QList<QWidget*>& controls) {
    tabCycle_.clear();
    for (QWidget* control : controls) {
        // Each control is held as a QPointer, so one deleted later reads as null and is passed
        // over.
        tabCycle_.append(control);
    }
}

bool BorderlessWindow::focusNextPrevChild(bool next) {
    if (tabCycle_.isEmpty()) {
        return QWidget::focusNextPrevChild(next);
    }
    const qsizetype count = tabCycle_.size();
    qsizetype current = -1;
    // This climbs from the focus widget through its parents, so focus inside a control's child
    // still finds that control's index.
    for (QWidget* focused = QApplication::focusWidget(); focused != nullptr && current < 0;
         focused = focused->parentWidget()) {
        current = tabCycle_.indexOf(focused);
    }
    for (qsizetype step = 1; step <= count; ++step) {
        // Adding count before the second modulo keeps C++'s negative remainder in range. Example:
        // with four controls, going back from 0 gives ((0 - 1) % 4 + 4) % 4 = 3. With nothing in
        // the cycle focused, forward starts at index 0 and backward at count - 1.
        const qsizetype index = current < 0
                                    ? (next ? step - 1 : count - step)
                                    : ((current + (next ? step : -step)) % count + count) % count;
        QWidget* control = tabCycle_.at(index);
        if (control != nullptr && control->isVisible() && control->isEnabled()) {
            control->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    // If every control is hidden, disabled or deleted, returning false leaves the focus where it
    // was.
    return false;
}

void BorderlessWindow::centreOnScreen() {
    QScreen* target = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    if (target == nullptr) {
        return;
    }
    const QRect area = target->geometry();
    // Example: a 1920 by 1080 screen at (0, 0) and an 800 by 600 window give (560, 240).
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
}

void BorderlessWindow::showEvent(QShowEvent* event) {
    // An instance placed inside a parent is not a window, so it stays where its parent puts it.
    // shownBefore_ limits centring to the first show.
    if (!shownBefore_ && isWindow()) {
        shownBefore_ = true;
        centreOnScreen();
    }
    QWidget::showEvent(event);
}

void BorderlessWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isWindow()) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    QWindow* handle = windowHandle();
    // When the platform takes over the move, no offset is kept and the move handler passes events
    // on.
    if (handle != nullptr && handle->startSystemMove()) {
        return;
    }
    // Example: a press at global (500, 300) on a window at (400, 250) keeps (100, 50). Each later
    // move puts the corner at the pointer minus that offset.
    grabOffset_ = event->globalPosition().toPoint() - pos();
}

void BorderlessWindow::mouseMoveEvent(QMouseEvent* event) {
    if (!grabOffset_) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    if (!(event->buttons() & Qt::LeftButton)) {
        grabOffset_.reset();  // the release went elsewhere
        return;
    }
    event->accept();
    move(event->globalPosition().toPoint() - *grabOffset_);
}

void BorderlessWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (grabOffset_ && event->button() == Qt::LeftButton) {
        grabOffset_.reset();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

}  // namespace tavelo
