// The program's own reader of compiled terminfo entries: finds the entry for a terminal name in
// the directories ncurses searches and parses the few capabilities the program asks for.
#pragma once

#include <cstddef>

namespace host {

// The largest compiled entry the reader takes; a larger file is no entry at all.
constexpr std::size_t kMaxTerminfoEntrySize = 32768;

// What the program reads of an entry. The strings point into the bytes the entry was parsed
// from (null when the entry lacks the capability or cancels it).
struct TerminfoEntry {
  int colours = -1;  // "colors", -1 when the entry names none
  bool erasesWithBackground = false;  // "bce"
  bool directColour = false;  // the extended boolean "RGB"
  const char* cursorAddress = nullptr;  // "cup"
  const char* scrollRegion = nullptr;  // "csr"
  const char* scrollForward = nullptr;  // "ind"
  const char* scrollReverse = nullptr;  // "ri"
  const char* altCharsetPairs = nullptr;  // "acsc"
  const char* enterAltCharset = nullptr;  // "smacs"
  const char* exitAltCharset = nullptr;  // "rmacs"
  const char* enableAltCharset = nullptr;  // "enacs"
};

// Parses a compiled entry in the legacy (16-bit numbers) or the 32-bit-number format, with its
// extended section. False, with the entry left empty, for anything malformed or truncated.
bool ParseTerminfoEntry(const unsigned char* bytes, std::size_t size, TerminfoEntry& entry);

// Finds and parses the entry for the terminal name, searching $TERMINFO, ~/.terminfo,
// $TERMINFO_DIRS, /etc/terminfo, /lib/terminfo and /usr/share/terminfo in that order, each in the
// "x/xterm" and the "78/xterm" layout. The entry's bytes are kept in the storage given, which
// must outlive the entry. False when no readable, well-formed entry is found.
bool LoadTerminfoEntry(const char* name, unsigned char (&storage)[kMaxTerminfoEntrySize],
                       TerminfoEntry& entry);

}  // namespace host
