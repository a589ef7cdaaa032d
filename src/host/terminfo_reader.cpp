// The compiled terminfo reader: the search over the terminfo directories, a bounded read of one
// file, and a parser that checks every count and offset against the bytes it was given.

#include "host/terminfo_reader.h"

#include <fcntl.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace host {
namespace {

// The two magic numbers of compiled entries: numbers as 16-bit and as 32-bit values.
constexpr int kLegacyMagic = 0432;
constexpr int kWideNumbersMagic = 01036;
constexpr std::size_t kHeaderSize = 12;
constexpr std::size_t kExtendedHeaderSize = 10;

// Offsets of an absent and of a cancelled capability (numbers use the same values).
constexpr int kAbsent = -1;
constexpr int kCancelled = -2;

// Positions of the capabilities read, in the standard order of the compiled format.
constexpr int kBooleanBce = 28;
constexpr int kNumberColors = 13;
constexpr int kStringCsr = 3;
constexpr int kStringCup = 10;
constexpr int kStringSmacs = 25;
constexpr int kStringRmacs = 38;
constexpr int kStringInd = 129;
constexpr int kStringRi = 130;
constexpr int kStringAcsc = 146;
constexpr int kStringEnacs = 155;

// The longest terminal name looked up; longer ones name no entry.
constexpr std::size_t kMaxNameLength = 255;
constexpr std::size_t kMaxPathLength = 4096;

int Short(const unsigned char* p) { return static_cast<std::int16_t>(p[0] | (p[1] << 8)); }

int Number(const unsigned char* p, bool wide) {
  if (!wide) return Short(p);
  const std::uint32_t value = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                              (static_cast<std::uint32_t>(p[2]) << 16) |
                              (static_cast<std::uint32_t>(p[3]) << 24);
  return static_cast<std::int32_t>(value);
}

// A cursor over the entry's bytes: every section is taken whole or the entry is malformed.
struct Cursor {
  const unsigned char* bytes;
  std::size_t size;
  std::size_t at;
};

const unsigned char* Take(Cursor& cursor, std::size_t count) {
  if (count > cursor.size - cursor.at) return nullptr;
  const unsigned char* section = cursor.bytes + cursor.at;
  cursor.at += count;
  return section;
}

// Sections after the booleans start on an even offset of the file.
void AlignToEven(Cursor& cursor) {
  if (cursor.at % 2 != 0 && cursor.at < cursor.size) ++cursor.at;
}

// A table of zero-terminated strings. A string starting at or before the table's last zero byte
// ends inside the table, so one scan from the end checks every offset of it.
struct StringTable {
  const unsigned char* bytes;
  std::size_t size;
  std::size_t endOfLastString;  // one past the last zero byte; 0 when there is none
};

StringTable MakeTable(const unsigned char* bytes, std::size_t size) {
  std::size_t end = size;
  while (end > 0 && bytes[end - 1] != 0) --end;
  return StringTable{bytes, size, end};
}

// The string at an offset of a table: null for absent or cancelled; false when the offset lies
// outside the table or the string has no terminating zero inside it.
bool TableString(const StringTable& table, int offset, const char*& string) {
  string = nullptr;
  if (offset == kAbsent || offset == kCancelled) return true;
  if (offset < 0 || static_cast<std::size_t>(offset) >= table.endOfLastString) return false;
  string = reinterpret_cast<const char*>(table.bytes + offset);
  return true;
}

// The extended section: user-defined capabilities named in a table of their own. Only the
// boolean "RGB" is kept; every other part is checked all the same.
bool ParseExtended(Cursor& cursor, bool wide, TerminfoEntry& entry) {
  const unsigned char* header = Take(cursor, kExtendedHeaderSize);
  if (header == nullptr) return false;
  const int booleanCount = Short(header);
  const int numberCount = Short(header + 2);
  const int stringCount = Short(header + 4);
  const int itemCount = Short(header + 6);
  const int tableSize = Short(header + 8);
  if (booleanCount < 0 || numberCount < 0 || stringCount < 0 || itemCount < 0 || tableSize < 0) {
    return false;
  }
  const unsigned char* booleans = Take(cursor, static_cast<std::size_t>(booleanCount));
  if (booleans == nullptr) return false;
  AlignToEven(cursor);
  const std::size_t numberSize = wide ? 4 : 2;
  if (Take(cursor, static_cast<std::size_t>(numberCount) * numberSize) == nullptr) return false;
  const unsigned char* stringOffsets = Take(cursor, static_cast<std::size_t>(stringCount) * 2);
  const std::size_t nameCount = static_cast<std::size_t>(booleanCount + numberCount + stringCount);
  const unsigned char* nameOffsets = Take(cursor, nameCount * 2);
  const unsigned char* table = Take(cursor, static_cast<std::size_t>(tableSize));
  if (stringOffsets == nullptr || nameOffsets == nullptr || table == nullptr) return false;

  // The names follow the strings' values in the table, after the last string present.
  const StringTable values = MakeTable(table, static_cast<std::size_t>(tableSize));
  std::size_t namesStart = 0;
  for (int i = 0; i < stringCount; ++i) {
    const char* value = nullptr;
    if (!TableString(values, Short(stringOffsets + 2 * i), value)) return false;
    if (value != nullptr) {
      namesStart = static_cast<std::size_t>(reinterpret_cast<const unsigned char*>(value) - table) +
                   std::strlen(value) + 1;
    }
  }
  const StringTable names = MakeTable(table + namesStart, static_cast<std::size_t>(tableSize) - namesStart);
  for (std::size_t i = 0; i < nameCount; ++i) {
    const char* name = nullptr;
    if (!TableString(names, Short(nameOffsets + 2 * i), name) || name == nullptr) return false;
    if (i < static_cast<std::size_t>(booleanCount) && std::strcmp(name, "RGB") == 0) {
      entry.directColour = booleans[i] == 1;
    }
  }
  return true;
}

bool ParseEntry(const unsigned char* bytes, std::size_t size, TerminfoEntry& entry) {
  Cursor cursor{bytes, size, 0};
  const unsigned char* header = Take(cursor, kHeaderSize);
  if (header == nullptr) return false;
  const int magic = Short(header);
  if (magic != kLegacyMagic && magic != kWideNumbersMagic) return false;
  const bool wide = magic == kWideNumbersMagic;
  const int namesSize = Short(header + 2);
  const int booleanCount = Short(header + 4);
  const int numberCount = Short(header + 6);
  const int stringCount = Short(header + 8);
  const int tableSize = Short(header + 10);
  if (namesSize <= 0 || booleanCount < 0 || numberCount < 0 || stringCount < 0 || tableSize < 0) {
    return false;
  }

  if (Take(cursor, static_cast<std::size_t>(namesSize)) == nullptr) return false;
  const unsigned char* booleans = Take(cursor, static_cast<std::size_t>(booleanCount));
  if (booleans == nullptr) return false;
  AlignToEven(cursor);
  const std::size_t numberSize = wide ? 4 : 2;
  const unsigned char* numbers = Take(cursor, static_cast<std::size_t>(numberCount) * numberSize);
  const unsigned char* stringOffsets = Take(cursor, static_cast<std::size_t>(stringCount) * 2);
  const unsigned char* table = Take(cursor, static_cast<std::size_t>(tableSize));
  if (numbers == nullptr || stringOffsets == nullptr || table == nullptr) return false;

  entry.erasesWithBackground = booleanCount > kBooleanBce && booleans[kBooleanBce] == 1;
  if (numberCount > kNumberColors) {
    const int colours = Number(numbers + numberSize * kNumberColors, wide);
    entry.colours = colours < 0 ? -1 : colours;
  }
  // Every offset is checked, not only those read: a broken table means a broken file.
  const StringTable strings = MakeTable(table, static_cast<std::size_t>(tableSize));
  for (int i = 0; i < stringCount; ++i) {
    const char* value = nullptr;
    if (!TableString(strings, Short(stringOffsets + 2 * i), value)) return false;
  }
  const struct {
    int index;
    const char* TerminfoEntry::*field;
  } kStrings[] = {
      {kStringCsr, &TerminfoEntry::scrollRegion},
      {kStringCup, &TerminfoEntry::cursorAddress},
      {kStringInd, &TerminfoEntry::scrollForward},
      {kStringRi, &TerminfoEntry::scrollReverse},
      {kStringSmacs, &TerminfoEntry::enterAltCharset},
      {kStringRmacs, &TerminfoEntry::exitAltCharset},
      {kStringAcsc, &TerminfoEntry::altCharsetPairs},
      {kStringEnacs, &TerminfoEntry::enableAltCharset},
  };
  for (const auto& wanted : kStrings) {
    if (wanted.index < stringCount) TableString(strings, Short(stringOffsets + 2 * wanted.index), entry.*wanted.field);
  }

  // Whatever follows the table, from the next even offset, is the extended section, whole.
  AlignToEven(cursor);
  if (cursor.at == cursor.size) return true;
  return ParseExtended(cursor, wide, entry);
}

// The kernel marks a start with raised privileges (set-user-ID, set-group-ID, capabilities) in
// the auxiliary vector: read without a system call.
bool EnvironmentTrusted() { return getauxval(AT_SECURE) == 0; }

// Reads one regular file whole into the storage; false when it cannot be read or is too large.
bool ReadEntryFile(const char* path, unsigned char (&storage)[kMaxTerminfoEntrySize], std::size_t& size) {
  // Non-blocking, so that a FIFO planted in a terminfo directory cannot hold the open.
  const int file = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (file < 0) return false;
  struct stat status {};
  bool ok = fstat(file, &status) == 0 && S_ISREG(status.st_mode) && status.st_size >= 0 &&
            static_cast<unsigned long long>(status.st_size) <= kMaxTerminfoEntrySize;
  // The size the file had when it was opened is what is read: one read() in the usual case.
  const std::size_t expected = ok ? static_cast<std::size_t>(status.st_size) : 0;
  size = 0;
  while (ok && size < expected) {
    const ssize_t done = read(file, storage + size, expected - size);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) ok = false;
    if (done > 0) size += static_cast<std::size_t>(done);
  }
  close(file);
  return ok;
}

