// Keeps the window thread free of disk writes: Append() only queues the bubble, and one
// thread of the writer's own writes the queue to the store, in order.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "history/HistoryBubble.h"
#include "history/HistoryStore.h"

namespace tavelo {

class HistoryWriter {
public:
    // `onStateChange` is called on the writer thread, once for each change of the store's
    // state seen after a write (such as kReady to kPaused, or to kOff when keeping was
    // turned off meanwhile).
    HistoryWriter(std::shared_ptr<HistoryStore> store,
                  std::function<void(HistoryState)> onStateChange);
    // Writes what is queued, then ends the thread.
    ~HistoryWriter();
    HistoryWriter(const HistoryWriter&) = delete;
    HistoryWriter& operator=(const HistoryWriter&) = delete;

    void Append(HistoryBubble bubble);
    // Waits until everything queued so far is written (before clearing, exporting, reading).
    void Flush();

private:
    void Run();

    std::shared_ptr<HistoryStore> store_;
    std::function<void(HistoryState)> onStateChange_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable written_;
    std::deque<HistoryBubble> queue_;
    std::uint64_t queued_ = 0;        // bubbles queued so far
    std::uint64_t writtenCount_ = 0;  // of those, the ones the thread has finished with
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace tavelo
