#include "toolkit/WindowThreadPost.h"

#include <QMetaObject>
#include <QObject>
#include <utility>

namespace tavelo {

WindowThreadPost::WindowThreadPost(QObject* receiver) : receiver_(receiver) {}

void WindowThreadPost::Post(std::function<void()> call) {
    // The lock keeps the receiver alive while the call is queued for it; Qt drops the queued
    // call if the receiver goes before it runs.
    std::lock_guard lock(mutex_);
    if (receiver_ == nullptr) {
        return;
    }
    QMetaObject::invokeMethod(receiver_, std::move(call), Qt::QueuedConnection);
}

void WindowThreadPost::Detach() {
    std::lock_guard lock(mutex_);
    receiver_ = nullptr;
}

}  // namespace tavelo
