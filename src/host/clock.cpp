// Deadlines on the monotonic clock, turned into poll() timeouts.

#include "host/clock.h"

#include <climits>

namespace host {

int MillisecondsUntil(Clock::time_point deadline) {
  auto now = Now();
  if (deadline <= now) return 0;
  auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
  return remaining > INT_MAX ? INT_MAX : static_cast<int>(remaining);
}

}  // namespace host
