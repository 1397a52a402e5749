#include "history/HistoryStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <limits>

#include "history/HistorySchema.h"
#include "history/SqliteDatabase.h"
#include "platform/FileSystem.h"
#include "platform/TextCodecs.h"

namespace tavelo {

namespace {

constexpr std::int64_t kNoLimit = std::numeric_limits<std::int64_t>::max();
// ForEach reads this many rows at a time.
constexpr int kStepRows = 512;
// RecentExchanges looks at most this many bubbles back, so that a history of unanswered
// questions cannot make it read everything.
constexpr int kExchangeLookBack = 1000;
// ... reading this many at a time.
constexpr int kExchangePage = 32;

constexpr std::string_view kSelectBubbles =
    "SELECT b.id, b.time_ms, s.side, s.nickname, s.avatar_url, b.text "
    "FROM bubbles b JOIN speakers s ON s.id = b.speaker ";

bool FileExists(const Text& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

std::int64_t FileSize(const Text& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? static_cast<std::int64_t>(status.st_size) : -1;
}

// What the 100-byte header of an existing file says. The schema version (user_version) is
// the big-endian number at offset 60.
enum class Header { kUnreadable, kNotADatabase, kNewer, kKnown };

Header HeaderOf(const Text& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return Header::kUnreadable;
    }
    unsigned char header[100];
    const ssize_t got = ::read(fd, header, sizeof header);
    ::close(fd);
    if (got == 0) {
        return Header::kKnown;  // empty: what a new history starts from
    }
    constexpr std::string_view kMagic{"SQLite format 3\0", 16};
    if (got < static_cast<ssize_t>(sizeof header) ||
        std::string_view(reinterpret_cast<const char*>(header), kMagic.size()) != kMagic) {
        return got < 0 ? Header::kUnreadable : Header::kNotADatabase;
    }
    const std::uint32_t version = (std::uint32_t{header[60]} << 24) |
                                  (std::uint32_t{header[61]} << 16) |
                                  (std::uint32_t{header[62]} << 8) | std::uint32_t{header[63]};
    return version > static_cast<std::uint32_t>(kHistorySchemaVersion) ? Header::kNewer
                                                                       : Header::kKnown;
}

bool IsDamage(int result) {
    const int primary = result & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// "<path>.damaged-YYYYMMDD-HHMMSS" in local time, with "-2", "-3"... when that name is taken.
Text AsideName(const Text& path) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[96];
    std::snprintf(stamp, sizeof stamp, ".damaged-%04d%02d%02d-%02d%02d%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    Text aside = path + stamp;
    for (int n = 2; FileExists(aside); ++n) {
        aside = path + stamp + "-" + std::to_string(n);
    }
    return aside;
}

HistoryBubble BubbleFromRow(const SqliteStatement& row) {
    HistoryBubble bubble;
    bubble.id = row.Integer(0);
    bubble.timeMs = row.Integer(1);
    bubble.side = row.Integer(2) == 1 ? BubbleSide::kBot : BubbleSide::kUser;
    bubble.nickname = row.TextAt(3);
    bubble.avatarUrl = row.TextAt(4);
    bubble.text = row.TextAt(5);
    return bubble;
}

}  // namespace

bool IsKeeping(HistoryState state) {
    return state == HistoryState::kReady || state == HistoryState::kStartedAnew;
}

HistoryStore::HistoryStore(Text path) : path_(std::move(path)) {
    std::lock_guard lock(mutex_);
    Open();
}

HistoryStore::~HistoryStore() = default;

HistoryState HistoryStore::State() const {
    std::lock_guard lock(mutex_);
    return state_;
}

const Text& HistoryStore::Path() const {
    return path_;
}

Text HistoryStore::MovedAsidePath() const {
    std::lock_guard lock(mutex_);
    return movedAside_;
}

HistoryStore::Opened HistoryStore::TryOpen() {
    if (FileExists(path_)) {
        // A file of a newer schema is only looked at, from its header, so that nothing is
        // written to it or created beside it.
        switch (HeaderOf(path_)) {
            case Header::kUnreadable:
                return Opened::kUnwritable;
            case Header::kNotADatabase:
                return Opened::kDamaged;
            case Header::kNewer:
                return Opened::kNewer;
            case Header::kKnown:
                break;
        }
    } else if (!CreateOwnerOnlyFile(path_)) {
        return Opened::kUnwritable;
    }

    db_ = std::make_unique<SqliteDatabase>(path_, SQLITE_OPEN_READWRITE);
    if (!db_->ok()) {
        const bool damaged = IsDamage(db_->openResult());
        db_.reset();
        return damaged ? Opened::kDamaged : Opened::kUnwritable;
    }
    // A busy file (another Tavelo writing) is waited for a moment rather than failed at once.
    sqlite3_busy_timeout(db_->get(), 2000);
    int result = CheckLooksWhole();
    if (result != SQLITE_OK) {
        return IsDamage(result) ? Opened::kDamaged : Opened::kReadOnly;
    }
    if (sqlite3_db_readonly(db_->get(), "main") == 1) {
        return Opened::kReadOnly;
    }
    // WAL: a write appends to the log and a crash loses at most the transaction in flight.
    // NORMAL syncs at checkpoints only, which keeps an append cheap; a killed process loses
    // nothing that was committed, since the log is in the system's cache already.
    // secure_delete overwrites what is deleted, so clearing leaves no text behind.
    result = db_->Execute(
        "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA secure_delete = ON;");
    if (result == SQLITE_OK && db_->QueryText("PRAGMA journal_mode") != "wal") {
        result = SQLITE_READONLY;
    }
    if (result == SQLITE_OK) {
        // The header may be older than the log of a newer program that ended without
        // copying its log into the file: the version as the connection reads it counts.
        std::int64_t version = 0;
        result = db_->QueryInteger("PRAGMA user_version", &version);
        if (result == SQLITE_OK && version > kHistorySchemaVersion) {
            return Opened::kNewer;
        }
    }
    if (result == SQLITE_OK) {
        result = MigrateHistorySchema(*db_);
    }
    if (result != SQLITE_OK) {
        return IsDamage(result) ? Opened::kDamaged : Opened::kReadOnly;
    }
    return Opened::kWritable;
}

int HistoryStore::CheckLooksWhole() const {
    // Cheap checks that do not grow with the history: the header and schema are readable,
    // the first and the newest rows can be reached, and the file is as long as the header
    // says (a truncated file without a log is otherwise only found on reading its end).
    std::int64_t version = 0;
    int result = db_->QueryInteger("PRAGMA user_version", &version);
    if (result != SQLITE_OK) {
        return result;
    }
    std::int64_t ignored = 0;
    result = db_->QueryInteger("SELECT count(*) FROM sqlite_schema", &ignored);
    if (result != SQLITE_OK || version == 0) {
        return result;
    }
    for (const char* sql : {"SELECT id FROM bubbles ORDER BY id ASC LIMIT 1",
                            "SELECT id FROM bubbles ORDER BY id DESC LIMIT 1",
                            "SELECT id FROM speakers ORDER BY id DESC LIMIT 1"}) {
        result = db_->QueryInteger(sql, &ignored);
        if (result != SQLITE_OK) {
            return result;
        }
    }
    std::int64_t pages = 0;
    std::int64_t pageSize = 0;
    db_->QueryInteger("PRAGMA page_count", &pages);
    db_->QueryInteger("PRAGMA page_size", &pageSize);
    if (FileSize(path_ + "-wal") <= 0 && FileSize(path_) < pages * pageSize) {
        return SQLITE_CORRUPT;
    }
    return SQLITE_OK;
}

void HistoryStore::Open() {
    switch (TryOpen()) {
        case Opened::kWritable:
            state_ = HistoryState::kReady;
            return;
        case Opened::kNewer:
            db_.reset();
            state_ = HistoryState::kNewerSchema;
            return;
        case Opened::kReadOnly:
            // What is kept can still be read; nothing more is written.
            state_ = HistoryState::kPaused;
            OpenForReadingOnly();
            return;
        case Opened::kUnwritable:
            db_.reset();
            state_ = HistoryState::kPaused;
            return;
        case Opened::kDamaged:
            break;
    }
    db_.reset();
    const Text aside = AsideName(path_);
    if (::rename(path_.c_str(), aside.c_str()) != 0) {
        state_ = HistoryState::kPaused;
        return;
    }
    // A log beside the damaged file belongs to it and goes with it; the shared-memory index
    // is rebuilt from the log and is only removed.
    if (FileExists(path_ + "-wal")) {
        ::rename((path_ + "-wal").c_str(), (aside + "-wal").c_str());
    }
    ::unlink((path_ + "-shm").c_str());
    movedAside_ = aside;
    const Opened again = TryOpen();
    if (again == Opened::kWritable) {
        state_ = HistoryState::kStartedAnew;
    } else {
        db_.reset();
        state_ = HistoryState::kPaused;
    }
}

void HistoryStore::OpenForReadingOnly() {
    std::int64_t version = 0;
    db_ = std::make_unique<SqliteDatabase>(path_, SQLITE_OPEN_READONLY);
    if (db_->ok() && db_->QueryInteger("PRAGMA user_version", &version) == SQLITE_OK) {
        return;
    }
    // Where the log's index cannot be created (a read-only directory or mount) and there is
    // no log, the file alone is the whole history and cannot change under us: SQLite reads
    // it as immutable, without the index.
    db_.reset();
    if (FileSize(path_ + "-wal") > 0) {
        return;
    }
    const Text uri = "file:" + UrlEncode(path_, {.keepAlnum = true}) + "?immutable=1";
    db_ = std::make_unique<SqliteDatabase>(uri, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    if (!db_->ok() || db_->QueryInteger("PRAGMA user_version", &version) != SQLITE_OK) {
        db_.reset();
    }
}

void HistoryStore::SetKeeping(bool keep) {
    std::lock_guard lock(mutex_);
    if (!keep && IsKeeping(state_)) {
        state_ = HistoryState::kOff;
    } else if (keep && state_ == HistoryState::kOff) {
        state_ = HistoryState::kReady;
    }
}

bool HistoryStore::Fail() {
    state_ = HistoryState::kPaused;
    insertBubble_ = {};
    speakers_.clear();
    return false;
}

bool HistoryStore::Append(HistoryBubble& bubble) {
    return AppendMany(std::span<HistoryBubble>(&bubble, 1));
}

bool HistoryStore::AppendMany(std::span<HistoryBubble> bubbles) {
    std::lock_guard lock(mutex_);
    if (!IsKeeping(state_) || !db_) {
        return false;
    }
    int result = db_->Execute("BEGIN IMMEDIATE");
    for (std::size_t i = 0; result == SQLITE_OK && i < bubbles.size(); ++i) {
        result = Insert(bubbles[i]);
    }
    if (result == SQLITE_OK) {
        result = db_->Execute("COMMIT");
    }
    if (result != SQLITE_OK) {
        db_->Execute("ROLLBACK");
        for (HistoryBubble& bubble : bubbles) {
            bubble.id = 0;
        }
        return Fail();
    }
    return true;
}

int HistoryStore::Insert(HistoryBubble& bubble) {
    std::int64_t speaker = 0;
    int result = SpeakerId(bubble, &speaker);
    if (result != SQLITE_OK) {
        return result;
    }
    if (!insertBubble_) {
        insertBubble_ =
            db_->Prepare("INSERT INTO bubbles (time_ms, speaker, text) VALUES (?1, ?2, ?3)");
        if (!insertBubble_) {
            return sqlite3_errcode(db_->get());
        }
    }
    insertBubble_.Bind(1, bubble.timeMs);
    insertBubble_.Bind(2, speaker);
    insertBubble_.Bind(3, bubble.text);
    result = insertBubble_.Step();
    insertBubble_.Reset();
    if (result != SQLITE_DONE) {
        return result;
    }
    bubble.id = sqlite3_last_insert_rowid(db_->get());
    return SQLITE_OK;
}

int HistoryStore::SpeakerId(const HistoryBubble& bubble, std::int64_t* id) {
    // A chat has a handful of speakers: each is stored once and found again from memory.
    const SpeakerKey key{static_cast<int>(bubble.side), bubble.nickname, bubble.avatarUrl};
    if (const auto known = speakers_.find(key); known != speakers_.end()) {
        *id = known->second;
        return SQLITE_OK;
    }
    SqliteStatement find = db_->Prepare(
        "SELECT id FROM speakers WHERE side = ?1 AND nickname = ?2 AND avatar_url = ?3");
    if (!find) {
        return sqlite3_errcode(db_->get());
    }
    find.Bind(1, static_cast<std::int64_t>(bubble.side));
    find.Bind(2, bubble.nickname);
    find.Bind(3, bubble.avatarUrl);
    int result = find.Step();
    if (result == SQLITE_ROW) {
        *id = find.Integer(0);
    } else if (result == SQLITE_DONE) {
        SqliteStatement insert =
            db_->Prepare("INSERT INTO speakers (side, nickname, avatar_url) VALUES (?1, ?2, ?3)");
        if (!insert) {
            return sqlite3_errcode(db_->get());
        }
        insert.Bind(1, static_cast<std::int64_t>(bubble.side));
        insert.Bind(2, bubble.nickname);
        insert.Bind(3, bubble.avatarUrl);
        result = insert.Step();
        if (result != SQLITE_DONE) {
            return result;
        }
        *id = sqlite3_last_insert_rowid(db_->get());
    } else {
        return result;
    }
    speakers_.emplace(key, *id);
    return SQLITE_OK;
}

std::vector<HistoryBubble> HistoryStore::Before(std::int64_t beforeId, int count) const {
    std::vector<HistoryBubble> bubbles;
    std::lock_guard lock(mutex_);
    if (!db_ || count <= 0) {
        return bubbles;
    }
    SqliteStatement query =
        db_->Prepare(Text(kSelectBubbles) + "WHERE b.id < ?1 ORDER BY b.id DESC LIMIT ?2");
    if (!query) {
        return bubbles;
    }
    query.Bind(1, beforeId > 0 ? beforeId : kNoLimit);
    query.Bind(2, static_cast<std::int64_t>(count));
    while (query.Step() == SQLITE_ROW) {
        bubbles.push_back(BubbleFromRow(query));
    }
    return {bubbles.rbegin(), bubbles.rend()};
}

bool HistoryStore::HasBefore(std::int64_t beforeId) const {
    std::lock_guard lock(mutex_);
    if (!db_) {
        return false;
    }
    SqliteStatement query = db_->Prepare("SELECT 1 FROM bubbles WHERE id < ?1 LIMIT 1");
    if (!query) {
        return false;
    }
    query.Bind(1, beforeId > 0 ? beforeId : kNoLimit);
    return query.Step() == SQLITE_ROW;
}

void HistoryStore::ForEach(const std::function<bool(const HistoryBubble&)>& visit) const {
    std::int64_t after = 0;
    for (;;) {
        std::vector<HistoryBubble> step;
        {
            std::lock_guard lock(mutex_);
            if (!db_) {
                return;
            }
            SqliteStatement query =
                db_->Prepare(Text(kSelectBubbles) + "WHERE b.id > ?1 ORDER BY b.id ASC LIMIT ?2");
            if (!query) {
                return;
            }
            query.Bind(1, after);
            query.Bind(2, static_cast<std::int64_t>(kStepRows));
            while (query.Step() == SQLITE_ROW) {
                step.push_back(BubbleFromRow(query));
            }
        }
        // The caller's work (writing a file) runs without holding up the writer.
        for (const HistoryBubble& bubble : step) {
            if (!visit(bubble)) {
                return;
            }
        }
        if (step.size() < static_cast<std::size_t>(kStepRows)) {
            return;
        }
        after = step.back().id;
    }
}

std::vector<std::pair<Text, Text>> HistoryStore::RecentExchanges(int count) const {
    std::vector<std::pair<Text, Text>> exchanges;
    // From the newest back, a page at a time: a bot bubble whose predecessor is the user's is
    // one exchange. The answer of the newest pair may wait for its question on the next page.
    std::vector<HistoryBubble> recent;
    std::int64_t oldest = 0;
    for (int read = 0;
         read < kExchangeLookBack && exchanges.size() < static_cast<std::size_t>(count);
         read += kExchangePage) {
        std::vector<HistoryBubble> page = Before(oldest, kExchangePage);
        if (page.empty()) {
            break;
        }
        oldest = page.front().id;
        // Keep the one unpaired bubble at the old end of what was read before.
        page.insert(page.end(), recent.begin(), recent.begin() + (recent.empty() ? 0 : 1));
        recent = std::move(page);
        std::size_t i = recent.size();
        while (i >= 2 && exchanges.size() < static_cast<std::size_t>(count)) {
            const HistoryBubble& answer = recent[i - 1];
            const HistoryBubble& question = recent[i - 2];
            if (answer.side == BubbleSide::kBot && question.side == BubbleSide::kUser) {
                exchanges.emplace_back(question.text, answer.text);
                i -= 2;
            } else {
                --i;
            }
        }
        recent.resize(i);
    }
    return {exchanges.rbegin(), exchanges.rend()};
}

bool HistoryStore::Clear() {
    std::lock_guard lock(mutex_);
    if (!db_ || state_ == HistoryState::kPaused || state_ == HistoryState::kNewerSchema) {
        return false;
    }
    insertBubble_ = {};
    speakers_.clear();
    int result = db_->Execute("DELETE FROM bubbles; DELETE FROM speakers;");
    if (result == SQLITE_OK) {
        // VACUUM rewrites every page of the file; the checkpoint copies the result from the
        // log into the file and empties the log, so no old page survives in either.
        result = db_->Execute("VACUUM");
    }
    if (result == SQLITE_OK) {
        int logFrames = 0;
        int copied = 0;
        result = sqlite3_wal_checkpoint_v2(db_->get(), nullptr, SQLITE_CHECKPOINT_TRUNCATE,
                                           &logFrames, &copied);
    }
    return result == SQLITE_OK;
}

std::int64_t HistoryStore::Count() const {
    std::lock_guard lock(mutex_);
    std::int64_t count = 0;
    if (db_) {
        db_->QueryInteger("SELECT count(*) FROM bubbles", &count);
    }
    return count;
}

}  // namespace tavelo
