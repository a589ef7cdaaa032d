// The program's own path from /proc/self/exe: the link names the file that was executed,
// whichever name or directory the shell found it under.
#include "host/program_path.h"

#include <unistd.h>

namespace host {

bool ProgramPath(char* buffer, std::size_t capacity) {
  if (capacity == 0) return false;
  // readlink cuts a longer path silently and writes no zero byte of its own.
  const ssize_t got = readlink("/proc/self/exe", buffer, capacity - 1);
  buffer[got > 0 ? got : 0] = '\0';
  return got > 0;
}

}  // namespace host
