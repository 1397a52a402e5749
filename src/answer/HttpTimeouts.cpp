/*
 * Derives the phase, stall and whole-exchange limits from one caller time-out.
 */
#include "answer/HttpTimeouts.h"

namespace tavelo {

namespace {

constexpr long kDefaultTimeoutMs = 5000;
constexpr long kPhases = 4;

}  // namespace

HttpTimeouts HttpTimeoutsFor(std::int32_t timeoutMs) {
    const long phaseMs = timeoutMs > 0 ? timeoutMs : kDefaultTimeoutMs;
    // Worked: 2500 gives a 3 s stall limit and 10000 ms in all; 0 gives 5000, 5 s and 20000.
    return {
        .phaseMs = phaseMs, .stallSeconds = (phaseMs + 999) / 1000, .wholeMs = phaseMs * kPhases};
}

}  // namespace tavelo
