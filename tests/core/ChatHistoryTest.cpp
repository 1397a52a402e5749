/*
 * Checks that ChatHistory keeps only its newest exchanges, oldest first, and that Clear empties
 * it. It also checks that Record and Recent, called from several threads at once, never pair a
 * question with another exchange's answer and never reorder one thread's exchanges.
 */
#include "answer/ChatHistory.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace tavelo {
namespace {

TEST(ChatHistoryTest, KeepsTheLastTenExchangesOldestFirst) {
    ChatHistory history;
    for (int i = 1; i <= 12; ++i) {
        history.Record("Q" + std::to_string(i), "A" + std::to_string(i));
    }

    const std::vector<ChatExchange> recent = history.Recent();

    // Twelve records go in and the front is Q3, so Q1 and Q2 were dropped. Q3 through Q12 fill the
    // kMaxExchanges entries.
    ASSERT_EQ(recent.size(), ChatHistory::kMaxExchanges);
    EXPECT_EQ(recent.front(), (ChatExchange{"Q3", "A3"}));
    EXPECT_EQ(recent.back(), (ChatExchange{"Q12", "A12"}));
    history.Clear();
    EXPECT_TRUE(history.Recent().empty());
}

TEST(ChatHistoryTest, WorkersRecordingAndReadingAtOnceSeeWholeExchangesInOrder) {
    // Overlapping answer workers record and read the one history of the run.
    ChatHistory history;
    constexpr int kWorkers = 4;
    constexpr int kExchangesEach = 200;
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&history, w] {
            for (int i = 0; i < kExchangesEach; ++i) {
                // The question and the answer share the tag "w:i". A torn pair would show up as
                // different text after the leading Q or A.
                const std::string tag = std::to_string(w) + ":" + std::to_string(i);
                history.Record("Q" + tag, "A" + tag);
                for (const ChatExchange& exchange : history.Recent()) {
                    // Never half an exchange: the answer belongs to the question beside it.
                    ASSERT_EQ(exchange.question.substr(1), exchange.answer.substr(1));
                }
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }

    const std::vector<ChatExchange> recent = history.Recent();
    ASSERT_EQ(recent.size(), ChatHistory::kMaxExchanges);
    // Each worker's own exchanges stay in the order it recorded them.
    std::vector<int> lastSeen(kWorkers, -1);
    // Recording order is checked per worker, since workers interleave. For example, "Q2:15" parses
    // as worker 2 and index 15, and that index must be larger than the last one seen from worker
    // 2.
    for (const ChatExchange& exchange : recent) {
        const std::size_t colon = exchange.question.find(':');
        const int worker = std::stoi(exchange.question.substr(1, colon - 1));
        const int index = std::stoi(exchange.question.substr(colon + 1));
        EXPECT_GT(index, lastSeen[worker]);
        lastSeen[worker] = index;
    }
}

}  // namespace
}  // namespace tavelo
