// How the screen's colours reach the terminal: chosen from what the environment and the
// terminfo entry say, from the override KESTRO_COLORS, and from what the terminal says of
// itself when it is asked before the first frame.
#pragma once

#include "console/render.h"
#include "host/key_decoder.h"

namespace console {

// The colour mode from everything known so far (monochrome where the screen is).
ColourMode ChooseColourMode();

// Once per run, before the first frame: an xterm-like terminal whose entry names fewer than 256
// colours is asked for its colours (XTGETTCAP Co and RGB, and DECRQSS of SGR after a direct
// colour was set), and then for its primary device attributes, whose answer comes after every
// other answer. The questions go out at once, in a write of their own. True when they were sent.
bool AskTerminalColours();

// Whether questions went out whose answers may still come: fewer device attributes answers have
// arrived than were asked for, and no wait has given up on them.
bool TerminalAnswersOutstanding();

// A wait for the answers ran out: they count as unanswered, and nothing waits for them again
// (they are still taken when they come).
void GiveUpTerminalAnswers();

// An answer to the colour questions as the input brought it (a colour answer or a device
// attributes answer): more colours answered send the screen's cells again in place, in them.
void TakeTerminalAnswer(const host::InputEvent& answer);

}  // namespace console
