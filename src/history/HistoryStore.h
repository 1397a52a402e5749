// The kept conversation: one SQLite file in WAL mode whose schema version (user_version) is
// brought up to date on opening. Faults never stop the chat: a damaged file is moved aside and
// a new one started, a newer schema is left untouched, and a failing write pauses keeping.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "history/HistoryBubble.h"
#include "history/SqliteDatabase.h"
#include "text/Text.h"

namespace tavelo {

enum class HistoryState {
    kReady,
    kStartedAnew,  // the damaged file was moved aside and a new one started (one notice)
    kNewerSchema,  // written by a newer Tavelo: left untouched, nothing is kept
    kPaused,       // full disk, read-only or unwritable file: nothing is kept (one notice)
    kOff,          // keeping turned off: nothing is kept
};

// True in the states where Append writes.
bool IsKeeping(HistoryState state);

class HistoryStore {
public:
    // Opens or creates the file (mode 0600). A damaged file is moved aside to
    // "<name>.damaged-YYYYMMDD-HHMMSS" (local time) and a new one started.
    explicit HistoryStore(Text path);
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    HistoryState State() const;
    const Text& Path() const;
    // Where the damaged file went; set when State() was kStartedAnew.
    Text MovedAsidePath() const;

    // Keeping on or off; off writes nothing until turned on again (kOff <-> kReady). A file
    // that cannot be kept (newer schema, paused) stays as it is.
    void SetKeeping(bool keep);

    // Stores the bubble and sets its id. False when nothing is kept; a write failure also
    // turns the state to kPaused.
    bool Append(HistoryBubble& bubble);
    // Stores the bubbles in one transaction (all or none), setting their ids; as Append.
    bool AppendMany(std::span<HistoryBubble> bubbles);
    // The `count` bubbles just before the one with id `beforeId` (0: the newest), oldest
    // first.
    std::vector<HistoryBubble> Before(std::int64_t beforeId, int count) const;
    // Whether any bubble comes before the one with id `beforeId` (0: whether any is kept).
    bool HasBefore(std::int64_t beforeId) const;
    // Every bubble, oldest first, one call each, reading in steps so memory stays small.
    // Stops early when the callback answers false.
    void ForEach(const std::function<bool(const HistoryBubble&)>& visit) const;
    // The last `count` (question, answer) pairs, oldest first: a user bubble directly followed
    // by a bot bubble.
    std::vector<std::pair<Text, Text>> RecentExchanges(int count) const;
    // Deletes every row, then VACUUM and a WAL checkpoint (TRUNCATE): no message text remains
    // anywhere in the file or its -wal. False when that failed.
    bool Clear();
    std::int64_t Count() const;

private:
    // What opening the file found.
    enum class Opened { kWritable, kReadOnly, kUnwritable, kNewer, kDamaged };
    // A speaker as stored once in the file: side, nickname, avatar address.
    using SpeakerKey = std::tuple<int, Text, Text>;

    void Open();
    Opened TryOpen();
    void OpenForReadingOnly();
    int CheckLooksWhole() const;
    int Insert(HistoryBubble& bubble);
    int SpeakerId(const HistoryBubble& bubble, std::int64_t* id);
    bool Fail();

    const Text path_;
    mutable std::mutex mutex_;  // guards everything below: the writer and readers share it
    Text movedAside_;
    HistoryState state_ = HistoryState::kPaused;
    std::unique_ptr<SqliteDatabase> db_;
    SqliteStatement insertBubble_;
    std::map<SpeakerKey, std::int64_t> speakers_;
};

}  // namespace tavelo
