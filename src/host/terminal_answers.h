// What the terminal said of itself: its answers to the colour questions (XTGETTCAP for the
// capabilities Co and RGB, and DECRQSS of the SGR state after a direct colour was set), taken
// from the control strings that arrive as input. Pure, so it is tested on the strings alone.
#pragma once

#include <cstddef>

namespace host {

struct TerminalAnswers {
  bool colours256 = false;    // Co answered with 256 or more
  bool directColour = false;  // RGB answered, or the SGR state held the direct colour that was set
  bool fresh = false;         // more colours answered since the reader last looked (it clears it)
  // Primary device attributes answers received: each one closes the answers to every question
  // sent before its request.
  unsigned deviceAttributes = 0;
};

// The body of a device control string (the bytes between the introducer and the terminator):
// a known answer is noted, anything else leaves the record as it was.
void NoteControlString(TerminalAnswers& answers, const unsigned char* body, std::size_t length);

}  // namespace host
