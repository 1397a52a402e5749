// Hands the results of worker threads to an object of the window thread, or to nothing once
// that object has gone.
#pragma once

#include <functional>
#include <memory>
#include <mutex>

class QObject;

namespace tavelo {

// Shared between the receiver, which detaches it before it goes, and any number of workers,
// which post through it. A post runs its call later on the receiver's thread, as a queued
// call; posts after the detach, and posts still queued when the receiver goes, are dropped.
class WindowThreadPost {
public:
    explicit WindowThreadPost(QObject* receiver);

    static std::shared_ptr<WindowThreadPost> For(QObject* receiver) {
        return std::make_shared<WindowThreadPost>(receiver);
    }

    // From any thread.
    void Post(std::function<void()> call);
    // From the receiver's thread, before the receiver goes.
    void Detach();

private:
    std::mutex mutex_;
    QObject* receiver_;
};

}  // namespace tavelo
