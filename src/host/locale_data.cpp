// An installed locale's code set, read from the C library's locale files with a few small reads:
// loading the locale itself (setlocale) would map its character tables and page in the C
// library's locale machinery, several hundred KiB of memory, for one word.

#include "host/locale_data.h"

#include <fcntl.h>
#include <langinfo.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace host {
namespace {

constexpr const char* kSystemArchive = "/usr/lib/locale/locale-archive";
constexpr const char* kSystemDirectories = "/usr/lib/locale";
constexpr std::size_t kMaxName = 256;
constexpr std::size_t kMaxCodeSet = 64;

// The archive's layout, as localedef writes it: a header, a hash table of names, and for each
// locale a reference count and then where each category's data lies, LC_CTYPE's first.
constexpr std::uint32_t kArchiveMagic = 0xde020109;
constexpr int kCharacterTypeSlot = 0;
struct ArchiveHeader {
  std::uint32_t magic, serial;
  std::uint32_t namehashOffset, namehashUsed, namehashSize;
  std::uint32_t stringOffset, stringUsed, stringSize;
  std::uint32_t locrectabOffset, locrectabUsed, locrectabSize;
  std::uint32_t sumhashOffset, sumhashUsed, sumhashSize;
};
struct NameHashEntry {
  std::uint32_t hashValue, nameOffset, recordOffset;
};
struct CategoryPlace {
  std::uint32_t offset, length;
};

// The parts of a locale's name: language[_territory][.codeset][@modifier].
struct NameParts {
  char language[kMaxName] = {};
  char territory[kMaxName] = {};
  char codeSet[kMaxName] = {};
  char normalized[kMaxName] = {};
  char modifier[kMaxName] = {};
  bool hasTerritory = false, hasCodeSet = false, hasNormalized = false, hasModifier = false;
  bool hasDot = false;  // a code set was named, even an empty one
};

bool ReadAt(int fd, void* buffer, std::size_t count, std::uint64_t offset) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    ssize_t got = pread(fd, bytes + done, count - done, static_cast<off_t>(offset + done));
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

// Copies the text from `from` up to the first of the stop characters (or its end) into `to`;
// the position of the stop, or nullptr when the part does not fit.
const char* TakePart(const char* from, const char* stops, char* to) {
  std::size_t length = std::strcspn(from, stops);
  if (length >= kMaxName) return nullptr;
  std::memcpy(to, from, length);
  to[length] = '\0';
  return from + length;
}

bool SplitName(const char* name, NameParts& parts) {
  const char* at = TakePart(name, "_.@", parts.language);
  if (at == nullptr) return false;
  if (*at == '_') {
    at = TakePart(at + 1, ".@", parts.territory);
    if (at == nullptr) return false;
    parts.hasTerritory = true;
  }
  if (*at == '.') {
    parts.hasDot = true;
    at = TakePart(at + 1, "@", parts.codeSet);
    if (at == nullptr) return false;
    if (parts.codeSet[0] != '\0') {
      parts.hasCodeSet = true;
      if (!NormalizeCodeSet(parts.codeSet, std::strlen(parts.codeSet), parts.normalized, kMaxName)) return false;
      parts.hasNormalized = std::strcmp(parts.codeSet, parts.normalized) != 0;
    }
  }
  if (*at == '@') {
    if (TakePart(at + 1, "", parts.modifier) == nullptr) return false;
    parts.hasModifier = parts.modifier[0] != '\0';
  }
  return true;
}

// The name of one variant: the language and the parts the mask keeps.
enum : int { kNormalizedPart = 1, kCodeSetPart = 2, kTerritoryPart = 4, kModifierPart = 8 };
bool VariantName(const NameParts& parts, int mask, char* out, std::size_t capacity) {
  std::size_t used = 0;
  auto add = [&](const char* text) {
    std::size_t length = std::strlen(text);
    if (used + length >= capacity) return false;
    std::memcpy(out + used, text, length + 1);
    used += length;
    return true;
  };
  return add(parts.language) && (!(mask & kTerritoryPart) || (add("_") && add(parts.territory))) &&
         (!(mask & kCodeSetPart) || (add(".") && add(parts.codeSet))) &&
         (!(mask & kNormalizedPart) || (add(".") && add(parts.normalized))) &&
         (!(mask & kModifierPart) || (add("@") && add(parts.modifier)));
}

// The code set string of LC_CTYPE data that starts at `base` in the file and is `length` long.
bool CodeSetOfData(int fd, std::uint64_t base, std::uint64_t length, char* codeSet, std::size_t capacity) {
  std::uint32_t head[2];  // magic, number of items
  const std::uint32_t item = static_cast<std::uint32_t>(_NL_ITEM_INDEX(CODESET));
  if (!ReadAt(fd, head, sizeof head, base) || head[1] <= item) return false;
  std::uint32_t offset = 0;
  if (!ReadAt(fd, &offset, sizeof offset, base + sizeof head + item * sizeof offset)) return false;
  if (offset >= length) return false;
  char text[kMaxCodeSet] = {};
  std::uint64_t available = length - offset;
  std::size_t count = available < sizeof text - 1 ? static_cast<std::size_t>(available) : sizeof text - 1;
  if (!ReadAt(fd, text, count, base + offset)) return false;
  std::size_t textLength = strnlen(text, count);
  if (textLength == count || textLength + 1 > capacity) return false;  // no end within reach
  std::memcpy(codeSet, text, textLength + 1);
  return true;
}


bool NameAt(int fd, std::uint32_t offset, const char* name) {
  char stored[kMaxName + 1] = {};
  std::size_t length = std::strlen(name) + 1;
  return ReadAt(fd, stored, length, offset) && std::memcmp(stored, name, length) == 0;
}

bool CodeSetFromArchive(const char* archive, const char* name, char* codeSet, std::size_t capacity) {
  int fd = open(archive, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  bool found = false;
  ArchiveHeader header{};
  if (ReadAt(fd, &header, sizeof header, 0) && header.magic == kArchiveMagic && header.namehashSize > 2) {
    const std::uint32_t hash = ArchiveHash(name);
    std::uint32_t index = hash % header.namehashSize;
    const std::uint32_t step = 1 + hash % (header.namehashSize - 2);
    for (std::uint32_t probes = 0; probes < header.namehashSize; ++probes) {
      NameHashEntry entry{};
      if (!ReadAt(fd, &entry, sizeof entry, header.namehashOffset + std::uint64_t{index} * sizeof entry) ||
          entry.nameOffset == 0) {
        break;
      }
      if (entry.hashValue == hash && NameAt(fd, entry.nameOffset, name)) {
        CategoryPlace place{};
        const std::uint64_t slot = entry.recordOffset + sizeof(std::uint32_t) +
                                   std::uint64_t{kCharacterTypeSlot} * sizeof place;
        found = entry.recordOffset != 0 && ReadAt(fd, &place, sizeof place, slot) &&
                CodeSetOfData(fd, place.offset, place.length, codeSet, capacity);
        break;
      }
      index += step;
      if (index >= header.namehashSize) index -= header.namehashSize;
    }
  }
  close(fd);
  return found;
}

bool CodeSetFromDirectory(const char* directory, std::size_t directoryLength, const char* name, char* codeSet,
                          std::size_t capacity) {
  char path[3 * kMaxName];
  const char* file = "/LC_CTYPE";
  std::size_t nameLength = std::strlen(name);
  if (directoryLength + 1 + nameLength + std::strlen(file) + 1 > sizeof path) return false;
  std::memcpy(path, directory, directoryLength);
  path[directoryLength] = '/';
  std::memcpy(path + directoryLength + 1, name, nameLength);
  std::strcpy(path + directoryLength + 1 + nameLength, file);
  int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  off_t size = lseek(fd, 0, SEEK_END);
  bool found = size > 0 && CodeSetOfData(fd, 0, static_cast<std::uint64_t>(size), codeSet, capacity);
  close(fd);
  return found;
}

// A code set's name as the C library compares a locale's with the one its name asks for:
// letters in upper case, digits and "_-.,:" kept, everything else dropped, then "//" (no name
// here holds a '/').
void StripCodeSet(const char* codeSet, char* out, std::size_t capacity) {
  std::size_t used = 0;
  for (const char* c = codeSet; *c != '\0' && used + 3 < capacity; ++c) {
    char ch = *c;
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    if ((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || std::strchr("_-.,:", ch) != nullptr) {
      out[used++] = ch;
    }
  }
  out[used++] = '/';
  out[used++] = '/';
  out[used] = '\0';
}

// The names the C library's converters know UTF-8 by, in that form.
bool IsUtf8Alias(const char* stripped) {
  for (const char* alias : {"UTF-8//", "UTF8//", "ISO-10646/UTF8/", "ISO-10646/UTF-8/", "ISO-IR-193//",
                            "OSF05010001//"}) {
    if (std::strcmp(stripped, alias) == 0) return true;
  }
  return false;
}

// Whether the code set a name asks for and the one a locale's data has are one, as the C library
// takes them: the same stripped name, or two names of UTF-8.
bool SameCodeSet(const char* asked, const char* data) {
  char a[kMaxName + 3], b[kMaxCodeSet + 3];
  StripCodeSet(asked, a, sizeof a);
  StripCodeSet(data, b, sizeof b);
  return std::strcmp(a, b) == 0 || (IsUtf8Alias(a) && IsUtf8Alias(b));
}

// Looks for the variant in each directory of a colon-separated list, in order (none: nullptr).
bool CodeSetFromDirectories(const char* directories, const char* variant, char* codeSet, std::size_t capacity) {
  if (directories == nullptr) return false;
  for (const char* directory = directories; *directory != '\0';) {
    std::size_t length = std::strcspn(directory, ":");
    if (length > 0 && CodeSetFromDirectory(directory, length, variant, codeSet, capacity)) return true;
    directory += length;
    if (*directory == ':') ++directory;
  }
  return false;
}

}  // namespace

std::uint32_t ArchiveHash(const char* name) {
  std::size_t length = std::strlen(name);
  auto hash = static_cast<std::uint32_t>(length);
  for (std::size_t i = 0; i < length; ++i) {
    hash = (hash << 9) | (hash >> 23);
    hash += static_cast<std::uint32_t>(static_cast<signed char>(name[i]));
  }
  return hash != 0 ? hash : ~std::uint32_t{0};
}

bool NormalizeCodeSet(const char* codeSet, std::size_t length, char* normalized, std::size_t capacity) {
  bool digitsOnly = true;
  std::size_t used = 0;
  auto put = [&](char c) {
    if (used + 1 >= capacity) return false;
    normalized[used++] = c;
    return true;
  };
  for (std::size_t i = 0; i < length; ++i) {
    char c = codeSet[i];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) digitsOnly = false;
  }
  if (digitsOnly && !(put('i') && put('s') && put('o'))) return false;
  for (std::size_t i = 0; i < length; ++i) {
    char c = codeSet[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) && !put(c)) return false;
  }
  normalized[used] = '\0';
  return true;
}

