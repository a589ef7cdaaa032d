// What the terminal said of itself: its answers to the colour questions (XTGETTCAP for the
// capabilities Co and RGB, and DECRQSS of the SGR state after a direct colour was set), taken
// from the control strings that arrive as input. Pure, so it is tested on the strings alone.
#pragma once

#include <cstddef>

namespace host {

// What a colour answer says the terminal can show.
struct ColourAnswer {
  bool colours256 = false;    // Co answered with 256 or more
  bool directColour = false;  // RGB answered, or the SGR state held the direct colour that was set
};

// The body of a device control string (the bytes between the introducer and the terminator):
// what a known answer says; neither flag for anything else.
ColourAnswer ReadColourAnswer(const unsigned char* body, std::size_t length);

}  // namespace host
