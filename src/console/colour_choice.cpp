// The colour mode's choice, and the questions that let a terminal say it can show more colours
// than its terminfo entry names.

#include "console/colour_choice.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "console/console_state.h"
#include "host/terminal.h"
#include "host/terminal_families.h"

namespace console {
namespace {

// XTGETTCAP for Co and for RGB (each asked apart: a terminal may stop at a name it does not
// know), then the SGR check: a direct colour set, the SGR state asked for (DECRQSS), and the
// attributes reset; last the primary device attributes request, which every terminal of these
// families answers after it has answered (or ignored) the questions before it. The renderer sets
// its pen afresh afterwards.
constexpr char kColourQuestions[] =
    "\x1bP+q436f\x1b\\"
    "\x1bP+q524742\x1b\\"
    "\x1b[48:2:1:2:3m\x1bP$qm\x1b\\\x1b[0m"
    "\x1b[c";

// What the terminal said so far; kept for the whole run, so that the mode chosen again after
// every external program stays the one the answers gave.
struct Answered {
  bool asked = false;
  unsigned requests = 0;  // device attributes requests sent
  // Device attributes answers received: each one closes the answers to every question sent
  // before its request.
  unsigned deviceAttributes = 0;
  bool givenUp = false;   // a wait for the answers ran out
  bool colours256 = false;
  bool directColour = false;
};

Answered answered;

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

bool DirectColourAnnounced() {
  const char* colourTerm = std::getenv("COLORTERM");
  if (colourTerm != nullptr &&
      (std::strcmp(colourTerm, "truecolor") == 0 || std::strcmp(colourTerm, "24bit") == 0)) {
    return true;
  }
  return host::TerminalHasDirectColour();
}

// KESTRO_COLORS: 16, 256 or direct; anything else leaves the choice to the detection.
bool OverriddenMode(ColourMode& mode) {
  const char* value = std::getenv("KESTRO_COLORS");
  if (value == nullptr) return false;
  const std::string_view text(value);
  if (text == "16") {
    mode = ColourMode::palette16;
  } else if (text == "256") {
    mode = ColourMode::indexed256;
  } else if (text == "direct") {
    mode = ColourMode::direct;
  } else {
    return false;
  }
  return true;
}

// Only a terminal that answers questions of this kind, or ignores them, is asked; the Linux
// console would print them.
bool AnswersColourQuestions() {
  const host::TerminalFamily* family = host::FindTerminalFamily(std::getenv("TERM"));
  return family != nullptr && family->answersColourQuestions;
}

}  // namespace

ColourMode ChooseColourMode() {
  if (state.monochrome) return ColourMode::monochrome;
  ColourMode mode = ColourMode::palette16;
  if (OverriddenMode(mode)) return mode;
  if (DirectColourAnnounced() || answered.directColour) return ColourMode::direct;
  // tmux and GNU screen take 256 colours whatever TERM they set inside.
  if (host::TerminalColourCount() >= 256 || Set("TMUX") || Set("STY") || answered.colours256) {
    return ColourMode::indexed256;
  }
  return ColourMode::palette16;
}

bool AskTerminalColours() {
  if (answered.asked) return false;
  answered.asked = true;
  if (ChooseColourMode() != ColourMode::palette16) return false;
  ColourMode overridden;
  if (OverriddenMode(overridden)) return false;
  const int colours = host::TerminalColourCount();
  if (colours == host::kUnknownTerminal || colours >= 256) return false;
  if (!AnswersColourQuestions()) return false;
  if (!host::InputIsTerminal() || !host::OutputIsTerminal()) return false;
  RenderQuestions(kColourQuestions);
  ++answered.requests;
  return true;
}

bool TerminalAnswersOutstanding() {
  return !answered.givenUp && answered.deviceAttributes < answered.requests;
}

void GiveUpTerminalAnswers() { answered.givenUp = true; }

void TakeTerminalAnswer(const host::InputEvent& answer) {
  if (answer.kind == host::InputKind::deviceAttributes) {
    ++answered.deviceAttributes;
    return;
  }
  answered.colours256 = answered.colours256 || answer.colours256;
  answered.directColour = answered.directColour || answer.directColour;
  SetColourMode(ChooseColourMode());
}

}  // namespace console
