// What the terminal's terminfo entry says: its colour count, whether it erases with the current
// background, direct colour, cursor addressing, the line-drawing and the scrolling strings. The
// entry is read once, by the program's own reader, into storage of its own: no allocation, no
// library.

#include <cstddef>
#include <cstdlib>

#include "host/terminal.h"
#include "host/terminfo_reader.h"

namespace host {
namespace {

unsigned char entryBytes[kMaxTerminfoEntrySize];
TerminfoEntry entry;
bool loaded = false;
bool entryFound = false;

// The strings the program sends, without their padding: no string is longer than the entry.
char sendableBytes[kMaxTerminfoEntrySize];
std::size_t sendableUsed = 0;

// Terminfo strings may carry padding ("$<5>"), which is a delay, not bytes to send. Copies the
// string without it into the sendable strings' storage; null stays null.
const char* WithoutPadding(const char* capability) {
  if (capability == nullptr) return nullptr;
  char* result = sendableBytes + sendableUsed;
  std::size_t length = 0;
  for (const char* c = capability; *c != '\0'; ++c) {
    if (c[0] == '$' && c[1] == '<') {
      const char* end = c + 2;
      while (*end != '\0' && *end != '>') ++end;
      if (*end == '>') {
        c = end;
        continue;
      }
    }
    if (sendableUsed + length + 1 >= sizeof sendableBytes) break;
    result[length++] = *c;
  }
  result[length] = '\0';
  sendableUsed += length + 1;
  return result;
}

void LoadTerminfo() {
  if (loaded) return;
  loaded = true;
  entryFound = LoadTerminfoEntry(std::getenv("TERM"), entryBytes, entry);
  if (!entryFound) return;
  entry.altCharsetPairs = WithoutPadding(entry.altCharsetPairs);
  entry.enterAltCharset = WithoutPadding(entry.enterAltCharset);
  entry.exitAltCharset = WithoutPadding(entry.exitAltCharset);
  entry.enableAltCharset = WithoutPadding(entry.enableAltCharset);
  entry.scrollRegion = WithoutPadding(entry.scrollRegion);
  entry.scrollForward = WithoutPadding(entry.scrollForward);
  entry.scrollReverse = WithoutPadding(entry.scrollReverse);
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
    case TerminfoString::csr: return entry.scrollRegion;
    case TerminfoString::ind: return entry.scrollForward;
    case TerminfoString::ri: return entry.scrollReverse;
  }
  return nullptr;
}

}  // namespace host
