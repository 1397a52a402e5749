// One bubble of the kept conversation, as the page showed it.
#pragma once

#include <cstdint>

#include "text/Text.h"

namespace tavelo {

// Which side of the chat the bubble stands on: the user's own words or the bot's.
enum class BubbleSide { kUser = 0, kBot = 1 };

struct HistoryBubble {
    std::int64_t id = 0;      // the row's id, ascending in the order said; 0 before it is stored
    std::int64_t timeMs = 0;  // when it was said, milliseconds since the Unix epoch (UTC)
    BubbleSide side = BubbleSide::kUser;
    Text nickname;  // code page 936, as shown
    Text avatarUrl;
    Text text;  // as shown: HTML with "<br>", exactly what went to the page

    bool operator==(const HistoryBubble&) const = default;
};

}  // namespace tavelo
