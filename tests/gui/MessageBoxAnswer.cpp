/*
 * Polls every 10 ms for an active modal message box. It records the first one it finds into the
 * caller's optional and closes it with OK. Destroying the returned timer ends the polling.
 */
#include "MessageBoxAnswer.h"

#include <QAbstractButton>
#include <QApplication>

namespace tavelo::test {

std::unique_ptr<QTimer> AnswerNextMessageBox(std::optional<ShownMessage>& shown) {
    auto poll = std::make_unique<QTimer>();
    QObject::connect(poll.get(), &QTimer::timeout, [timer = poll.get(), &shown] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        // Stopped before anything else, so later ticks record no further box.
        timer->stop();
        shown = ShownMessage{box->text(), box->windowTitle(), box->icon(), box->buttons().size()};
        box->button(QMessageBox::Ok)->click();
    });
    poll->start(10);
    return poll;
}

}  // namespace tavelo::test
