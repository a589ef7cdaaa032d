// ASCII case folding, the one rule by which names, keys, tags and variable names compare and
// sort without regard to case: only the 26 letters fold, whatever the locale.
#pragma once

namespace text {

// The capital of an ASCII small letter; every other byte as it is.
constexpr char UpperCaseAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The small letter of an ASCII capital; every other byte as it is. Orders that sort without
// regard to case fold this way, as strcasecmp does, so that '_' sorts before the letters.
constexpr char LowerCaseAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether two zero-ended strings are equal once both are folded.
constexpr bool EqualIgnoringCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (UpperCaseAscii(*a) != UpperCaseAscii(*b)) return false;
    if (*a == '\0') return true;
  }
}

}  // namespace text
