#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "HistoryTestData.h"
#include "history/HistoryStore.h"
#include "support/KilledChild.h"
#include "support/TempDir.h"

namespace tavelo {
namespace {

namespace fs = std::filesystem;
using test::IntegrityOf;
using test::TempDir;

constexpr int kKills = 25;

// The longest wait for an appender's first bubble: generous for a loaded machine.
constexpr int kStartTimeoutMs = 60'000;

// The number on the last whole line an appender wrote: the last bubble it knew to be stored.
std::int64_t LastReported(const std::string& output) {
    const std::size_t end = output.rfind('\n');
    if (end == std::string::npos) {
        return -1;
    }
    const std::size_t start = end == 0 ? std::string::npos : output.rfind('\n', end - 1);
    return std::stoll(output.substr(start == std::string::npos ? 0 : start + 1));
}

// Processes append bubbles in a loop and are killed at random moments. Each kill loses at
// most the bubble being written: the file stays sound and holds every bubble whose append had
// returned, numbered without a gap, so the next process numbers on from there.
TEST(HistoryKill, EveryKillDuringAppendsLosesAtMostTheBubbleBeingWritten) {
    TempDir dir;
    const fs::path file = dir / "history.db";
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("random seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayUs(0, 20'000);

    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        // An appender (tavelo_history_appender) writes the number of each bubble stored.
        test::KilledChild appender({TAVELO_HISTORY_APPENDER, file.string()});
        ASSERT_TRUE(appender.WaitForOutput(kStartTimeoutMs));
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        ASSERT_TRUE(appender.KillAndReap());

        ASSERT_EQ(IntegrityOf(file), "ok");
        HistoryStore store(file.string());
        ASSERT_EQ(store.State(), HistoryState::kReady);
        const std::int64_t count = store.Count();
        ASSERT_GE(count, LastReported(appender.output()) + 1);
        // Numbered without a gap: the newest bubble is number count - 1.
        const std::vector<HistoryBubble> newest = store.Before(0, 1);
        ASSERT_EQ(newest.size(), 1u);
        ASSERT_EQ(newest[0].text.substr(0, newest[0].text.find(' ')), std::to_string(count - 1));
    }
    HistoryStore store(file.string());
    std::int64_t expected = 0;
    store.ForEach([&](const HistoryBubble& bubble) {
        EXPECT_EQ(bubble.text.substr(0, bubble.text.find(' ')), std::to_string(expected));
        ++expected;
        return true;
    });
    EXPECT_EQ(expected, store.Count());
}

}  // namespace
}  // namespace tavelo
