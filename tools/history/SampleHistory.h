// A made-up conversation of any length, for filling a history file: the start-up and paging
// benchmarks need one of 100,000 bubbles.
#pragma once

#include <cstdint>
#include <vector>

#include "history/HistoryBubble.h"
#include "text/Text.h"

namespace tavelo {

// Bubble `index` of the conversation: the user and the bot take turns, 30 seconds apart, the
// last one (index count - 1) said at `endMs`; texts of a few to a few hundred bytes, Chinese
// and ASCII, some with "<br>".
HistoryBubble SampleBubble(std::int64_t index, std::int64_t count, std::int64_t endMs);

// Appends `count` such bubbles to the history file at `path` (created when missing), in
// transactions of a few thousand. False when the file cannot be kept.
bool FillHistory(const Text& path, std::int64_t count, std::int64_t endMs);

}  // namespace tavelo
