// A GCancellable that cancels itself when a time-out runs out, so that a blocking GLib or
// libsecret call (a locked keyring, an unlock prompt nobody answers, a service that does not
// answer) returns within that time.
#pragma once

#include <gio/gio.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace tavelo {

class CancelAfter {
public:
    explicit CancelAfter(int timeoutMs);
    // Stops the timer; the cancellable goes with the object.
    ~CancelAfter();
    CancelAfter(const CancelAfter&) = delete;
    CancelAfter& operator=(const CancelAfter&) = delete;

    GCancellable* get() const { return cancellable_; }

private:
    GCancellable* cancellable_;
    std::mutex mutex_;
    std::condition_variable finished_;
    bool done_ = false;
    std::thread timer_;
};

}  // namespace tavelo
