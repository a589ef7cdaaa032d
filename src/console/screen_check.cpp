// Whether the full screen can work: it reads keys from standard input, draws on standard
// output, and places every cell by cursor addressing. A terminal type without a terminfo entry
// is taken as the xterm-compatible terminal the console assumes elsewhere; "dumb" never is.
#include "console/screen_check.h"

#include <cstdlib>
#include <cstring>

#include "host/terminal.h"

namespace console {

ScreenCheck CheckScreen() {
  if (!host::InputIsTerminal()) return ScreenCheck::inputNotTerminal;
  if (!host::OutputIsTerminal()) return ScreenCheck::outputNotTerminal;
  const char* term = std::getenv("TERM");
  if (term != nullptr && std::strcmp(term, "dumb") == 0) return ScreenCheck::noCursorAddressing;
  const bool knownEntry = host::TerminalColourCount() != host::kUnknownTerminal;
  if (knownEntry && !host::TerminalAddressesCursor()) return ScreenCheck::noCursorAddressing;
  return ScreenCheck::fine;
}

}  // namespace console
