#include "SampleHistory.h"

#include <array>
#include <string>
#include <string_view>

#include "history/HistoryStore.h"

namespace tavelo {

namespace {

constexpr std::int64_t kSpacingMs = 30'000;
constexpr std::int64_t kBatch = 5000;

// Phrases in code page 936: "你好" (hello), "今天天气怎么样？" (how is the weather today?),
// "我在想一个问题" (I am thinking about a question), "好的" (all right).
constexpr std::array<std::string_view, 6> kPhrases = {
    "\xC4\xE3\xBA\xC3",
    "\xBD\xF1\xCC\xEC\xCC\xEC\xC6\xF8\xD4\xF5\xC3\xB4\xD1\xF9\xA3\xBF",
    "\xCE\xD2\xD4\xDA\xCF\xEB\xD2\xBB\xB8\xF6\xCE\xCA\xCC\xE2",
    "\xBA\xC3\xB5\xC4",
    "what about tomorrow?",
    "<br>",
};

}  // namespace

HistoryBubble SampleBubble(std::int64_t index, std::int64_t count, std::int64_t endMs) {
    HistoryBubble bubble;
    bubble.timeMs = endMs - (count - 1 - index) * kSpacingMs;
    const bool own = index % 2 == 0;
    bubble.side = own ? BubbleSide::kUser : BubbleSide::kBot;
    bubble.nickname = own ? "default" : "\xD0\xA1\xC1\xFA";  // "小龙"
    bubble.avatarUrl = own ? "" : "https://example.org/avatars/bot.png";
    // 1 to 24 phrases, varied by a simple hash of the index.
    const std::uint64_t mixed = static_cast<std::uint64_t>(index) * 2654435761u;
    const std::size_t phrases = 1 + (mixed >> 7) % 24;
    bubble.text = std::to_string(index) + " ";
    for (std::size_t i = 0; i < phrases; ++i) {
        bubble.text += kPhrases[(mixed >> (i % 16)) % kPhrases.size()];
    }
    return bubble;
}

bool FillHistory(const Text& path, std::int64_t count, std::int64_t endMs) {
    HistoryStore store(path);
    for (std::int64_t start = 0; start < count; start += kBatch) {
        std::vector<HistoryBubble> batch;
        for (std::int64_t i = start; i < count && i < start + kBatch; ++i) {
            batch.push_back(SampleBubble(i, count, endMs));
        }
        if (!store.AppendMany(batch)) {
            return false;
        }
    }
    return true;
}

}  // namespace tavelo