LocalePlaces SystemLocalePlaces() {
  const char* path = std::getenv("LOCPATH");
  if (path != nullptr && path[0] != '\0') return LocalePlaces{nullptr, path, kSystemDirectories};
  return LocalePlaces{kSystemArchive, kSystemDirectories, nullptr};
}

bool InstalledLocaleCodeSet(const char* name, const LocalePlaces& places, char* codeSet, std::size_t capacity) {
  // A name with a '/' could reach outside the locale directories; the C library refuses it too.
  if (name == nullptr || name[0] == '\0' || std::strchr(name, '/') != nullptr) return false;
  if (std::strlen(name) >= kMaxName) return false;
  NameParts parts;
  if (!SplitName(name, parts)) return false;
  char variant[kMaxName];
  if (places.archive != nullptr) {
    // The archive holds each locale under its name with the code set normalized.
    int mask = (parts.hasTerritory ? kTerritoryPart : 0) | (parts.hasModifier ? kModifierPart : 0) |
               (parts.hasCodeSet ? (parts.hasNormalized ? kNormalizedPart : kCodeSetPart) : 0);
    if (VariantName(parts, mask, variant, sizeof variant) &&
        CodeSetFromArchive(places.archive, variant, codeSet, capacity)) {
      return true;
    }
  }
  if (places.directories == nullptr && places.thenDirectories == nullptr) return false;
  // The variants from the most specific down, each in every directory in turn. The first found
  // is the locale; where the name asks for a code set, the data must have that one.
  const int present = (parts.hasTerritory ? kTerritoryPart : 0) | (parts.hasModifier ? kModifierPart : 0) |
                     (parts.hasCodeSet ? kCodeSetPart : 0) | (parts.hasNormalized ? kNormalizedPart : 0);
  for (int mask = present; mask >= 0; --mask) {
    if ((mask & ~present) != 0 || ((mask & kCodeSetPart) && (mask & kNormalizedPart))) continue;
    if (!VariantName(parts, mask, variant, sizeof variant)) continue;
    if (CodeSetFromDirectories(places.directories, variant, codeSet, capacity) ||
        CodeSetFromDirectories(places.thenDirectories, variant, codeSet, capacity)) {
      return !parts.hasDot || SameCodeSet(parts.codeSet, codeSet);
    }
  }
  return false;
}

}  // namespace host
