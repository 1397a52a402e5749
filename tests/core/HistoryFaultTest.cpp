/*
 * Checks how the history store copes when its file cannot be used as it is: damaged contents, a
 * schema newer than this build knows, a full disk, a read-only mount and missing write
 * permissions. Each test builds the bad condition on a real file, opens a HistoryStore on it, then
 * checks the state it reports, what it still reads and writes, and what is left on disk. Damaged
 * files are expected to be moved aside and replaced, while newer or unwritable files must stay
 * exactly as they were. Tests that need a small mounted file system skip themselves when it cannot
 * be mounted, and the permission checks run as an ordinary user in a child process.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "HistoryTestData.h"
#include "history/HistorySchema.h"
#include "history/HistoryStore.h"
#include "history/HistoryWriter.h"
#include "support/OrdinaryUser.h"
#include "support/SmallTmpfs.h"
#include "support/TempDir.h"

namespace tavelo {
namespace {

namespace fs = std::filesystem;
using test::IntegrityOf;
using test::kMinuteMs;
using test::kNoonMs;
using test::MakeBubble;
using test::ReadFileBytes;
using test::SmallTmpfs;
using test::TempDir;
using test::TextsOf;
using test::WriteFileBytes;

// Fills a new history file with `count` bubbles and closes it (which empties its log).
std::vector<HistoryBubble> WriteHistory(const fs::path& file, int count) {
    // The store lives only until the function returns, and its destruction is the close the
    // comment above relies on.
    HistoryStore store(file.string());
    std::vector<HistoryBubble> bubbles;
    for (int i = 0; i < count; ++i) {
        // Sides alternate starting with the user, a minute apart, and the 40 padding bytes make
        // each text 46 to 49 bytes long, so 2,000 bubbles hold roughly 95 KB of text.
        bubbles.push_back(MakeBubble(i % 2 == 0 ? BubbleSide::kUser : BubbleSide::kBot,
                                     kNoonMs + i * kMinuteMs,
                                     "line " + std::to_string(i) + std::string(40, 'x')));
    }
    // EXPECT rather than ASSERT, because ASSERT macros can only be used in functions returning
    // void; a failure is recorded and the bubbles are still returned.
    EXPECT_TRUE(store.AppendMany(bubbles));
    return bubbles;
}

// Gives bare file names, not paths, of the entries directly inside `directory`; a set lets two
// listings be compared regardless of the order the iterator yields.
std::set<std::string> NamesIn(const fs::path& directory) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// The names beside SQLite's own log and index, which a connection that may only read leaves
// where it could create them.
std::set<std::string> NamesBesideTheLog(const fs::path& directory) {
    std::set<std::string> names;
    for (const std::string& name : NamesIn(directory)) {
        // Any other new name, such as a moved-aside copy or a stray journal, still shows up when
        // two of these listings are compared.
        if (!name.ends_with("-wal") && !name.ends_with("-shm")) {
            names.insert(name);
        }
    }
    return names;
}

// A damaged file: how it is made from a sound history of 2,000 bubbles in `file`.
struct DamageCase {
    // Also becomes the suffix of the test's name through the instantiation below, so it may hold
    // only letters, digits and underscores.
    const char* name;
    // Runs after the sound history has been written and closed, and changes the file in place.
    std::function<void(const fs::path& file)> damage;
};

class HistoryDamage : public ::testing::TestWithParam<DamageCase> {
protected:
    TempDir dir_;
    // Initialized after dir_, since members are initialized in declaration order, so the path is
    // built from an existing directory.
    fs::path file_ = dir_ / "history.db";
};

TEST_P(HistoryDamage, DamagedFileIsMovedAsideWithTheTimeInItsNameAndANewOneStarted) {
    WriteHistory(file_, 2000);
    GetParam().damage(file_);
    // Read before the store opens, so the moved-aside copy can later be compared byte for byte
    // with exactly what was damaged.
    const std::string damaged = ReadFileBytes(file_);

    // Opening the store is what notices the damage, moves the file aside and starts a new one.
    HistoryStore store(file_.string());

    EXPECT_EQ(store.State(), HistoryState::kStartedAnew);
    const Text aside = store.MovedAsidePath();
    const std::string prefix = file_.string() + ".damaged-";
    ASSERT_TRUE(aside.starts_with(prefix)) << aside;
    const std::string stamp = aside.substr(prefix.size());  // YYYYMMDD-HHMMSS
    ASSERT_EQ(stamp.size(), 15u) << aside;
    // The stamp is eight digits, a dash, six digits: index 8 must be '-' and indices 0 to 7 and 9
    // to 14 must be digits, 15 characters in all.
    for (std::size_t i = 0; i < stamp.size(); ++i) {
        EXPECT_TRUE(i == 8 ? stamp[i] == '-' : std::isdigit(static_cast<unsigned char>(stamp[i])))
            << aside;
    }
    EXPECT_EQ(ReadFileBytes(aside), damaged) << "the damaged file is kept as it was";
    EXPECT_EQ(store.Count(), 0);
    HistoryBubble bubble = MakeBubble(BubbleSide::kUser, kNoonMs, "a new start");
    EXPECT_TRUE(store.Append(bubble));
    EXPECT_EQ(TextsOf(store.Before(0, 5)), std::vector<Text>{"a new start"});
    // The replacement is a working file: it is empty, takes a bubble, returns it, and IntegrityOf
    // reports "ok".
    EXPECT_EQ(IntegrityOf(file_), "ok");
    struct stat status {};
    ASSERT_EQ(stat(file_.c_str(), &status), 0);
    // Masking with 07777 drops the file-type bits and keeps the permission, setuid, setgid and
    // sticky bits, so the new file must be read-write for its owner only, just as a first-time
    // file is.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
}

// Five kinds of damage: random bytes over the whole file, the file cut to half its size, the file
// cut to 1,000 bytes, the header overwritten, and a short text file that is no database at all;
// the last lambda names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    History, HistoryDamage,
    ::testing::Values(
        DamageCase{"garbage_bytes",
                   [](const fs::path& file) {
                       // A fixed seed gives the same 64 KiB of noise on every run, so a failure
                       // can be reproduced.
                       std::mt19937 random(7);
                       std::string bytes(64 * 1024, '\0');
                       for (char& byte : bytes) {
                           // Each byte takes the low eight bits of one 32-bit draw.
                           byte = static_cast<char>(random());
                       }
                       WriteFileBytes(file, bytes);
                   }},
        DamageCase{"truncated_to_half",
                   [](const fs::path& file) { fs::resize_file(file, fs::file_size(file) / 2); }},
        DamageCase{"truncated_inside_the_first_page",
                   [](const fs::path& file) { fs::resize_file(file, 1000); }},
        DamageCase{"header_overwritten",
                   [](const fs::path& file) {
                       std::string bytes = ReadFileBytes(file);
                       // The first 100 bytes are the SQLite database header; every page after it
                       // is left as it was.
                       bytes.replace(0, 100, std::string(100, 'Z'));
                       WriteFileBytes(file, bytes);
                   }},
        DamageCase{"a_text_file",
                   [](const fs::path& file) { WriteFileBytes(file, "[pz]\r\nname1=Lemon\r\n"); }}),
    [](const auto& row) { return std::string(row.param.name); });

// Three damaged files in a row usually fall within one second, yet each must be moved aside under
// its own name; three distinct paths in the set prove it.
TEST(HistoryDamageNames, TwoFilesDamagedInTheSameSecondGetNamesOfTheirOwn) {
    TempDir dir;
    const fs::path file = dir / "history.db";
    std::set<Text> asides;
    for (int i = 0; i < 3; ++i) {
        // The same path is rewritten each time, since the store of the previous round moved the
        // damaged file away and started a new one there.
        WriteFileBytes(file, "not a database at all, and long enough to look like one........");
        // The store is destroyed at the end of each round, before the next overwrite.
        HistoryStore store(file.string());
        ASSERT_EQ(store.State(), HistoryState::kStartedAnew);
        asides.insert(store.MovedAsidePath());
    }
    EXPECT_EQ(asides.size(), 3u);
}

// A history written by a newer Tavelo, whose tables this one does not know.
TEST(HistoryNewerSchema, NewerFileIsLeftByteForByteUntouchedAndNothingIsKept) {
    TempDir dir;
    const fs::path file = dir / "history.db";
    {
        // The file is made with SQLite directly, and this connection is closed at the end of the
        // block before the bytes and the listing are taken.
        SqliteDatabase db(file.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        ASSERT_EQ(db.Execute("PRAGMA journal_mode = WAL;"
                             "CREATE TABLE messages (said INTEGER, what BLOB);"
                             "INSERT INTO messages VALUES (1, 'from the future');"),
                  SQLITE_OK);
        // One above the highest version this build knows, which the store must treat as newer.
        const std::string version =
            "PRAGMA user_version = " + std::to_string(kHistorySchemaVersion + 1);
        ASSERT_EQ(db.Execute(version.c_str()), SQLITE_OK);
    }
    const std::string bytes = ReadFileBytes(file);
    // The directory listing is kept too, so the test can show that no copy, journal or other file
    // was added beside it.
    const std::set<std::string> names = NamesIn(dir.path());
    {
        HistoryStore store(file.string());
        EXPECT_EQ(store.State(), HistoryState::kNewerSchema);
        HistoryBubble bubble = MakeBubble(BubbleSide::kUser, kNoonMs, "not kept");
        // Every write is refused and every read comes back empty, so nothing from the unknown
        // tables is shown or replaced.
        EXPECT_FALSE(store.Append(bubble));
        EXPECT_EQ(store.Before(0, 20), std::vector<HistoryBubble>{});
        EXPECT_EQ(store.RecentExchanges(10), (std::vector<std::pair<Text, Text>>{}));
        EXPECT_FALSE(store.Clear());
        // Asking to keep again must not lift the newer-schema state.
        store.SetKeeping(true);
        EXPECT_EQ(store.State(), HistoryState::kNewerSchema);
    }
    EXPECT_EQ(ReadFileBytes(file), bytes);
    EXPECT_EQ(NamesIn(dir.path()), names);
}

// A full disk: a 256 KiB memory file system fills up while the writer keeps bubbles of 1 KB.
TEST(HistoryFullDisk, FullDiskPausesKeepingWithOneNoticeAndKeepsWhatWasWritten) {
    // 256 KiB; 1,000 bubbles of about 1 KB below need roughly four times that, so the disk is sure
    // to fill.
    SmallTmpfs disk(256 * 1024);
    if (!disk.Mounted()) {
        GTEST_SKIP() << "cannot mount a small file system here (needs root)";
    }
    const fs::path file = disk / "history.db";
    // Shared, because the writer holds the store too and the test still reads from it after the
    // writer is gone.
    auto store = std::make_shared<HistoryStore>(file.string());
    ASSERT_EQ(store->State(), HistoryState::kReady);
    std::mutex mutex;
    std::vector<HistoryState> notices;
    std::vector<Text> queued;
    {
        // Every state the writer reports is recorded under the lock, and the test expects exactly
        // one.
        HistoryWriter writer(store, [&](HistoryState state) {
            std::lock_guard lock(mutex);
            notices.push_back(state);
        });
        for (int i = 0; i < 1000; ++i) {
            queued.push_back("full " + std::to_string(i) + " " + std::string(1000, 'f'));
            writer.Append(MakeBubble(BubbleSide::kUser, kNoonMs + i, queued.back()));
        }
        // Flush comes before the state is read, so the pause the test expects has already
        // happened.
        writer.Flush();
        EXPECT_EQ(store->State(), HistoryState::kPaused);
        // Later bubbles are dropped quietly: no second notice.
        writer.Append(MakeBubble(BubbleSide::kBot, kNoonMs + 5000, "after the pause"));
    }
    // Read after the writer was destroyed at the end of the block, so the bubble appended after
    // the pause can no longer add a notice.
    EXPECT_EQ(notices, std::vector<HistoryState>{HistoryState::kPaused});

    // What was written before the disk filled is there, in order, without gaps.
    const std::vector<Text> kept = TextsOf(store->Before(0, 2000));
    ASSERT_FALSE(kept.empty());
    ASSERT_LT(kept.size(), queued.size());
    // What is kept must be an unbroken prefix of what was queued: none lost in the middle, none
    // reordered.
    EXPECT_EQ(kept, std::vector<Text>(queued.begin(), queued.begin() + kept.size()));
    // The store is closed before the integrity check and the reopening, so neither runs beside an
    // open connection.
    store.reset();
    EXPECT_EQ(IntegrityOf(file), "ok");
    HistoryStore again(file.string());
    // A file that merely ran out of space must not be taken for a damaged one and moved aside.
    EXPECT_NE(again.State(), HistoryState::kStartedAnew);
    EXPECT_EQ(TextsOf(again.Before(0, 2000)), kept);
}

TEST(HistoryReadOnly, ReadOnlyMountPausesKeepingAndKeepsTheHistoryReadable) {
    SmallTmpfs disk(1024 * 1024);
    if (!disk.Mounted()) {
        GTEST_SKIP() << "cannot mount a small file system here (needs root)";
    }
    const fs::path file = disk / "history.db";
    // The history is written while the mount is still writable; only then is it made read-only.
    const std::vector<HistoryBubble> written = WriteHistory(file, 30);
    ASSERT_TRUE(disk.SetReadOnly(true));

    HistoryStore store(file.string());
    EXPECT_EQ(store.State(), HistoryState::kPaused);
    HistoryBubble bubble = MakeBubble(BubbleSide::kUser, kNoonMs, "not kept");
    EXPECT_FALSE(store.Append(bubble));
    // Reading still works and gives back exactly the 30 bubbles written, with their ids.
    EXPECT_EQ(store.Before(0, 100), written);
    EXPECT_FALSE(store.Clear());
}

// Root may write anything that is not on a read-only mount: the checks of permissions run in
// a child process as an ordinary user, which reports what it found.
struct PermissionCase {
    const char* name;
    int fileMode;  // -1: no file yet
    // Mode of the folder that holds the file; 0555 lets no new file be created in it.
    int directoryMode;
};

class HistoryPermissions : public ::testing::TestWithParam<PermissionCase> {};

TEST_P(HistoryPermissions, UnwritableFilePausesKeepingAndStaysReadable) {
    const PermissionCase& c = GetParam();
    TempDir dir;
    const fs::path folder = dir / "data";
    fs::create_directory(folder);
    const fs::path file = folder / "history.db";
    std::vector<Text> written;
    // With no file, written stays empty, so the child must read nothing.
    if (c.fileMode >= 0) {
        written = TextsOf(WriteHistory(file, 12));
        fs::permissions(file, static_cast<fs::perms>(c.fileMode));
    }
    // The temporary directory is opened for everyone to enter, so the ordinary user can reach the
    // folder inside it.
    fs::permissions(dir.path(), fs::perms(0755));
    fs::permissions(folder, static_cast<fs::perms>(c.directoryMode));
    const std::string bytes = ReadFileBytes(file);
    const std::set<std::string> names = NamesBesideTheLog(folder);

    // The lambda runs in the child, and its result comes back as a single string, so several
    // findings are checked at once.
    const std::string report = test::RunAsOrdinaryUser([&] {
        HistoryStore store(file.string());
        HistoryBubble bubble = MakeBubble(BubbleSide::kUser, kNoonMs, "not kept");
        const bool appended = store.Append(bubble);
        std::string found = store.State() == HistoryState::kPaused ? "paused" : "not paused";
        found += appended ? ", appended" : ", nothing appended";
        const std::vector<Text> texts = TextsOf(store.Before(0, 100));
        // Nothing is added when the stored bubbles are read back as written, so a report with only
        // two parts also proves the history stayed readable.
        found += texts == written ? "" : ", not the stored bubbles read";
        return found;
    });

    // The exact string means paused, nothing appended and the stored bubbles read back; any
    // difference shows in the failure message.
    EXPECT_EQ(report, "paused, nothing appended");
    EXPECT_EQ(ReadFileBytes(file), bytes);
    EXPECT_EQ(NamesBesideTheLog(folder), names) << "nothing is moved aside";
    // With no file to begin with there is nothing to check for integrity.
    if (c.fileMode >= 0) {
        EXPECT_EQ(IntegrityOf(file), "ok");
    }
}

// In the second case the file itself is writable, so its pause can come only from the folder it is
// in.
INSTANTIATE_TEST_SUITE_P(History, HistoryPermissions,
                         ::testing::Values(PermissionCase{"read_only_file", 0444, 0777},
                                           PermissionCase{"read_only_directory", 0666, 0555},
                                           PermissionCase{"no_file_in_a_read_only_directory", -1,
                                                          0555}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace tavelo
