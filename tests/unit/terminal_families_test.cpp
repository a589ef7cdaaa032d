// The one table of terminal families: which terminal the name in TERM names, whether it skips
// unknown sequences whole (the resets) and whether it may be asked the colour questions.

#include "host/terminal_families.h"

#include <gtest/gtest.h>

namespace {

struct FamilyCase {
  const char* term;
  const char* family;  // null: none
  bool skipsUnknownSequences;
  bool answersColourQuestions;
};

TEST(TerminalFamilies, FoundByTheBeginningOfTheName) {
  const FamilyCase cases[] = {
      {"xterm", "xterm", true, true},
      {"xterm-256color", "xterm", true, true},
      {"rxvt-unicode-256color", "rxvt", true, true},
      {"putty", "putty", true, true},
      {"screen.xterm-256color", "screen", true, false},
      {"tmux-256color", "tmux", true, false},
      {"alacritty", "alacritty", true, false},
      {"foot-extra", "foot", true, false},
      {"linux", nullptr, false, false},
      {"vt100", nullptr, false, false},
      {"dumb", nullptr, false, false},
      {"", nullptr, false, false},
      {"Xterm", nullptr, false, false},
      {"xter", nullptr, false, false},
  };
  for (const FamilyCase& c : cases) {
    SCOPED_TRACE(c.term);
    const host::TerminalFamily* family = host::FindTerminalFamily(c.term);
    if (c.family == nullptr) {
      EXPECT_EQ(family, nullptr);
      continue;
    }
    ASSERT_NE(family, nullptr);
    EXPECT_STREQ(family->name, c.family);
    EXPECT_EQ(family->skipsUnknownSequences, c.skipsUnknownSequences);
    EXPECT_EQ(family->answersColourQuestions, c.answersColourQuestions);
  }
  EXPECT_EQ(host::FindTerminalFamily(nullptr), nullptr);
}

}  // namespace
