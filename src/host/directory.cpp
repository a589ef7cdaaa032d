// The file list's directory search and the DOS wildcard rules it matches names by.
#include "host/directory.h"

#include <dirent.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "host/memory.h"
#include "text/ascii_case.h"

namespace host {

namespace {

// DOS matches names without regard to case, and the list sorts them so: only ASCII letters
// fold, whatever the locale, to lower case as strcasecmp folds them (so '_' sorts before the
// letters). A table, since the sorted search folds every byte it compares.
constexpr std::array<unsigned char, 256> kFolded = [] {
  std::array<unsigned char, 256> folded{};
  for (std::size_t c = 0; c < folded.size(); ++c) {
    folded[c] = static_cast<unsigned char>(text::LowerCaseAscii(static_cast<char>(c)));
  }
  return folded;
}();

inline unsigned char Fold(unsigned char c) { return kFolded[c]; }

// One part (name or extension). The name's part counts as padded with blanks, as in the 8.3
// fields DOS compares, so '?' also matches past its end. The mask's padding matches no
// character of a longer name: "vorlix.cnf " (with a trailing blank) is not "vorlix.cnf".
bool MatchesPart(const char* name, std::size_t nameLength, const char* mask,
                 std::size_t maskLength) {
  const std::size_t span = nameLength > maskLength ? nameLength : maskLength;
  for (std::size_t i = 0; i < span; ++i) {
    if (i >= maskLength) return false;
    const unsigned char m = static_cast<unsigned char>(mask[i]);
    if (m == '*') return true;
    const unsigned char c = i < nameLength ? static_cast<unsigned char>(name[i]) : ' ';
    if (m != '?' && Fold(m) != Fold(c)) return false;
  }
  return true;
}

}  // namespace

bool MatchesMask(const char* name, const char* mask) {
  if (name == nullptr || mask == nullptr) return false;

  // DOS takes one dot in a mask: everything after the first is its extension. A leading dot
  // belongs to the name, as it does in a file name, so ".prof*" can find ".profile".
  const char* maskDot = std::strchr(mask[0] == '.' ? mask + 1 : mask, '.');
  const std::size_t maskBaseLength =
      maskDot != nullptr ? static_cast<std::size_t>(maskDot - mask) : std::strlen(mask);
  const char* maskExtension = maskDot != nullptr ? maskDot + 1 : mask + maskBaseLength;

  // A name's extension follows its last dot; a leading dot (".profile") starts no extension.
  const std::size_t nameLength = std::strlen(name);
  const char* nameDot = std::strrchr(name, '.');
  if (nameDot == name) nameDot = nullptr;
  const std::size_t nameBaseLength =
      nameDot != nullptr ? static_cast<std::size_t>(nameDot - name) : nameLength;
  const char* nameExtension = nameDot != nullptr ? nameDot + 1 : name + nameLength;

  return MatchesPart(name, nameBaseLength, mask, maskBaseLength) &&
         MatchesPart(nameExtension, std::strlen(nameExtension), maskExtension,
                     std::strlen(maskExtension));
}

const char* LastPathPart(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

bool DirectoryOf(const char* path, FileName& directory) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) {
    std::memcpy(directory.chars, ".", 2);
    return true;
  }
  // "/name" lies in the root, whose name is the slash itself.
  const std::size_t length = slash == path ? 1 : static_cast<std::size_t>(slash - path);
  if (length >= sizeof directory.chars) return false;
  std::memcpy(directory.chars, path, length);
  directory.chars[length] = '\0';
  return true;
}

bool IsRegularEntry(int directoryFd, const char* name, unsigned char type) {
  switch (type) {
    case DT_REG:
      return true;
    case DT_LNK:
    case DT_UNKNOWN: {
      // Follows a link: a link counts as what it points to, a dangling one as nothing.
      struct stat status;
      return fstatat(directoryFd, name, &status, 0) == 0 && S_ISREG(status.st_mode);
    }
    default:
      return false;
  }
}

int CompareListOrder(const char* a, const char* b) {
  const auto* x = reinterpret_cast<const unsigned char*>(a);
  const auto* y = reinterpret_cast<const unsigned char*>(b);
  std::size_t i = 0;
  while (x[i] != 0 && Fold(x[i]) == Fold(y[i])) ++i;
  if (Fold(x[i]) != Fold(y[i])) return Fold(x[i]) < Fold(y[i]) ? -1 : 1;
  // Equal but for case: the byte order decides ("ABC" before "abc").
  return std::strcmp(a, b);
}

