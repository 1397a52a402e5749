// Runs something at the moment the thread's event loop first goes to sleep: from inside a
// wait that has begun, in tests where nothing else runs an event loop on that thread.
#pragma once

#include <QMetaObject>
#include <functional>

namespace tavelo::test {

class OnFirstSleep {
public:
    // Calls `act` once, on this thread, the first time its event dispatcher is about to block
    // while this object lives.
    explicit OnFirstSleep(std::function<void()> act);
    ~OnFirstSleep();
    OnFirstSleep(const OnFirstSleep&) = delete;
    OnFirstSleep& operator=(const OnFirstSleep&) = delete;

private:
    std::function<void()> act_;
    QMetaObject::Connection connection_;
};

}  // namespace tavelo::test
