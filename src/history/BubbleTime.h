// The times shown beside the bubbles, in local time.
#pragma once

#include <cstdint>

#include "text/Text.h"

namespace tavelo {

// The bubble's time tip (code page 936): "今天 HH:MM:SS" when it was said on the local day of
// `nowMs`, otherwise the date and time, "YYYY-MM-DD HH:MM:SS".
Text BubbleTimeTip(std::int64_t timeMs, std::int64_t nowMs);

// The date line shown where the day changes (code page 936), "YYYY年MM月DD日".
Text DateLine(std::int64_t timeMs);

// "YYYY-MM-DD HH:MM:SS" and "HH:MM:SS" in local time.
Text LocalDateTime(std::int64_t timeMs);
Text LocalClockTime(std::int64_t timeMs);

// Whether the two instants fall on the same local calendar day.
bool SameLocalDay(std::int64_t aMs, std::int64_t bMs);

// Now, in milliseconds since the Unix epoch.
std::int64_t NowMs();

}  // namespace tavelo
