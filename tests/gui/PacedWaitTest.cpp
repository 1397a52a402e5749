#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "app/PacedWait.h"
#include "support/OnFirstSleep.h"

namespace tavelo {
namespace {

using namespace std::chrono_literals;

struct LengthCase {
    const char* name;
    std::int32_t interval;
    std::int64_t unit;
    std::chrono::milliseconds length;
};

void PrintTo(const LengthCase& row, std::ostream* os) {
    *os << row.name;
}

// A precise timer armed for `length` less a millisecond when made: a wait that lasts `length`
// handles its timeout before it returns, whatever the load of the machine.
class AlmostDue {
public:
    explicit AlmostDue(std::chrono::milliseconds length) {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { fired_ = true; });
        timer_.start(length - 1ms);
    }

    bool Fired() const { return fired_; }

private:
    QTimer timer_;
    bool fired_ = false;
};

class PacedWaitLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(PacedWaitLength, LastsAtLeastTheInterval) {
    const auto& c = GetParam();
    const AlmostDue almost(c.length);
    EXPECT_TRUE(PacedWait(c.interval, c.unit));
    EXPECT_TRUE(almost.Fired()) << "the wait ended early";
}

INSTANTIATE_TEST_SUITE_P(Cases, PacedWaitLength,
                         ::testing::Values(LengthCase{"milliseconds", 500, 0, 500ms},
                                           LengthCase{"seconds", 2, 1, 2s},
                                           LengthCase{"units_of_seven_ms", 2, 7, 14ms}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(PacedWait, DeliversInputTimersAndQueuedCallsWhileWaiting) {
    // Everything arrives after the wait has begun, so it is handled during the wait or not
    // before the checks.
    QLineEdit edit;
    bool timerRan = false;
    bool queuedRan = false;
    const test::OnFirstSleep post([&] {
        QCoreApplication::postEvent(
            &edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
        QTimer::singleShot(10, [&] { timerRan = true; });
        QMetaObject::invokeMethod(
            &edit, [&] { queuedRan = true; }, Qt::QueuedConnection);
    });

    PacedWait(1000);  // long beside the timer's 10 ms, even on a loaded machine

    EXPECT_EQ(edit.text(), "a");
    EXPECT_TRUE(timerRan);
    EXPECT_TRUE(queuedRan);
}

// Takes key presses on the thread it lives on; each tells that thread's event loops to exit.
class QuitOnKey : public QObject {
public:
    std::atomic<bool> keyHandled = false;

protected:
    bool event(QEvent* event) override {
        if (event->type() != QEvent::KeyPress) {
            return QObject::event(event);
        }
        keyHandled = true;
        QThread::currentThread()->quit();
        return true;
    }
};

TEST(PacedWait, InputArrivingDuringAnHourLongWaitIsHandledAtOnce) {
    // A thread waits an hour. Once it sleeps, a key is posted to it, and the key's handler is
    // the only thing that can end the wait sooner. A wait that slept through its interval and
    // handled events only afterwards would hang here until the test's time-out.
    QThread thread;
    QuitOnKey receiver;
    receiver.moveToThread(&thread);
    std::promise<void> sleeping;
    std::atomic<bool> returned = false;
    QObject::connect(
        &thread, &QThread::started, &thread,
        [&] {
            const test::OnFirstSleep tell([&] { sleeping.set_value(); });
            PacedWait(1, 3);
            returned = true;
        },
        Qt::DirectConnection);
    thread.start();
    sleeping.get_future().wait();
    QCoreApplication::postEvent(&receiver,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
    thread.wait();
    EXPECT_TRUE(receiver.keyHandled);
    EXPECT_TRUE(returned);
}

TEST(PacedWait, NothingIsProcessedWhenThereIsNothingToWaitFor) {
    QObject context;
    bool queuedRan = false;
    QMetaObject::invokeMethod(
        &context, [&] { queuedRan = true; }, Qt::QueuedConnection);
    for (const auto& [interval, unit] : {std::pair{0, 0}, {-1, 0}, {-500, 1}, {5, -2}}) {
        EXPECT_TRUE(PacedWait(interval, unit));
    }
    EXPECT_FALSE(queuedRan);
    QCoreApplication::sendPostedEvents(&context);
    EXPECT_TRUE(queuedRan);
}

TEST(PacedWait, NestedWaitEndsBeforeTheOuterOne) {
    // A wait started by an event handler during another wait runs its whole length first,
    // as a second message sent during the first one's pause does.
    std::vector<std::string> order;
    QTimer::singleShot(0, [&] {
        const AlmostDue innerAlmost(300ms);
        PacedWait(300);
        EXPECT_TRUE(innerAlmost.Fired()) << "the inner wait ended early";
        order.push_back("inner");
    });
    const AlmostDue outerAlmost(100ms);
    PacedWait(100);
    order.push_back("outer");
    EXPECT_TRUE(outerAlmost.Fired()) << "the outer wait ended early";
    EXPECT_EQ(order, (std::vector<std::string>{"inner", "outer"}));
}

TEST(PacedWait, EndsWhenTheThreadsEventLoopsAreToldToExit) {
    // Told to exit, event loops cannot run again; a wait that kept re-arming would spin for
    // an hour instead of returning.
    QThread thread;
    std::promise<void> waiting;
    std::atomic<bool> returned = false;
    QObject::connect(
        &thread, &QThread::started, &thread,
        [&] {
            waiting.set_value();
            PacedWait(1, 3);
            returned = true;
        },
        Qt::DirectConnection);
    thread.start();
    waiting.get_future().wait();
    thread.quit();
    thread.wait();
    EXPECT_TRUE(returned);
}

}  // namespace
}  // namespace tavelo
