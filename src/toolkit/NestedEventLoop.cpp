/*
 * Makes a QEventLoop only when an application object exists, and keeps it only if making it left
 * the thread with an event dispatcher.
 */
#include "toolkit/NestedEventLoop.h"

#include <QCoreApplication>
#include <QThread>

namespace tavelo {

std::unique_ptr<QEventLoop> MakeNestedEventLoop() {
    if (!QCoreApplication::instance()) {
        return nullptr;
    }
    auto loop = std::make_unique<QEventLoop>();
    if (!QThread::currentThread()->eventDispatcher()) {
        return nullptr;
    }
    return loop;
}

}  // namespace tavelo
