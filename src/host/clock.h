// The PC clock's tick on the monotonic clock.
#pragma once

#include <chrono>

#include "host/key_decoder.h"

namespace host {

// One BIOS clock tick: 65536 / 1193182 s, about 54.9 ms (18.2 ticks a second).
constexpr std::chrono::nanoseconds kTick{54925439};

inline Clock::time_point Now() { return Clock::now(); }

// Milliseconds from now to the deadline for poll(), rounded up so a wait never ends early.
int MillisecondsUntil(Clock::time_point deadline);

}  // namespace host
