// Where the console's input comes from: the terminal in the program, a script of bytes and clock
// times in the tests. Every key, mouse report, wait and deadline of the console goes through it.
#pragma once

#include <cstddef>

#include "host/clock.h"
#include "host/terminal.h"

namespace console {

struct InputSource {
  // Takes what input is there without blocking; the byte count, 0 when none.
  std::size_t (*readAvailable)(unsigned char* buffer, std::size_t capacity);
  // Blocks until input arrives, the timeout (milliseconds, -1 for none) passes, or a signal.
  host::WaitResult (*waitForInput)(int timeoutMs);
  host::Clock::time_point (*now)();
  // The terminal itself, which the program may ask questions of; a test's script is not.
  bool isTerminal = false;
};

// The terminal, through host: the source the program starts with.
InputSource TerminalInput();

// Reads from the given source from now on. Whatever the old one left in the queue and the
// key decoder is dropped, so the new source starts from nothing pending.
void SetInputSource(const InputSource& source);

// Waits until a key or a mouse report is queued (timeoutMs -1: no limit); false when the time
// runs out first. Nothing is taken off the queue.
bool WaitForEvent(int timeoutMs);

}  // namespace console
