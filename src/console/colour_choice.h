// How the screen's colours reach the terminal: chosen from what the environment and the
// terminfo entry say, from the override KESTRO_COLORS, and from what the terminal says of
// itself when it is asked after the first frame.
#pragma once

#include "console/render.h"
#include "host/terminal_answers.h"

namespace console {

// The colour mode from everything known so far (monochrome where the screen is).
ColourMode ChooseColourMode();

// Once per run, after the first frame has gone out: an xterm-like terminal whose entry names
// fewer than 256 colours is asked for its colours (XTGETTCAP Co and RGB, and DECRQSS of SGR
// after a direct colour was set). Nothing waits for the answers.
void AskTerminalColours();

// Answers that arrived: the screen goes over to the better colours, the cells sent again in
// place. The answers' fresh flag is cleared.
void TakeTerminalAnswers(host::TerminalAnswers& answers);

}  // namespace console
