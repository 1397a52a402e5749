/*
 * Tests that HistoryWriter, fed through Append, puts bubbles into a shared HistoryStore in the
 * order they were queued. After Flush returns, everything queued is written. Destroying the writer
 * writes whatever is still queued. A second thread reading the same store meanwhile only ever sees
 * ids in rising order. SetKeeping(false) on the store stops later appends from being written. Each
 * test opens its own database file in a fresh TempDir.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "HistoryTestData.h"
#include "history/HistoryStore.h"
#include "history/HistoryWriter.h"
#include "support/TempDir.h"

namespace tavelo {
namespace {

namespace fs = std::filesystem;
using test::kNoonMs;
using test::MakeBubble;
using test::TempDir;
using test::TextsOf;

// Gives count distinct texts in order, so comparing TextsOf against it catches bubbles that were
// lost as well as bubbles that were reordered; Numbered(3) is {"said 0", "said 1", "said 2"}.
std::vector<Text> Numbered(int count) {
    std::vector<Text> texts;
    for (int i = 0; i < count; ++i) {
        texts.push_back("said " + std::to_string(i));
    }
    return texts;
}

TEST(HistoryWriter, WritesInTheOrderQueuedAndFlushWaitsForIt) {
    TempDir dir;
    auto store = std::make_shared<HistoryStore>((dir / "history.db").string());
    HistoryWriter writer(store, nullptr);
    const std::vector<Text> texts = Numbered(300);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // Sides alternate, starting with the user, and bubble i is stamped kNoonMs + i, so no two
        // bubbles share a time.
        writer.Append(MakeBubble(i % 2 == 0 ? BubbleSide::kUser : BubbleSide::kBot,
                                 kNoonMs + static_cast<std::int64_t>(i), texts[i]));
    }
    writer.Flush();
    // A limit of 1000 is above the 300 written, so all of them must come back, oldest first; this
    // only holds if Flush returned after the last one was written.
    EXPECT_EQ(TextsOf(store->Before(0, 1000)), texts);
}

TEST(HistoryWriter, EndingWritesWhatIsStillQueued) {
    TempDir dir;
    const fs::path file = dir / "history.db";
    const std::vector<Text> texts = Numbered(200);
    {
        // The writer lives only inside this block and is never flushed; its destruction alone must
        // write all 200 queued bubbles before a second store reopens the file.
        HistoryWriter writer(std::make_shared<HistoryStore>(file.string()), nullptr);
        for (const Text& text : texts) {
            writer.Append(MakeBubble(BubbleSide::kUser, kNoonMs, text));
        }
    }
    HistoryStore store(file.string());
    EXPECT_EQ(TextsOf(store.Before(0, 1000)), texts);
}

// The window thread pages back and asks for the model's memory while the writer writes.
TEST(HistoryWriter, ReadingWhileTheWriterWritesSeesWholeBubblesInOrder) {
    TempDir dir;
    auto store = std::make_shared<HistoryStore>((dir / "history.db").string());
    HistoryWriter writer(store, nullptr);
    std::atomic<bool> done{false};
    // A failing ASSERT_LT returns from the lambda and so ends the reader thread; the failure is
    // still recorded against this test.
    std::thread reader([&] {
        while (!done.load()) {
            const std::vector<HistoryBubble> page = store->Before(0, 20);
            for (std::size_t i = 1; i < page.size(); ++i) {
                ASSERT_LT(page[i - 1].id, page[i].id);
            }
            store->RecentExchanges(10);
            // HasBefore is given the oldest id of the page, or 0 while the page is still empty.
            store->HasBefore(page.empty() ? 0 : page.front().id);
        }
    });
    for (int i = 0; i < 400; ++i) {
        writer.Append(MakeBubble(i % 2 == 0 ? BubbleSide::kUser : BubbleSide::kBot, kNoonMs + i,
                                 "said " + std::to_string(i)));
        // Flushes at i = 0, 100, 200 and 300, so the reader runs across flushes as well as across
        // plain appends.
        if (i % 100 == 0) {
            writer.Flush();
        }
    }
    writer.Flush();
    // done is set only after the final Flush, so the reader's last passes see the full store.
    done = true;
    reader.join();
    EXPECT_EQ(TextsOf(store->Before(0, 1000)), Numbered(400));
    // 400 bubbles leave more than enough history, so RecentExchanges is expected to be capped at
    // exactly the 10 asked for.
    EXPECT_EQ(store->RecentExchanges(10).size(), 10u);
}

TEST(HistoryWriter, TurningKeepingOffStopsTheWritingOfWhatFollows) {
    TempDir dir;
    auto store = std::make_shared<HistoryStore>((dir / "history.db").string());
    HistoryWriter writer(store, nullptr);
    writer.Append(MakeBubble(BubbleSide::kUser, kNoonMs, "kept"));
    writer.Flush();
    // Keeping is turned off on the store itself, between two flushes: the first bubble is already
    // written, and only the second falls under the setting.
    store->SetKeeping(false);
    writer.Append(MakeBubble(BubbleSide::kUser, kNoonMs + 1, "not kept"));
    writer.Flush();
    EXPECT_EQ(TextsOf(store->Before(0, 10)), std::vector<Text>{"kept"});
}

}  // namespace
}  // namespace tavelo
