// Tests on the picked file name, which never goes through text expansion.

#include "front/file_name.h"

#include <cstring>

#include "front/app_state.h"
#include "text/ascii_case.h"

namespace front {

void UpperCaseName(text::FixedText& name) {
  for (char& c : name.chars) {
    if (c == '\0') break;
    c = text::UpperCaseAscii(c);
  }
}

bool WholeNameContains(const host::FileName& name, const char* part) {
  const std::size_t partLength = std::strlen(part);
  if (partLength == 0) return false;
  // The array may be full to its last byte, so the length is bounded by it.
  const std::size_t nameLength = strnlen(name.chars, sizeof name.chars);
  for (std::size_t start = 0; start + partLength <= nameLength; ++start) {
    std::size_t matched = 0;
    while (matched < partLength &&
           text::UpperCaseAscii(name.chars[start + matched]) == part[matched]) {
      ++matched;
    }
    if (matched == partLength) return true;
  }
  return false;
}

bool PickedNameContains(const char* part) { return WholeNameContains(appState.pickedName, part); }

}  // namespace front
