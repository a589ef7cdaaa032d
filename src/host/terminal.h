// The terminal itself: raw mode and its undo, the output seam with its one checked write loop,
// waiting for input in poll(), the terminal's size and colour count, and the signals that
// must never leave a terminal broken.
#pragma once

#include <cstddef>

namespace host {

struct TerminalSize {
  int columns = 0;
  int rows = 0;
};

// Saves the terminal's settings, switches to raw-like input and installs the signal handlers.
// False when standard input is not a terminal (the program then runs without raw mode).
bool StartTerminal();

// Raw-like input on or off again (the saved settings); both are safe to call repeatedly.
void EnterRawMode();
void LeaveRawMode();

// Undoes every change the program made to the terminal: SGR reset, mouse reporting off,
// cursor shown, the saved settings back. Idempotent; safe at every way out.
void RestoreTerminal();

// Records the terminal modes the program switched, so that RestoreTerminal undoes just those.
void NoteMouseReporting(bool on);
void NoteCursorHidden(bool hidden);
bool MouseReportingOn();

// Writes all bytes to the terminal (retrying on EINTR and short writes).
bool WriteOutput(const char* bytes, std::size_t count);

// Tests replace the terminal with a sink of their own; null puts the terminal back.
using OutputSink = bool (*)(const char* bytes, std::size_t count);
void SetOutputSink(OutputSink sink);

bool OutputIsTerminal();
bool InputIsTerminal();
bool QueryTerminalSize(TerminalSize& size);

// The terminal's colour count from its terminfo entry (-1 when the entry names none), or
// kUnknownTerminal when there is no entry for it.
constexpr int kUnknownTerminal = -1000;
int TerminalColourCount();
// Whether the terminal clears with the current background colour (terminfo "bce").
bool TerminalErasesWithBackground();
// Whether the terminal's entry announces direct colour (the extended flag "RGB").
bool TerminalHasDirectColour();
// Whether the terminal can address the cursor (terminfo "cup").
bool TerminalAddressesCursor();
// The strings of the alternate character set: the VT100 letter pairs, enter, exit and enable.
enum class TerminfoString { acsc, smacs, rmacs, enacs };
// The capability's string as the entry holds it, or null when the entry lacks it.
const char* TerminalString(TerminfoString which);

enum class WaitResult { input, timeout, interrupted };

// Blocks in poll() until input arrives, the timeout (milliseconds, -1 for none) passes,
// or a signal interrupts the wait.
WaitResult WaitForInput(int timeoutMs);

// Reads what input is there without blocking; returns the byte count (0 when none).
std::size_t ReadInput(unsigned char* buffer, std::size_t capacity);

// Flags the signal handlers raise for the main flow: a new window size, and a resume after
// a stop (raw mode is already back; the screen must be painted again).
bool TakeResizeRequest();
bool TakeRepaintRequest();

// Around a child program: ignore SIGINT and SIGQUIT as system() does, and let the stop
// signal stop the whole job; afterwards the program's own handlers come back.
void SignalsForChild();
void SignalsForProgram();

}  // namespace host
