#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "HistoryTestData.h"
#include "history/HistorySchema.h"
#include "history/HistoryStore.h"
#include "support/TempDir.h"

namespace tavelo {
namespace {

namespace fs = std::filesystem;
using test::IntegrityOf;
using test::kNoonMs;
using test::MakeBubble;
using test::TempDir;
using test::TextsOf;

// A file as each earlier version of the program left it, built by hand, so a change of the
// current schema cannot change what the fixture is. A new schema version adds a row here.
struct SchemaFixture {
    int version;
    const char* sql;                  // builds the file (journal mode and version included)
    std::vector<HistoryBubble> held;  // what the program reads from it afterwards
};

const std::map<int, SchemaFixture>& Fixtures() {
    static const std::map<int, SchemaFixture> fixtures = {
        {0, {0, "", {}}},
        {1,
         {1,
          "PRAGMA journal_mode = WAL;"
          "CREATE TABLE speakers (id INTEGER PRIMARY KEY, side INTEGER NOT NULL,"
          " nickname TEXT NOT NULL, avatar_url TEXT NOT NULL, UNIQUE (side, nickname, avatar_url));"
          "CREATE TABLE bubbles (id INTEGER PRIMARY KEY, time_ms INTEGER NOT NULL,"
          " speaker INTEGER NOT NULL REFERENCES speakers (id), text TEXT NOT NULL);"
          "INSERT INTO speakers VALUES (1, 0, 'default', ''), (2, 1, 'bot', 'https://a/b.png');"
          "INSERT INTO bubbles VALUES (1, 1797076800000, 1, 'hi'),"
          " (2, 1797076801000, 2, 'hello<br>there'), (5, 1797076802000, 1, 'bye');"
          "PRAGMA user_version = 1;",
          {{1, 1797076800000, BubbleSide::kUser, "default", "", "hi"},
           {2, 1797076801000, BubbleSide::kBot, "bot", "https://a/b.png", "hello<br>there"},
           {5, 1797076802000, BubbleSide::kUser, "default", "", "bye"}}}},
    };
    return fixtures;
}

TEST(HistoryMigrations, EveryEarlierVersionHasAFixtureAndEveryStepIsListed) {
    for (int version = 0; version <= kHistorySchemaVersion; ++version) {
        EXPECT_TRUE(Fixtures().contains(version)) << "no fixture of version " << version;
    }
    ASSERT_EQ(HistoryMigrations().size(), static_cast<std::size_t>(kHistorySchemaVersion));
    for (std::size_t i = 0; i < HistoryMigrations().size(); ++i) {
        EXPECT_EQ(HistoryMigrations()[i].to, static_cast<int>(i) + 1);
    }
}

class HistoryMigration : public ::testing::TestWithParam<int> {};

TEST_P(HistoryMigration, FileOfAnEarlierVersionOpensAtTheCurrentOneWithItsBubbles) {
    const SchemaFixture& fixture = Fixtures().at(GetParam());
    TempDir dir;
    const fs::path file = dir / "history.db";
    {
        // An empty file is what a new history starts from (version 0).
        SqliteDatabase db(file.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        ASSERT_TRUE(db.ok());
        ASSERT_EQ(db.Execute(fixture.sql), SQLITE_OK) << sqlite3_errmsg(db.get());
    }
    {
        HistoryStore store(file.string());
        EXPECT_EQ(store.State(), HistoryState::kReady);
        EXPECT_EQ(store.Before(0, 100), fixture.held);
        HistoryBubble bubble = MakeBubble(BubbleSide::kBot, kNoonMs, "after the update");
        ASSERT_TRUE(store.Append(bubble));
    }
    SqliteDatabase db(file.string(), SQLITE_OPEN_READONLY);
    std::int64_t version = -1;
    db.QueryInteger("PRAGMA user_version", &version);
    EXPECT_EQ(version, kHistorySchemaVersion);
    EXPECT_EQ(IntegrityOf(file), "ok");
    HistoryStore reopened(file.string());
    std::vector<Text> texts = TextsOf(fixture.held);
    texts.push_back("after the update");
    EXPECT_EQ(TextsOf(reopened.Before(0, 100)), texts);
}

INSTANTIATE_TEST_SUITE_P(History, HistoryMigration, ::testing::Range(0, kHistorySchemaVersion + 1),
                         [](const auto& row) {
                             return "from_version_" + std::to_string(row.param);
                         });

// A step that fails leaves the file at the version it had: nothing half-done is kept.
TEST(HistoryMigrations, AFailingStepLeavesTheFileAtItsVersion) {
    TempDir dir;
    const fs::path file = dir / "history.db";
    SqliteDatabase db(file.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // A table in the way of version 1's.
    ASSERT_EQ(db.Execute("CREATE TABLE bubbles (x);"), SQLITE_OK);
    EXPECT_NE(MigrateHistorySchema(db), SQLITE_OK);
    std::int64_t version = -1;
    db.QueryInteger("PRAGMA user_version", &version);
    EXPECT_EQ(version, 0);
    std::int64_t speakers = -1;
    db.QueryInteger("SELECT count(*) FROM sqlite_schema WHERE name = 'speakers'", &speakers);
    EXPECT_EQ(speakers, 0);
}

}  // namespace
}  // namespace tavelo
