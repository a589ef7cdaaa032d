// Keys and mouse reports as the front end reads them: one key at a time, waits on the clock,
// typed-ahead keys tested and discarded. Every wait blocks in poll(), never in a loop.
#pragma once

#include <cstdint>

#include "host/clock.h"
#include "host/key_decoder.h"

namespace console {

std::uint16_t WaitKey();
void FlushAndReadKey();
void FlushKeys();
bool KeyWaiting();
// Around a child program that prints lines from the cursor down (the compiler): AskChildCursor
// before it, and the terminal is asked where the child left the cursor as it is taken back.
// TakeChildCursor after it waits at most the time for the answer and gives its row (0: not
// asked, or no answer); the rows below it that the grid holds blank then count as blank on the
// terminal too, so that an end below them scrolls nothing.
void AskChildCursor();
int TakeChildCursor(int timeoutMs);
// Waits until a key or a mouse report is queued (timeoutMs -1: no limit), the screen flushed
// first; false when the time runs out first. Nothing is taken off the queue.
bool WaitForEvent(int timeoutMs);
void DelayTicks(int ticks);

// Whether the last key read was ESC, or the last pick was cancelled: the key operations and
// the pickers set it, the front end reads it to decide where to go next.
bool EscPressed();

// Before the terminal goes to a tool or back to the shell: waits (a fraction of a second at
// most) until the terminal has answered every question asked of it, and takes the answers, so
// that none of them reaches the tool or the shell. Keys typed meanwhile stay queued. A wait that
// runs out counts the answers as never coming.
void SettleTerminalAnswers();

bool NextEventIsKey();
// Takes a queued mouse report off the queue, updating the button state; false when the next
// event is not a mouse report.
bool TakeMouseEvent(host::InputEvent& event);
// Waits for the next key or mouse report and takes it off the queue: a key sets EscPressed as
// WaitKey does, a mouse report updates the button state.
host::InputEvent WaitEvent();
// The input's clock now: the time by which a picker judges how fast keys came.
host::Clock::time_point InputTime();

}  // namespace console
