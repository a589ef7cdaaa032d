// The reset strings and the park of the cursor. Everything here may run inside a signal
// handler: plain copies into the caller's buffer, flags of sig_atomic_t, nothing allocated.

#include "host/terminal_reset.h"

#include <csignal>
#include <cstring>

#include "host/terminal.h"
#include "host/terminal_families.h"

namespace host {
namespace {

// What a child program may leave switched, put back. The normal screen by both modes: 1049 for
// terminals that know only it, 1047 for those that know only that one. 1049 also puts the cursor back
// where DECSC saved it, and the scroll region and origin mode home it, so an end that keeps the
// cursor saves it before them and restores it after (DECSC, DECRC). Insert mode off, autowrap
// on, G0 and G1 as ASCII with G0 selected, bracketed paste and focus reports off, every mouse
// mode off, the keypad numeric (DECKPNM), normal cursor keys, the screen not reversed, line
// feed without carriage return (LNM off), colours reset, the cursor shown. Each mode by its own
// sequence rather than a soft reset (DECSTR), which also turns autowrap off on some terminals
// and leaves the reversed screen and LNM as they are.
#define KESTRO_NORMAL_SCREEN "\x1b[?1049l\x1b[?1047l"
#define KESTRO_HOMING_MODES "\x1b[r\x1b[?6l"
#define KESTRO_OTHER_MODES                                                         \
  "\x1b[4l\x1b[?7h"                                                                \
  "\x1b(B\x1b)B\x0f"                                                               \
  "\x1b[?2004l\x1b[?1004l"                                                         \
  "\x1b[?9l\x1b[?1000l\x1b[?1001l\x1b[?1002l\x1b[?1003l\x1b[?1005l\x1b[?1006l\x1b[?1015l" \
  "\x1b>\x1b[?1l\x1b[?5l\x1b[20l"                                               \
  "\x1b[0m\x1b[?25h"

constexpr char kChildReset[] = KESTRO_NORMAL_SCREEN KESTRO_HOMING_MODES KESTRO_OTHER_MODES;
// The end before anything was drawn: the cursor stays where the shell left it.
constexpr char kSaveCursor[] = "\x1b" "7";
constexpr char kKeepCursorFirst[] = KESTRO_NORMAL_SCREEN KESTRO_HOMING_MODES;
constexpr char kKeepCursorLast[] = "\x1b" "8" KESTRO_OTHER_MODES;
#undef KESTRO_NORMAL_SCREEN
#undef KESTRO_HOMING_MODES
#undef KESTRO_OTHER_MODES

// Resets only for terminals that skip a whole sequence they do not know (by ECMA-48: its
// intermediate and private bytes up to its final byte); one that took the first byte after
// ESC or CSI for the final one, as the Linux console does, would print the rest as a stray
// letter, and the console knows none of the modes they reset. 7-bit controls (S7C1T), first, so
// that no reply of the terminal comes as a C1 byte; then xterm's modifyOtherKeys back to its
// default, the left and right margins off (DECLRMM), synchronized output off, the default text
// and background colours back (OSC 110 and 111), and every kitty keyboard entry a tool pushed
// popped (a pop of more entries than the stack holds empties it).
constexpr char kSevenBit[] = "\x1b F";
constexpr char kWholeSequenceModes[] =
    "\x1b[>4m\x1b[?69l\x1b[?2026l\x1b]110\x1b\\\x1b]111\x1b\\\x1b[<99u";

// What the program itself switches, off, for a stop.
constexpr char kStopRestore[] = "\x1b[0m\x1b[?1006l\x1b[?1000l\x1b[?25h";

volatile sig_atomic_t unknownSequencesSkipped = 0;

// The park strings: the renderer writes the one not in use and then switches, so that a
// handler always reads a whole one. Empty until the first flush: nothing is drawn yet, and the
// cursor stays where the shell left it.
constexpr std::size_t kParkCapacity = 32;
char parkStrings[2][kParkCapacity] = {};
volatile sig_atomic_t parkInUse = 0;

void Add(char* out, std::size_t capacity, std::size_t& length, const char* piece, std::size_t n) {
  if (n > capacity - length) n = capacity - length;
  std::memcpy(out + length, piece, n);
  length += n;
}

template <std::size_t N>
void AddLiteral(char* out, std::size_t capacity, std::size_t& length, const char (&piece)[N]) {
  Add(out, capacity, length, piece, N - 1);
}

void AddSevenBit(char* out, std::size_t capacity, std::size_t& length) {
  if (unknownSequencesSkipped != 0) AddLiteral(out, capacity, length, kSevenBit);
}

void AddWholeSequenceModes(char* out, std::size_t capacity, std::size_t& length) {
  if (unknownSequencesSkipped != 0) AddLiteral(out, capacity, length, kWholeSequenceModes);
}

// The park string in use, or null before the first flush.
const char* Park() {
  const char* park = parkStrings[parkInUse];
  return park[0] == '\0' ? nullptr : park;
}

void AddPark(char* out, std::size_t capacity, std::size_t& length, const char* park) {
  Add(out, capacity, length, park, strnlen(park, kParkCapacity - 1));
}

}  // namespace

void ChooseResets(const char* term) {
  const TerminalFamily* family = FindTerminalFamily(term);
  unknownSequencesSkipped = family != nullptr && family->skipsUnknownSequences ? 1 : 0;
}

std::size_t ComposeChildReset(char* out, std::size_t capacity) {
  std::size_t length = 0;
  AddSevenBit(out, capacity, length);
  AddLiteral(out, capacity, length, kChildReset);
  AddWholeSequenceModes(out, capacity, length);
  return length;
}

std::size_t ComposeEndReset(char* out, std::size_t capacity) {
  std::size_t length = 0;
  const char* park = Park();
  if (park == nullptr) {
    AddLiteral(out, capacity, length, kSaveCursor);
    AddSevenBit(out, capacity, length);
    AddLiteral(out, capacity, length, kKeepCursorFirst);
    AddWholeSequenceModes(out, capacity, length);
    AddLiteral(out, capacity, length, kKeepCursorLast);
    return length;
  }
  length = ComposeChildReset(out, capacity);
  AddPark(out, capacity, length, park);
  return length;
}

std::size_t ComposeStopReset(char* out, std::size_t capacity) {
  std::size_t length = 0;
  AddLiteral(out, capacity, length, kStopRestore);
  if (const char* park = Park()) AddPark(out, capacity, length, park);
  return length;
}

// Set at every flush: the digits by hand, as the renderer writes its own, keep the C library's
// formatted output out of the program's pages. Below the terminal's last row, a line feed
// scrolls a fresh line in; the erase that follows takes the colours the reset before it left,
// the terminal's own.
void SetParkRow(int row, int rows) {
  char* park = parkStrings[1 - parkInUse];
  const bool below = row >= rows;
  const int number = below ? rows : (row < 0 ? 1 : row + 1);
  unsigned value = static_cast<unsigned>(number);
  char digits[12];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  std::size_t length = 0;
  park[length++] = '\x1b';
  park[length++] = '[';
  while (count > 0) park[length++] = digits[--count];
  park[length++] = 'H';
  if (below) {
    park[length++] = '\r';
    park[length++] = '\n';
  }
  park[length++] = '\x1b';
  park[length++] = '[';
  park[length++] = 'J';
  park[length] = '\0';
  parkInUse = 1 - parkInUse;
}

}  // namespace host
