#include "keyring/CancelAfter.h"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace tavelo {

CancelAfter::CancelAfter(int timeoutMs) : cancellable_(g_cancellable_new()) {
    const auto limit = std::chrono::milliseconds(std::max(timeoutMs, 0));
    try {
        timer_ = std::thread([this, limit] {
            std::unique_lock lock(mutex_);
            if (!finished_.wait_for(lock, limit, [this] { return done_; })) {
                g_cancellable_cancel(cancellable_);
            }
        });
    } catch (const std::system_error&) {
        // Without a timer nothing would bound the call: it is given up at once instead.
        g_cancellable_cancel(cancellable_);
    }
}

CancelAfter::~CancelAfter() {
    {
        const std::lock_guard lock(mutex_);
        done_ = true;
    }
    finished_.notify_one();
    if (timer_.joinable()) {
        timer_.join();
    }
    g_object_unref(cancellable_);
}

}  // namespace tavelo