bool Append(char (&path)[kMaxPathLength], std::size_t& length, const char* part, std::size_t count) {
  if (count >= kMaxPathLength - length) return false;
  std::memcpy(path + length, part, count);
  length += count;
  path[length] = '\0';
  return true;
}

// The entry in one directory, under the first letter and under its hexadecimal code.
bool LoadFromDirectory(const char* directory, std::size_t directoryLength, const char* name,
                       unsigned char (&storage)[kMaxTerminfoEntrySize], TerminfoEntry& entry) {
  if (directoryLength == 0) return false;
  static const char kHexDigits[] = "0123456789abcdef";
  const unsigned char first = static_cast<unsigned char>(name[0]);
  const char letter[] = {static_cast<char>(first)};
  const char hex[] = {kHexDigits[first >> 4], kHexDigits[first & 0xf]};
  const struct {
    const char* part;
    std::size_t count;
  } kLayouts[] = {{letter, sizeof letter}, {hex, sizeof hex}};
  for (const auto& layout : kLayouts) {
    char path[kMaxPathLength];
    std::size_t length = 0;
    path[0] = '\0';
    if (!Append(path, length, directory, directoryLength) || !Append(path, length, "/", 1) ||
        !Append(path, length, layout.part, layout.count) || !Append(path, length, "/", 1) ||
        !Append(path, length, name, std::strlen(name))) {
      continue;
    }
    std::size_t size = 0;
    if (ReadEntryFile(path, storage, size) && ParseTerminfoEntry(storage, size, entry)) return true;
  }
  return false;
}

