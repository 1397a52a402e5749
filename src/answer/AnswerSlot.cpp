/*
 * One mutex guards the pending answer and the notifier; Publish and SetNotifier each run the
 * notifier only after releasing it, so the notifier can call HasAnswer or Take.
 */
#include "answer/AnswerSlot.h"

#include <utility>

namespace tavelo {

void AnswerSlot::Publish(Text answer) {
    std::function<void()> notifier;
    {
        std::lock_guard lock(mutex_);
        answer_ = std::move(answer);
        // Copied under the lock so that a concurrent SetNotifier cannot swap the function while it
        // runs.
        notifier = notifier_;
    }
    // Outside the lock, so that the notifier may look at the slot.
    if (notifier) {
        notifier();
    }
}

bool AnswerSlot::HasAnswer() const {
    std::lock_guard lock(mutex_);
    return answer_.has_value();
}

std::optional<Text> AnswerSlot::Take() {
    std::lock_guard lock(mutex_);
    return std::exchange(answer_, std::nullopt);
}

void AnswerSlot::SetNotifier(const std::function<void()>& notifier) {
    bool waiting;
    {
        std::lock_guard lock(mutex_);
        notifier_ = notifier;
        waiting = answer_.has_value();
    }
    if (waiting && notifier) {
        notifier();
    }
}

}  // namespace tavelo
