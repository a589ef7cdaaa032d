// The bytes that give the terminal back: after a child program, at every end of the program and
// at a stop, with the cursor parked on a fresh line below what the program drew. Composed into
// a caller's buffer without allocation, so that the signal handlers send them too.
#pragma once

#include <cstddef>

namespace host {

// Room for the longest of the compositions below.
constexpr std::size_t kResetCapacity = 512;

// Chooses once, from the terminal's name, which of the resets the terminal takes without harm:
// 8-bit controls off, modifyOtherKeys, the left and right margins, synchronized output, the
// default colours and the kitty keyboard pops go only to terminals known to skip a sequence
// they do not know (the families of terminal_families.h that skip them).
void ChooseResets(const char* term);

// What a child may have left switched, put back (see terminal.h); the reset homes the cursor.
std::size_t ComposeChildReset(char* out, std::size_t capacity);

// At an end: the child's reset, then the cursor at column 1 of the row below the last drawn row
// (SetParkRow) and the rows from there down erased in the terminal's own colours. Before the
// first frame the cursor stays where it is.
std::size_t ComposeEndReset(char* out, std::size_t capacity);

// At a stop: colours, mouse reports and the cursor back, and the cursor parked as at an end.
std::size_t ComposeStopReset(char* out, std::size_t capacity);

}  // namespace host
