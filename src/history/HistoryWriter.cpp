/*
 * Queues bubbles from callers and writes them to the shared store on one background thread, in the
 * order they were queued. The constructor starts the thread. Append pushes under the mutex and
 * wakes the thread, and Run takes the whole queue at once and writes it with the lock released.
 * Flush compares the counts queued_ and writtenCount_.
 */
#include "history/HistoryWriter.h"

#include <utility>

namespace tavelo {

HistoryWriter::HistoryWriter(std::shared_ptr<HistoryStore> store,
                             std::function<void(HistoryState)> onStateChange)
    : store_(std::move(store)), onStateChange_(std::move(onStateChange)) {
    thread_ = std::thread([this] { Run(); });
}

HistoryWriter::~HistoryWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void HistoryWriter::Append(HistoryBubble bubble) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(bubble));
        ++queued_;
    }
    wake_.notify_one();
}

void HistoryWriter::Flush() {
    std::unique_lock lock(mutex_);
    const std::uint64_t target = queued_;
    // Only bubbles queued before the call are awaited; ones appended meanwhile raise queued_ but
    // not the target.
    written_.wait(lock, [&] { return writtenCount_ >= target; });
}

void HistoryWriter::Run() {
    HistoryState known = store_->State();
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) {
            return;  // stopping, and everything is written
        }
        std::deque<HistoryBubble> batch;
        batch.swap(queue_);
        lock.unlock();
        for (HistoryBubble& bubble : batch) {
            store_->Append(bubble);
            const HistoryState now = store_->State();
            if (now != known) {
                known = now;
                if (onStateChange_) {
                    onStateChange_(now);
                }
            }
        }
        lock.lock();
        // Counted even when the store refused them, so Flush also returns after a failed or unkept
        // write.
        writtenCount_ += batch.size();
        written_.notify_all();
    }
}

}  // namespace tavelo
