// Telling DOS programs from Linux executables, and DOS's rules for a file name.
#include "host/dos_program.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "host/files.h"
#include "host/tool_search.h"
#include "text/ascii_case.h"

namespace host {
namespace {

constexpr const char* kDosExtensions[] = {".COM", ".EXE", ".BAT"};
constexpr unsigned char kElfMagic[] = {0x7f, 'E', 'L', 'F'};

constexpr std::size_t kDosBaseLength = 8;
constexpr std::size_t kDosExtensionLength = 3;

bool HasDosExtension(const char* name) {
  const std::size_t length = std::strlen(name);
  for (const char* extension : kDosExtensions) {
    const std::size_t extensionLength = std::strlen(extension);
    // Strictly longer, so a file named just ".COM" does not count, and the subtraction below stays
    // inside the name.
    if (length > extensionLength &&
        text::EqualIgnoringCase(name + length - extensionLength, extension)) {
      return true;
    }
  }
  return false;
}

// Letters, digits and the marks DOS allows in a name, without "%", which DOSBox's command line
// reads as the start of a variable.
bool DosNameCharacter(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  // strchr also finds the string's closing zero, so a zero byte has to be ruled out first.
  return c != '\0' && std::strchr("_-!#$&'()@^{}~`", c) != nullptr;
}

// Characters of a plain program name: no path, no shell syntax.
bool PlainNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-' || c == '+';
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

bool LooksLikeDosProgram(const char* name, const unsigned char* head, std::size_t count) {
  if (name == nullptr || !HasDosExtension(name)) return false;
  // An ELF binary or a "#!" script stays a Linux program even when it is named "tool.exe"; `count`
  // keeps the tests within the bytes really read.
  if (count >= sizeof kElfMagic && std::memcmp(head, kElfMagic, sizeof kElfMagic) == 0) return false;
  if (count >= 2 && head[0] == '#' && head[1] == '!') return false;
  return true;
}

bool IsDosProgram(const char* path) {
  int fd = -1;
  do {
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang here, before fstat can turn
    // it down.
    fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  struct stat status;
  unsigned char head[kProgramHeadBytes] = {};
  std::size_t count = 0;
  bool regular = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  // A read may give fewer bytes than asked, so this goes on to a full buffer or the file's end. A
  // short file is judged by what it has; a read error rejects it.
  while (regular && count < sizeof head) {
    const ssize_t got = read(fd, head + count, sizeof head - count);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) regular = false;
    if (got <= 0) break;
    count += static_cast<std::size_t>(got);
  }
  close(fd);
  const char* slash = std::strrchr(path, '/');
  return regular && LooksLikeDosProgram(slash == nullptr ? path : slash + 1, head, count);
}

bool DosName(const char* name, char (&dosName)[kDosNameSize]) {
  dosName[0] = '\0';
  if (name == nullptr) return false;
  // Built aside, so that dosName stays empty when a later character fails: "read.me" gives
  // "READ.ME", while ".me", "a.b.c" and "name." give false.
  char shown[kDosNameSize] = {};
  std::size_t base = 0;
  std::size_t extension = 0;
  bool dot = false;
  std::size_t out = 0;
  for (const char* c = name; *c != '\0'; ++c) {
    const auto byte = static_cast<unsigned char>(*c);
    if (byte == '.') {
      if (dot || base == 0) return false;
      dot = true;
    } else if (!DosNameCharacter(byte)) {
      return false;
    } else if (dot ? ++extension > kDosExtensionLength : ++base > kDosBaseLength) {
      return false;
    }
    shown[out++] = text::UpperCaseAscii(static_cast<char>(byte));
  }
  if (base == 0 || (dot && extension == 0)) return false;
  std::memcpy(dosName, shown, sizeof shown);
  return true;
}

bool FindDosTool(const char* command, FileName& tool, std::vector<std::string>& words) {
  words.clear();
  const char* cursor = command;
  while (IsBlank(*cursor)) ++cursor;
  const char* start = cursor;
  while (*cursor != '\0' && !IsBlank(*cursor)) {
    if (!PlainNameCharacter(*cursor)) return false;
    ++cursor;
  }
  const std::string name(start, cursor);
  if (name.empty() || ExecutableOnPath(name.c_str())) return false;
  // The bare name passes only if it already ends in a DOS extension; otherwise "edit" is tried as
  // edit.COM, edit.EXE, then edit.BAT.
  bool found = FindFile(name.c_str(), false, &tool) && IsDosProgram(tool.chars);
  for (const char* extension : kDosExtensions) {
    if (found) break;
    found = FindFile((name + extension).c_str(), false, &tool) && IsDosProgram(tool.chars);
  }
  if (!found) return false;
  while (*cursor != '\0') {
    while (IsBlank(*cursor)) ++cursor;
    const char* wordStart = cursor;
    while (*cursor != '\0' && !IsBlank(*cursor)) ++cursor;
    // Blanks at the end of the command leave an empty word, which is dropped.
    if (cursor > wordStart) words.emplace_back(wordStart, cursor);
  }
  return true;
}

}  // namespace host