bool LoadFromDirectory(const char* directory, const char* name,
                       unsigned char (&storage)[kMaxTerminfoEntrySize], TerminfoEntry& entry) {
  return directory != nullptr && LoadFromDirectory(directory, std::strlen(directory), name, storage, entry);
}

}  // namespace

bool ParseTerminfoEntry(const unsigned char* bytes, std::size_t size, TerminfoEntry& entry) {
  entry = TerminfoEntry{};
  if (ParseEntry(bytes, size, entry)) return true;
  entry = TerminfoEntry{};
  return false;
}

bool LoadTerminfoEntry(const char* name, unsigned char (&storage)[kMaxTerminfoEntrySize],
                       TerminfoEntry& entry) {
  entry = TerminfoEntry{};
  // A name is a file name inside the directories, never a way out of them.
  if (name == nullptr || *name == '\0' || std::strlen(name) > kMaxNameLength ||
      std::strchr(name, '/') != nullptr || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
    return false;
  }
  // A privileged start takes only the system's directories, as ncurses does.
  const bool trusted = EnvironmentTrusted();
  if (trusted && LoadFromDirectory(std::getenv("TERMINFO"), name, storage, entry)) return true;
  const char* home = trusted ? std::getenv("HOME") : nullptr;
  if (home != nullptr && *home != '\0') {
    char directory[kMaxPathLength];
    std::size_t length = 0;
    directory[0] = '\0';
    if (Append(directory, length, home, std::strlen(home)) && Append(directory, length, "/.terminfo", 10) &&
        LoadFromDirectory(directory, length, name, storage, entry)) {
      return true;
    }
  }
  const char* list = trusted ? std::getenv("TERMINFO_DIRS") : nullptr;
  while (list != nullptr && *list != '\0') {
    const char* end = std::strchr(list, ':');
    const std::size_t length = end != nullptr ? static_cast<std::size_t>(end - list) : std::strlen(list);
    if (LoadFromDirectory(list, length, name, storage, entry)) return true;
    list = end != nullptr ? end + 1 : nullptr;
  }
  static const char* const kSystemDirectories[] = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};
  for (const char* directory : kSystemDirectories) {
    if (LoadFromDirectory(directory, name, storage, entry)) return true;
  }
  entry = TerminfoEntry{};
  return false;
}

}  // namespace host
