/*
 * Hooks the thread's aboutToBlock signal with a direct connection, so act runs inside the
 * dispatcher just before it blocks; disconnecting first makes it run once even if act re-enters
 * the loop.
 */
#include "OnFirstSleep.h"

#include <QAbstractEventDispatcher>
#include <QThread>

namespace tavelo::test {

OnFirstSleep::OnFirstSleep(std::function<void()> act) : act_(std::move(act)) {
    QAbstractEventDispatcher* dispatcher = QThread::currentThread()->eventDispatcher();
    if (dispatcher == nullptr) {
        return;
    }
    connection_ = QObject::connect(
        dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher,
        [this] {
            QObject::disconnect(connection_);
            act_();
        },
        Qt::DirectConnection);
}

OnFirstSleep::~OnFirstSleep() {
    // Disconnecting here keeps the lambda, which captures this, from running after the object is
    // gone.
    QObject::disconnect(connection_);
}

}  // namespace tavelo::test
