// Bubbles and checks shared by the history tests.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "history/HistoryBubble.h"
#include "history/SqliteDatabase.h"

namespace tavelo {

// How a failed check shows a bubble.
inline void PrintTo(const HistoryBubble& bubble, std::ostream* out) {
    *out << "{id " << bubble.id << ", " << bubble.timeMs << " ms, "
         << (bubble.side == BubbleSide::kBot ? "bot " : "user ") << bubble.nickname << " <"
         << bubble.avatarUrl << ">: " << bubble.text << "}";
}

}  // namespace tavelo

namespace tavelo::test {

// 2026-12-12 12:00:00 UTC.
constexpr std::int64_t kNoonMs = 1'797'076'800'000;
constexpr std::int64_t kMinuteMs = 60'000;
constexpr std::int64_t kDayMs = 24 * 60 * kMinuteMs;

// "小龙", the bot's nickname, in code page 936.
inline const Text kBotName = "\xD0\xA1\xC1\xFA";

inline HistoryBubble MakeBubble(BubbleSide side, std::int64_t timeMs, Text text) {
    HistoryBubble bubble;
    bubble.timeMs = timeMs;
    bubble.side = side;
    bubble.nickname = side == BubbleSide::kBot ? kBotName : Text("default");
    bubble.avatarUrl = side == BubbleSide::kBot ? "https://example.org/bot.png" : "";
    bubble.text = std::move(text);
    return bubble;
}

inline std::vector<std::int64_t> IdsOf(const std::vector<HistoryBubble>& bubbles) {
    std::vector<std::int64_t> ids;
    for (const HistoryBubble& bubble : bubbles) {
        ids.push_back(bubble.id);
    }
    return ids;
}

inline std::vector<Text> TextsOf(const std::vector<HistoryBubble>& bubbles) {
    std::vector<Text> texts;
    for (const HistoryBubble& bubble : bubbles) {
        texts.push_back(bubble.text);
    }
    return texts;
}

// What SQLite's full check says of the file ("ok" when it is sound), read without writing.
inline Text IntegrityOf(const std::filesystem::path& file) {
    SqliteDatabase db(file.string(), SQLITE_OPEN_READONLY);
    return db.ok() ? db.QueryText("PRAGMA integrity_check") : Text("cannot open");
}

}  // namespace tavelo::test
