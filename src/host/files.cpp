// File primitives: the DOS-like name search, reading by chunks, and putting a new file in place.
#include "host/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/memory.h"
#include "text/ascii_case.h"

namespace host {

namespace {

// Copies the first prefixLength characters of path followed by name; false when it does not fit.
bool JoinPath(const char* path, std::size_t prefixLength, const char* name, FileName& out) {
  const std::size_t nameLength = std::strlen(name);
  if (prefixLength + nameLength >= sizeof out.chars) return false;
  std::memcpy(out.chars, path, prefixLength);
  std::memcpy(out.chars + prefixLength, name, nameLength + 1);
  return true;
}

bool IsDirectoryPath(const char* path) {
  struct stat status;
  return stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

// Gives the file `from` the name `to` only where no entry of that name exists. Where the file
// system cannot rename without replacing, a second hard link is made, which fails on any
// existing entry just the same, and the first name is removed.
bool MoveIntoFreeName(const char* from, const char* to) {
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
  if (link(from, to) != 0) return false;
  unlink(from);
  return true;
}

bool IsRegularFile(const char* path) {
  struct stat status;
  return stat(path, &status) == 0 && S_ISREG(status.st_mode);
}

enum class Matching { ignoringCase, dosWildcards };

// The search FindFile and ResolveName share: the name as written first, then the directory's
// entries in the order the system returns them.
bool SearchForFile(const char* pattern, bool includeHidden, Matching matching, FileName* found) {
  if (pattern == nullptr) return false;
  const char* last = LastPathPart(pattern);
  if (*last == '\0') return false;
  const std::size_t prefixLength = static_cast<std::size_t>(last - pattern);

  if ((includeHidden || last[0] != '.') && IsRegularFile(pattern)) {
    if (found == nullptr) return true;
    if (JoinPath(pattern, prefixLength, last, *found)) return true;
  }

  FileName directory;
  if (!DirectoryOf(pattern, directory)) return false;
  DIR* stream = opendir(directory.chars);
  if (stream == nullptr && errno == ENOMEM) AllocationFailed();
  if (stream == nullptr) return false;
  bool matched = false;
  while (const dirent* entry = readdir(stream)) {
    const char* name = entry->d_name;
    if (name[0] == '.' && !includeHidden) continue;
    // Equality first: a name with several dots ("a.b.c") is not a mask of itself, since a
    // mask's extension starts at its first dot and a name's at its last.
    if (!text::EqualIgnoringCase(name, last) &&
        (matching != Matching::dosWildcards || !MatchesMask(name, last))) {
      continue;
    }
    if (!IsRegularEntry(dirfd(stream), name, entry->d_type)) continue;
    if (found != nullptr && !JoinPath(pattern, prefixLength, name, *found)) continue;
    matched = true;
    break;
  }
  closedir(stream);
  return matched;
}

// The process's umask; reading it means setting it, so it is set straight back.
mode_t CurrentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

}  // namespace

bool FindFile(const char* pattern, bool includeHidden, FileName* found) {
  return SearchForFile(pattern, includeHidden, Matching::dosWildcards, found);
}

bool DirectoryExists(const char* path) {
  if (path == nullptr) return false;
  struct stat status;
  return stat(*path == '\0' ? "." : path, &status) == 0 && S_ISDIR(status.st_mode);
}

bool ResolveName(const char* name, FileName& onDisk) {
  return SearchForFile(name, true, Matching::ignoringCase, &onDisk);
}

int OpenForReading(const char* path) {
  if (path == nullptr) return -1;
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat status;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}

bool EntryExists(const char* name) {
  if (name == nullptr) return false;
  const char* last = LastPathPart(name);
  if (*last == '\0') return false;
  struct stat status;
  if (lstat(name, &status) == 0 && !IsDirectoryPath(name)) return true;

  FileName directory;
  if (!DirectoryOf(name, directory)) return false;
  DIR* stream = opendir(directory.chars);
  if (stream == nullptr && errno == ENOMEM) AllocationFailed();
  if (stream == nullptr) return false;
  bool found = false;
  while (const dirent* entry = readdir(stream)) {
    if (!text::EqualIgnoringCase(entry->d_name, last)) continue;
    // A link is followed to see whether it leads to a directory; one that leads nowhere is an
    // entry all the same.
    if (fstatat(dirfd(stream), entry->d_name, &status, 0) == 0 && S_ISDIR(status.st_mode)) continue;
    found = true;
    break;
  }
  closedir(stream);
  return found;
}

long ReadChunk(int fd, unsigned char* buffer, std::size_t capacity) {
  if (fd < 0) return -1;
  for (;;) {
    const ssize_t got = read(fd, buffer, capacity);
    if (got >= 0) return static_cast<long>(got);
    if (errno != EINTR) return -1;
  }
}

void CloseFile(int fd) {
  if (fd >= 0) close(fd);
}

int CreateTemporaryBeside(const char* path, FileName& temporaryPath) {
  temporaryPath = FileName{};
  if (path == nullptr) return -1;
  const char* last = LastPathPart(path);
  if (*last == '\0') return -1;
  const std::size_t prefixLength = static_cast<std::size_t>(last - path);
  const std::size_t lastLength = std::strlen(last);
  static constexpr char kSuffix[] = ".XXXXXX";
  // The prefix, a dot, the name, the suffix and the zero byte.
  if (prefixLength + 1 + lastLength + sizeof kSuffix > sizeof temporaryPath.chars) return -1;
  char* out = temporaryPath.chars;
  std::memcpy(out, path, prefixLength);
  out += prefixLength;
  *out++ = '.';
  std::memcpy(out, last, lastLength);
  out += lastLength;
  std::memcpy(out, kSuffix, sizeof kSuffix);

  const int fd = mkostemp(temporaryPath.chars, O_CLOEXEC);
  if (fd < 0) {
    temporaryPath = FileName{};
    return -1;
  }
  // mkstemp makes the file 0600; the configuration file gets the mode any new file would.
  if (fchmod(fd, 0666 & ~CurrentUmask()) != 0) {
    DiscardTemporary(fd, temporaryPath);
    temporaryPath = FileName{};
    return -1;
  }
  return fd;
}

bool CommitTemporary(int fd, const FileName& temporaryPath, const char* path) {
  if (fd < 0 || path == nullptr || temporaryPath.chars[0] == '\0') {
    DiscardTemporary(fd, temporaryPath);
    return false;
  }
  if (fsync(fd) != 0) {
    DiscardTemporary(fd, temporaryPath);
    return false;
  }
  // After a good fsync an EINTR from close loses nothing: Linux has released the descriptor.
  if (close(fd) != 0 && errno != EINTR) {
    unlink(temporaryPath.chars);
    return false;
  }
  if (!MoveIntoFreeName(temporaryPath.chars, path)) {
    unlink(temporaryPath.chars);
    return false;
  }
  return true;
}

void DiscardTemporary(int fd, const FileName& temporaryPath) {
  if (fd >= 0) close(fd);
  if (temporaryPath.chars[0] != '\0') unlink(temporaryPath.chars);
}

}  // namespace host
