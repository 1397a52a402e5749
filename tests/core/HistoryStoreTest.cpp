/*
 * Exercises the history store's ordinary behaviour on a fresh file in a temporary directory: a new
 * file's permissions, journal mode and version, round trips of appended bubbles, paging back with
 * Before and HasBefore, walking with ForEach, pairing questions with answers in RecentExchanges,
 * clearing, and turning keeping off. The fixture's AppendSome appends bubbles one by one and
 * returns copies that carry the ids the store gave them, so tests compare what comes back with
 * what went in. Several tests close and reopen the store, or read the file with a separate SQLite
 * connection, to show the results come from the file rather than from memory.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "HistoryTestData.h"
#include "history/HistorySchema.h"
#include "history/HistoryStore.h"
#include "support/TempDir.h"

namespace tavelo {
namespace {

namespace fs = std::filesystem;
using test::IdsOf;
using test::kDayMs;
using test::kMinuteMs;
using test::kNoonMs;
using test::MakeBubble;
using test::ReadFileBytes;
using test::TempDir;
using test::TextsOf;

class HistoryStoreTest : public ::testing::Test {
protected:
    // Appends bubbles alternating user and bot, one a minute from `startMs`, their texts
    // "<prefix>0", "<prefix>1"...
    std::vector<HistoryBubble> AppendSome(HistoryStore& store, int count, std::int64_t startMs,
                                          const Text& prefix = "bubble ") {
        // Each bubble is copied after Append has filled in its id, which is what lets these copies
        // compare equal to what Before returns.
        std::vector<HistoryBubble> appended;
        for (int i = 0; i < count; ++i) {
            HistoryBubble bubble = MakeBubble(i % 2 == 0 ? BubbleSide::kUser : BubbleSide::kBot,
                                              startMs + i * kMinuteMs, prefix + std::to_string(i));
            EXPECT_TRUE(store.Append(bubble));
            appended.push_back(bubble);
        }
        return appended;
    }

    TempDir dir_;
    // Every test gets a directory of its own, so no test sees another's file.
    fs::path file_ = dir_ / "history.db";
};

TEST_F(HistoryStoreTest, NewFileIsOwnerOnlyInWalModeAtTheCurrentVersion) {
    HistoryStore store(file_.string());
    EXPECT_EQ(store.State(), HistoryState::kReady);
    EXPECT_EQ(store.Count(), 0);
    // 0 stands for "after the newest bubble", so an empty history has nothing before it.
    EXPECT_FALSE(store.HasBefore(0));

    struct stat status {};
    ASSERT_EQ(stat(file_.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    HistoryBubble bubble = MakeBubble(BubbleSide::kUser, kNoonMs, "hello");
    ASSERT_TRUE(store.Append(bubble));
    // The log is looked for only after an append, and it too must be owner-only.
    ASSERT_EQ(stat((file_.string() + "-wal").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);

    // A separate read-only connection checks the file from outside the store.
    SqliteDatabase db(file_.string(), SQLITE_OPEN_READONLY);
    EXPECT_EQ(db.QueryText("PRAGMA journal_mode"), "wal");
    std::int64_t version = 0;
    db.QueryInteger("PRAGMA user_version", &version);
    EXPECT_EQ(version, kHistorySchemaVersion);
}

TEST_F(HistoryStoreTest, BubblesComeBackAsTheyWereAppendedAfterReopening) {
    // Two-byte characters, markup, quotes and a long avatar address all come back byte for
    // byte; "default" and the bot are two speakers stored once each.
    std::vector<HistoryBubble> appended;
    {
        HistoryStore store(file_.string());
        HistoryBubble first = MakeBubble(BubbleSide::kUser, kNoonMs, "\xC4\xE3\xBA\xC3<br>'\"x\"'");
        HistoryBubble second = MakeBubble(BubbleSide::kBot, kNoonMs + 1, "\xBA\xC3&nbsp;<b>!</b>");
        // A 300-character address, much longer than the texts, must also come back whole.
        second.avatarUrl = "file:///" + std::string(300, 'a') + ".png";
        HistoryBubble third = MakeBubble(BubbleSide::kUser, kNoonMs + 2, "again");
        // Appending through pointers lets Append write each id into the original before it is
        // copied.
        for (HistoryBubble* bubble : {&first, &second, &third}) {
            ASSERT_TRUE(store.Append(*bubble));
            appended.push_back(*bubble);
        }
        // Ids grow in the order the bubbles were appended.
        EXPECT_LT(first.id, second.id);
        EXPECT_LT(second.id, third.id);
    }
    // The first store was destroyed at the end of the block, so these bubbles are read back from
    // the file.
    HistoryStore store(file_.string());
    EXPECT_EQ(store.State(), HistoryState::kReady);
    EXPECT_EQ(store.Before(0, 10), appended);
    EXPECT_EQ(store.Count(), 3);
}

// Paging back through a history of bubbles a minute apart, from 23:57 of one day to 00:02 of
// the next (UTC) and on: `beforeIndex` names the bubble to page back from (-1: the newest).
struct PagingCase {
    const char* name;
    int stored;
    // Ignored when the history is empty, which uses -1.
    int beforeIndex;
    int count;
    std::vector<int> expected;  // indices of the bubbles returned, oldest first
    bool olderLeft;             // HasBefore of the oldest returned (or of beforeIndex)
};

class HistoryPaging : public HistoryStoreTest, public ::testing::WithParamInterface<PagingCase> {};

TEST_P(HistoryPaging, BeforeGivesTheBubblesJustBeforeOldestFirst) {
    const PagingCase& c = GetParam();
    HistoryStore store(file_.string());
    // 12 hours after noon less 3 minutes; bubble i is at 23:57 plus i minutes, so index 3 falls at
    // 00:00 of the next day.
    const std::int64_t start = kNoonMs + 12 * 60 * kMinuteMs - 3 * kMinuteMs;  // 23:57 UTC
    const std::vector<HistoryBubble> all = AppendSome(store, c.stored, start);
    // Id 0 asks for the newest page.
    const std::int64_t beforeId = c.beforeIndex < 0 ? 0 : all[c.beforeIndex].id;

    const std::vector<HistoryBubble> page = store.Before(beforeId, c.count);

    std::vector<HistoryBubble> expected;
    for (int index : c.expected) {
        expected.push_back(all[index]);
    }
    EXPECT_EQ(page, expected);
    // When nothing came back, the question is asked of the starting id itself: for count_of_zero
    // that is 0, and the 30 stored bubbles are still there.
    const std::int64_t oldest = page.empty() ? beforeId : page.front().id;
    EXPECT_EQ(store.HasBefore(oldest), c.olderLeft);
}

// For example, exactly_the_rest pages back from index 4 asking for 4, gets indices 0 to 3, and
// then nothing older remains; start_of_the_history_gives_fewer asks for 20 from index 3 and gets
// only the 3 that exist.
INSTANTIATE_TEST_SUITE_P(
    History, HistoryPaging,
    ::testing::Values(PagingCase{"newest_page", 30, -1, 4, {26, 27, 28, 29}, true},
                      // 23:58 to 00:01: the page spans midnight and keeps its order.
                      PagingCase{"across_a_day_boundary", 30, 5, 4, {1, 2, 3, 4}, true},
                      PagingCase{"start_of_the_history_gives_fewer", 30, 3, 20, {0, 1, 2}, false},
                      PagingCase{"exactly_the_rest", 30, 4, 4, {0, 1, 2, 3}, false},
                      PagingCase{"before_the_first_bubble", 30, 0, 20, {}, false},
                      PagingCase{"empty_history", 0, -1, 20, {}, false},
                      PagingCase{"count_of_zero", 30, -1, 0, {}, true}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(HistoryStoreTest, PagingBackStepByStepVisitsEveryBubbleOnce) {
    HistoryStore store(file_.string());
    // 47 bubbles paged 20 at a time take three pages of 20, 20 and 7, so the last page is a short
    // one.
    const std::vector<HistoryBubble> all = AppendSome(store, 47, kNoonMs - 2 * kDayMs);
    std::vector<HistoryBubble> seen;
    std::int64_t oldest = 0;
    for (bool more = store.HasBefore(0); more; more = store.HasBefore(oldest)) {
        std::vector<HistoryBubble> page = store.Before(oldest, 20);
        ASSERT_FALSE(page.empty());
        oldest = page.front().id;
        // Each page is older than everything seen so far, so it goes in front to keep the whole
        // list oldest first.
        seen.insert(seen.begin(), page.begin(), page.end());
    }
    EXPECT_EQ(seen, all);
}

// 1,500 bubbles in three batches of 500, enough that ForEach has to read in more than one step.
TEST_F(HistoryStoreTest, ForEachVisitsEveryBubbleInOrderAcrossItsReadingSteps) {
    HistoryStore store(file_.string());
    std::vector<HistoryBubble> all;
    for (int step = 0; step < 3; ++step) {
        std::vector<HistoryBubble> batch;
        for (int i = 0; i < 500; ++i) {
            batch.push_back(MakeBubble(i % 2 == 0 ? BubbleSide::kUser : BubbleSide::kBot,
                                       kNoonMs + (step * 500 + i) * kMinuteMs,
                                       "many " + std::to_string(step * 500 + i)));
        }
        ASSERT_TRUE(store.AppendMany(batch));
        all.insert(all.end(), batch.begin(), batch.end());
    }
    std::vector<HistoryBubble> visited;
    store.ForEach([&](const HistoryBubble& bubble) {
        visited.push_back(bubble);
        return true;
    });
    EXPECT_EQ(visited, all);

    int calls = 0;
    // The callback returns true for calls 1 to 6 and false on the 7th, so ForEach must stop right
    // after it.
    store.ForEach([&](const HistoryBubble&) { return ++calls < 7; });
    EXPECT_EQ(calls, 7);
}

// The model's memory: a user bubble followed directly by the bot's is one exchange; a question
// left without an answer, or an answer without its question, is none.
TEST_F(HistoryStoreTest, RecentExchangesPairEachQuestionWithTheAnswerThatFollowsIt) {
    // The list yields three pairs: "welcome" has no question before it, "unanswered" is followed
    // by another question, "second reply" follows a bot bubble, and "pending" gets no answer.
    const struct {
        BubbleSide side;
        const char* text;
    } said[] = {{BubbleSide::kBot, "welcome"},      {BubbleSide::kUser, "q1"},
                {BubbleSide::kBot, "a1"},           {BubbleSide::kUser, "unanswered"},
                {BubbleSide::kUser, "q2"},          {BubbleSide::kBot, "a2"},
                {BubbleSide::kBot, "second reply"}, {BubbleSide::kUser, "q3"},
                {BubbleSide::kBot, "a3"},           {BubbleSide::kUser, "pending"}};
    {
        HistoryStore store(file_.string());
        // Each bubble is a second after the one before.
        std::int64_t time = kNoonMs;
        for (const auto& [side, text] : said) {
            HistoryBubble bubble = MakeBubble(side, time += 1000, text);
            ASSERT_TRUE(store.Append(bubble));
        }
    }
    // Reopened, so the pairs are worked out from the file.
    HistoryStore store(file_.string());
    using Pairs = std::vector<std::pair<Text, Text>>;
    EXPECT_EQ(store.RecentExchanges(10), (Pairs{{"q1", "a1"}, {"q2", "a2"}, {"q3", "a3"}}));
    // Asking for 2 gives the newest two, still oldest first.
    EXPECT_EQ(store.RecentExchanges(2), (Pairs{{"q2", "a2"}, {"q3", "a3"}}));
    EXPECT_EQ(store.RecentExchanges(0), Pairs{});
}

// The memory reaches back over many bubbles, past questions that went unanswered.
TEST_F(HistoryStoreTest, RecentExchangesReachBackOverManyBubbles) {
    HistoryStore store(file_.string());
    std::vector<std::pair<Text, Text>> answered;
    // Questions 0, 7, 14 and so on up to 56 get no answer: 9 of the 60, leaving 51 pairs, so
    // asking for 1,000 returns all 51.
    for (int i = 0; i < 60; ++i) {
        const Text number = std::to_string(i);
        HistoryBubble question = MakeBubble(BubbleSide::kUser, kNoonMs + i, "q" + number);
        ASSERT_TRUE(store.Append(question));
        if (i % 7 != 0) {
            HistoryBubble answer = MakeBubble(BubbleSide::kBot, kNoonMs + i, "a" + number);
            ASSERT_TRUE(store.Append(answer));
            answered.emplace_back("q" + number, "a" + number);
        }
    }
    for (const int count : {1, 10, 33, 50}) {
        // The newest `count` answered pairs, oldest first, which is what RecentExchanges must
        // return.
        const std::vector<std::pair<Text, Text>> newest(answered.end() - count, answered.end());
        EXPECT_EQ(store.RecentExchanges(count), newest) << count;
    }
    EXPECT_EQ(store.RecentExchanges(1000), answered);
}

// Clearing deletes the words from the disk, not only from view: the file and its log hold
// none of the stored text afterwards, and the history goes on in the same file.
TEST_F(HistoryStoreTest, ClearingLeavesNoMessageTextInTheFileOrItsLog) {
    const Text marker = "zq-marker-\xC3\xD8\xC3\xDC";  // with "秘密" in code page 936
    HistoryStore store(file_.string());
    // Enough text for many pages, some of them already copied from the log into the file.
    std::vector<HistoryBubble> batch;
    // 400 bubbles are written in one batch.
    for (int i = 0; i < 400; ++i) {
        batch.push_back(MakeBubble(BubbleSide::kUser, kNoonMs + i, marker + std::to_string(i)));
    }
    ASSERT_TRUE(store.AppendMany(batch));
    {
        // A separate connection runs a passive checkpoint, copying what it can from the log into
        // the file.
        SqliteDatabase db(file_.string(), SQLITE_OPEN_READWRITE);
        ASSERT_EQ(db.Execute("PRAGMA wal_checkpoint(PASSIVE)"), SQLITE_OK);
    }
    // These 50 arrive after the checkpoint, so they are written to the log.
    for (int i = 0; i < 50; ++i) {
        HistoryBubble bubble = MakeBubble(BubbleSide::kBot, kNoonMs + 1000 + i, marker + "late");
        ASSERT_TRUE(store.Append(bubble));
    }
    // Both preconditions must hold before clearing, or the checks after it would prove nothing.
    ASSERT_NE(ReadFileBytes(file_).find(marker), std::string::npos);
    ASSERT_NE(ReadFileBytes(file_.string() + "-wal").find(marker), std::string::npos);

    ASSERT_TRUE(store.Clear());

    EXPECT_EQ(store.Count(), 0);
    EXPECT_FALSE(store.HasBefore(0));
    // The shared-memory file is searched as well as the file and its log.
    for (const std::string suffix : {"", "-wal", "-shm"}) {
        const std::string bytes = ReadFileBytes(file_.string() + suffix);
        EXPECT_EQ(bytes.find("zq-marker"), std::string::npos) << "in the file" << suffix;
        // The two-byte part is searched on its own too, so no piece of the marker may survive
        // either.
        EXPECT_EQ(bytes.find("\xC3\xD8\xC3\xDC"), std::string::npos) << "in the file" << suffix;
    }
    EXPECT_EQ(test::IntegrityOf(file_), "ok");
    HistoryBubble after = MakeBubble(BubbleSide::kUser, kNoonMs + kDayMs, "after clearing");
    ASSERT_TRUE(store.Append(after));
    // After clearing, the same file takes new bubbles, and only the new one is there.
    EXPECT_EQ(TextsOf(store.Before(0, 10)), std::vector<Text>{"after clearing"});
}

TEST_F(HistoryStoreTest, WithKeepingOffNothingIsWritten) {
    HistoryStore store(file_.string());
    AppendSome(store, 2, kNoonMs);
    // The file and its log together, taken after two bubbles have been kept.
    const std::string before = ReadFileBytes(file_) + ReadFileBytes(file_.string() + "-wal");

    store.SetKeeping(false);
    EXPECT_EQ(store.State(), HistoryState::kOff);
    HistoryBubble unkept = MakeBubble(BubbleSide::kUser, kNoonMs + kDayMs, "unkept");
    EXPECT_FALSE(store.Append(unkept));
    // A refused bubble gets no id.
    EXPECT_EQ(unkept.id, 0);
    EXPECT_EQ(ReadFileBytes(file_) + ReadFileBytes(file_.string() + "-wal"), before);
    // Turning keeping off stops writing but still counts, and so still reads, what was kept.
    EXPECT_EQ(store.Count(), 2);

    store.SetKeeping(true);
    EXPECT_EQ(store.State(), HistoryState::kReady);
    HistoryBubble kept = MakeBubble(BubbleSide::kUser, kNoonMs + kDayMs, "kept");
    EXPECT_TRUE(store.Append(kept));
    // Turning keeping back on continues the same history after the two earlier bubbles.
    EXPECT_EQ(TextsOf(store.Before(0, 10)), (std::vector<Text>{"bubble 0", "bubble 1", "kept"}));
}

}  // namespace
}  // namespace tavelo
