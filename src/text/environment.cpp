// Environment lookup for the variables that texts name between percent signs. DOS keeps
// its environment names in capitals, so a name is found without regard to case.
#include "text/ascii_case.h"
#include "text/fixed_text.h"

extern char** environ;

namespace text {

namespace {

// The value part of entry when its name part equals name; null otherwise.
const char* MatchEntry(const char* entry, const char* name, bool ignoreCase) {
  std::size_t i = 0;
  for (; name[i] != '\0'; ++i) {
    const char e = entry[i];
    if (e == '\0' || e == '=') return nullptr;
    if (ignoreCase ? UpperCaseAscii(e) != UpperCaseAscii(name[i]) : e != name[i]) return nullptr;
  }
  return entry[i] == '=' ? entry + i + 1 : nullptr;
}

const char* SearchEnvironment(const char* name, bool ignoreCase) {
  if (environ == nullptr) return nullptr;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (const char* value = MatchEntry(*entry, name, ignoreCase)) return value;
  }
  return nullptr;
}

}  // namespace

const char* FindEnvironment(const char* name) {
  if (name == nullptr || name[0] == '\0') return nullptr;
  if (const char* value = SearchEnvironment(name, false)) return value;
  return SearchEnvironment(name, true);
}

}  // namespace text
