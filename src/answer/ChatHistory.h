// The exchanges of this run so far, which a language model is shown before each question.
// Kept in memory only: nothing outlives the program.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <vector>

#include "text/Text.h"

namespace tavelo {

// One question and the reply the bot showed for it, both code page 936 as they appeared.
struct ChatExchange {
    Text question;
    Text answer;

    bool operator==(const ChatExchange&) const = default;
};

// The most recent exchanges, oldest first. Any thread may record and read; each call is one
// step under a lock, so workers that overlap see whole exchanges, in the order they were
// recorded.
class ChatHistory {
public:
    static constexpr std::size_t kMaxExchanges = 10;

    // Adds an exchange; beyond kMaxExchanges the oldest goes.
    void Record(Text question, Text answer);
    // A copy of what is kept, oldest first.
    std::vector<ChatExchange> Recent() const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::deque<ChatExchange> exchanges_;
};

// This run's history, shared by every lookup of the process.
ChatHistory& RunHistory();

}  // namespace tavelo
