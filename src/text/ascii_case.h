// ASCII case folding, the one rule by which names, keys, tags and variable names compare
// without regard to case: only a to z fold, whatever the locale.
#pragma once

namespace text {

// The capital of an ASCII small letter; every other byte as it is.
constexpr char FoldCase(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether two zero-ended strings are equal once both are folded.
constexpr bool EqualIgnoringCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (FoldCase(*a) != FoldCase(*b)) return false;
    if (*a == '\0') return true;
  }
}

}  // namespace text
