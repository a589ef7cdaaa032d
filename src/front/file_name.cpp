// Tests on the picked file name, which never goes through text expansion.

#include "front/file_name.h"

#include <cstring>

#include "text/ascii_case.h"

namespace front {

void UpperCaseName(text::FixedText& name) {
  for (char& c : name.chars) {
    if (c == '\0') break;
    c = text::UpperCaseAscii(c);
  }
}

bool NameContains(const text::FixedText& name, const char* part) {
  return part[0] != '\0' && std::strstr(name.chars, part) != nullptr;
}

}  // namespace front
