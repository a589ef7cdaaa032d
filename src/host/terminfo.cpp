// What the terminal's terminfo entry says: its colour count and whether it erases with the
// current background. Read through the terminfo interface alone, no curses screen.

#include "host/terminal.h"

#include <cstdlib>
#include <unistd.h>

// Included last: the terminfo header defines macros named like ordinary words.
#include <curses.h>
#include <term.h>

namespace host {
namespace {

bool loaded = false;
bool entryFound = false;

void LoadTerminfo() {
  if (loaded) return;
  loaded = true;
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') return;
  int error = 0;
  entryFound = setupterm(term, STDOUT_FILENO, &error) == OK;
}

// A string capability, or null when the entry lacks it or names it cancelled.
const char* TerminalStringOf(const char* name) {
  char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return nullptr;
  return value;
}

}  // namespace

int TerminalColourCount() {
  LoadTerminfo();
  if (!entryFound) return kUnknownTerminal;
  return tigetnum(const_cast<char*>("colors"));
}

bool TerminalErasesWithBackground() {
  LoadTerminfo();
  return entryFound && tigetflag(const_cast<char*>("bce")) > 0;
}

bool TerminalHasDirectColour() {
  LoadTerminfo();
  return entryFound && tigetflag(const_cast<char*>("RGB")) > 0;
}

bool TerminalAddressesCursor() {
  LoadTerminfo();
  return entryFound && TerminalStringOf("cup") != nullptr;
}

const char* TerminalString(TerminfoString which) {
  LoadTerminfo();
  if (!entryFound) return nullptr;
  switch (which) {
    case TerminfoString::acsc: return TerminalStringOf("acsc");
    case TerminfoString::smacs: return TerminalStringOf("smacs");
    case TerminfoString::rmacs: return TerminalStringOf("rmacs");
    case TerminfoString::enacs: return TerminalStringOf("enacs");
  }
  return nullptr;
}

}  // namespace host
