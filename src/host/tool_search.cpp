// The search of PATH for a tool, and files installed beside the program.
#include "host/tool_search.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "host/program_path.h"

namespace host {

namespace {

bool IsExecutableFile(const std::string& path) {
  struct stat status;
  // A directory usually has its execute bit set too, so the type is checked before the permission.
  // stat() follows symbolic links, so a link to a regular file counts.
  if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  // AT_EACCESS asks for the effective user and group, the ones exec goes by, where plain access()
  // would take the real ones.
  return faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0;
}

std::string SearchPath() {
  if (const char* path = std::getenv("PATH")) return path;
  // With no buffer confstr() only returns the size needed, its closing zero included; the resize
  // below drops that zero from the string.
  const std::size_t length = confstr(_CS_PATH, nullptr, 0);
  if (length == 0) return std::string();
  std::string fallback(length, '\0');
  confstr(_CS_PATH, fallback.data(), length);
  fallback.resize(length - 1);
  return fallback;
}

}  // namespace

bool ExecutableFile(const char* path) { return path != nullptr && IsExecutableFile(path); }

bool NextPathDirectory(const char*& rest, std::string& directory) {
  if (rest == nullptr) return false;
  const char* end = std::strchr(rest, ':');
  directory.assign(rest, end == nullptr ? std::strlen(rest) : static_cast<std::size_t>(end - rest));
  if (directory.empty()) directory = ".";
  // "/bin:" gives "/bin" and then ".", because rest is left at the empty text after the colon;
  // only an entry without a colon makes it null.
  rest = end == nullptr ? nullptr : end + 1;
  return true;
}

bool ExecutableOnPath(const char* name) {
  if (name == nullptr || *name == '\0' || std::strchr(name, '/') != nullptr) return false;
  const std::string list = SearchPath();
  // rest points into list, which must stay unchanged while the loop runs.
  const char* rest = list.c_str();
  std::string directory;
  while (NextPathDirectory(rest, directory)) {
    if (IsExecutableFile(directory + "/" + name)) return true;
  }
  return false;
}

bool InstalledFile(const char* relativePath, FileName& path) {
  path = FileName{};
  char program[sizeof path.chars];
  if (relativePath == nullptr || !ProgramPath(program, sizeof program)) return false;
  // The program's directory, then the prefix above it ("/usr/bin/kestro" gives "/usr").
  char* slash = std::strrchr(program, '/');
  if (slash == nullptr) return false;
  *slash = '\0';
  slash = std::strrchr(program, '/');
  // "/kestro" ends here: the first cut leaves an empty string. "/bin/kestro" passes with an empty
  // prefix, so the candidate starts at the root.
  if (slash == nullptr) return false;
  *slash = '\0';
  const std::string candidate = std::string(program) + "/" + relativePath;
  struct stat status;
  if (candidate.size() >= sizeof path.chars || stat(candidate.c_str(), &status) != 0 ||
      !S_ISREG(status.st_mode)) {
    return false;
  }
  std::memcpy(path.chars, candidate.c_str(), candidate.size() + 1);
  return true;
}

}  // namespace host
