// The one ASCII case folding: a to z become capitals and every other byte stays, whatever the
// locale; equality without regard to case is built on it.
#include <gtest/gtest.h>

#include "text/ascii_case.h"

namespace {

TEST(AsciiCase, OnlySmallLettersFold) {
  for (int byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    const char expected = byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 32) : c;
    EXPECT_EQ(text::UpperCaseAscii(c), expected) << "byte " << byte;
  }
}

TEST(AsciiCase, EqualIgnoringCase) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  const Case cases[] = {
      {"vorlix.cnf", "VORLIX.CNF", true}, {"Bright Blue", "bright blue", true},
      {"", "", true},                     {"abc", "abcd", false},
      {"abcd", "abc", false},             {"a[", "A{", false},  // '[' and '{' differ by 32 too
      {"\xe4", "\xc4", false},            {"caf\xe9", "CAF\xe9", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text::EqualIgnoringCase(c.a, c.b), c.equal) << "\"" << c.a << "\" \"" << c.b << "\"";
  }
}

}  // namespace
