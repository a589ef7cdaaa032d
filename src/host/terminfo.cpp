// What the terminal's terminfo entry says: its colour count, whether it erases with the current
// background, direct colour, cursor addressing and the line-drawing strings. The entry is read
// once, by the program's own reader, into storage of its own: no allocation, no library.

#include <cstdlib>

#include "host/terminal.h"
#include "host/terminfo_reader.h"

namespace host {
namespace {

unsigned char entryBytes[kMaxTerminfoEntrySize];
TerminfoEntry entry;
bool loaded = false;
bool entryFound = false;

void LoadTerminfo() {
  if (loaded) return;
  loaded = true;
  entryFound = LoadTerminfoEntry(std::getenv("TERM"), entryBytes, entry);
}

}  // namespace

int TerminalColourCount() {
  LoadTerminfo();
  if (!entryFound) return kUnknownTerminal;
  return entry.colours;
}

bool TerminalErasesWithBackground() {
  LoadTerminfo();
  return entryFound && entry.erasesWithBackground;
}

bool TerminalHasDirectColour() {
  LoadTerminfo();
  return entryFound && entry.directColour;
}

bool TerminalAddressesCursor() {
  LoadTerminfo();
  return entryFound && entry.cursorAddress != nullptr;
}

const char* TerminalString(TerminfoString which) {
  LoadTerminfo();
  if (!entryFound) return nullptr;
  switch (which) {
    case TerminfoString::acsc: return entry.altCharsetPairs;
    case TerminfoString::smacs: return entry.enterAltCharset;
    case TerminfoString::rmacs: return entry.exitAltCharset;
    case TerminfoString::enacs: return entry.enableAltCharset;
  }
  return nullptr;
}

}  // namespace host
