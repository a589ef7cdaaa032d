// The program's clock: the monotonic clock and the PC clock's tick on it.
#pragma once

#include <chrono>

namespace host {

// Every deadline and input time of the program is on the monotonic clock.
using Clock = std::chrono::steady_clock;

// One BIOS clock tick: 65536 / 1193182 s, about 54.9 ms (18.2 ticks a second).
constexpr std::chrono::nanoseconds kTick{54925439};

inline Clock::time_point Now() { return Clock::now(); }

}  // namespace host
