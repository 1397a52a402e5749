// The limits that one HTTP exchange runs under, worked out from the caller's time-out.
#pragma once

#include <cstdint>

namespace tavelo {

struct HttpTimeouts {
    // Limit of each phase (connecting, or no byte moving while sending or receiving), in
    // milliseconds.
    long phaseMs = 0;
    // The same limit in whole seconds, rounded up, as libcurl counts a stalled transfer.
    long stallSeconds = 0;
    // Limit of the whole exchange: one phase each for resolving, connecting, sending and
    // receiving, so that a server trickling bytes cannot hold a call for longer.
    long wholeMs = 0;

    bool operator==(const HttpTimeouts&) const = default;
};

// A time-out of 0 or less means the default of 5000 ms.
HttpTimeouts HttpTimeoutsFor(std::int32_t timeoutMs);

}  // namespace tavelo
