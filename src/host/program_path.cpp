// The program's own path from /proc/self/exe: the link names the file that was executed,
// whichever name or directory the shell found it under.
#include "host/program_path.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace host {

namespace {

constexpr char kDeletedMark[] = " (deleted)";
constexpr std::size_t kMarkLength = sizeof kDeletedMark - 1;

}  // namespace

bool ProgramPathFromLink(const char* link, char* buffer, std::size_t capacity) {
  if (capacity == 0) return false;
  std::size_t length = std::strlen(link);
  struct stat status;
  if (length > kMarkLength && std::strcmp(link + length - kMarkLength, kDeletedMark) == 0 &&
      stat(link, &status) != 0) {
    length -= kMarkLength;
  }
  if (length > capacity - 1) length = capacity - 1;
  std::memcpy(buffer, link, length);
  buffer[length] = '\0';
  return length > 0;
}

bool ProgramPath(char* buffer, std::size_t capacity) {
  char link[PATH_MAX + 1];
  // readlink cuts a longer path silently and writes no zero byte of its own.
  const ssize_t got = readlink("/proc/self/exe", link, sizeof link - 1);
  link[got > 0 ? got : 0] = '\0';
  return ProgramPathFromLink(link, buffer, capacity);
}

}  // namespace host
