#include "answer/ChatHistory.h"

#include <utility>

namespace tavelo {

void ChatHistory::Record(Text question, Text answer) {
    std::lock_guard lock(mutex_);
    exchanges_.push_back({std::move(question), std::move(answer)});
    while (exchanges_.size() > kMaxExchanges) {
        exchanges_.pop_front();
    }
}

std::vector<ChatExchange> ChatHistory::Recent() const {
    std::lock_guard lock(mutex_);
    return {exchanges_.begin(), exchanges_.end()};
}

void ChatHistory::Clear() {
    std::lock_guard lock(mutex_);
    exchanges_.clear();
}

ChatHistory& RunHistory() {
    // Never destroyed: a worker still running while the process exits may record into it.
    static ChatHistory* const history = new ChatHistory;
    return *history;
}

}  // namespace tavelo
