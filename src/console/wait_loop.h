// The program's event loop: every wait of the console ends here. It services the signals' requests,
// reads the input and decodes it, hands the terminal's answers to their takers and the keys and
// mouse reports to the queue, asks the colour questions before the first frame, flushes the screen
// before it blocks, and reads the locale once the first frame is out.
#pragma once

#include "host/clock.h"

namespace console {

// Waits until ready() holds or the deadline passes; no deadline when hasDeadline is false. The
// screen is flushed before every block. False when the deadline came first.
bool WaitUntil(bool (*ready)(), bool hasDeadline, host::Clock::time_point deadline);

// A resume or a resize asked for by the signal handlers: the screen painted again.
void ServiceSignals();

// Reads and decodes whatever input is there, without waiting. A terminal that is gone ends the
// program.
void ReadWaitingInput();

// The input's clock now: the time by which waits and a picker judge how fast keys came.
host::Clock::time_point InputTime();

// Before the terminal goes to a tool or back to the shell: waits (a fraction of a second at
// most) until the terminal has answered every question asked of it, and takes the answers, so
// that none of them reaches the tool or the shell. Keys typed meanwhile stay queued. A wait that
// runs out counts the answers as never coming.
void SettleTerminalAnswers();

}  // namespace console