namespace {

// The names kept so far: `names` holds them in the order they were found, `order` their
// indexes in list order. A name found once the list is full takes the slot of the last one,
// so only indexes move, never names.
struct KeptNames {
  std::vector<FileName>& names;
  std::vector<std::uint32_t> order;
  std::size_t limit;
};

// Whether a name would be kept: always while there is room, else only before the last one.
bool WouldKeep(const KeptNames& kept, const char* name) {
  return kept.order.size() < kept.limit ||
         CompareListOrder(name, kept.names[kept.order.back()].chars) < 0;
}

void Keep(KeptNames& kept, const char* name, std::size_t length) {
  std::uint32_t slot;
  if (kept.order.size() < kept.limit) {
    slot = static_cast<std::uint32_t>(kept.names.size());
    kept.names.emplace_back();
  } else {
    slot = kept.order.back();
    kept.order.pop_back();
  }
  std::memcpy(kept.names[slot].chars, name, length + 1);
  // The first kept name that sorts after the new one: names in a directory are unique.
  std::size_t low = 0;
  std::size_t high = kept.order.size();
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (CompareListOrder(kept.names[kept.order[middle]].chars, name) < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  kept.order.insert(kept.order.begin() + static_cast<std::ptrdiff_t>(low), slot);
}

// Puts the names themselves into list order, following each cycle of the permutation with
// one name held aside.
void ArrangeInOrder(KeptNames& kept) {
  std::vector<std::uint32_t>& order = kept.order;
  for (std::uint32_t i = 0; i < order.size(); ++i) {
    if (order[i] == i) continue;
    const FileName held = kept.names[i];
    std::uint32_t j = i;
    for (;;) {
      const std::uint32_t k = order[j];
      order[j] = j;
      if (k == i) {
        kept.names[j] = held;
        break;
      }
      kept.names[j] = kept.names[k];
      j = k;
    }
  }
}

}  // namespace

std::size_t SearchDirectory(const char* mask, std::vector<FileName>& names, std::size_t limit) {
  int readError = 0;
  return SearchDirectory(mask, names, limit, readError);
}

std::size_t SearchDirectory(const char* mask, std::vector<FileName>& names, std::size_t limit,
                            int& readError) {
  readError = 0;
  names.clear();
  if (mask == nullptr || limit == 0) return 0;
  // Room for the whole list at once: growing it would hold the old and the new copy together
  // at the peak. Only the pages the names found are written to become resident, so a small
  // package still costs little memory.
  names.reserve(limit);
  FileName directory;
  if (!DirectoryOf(mask, directory)) {
    readError = ENAMETOOLONG;
    return 0;
  }
  const char* pattern = LastPathPart(mask);

  DIR* stream = opendir(directory.chars);
  if (stream == nullptr && errno == ENOMEM) AllocationFailed();
  if (stream == nullptr) {
    readError = errno != 0 ? errno : EIO;
    return 0;
  }
  const int directoryFd = dirfd(stream);

  KeptNames kept{names, {}, limit};
  kept.order.reserve(limit);
  for (;;) {
    // readdir tells its end from its failure only by errno, which the stats below may set.
    errno = 0;
    const dirent* entry = readdir(stream);
    if (entry == nullptr) {
      readError = errno;
      break;
    }
    const char* name = entry->d_name;
    // Names beginning with '.' are the hidden files, and "." and ".." besides.
    if (name[0] == '.') continue;
    const unsigned char type = entry->d_type;
    if (type != DT_REG && type != DT_LNK && type != DT_UNKNOWN) continue;
    // The mask and the order before any stat: most entries of a large directory fail one.
    if (!MatchesMask(name, pattern) || !WouldKeep(kept, name)) continue;
    if (!IsRegularEntry(directoryFd, name, type)) continue;
    const std::size_t length = std::strlen(name);
    if (length >= sizeof(FileName::chars)) continue;
    Keep(kept, name, length);
  }
  closedir(stream);
  if (readError != 0) {
    // A directory read only in part would list some of its files as if they were all.
    names.clear();
    return 0;
  }
  ArrangeInOrder(kept);
  return names.size();
}

}  // namespace host
