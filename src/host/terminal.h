// The terminal itself: the modes the program sets and their undo, the output seam, waiting for
// input in poll(), the terminal's size and capabilities, and the signals that must never leave a
// terminal broken.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

struct TerminalSize {
  int columns = 0;
  int rows = 0;
};

// Saves the terminal's settings, switches to raw-like input and installs the signal handlers.
// False when standard input is not a terminal (the program then runs without raw mode).
bool StartTerminal();

// The modes the program sets on the terminal. Host is their one record: each mode switched on
// is an undo step on a stack, taken off when switched off, and the stack is unwound in reverse
// at every end and around every child program.
enum class TerminalMode : std::uint8_t { rawInput, hiddenCursor, mouseReporting };

// Records the mode as on or off and gives the bytes that switch it, for the caller to send in
// order with the screen's output ("" when nothing changes; raw input is switched at once and
// has no bytes).
const char* SwitchMode(TerminalMode mode, bool on);
bool ModeOn(TerminalMode mode);
// The bytes that switch every mode that is on again, in the order they were set: for a
// terminal that was resized, or that was given back while the program was stopped.
const char* ModesAgain();

// Around a child program: the modes undone in reverse (mouse reporting off, the cursor shown,
// the colours reset, the saved settings back), and afterwards put back in order, after whatever
// the child may have left switched is reset (8-bit controls, the alternate screen, scroll
// region, origin, insert, autowrap, the character sets, bracketed paste, focus and mouse
// reports, the keypad and cursor keys, a reversed screen, newline mode, colours, the cursor
// shown; where the terminal skips what it does not know also modifyOtherKeys, the left and
// right margins, synchronized output, the default colours and every kitty keyboard entry; a
// non-blocking terminal, output stopped by an XOFF). The reset homes the cursor: its position
// counts as unknown.
void SuspendModes();
// childRan false: no child started, so no question about its cursor goes out (it waits for
// the next resume).
void ResumeModes(bool childRan = true);

// The next ResumeModes asks the terminal first where the child left the cursor (DSR 6), before
// its reset homes the cursor. TakeCursorAsked tells whether the question went out since, and
// forgets the wish either way; the answer comes as input.
void AskCursorAtResume();
bool TakeCursorAsked();

// Undoes every change the program made to the terminal, resets what a child may have left, and
// parks the cursor as SetParkRow last said, erasing the rows from there down in the terminal's
// own colours. Idempotent; safe at every way out.
void RestoreTerminal();

// Where every end and a stop leave the cursor: at the start of the row below `row` (1-based,
// the last row that shows something) of a terminal `rows` high; below its last row, a line
// feed scrolls a fresh line in. Until it is first called, an end keeps the cursor where it is.
void SetParkRow(int row, int rows);

// Writes all bytes to the terminal (or to the tests' sink in its place), waiting a few seconds
// at most for it to take each next byte. False when the terminal refuses them (EIO, EPIPE, a
// stall, ...): the terminal then counts as lost.
bool WriteToTerminal(const char* bytes, std::size_t count);

// Whether the terminal is gone: its input ended or hung up, or it refused output. Nobody can
// answer any more; the next wait for input ends the program.
bool TerminalLost();

// Tests replace the terminal with a sink of their own (false from it counts as a refusal);
// null puts the terminal back. Each replacement starts with a terminal that is not lost.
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
// The strings of the alternate character set (the VT100 letter pairs, enter, exit and enable)
// and of scrolling (the scroll region, scroll forward at its bottom, reverse at its top).
enum class TerminfoString { acsc, smacs, rmacs, enacs, csr, ind, ri };
// The capability's string as the entry holds it without its padding (a delay, not bytes to
// send), or null when the entry lacks it.
const char* TerminalString(TerminfoString which);

enum class WaitResult { input, timeout, interrupted };

// Blocks in poll() until input arrives, the timeout (milliseconds, -1 for none) passes,
// or a signal interrupts the wait.
WaitResult WaitForInput(int timeoutMs);

// Reads what input is there without blocking; returns the byte count (0 when none, and when
// the input ended or hung up: TerminalLost then tells).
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
