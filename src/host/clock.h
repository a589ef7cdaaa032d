// The program's clock: the monotonic clock, the PC clock's tick on it, and poll() timeouts.
#pragma once

#include <chrono>

namespace host {

// Every deadline and input time of the program is on the monotonic clock.
using Clock = std::chrono::steady_clock;

// One BIOS clock tick: 65536 / 1193182 s, about 54.9 ms (18.2 ticks a second).
constexpr std::chrono::nanoseconds kTick{54925439};

inline Clock::time_point Now() { return Clock::now(); }

// Milliseconds from now to the deadline for poll(), rounded up so a wait never ends early.
int MillisecondsUntil(Clock::time_point deadline);

}  // namespace host
