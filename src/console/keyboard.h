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
// Waits until a key or a mouse report is queued (timeoutMs -1: no limit), the screen flushed
// first; false when the time runs out first. Nothing is taken off the queue.
bool WaitForEvent(int timeoutMs);
void DelayTicks(int ticks);

// Whether the last key read was ESC, or the last pick was cancelled: the key operations and
// the pickers set it, the front end reads it to decide where to go next.
bool EscPressed();

bool NextEventIsKey();
// Takes a queued mouse report off the queue, updating the button state; false when the next
// event is not a mouse report.
bool TakeMouseEvent(host::InputEvent& event);
// Waits for the next key or mouse report and takes it off the queue: a key sets EscPressed as
// WaitKey does, a mouse report updates the button state.
host::InputEvent WaitEvent();

}  // namespace console
