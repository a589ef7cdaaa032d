// FixedText operations and text expansion: tilde escapes, percent references and the
// 121, 127 and 128 character limits.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "text/fixed_text.h"
#include "text/program_path_override.h"

namespace {

using text::FixedText;
using text::TildeRule;

// Each test feeds literal strings to the text functions and compares the resulting FixedText with
// a plain std::string. Table-driven tests turn their inputs into FixedText, make one call per row
// and name the row in the failure message. References are resolved from process-wide state:
// environment variables, program words and the program path. The fixture therefore sets its
// variables before each test and clears them, with the words and path, afterwards, so tests do not
// depend on their order.
std::string Str(const FixedText& t) { return std::string(t.chars, text::Length(t)); }

// Goes through LiteralText, so tildes and percent signs arrive untouched and input longer than 128
// characters is already cut here.
FixedText Text(const std::string& s) { return text::LiteralText(s.c_str()); }

// The source is cut to 128 characters before expansion, so long results have to come from values
// rather than from a long source string.
std::string Expand(const std::string& s, TildeRule rule) { return Str(text::ExpandText(Text(s), rule)); }

// At 200 characters this is longer than each of the 121, 127 and 128 limits, so whichever one
// applies leaves a visible cut.
const std::string kLongValue(200, 'v');
const std::string kHelpLine =
    "       need be included;ie,~\"Ted~\" in Example 2. This approach";

// Variables every test can rely on; names chosen so they cannot clash with a real environment.
class TextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("KESTRO_TT_VALUE", "value", 1);
    setenv("KESTRO_TT_LONG", kLongValue.c_str(), 1);
    setenv("KESTRO_TT_TILDE", "~65%", 1);
    // Exists in this one spelling only, so a lookup in another case has a single possible answer.
    // The next two names differ only in case, to show that an exact match wins.
    setenv("Kestro_TT_Mixed", "mixed", 1);
    setenv("KESTRO_TT_CASE", "upper", 1);
    setenv("kestro_tt_case", "lower", 1);
    unsetenv("KESTRO_TT_UNSET");
    // A PATH already present is left alone. PercentReferences builds a std::string straight from
    // getenv, which needs a non-null pointer.
    if (std::getenv("PATH") == nullptr) setenv("PATH", "/usr/bin:/bin", 1);
  }
  void TearDown() override {
    for (const char* name : {"KESTRO_TT_VALUE", "KESTRO_TT_LONG", "KESTRO_TT_TILDE",
                             "Kestro_TT_Mixed", "KESTRO_TT_CASE", "kestro_tt_case"}) {
      unsetenv(name);
    }
    // Words and path outlive a test because they are held outside the fixture. With a count of
    // zero, %1 expands to nothing, as ProgramPathAndWords checks.
    text::SetProgramArguments(0, nullptr);
    text::SetProgramPath(nullptr);
  }
};

// The source is a borrowed pointer and must outlive the table: string literals and the
// namespace-level kHelpLine do. The expected text is owned, since many rows compute it with substr
// or a repeat count.
struct ExpandCase {
  const char* source;
  TildeRule rule;
  std::string expected;
};

// A number after a tilde is taken modulo 256 however many digits it has: 300 - 256 gives 44, and
// twenty nines give 255 because 10^20 is a multiple of 256. A doubled tilde yields one tilde, so
// "~~65" is not read as code 65. A tilde before a percent sign makes that sign plain, and with
// tildes kept the pair stays as written and still starts no reference. A lone tilde at the end
// disappears only when tildes are resolved.
TEST_F(TextTest, TildeEscapes) {
  const std::vector<ExpandCase> cases = {
      {"~65", TildeRule::resolved, "A"},
      {"~65~66", TildeRule::resolved, "AB"},
      {"~7~8", TildeRule::resolved, "\x07\x08"},  // the short escape reads only its own digit
      {"~300", TildeRule::resolved, std::string(1, static_cast<char>(44))},
      {"x~65y", TildeRule::resolved, "xAy"},
      {"~065", TildeRule::resolved, "A"},
      {"~99999999999999999999", TildeRule::resolved, "\xff"},  // far beyond any integer
      {"~1000000000000000000065", TildeRule::resolved, "A"},
      {"~200", TildeRule::resolved, "\xc8"},
      {"~~", TildeRule::resolved, "~"},
      {"~~65", TildeRule::resolved, "~65"},
      {"~\"Ted~\"", TildeRule::resolved, "\"Ted\""},
      {"~<red>x", TildeRule::resolved, "~<red>x"},
      {"a~", TildeRule::resolved, "a"},
      {"~", TildeRule::resolved, ""},
      {"~%KESTRO_TT_VALUE%", TildeRule::resolved, "%KESTRO_TT_VALUE%"},
      {"ab~0cd", TildeRule::resolved, "ab"},  // a zero byte ends the text
      {"ab~256cd", TildeRule::resolved, "ab"},
      {kHelpLine.c_str(), TildeRule::resolved,
       "       need be included;ie,\"Ted\" in Example 2. This approach"},
      {kHelpLine.c_str(), TildeRule::kept, kHelpLine},
      {"~65~66", TildeRule::kept, "~65~66"},
      {"~~", TildeRule::kept, "~~"},
      {"~<red>", TildeRule::kept, "~<red>"},
      {"a~", TildeRule::kept, "a~"},
      {"~0x", TildeRule::kept, "~0x"},
      {"~%KESTRO_TT_VALUE%", TildeRule::kept, "~%KESTRO_TT_VALUE%"},
  };
  for (const ExpandCase& c : cases) {
    EXPECT_EQ(Expand(c.source, c.rule), c.expected)
        << "source \"" << c.source << "\", tildes "
        << (c.rule == TildeRule::kept ? "kept" : "resolved");
  }
}

// A percent sign followed by a blank or by the end of the text is a plain character, while "%%" is
// a reference with an empty name and yields nothing. A carriage return inside a name leaves the
// reference unclosed even if another percent sign follows, so the rest is dropped. A value
// contributes at most 121 characters.
TEST_F(TextTest, PercentReferences) {
  const std::string path(std::getenv("PATH"));
  const std::vector<ExpandCase> cases = {
      {"%PATH%", TildeRule::resolved, path.substr(0, 121)},
      {"<%KESTRO_TT_VALUE%>", TildeRule::resolved, "<value>"},
      {"a%KESTRO_TT_UNSET%b", TildeRule::resolved, "ab"},
      {"50% off", TildeRule::resolved, "50% off"},
      {"100%", TildeRule::resolved, "100%"},
      {"%", TildeRule::resolved, "%"},
      {"a%%b", TildeRule::resolved, "ab"},
      {"%%%%", TildeRule::resolved, ""},
      {"ab %NAME rest", TildeRule::resolved, "ab "},  // never closed: the rest is dropped
      {"ab%NAME", TildeRule::resolved, "ab"},
      {"ab%KESTRO_TT_VALUE\r%x%", TildeRule::resolved, "ab"},
      {"%KESTRO_TT_LONG%", TildeRule::resolved, kLongValue.substr(0, 121)},
      // A value is not expanded again: its tildes and percent signs are plain characters.
      {"%KESTRO_TT_TILDE%", TildeRule::resolved, "~65%"},
      {"%KESTRO_TT_VALUE%~65", TildeRule::kept, "value~65"},
      {"%kestro_tt_mixed%", TildeRule::resolved, "mixed"},
      {"%KESTRO_TT_MIXED%", TildeRule::resolved, "mixed"},
      {"%KESTRO_TT_CASE%", TildeRule::resolved, "upper"},
      {"%kestro_tt_case%", TildeRule::resolved, "lower"},
  };
  for (const ExpandCase& c : cases) {
    EXPECT_EQ(Expand(c.source, c.rule), c.expected) << "source \"" << c.source << "\"";
  }
}

TEST_F(TextTest, FindEnvironmentPrefersExactCase) {
  // Fatal on failure, so a broken lookup ends the test before a std::string is built from a result
  // further down.
  ASSERT_NE(text::FindEnvironment("KESTRO_TT_CASE"), nullptr);
  EXPECT_STREQ(text::FindEnvironment("KESTRO_TT_CASE"), "upper");
  EXPECT_STREQ(text::FindEnvironment("kestro_tt_case"), "lower");
  // Neither stored spelling matches exactly and both match without regard to case. The order of
  // the environment is not fixed, so both answers are accepted.
  const std::string either = text::FindEnvironment("Kestro_Tt_Case");
  EXPECT_TRUE(either == "upper" || either == "lower") << either;
  EXPECT_STREQ(text::FindEnvironment("kESTRO_tt_MIXED"), "mixed");
  EXPECT_EQ(text::FindEnvironment("KESTRO_TT_UNSET"), nullptr);
  EXPECT_EQ(text::FindEnvironment("KESTRO_TT"), nullptr);  // a prefix of a name is no match
  EXPECT_EQ(text::FindEnvironment(""), nullptr);
}

// Checks that %0 comes from the path set separately and not from argv[0], that %1 and up come from
// the words, and that both are copied when set. The caller may change its buffers afterwards.
TEST_F(TextTest, ProgramPathAndWords) {
  char program[] = "kestro";
  char first[] = "first";
  char second[] = "two words";
  char* argv[] = {program, first, second, nullptr};
  // The count includes the program name, so the last valid reference is %2. %3 and %9 lie past the
  // end and expand to nothing.
  text::SetProgramArguments(3, argv);
  first[0] = 'X';  // the words are kept as they were when set
  // 11 + 130 = 141 characters, long enough to show that %0 has the same 121 character cap as a
  // variable's value.
  const std::string self = "/opt/tools/" + std::string(130, 'k');
  std::string path = self;
  text::SetProgramPath(path.c_str());
  path[0] = 'X';  // the path too
  const std::vector<ExpandCase> cases = {
      {"%0", TildeRule::resolved, self.substr(0, 121)},
      {"%1", TildeRule::resolved, "first"},
      {"[%1][%2]", TildeRule::kept, "[first][two words]"},
      {"%3", TildeRule::resolved, ""},
      {"%9", TildeRule::resolved, ""},
      {"%10", TildeRule::resolved, "first0"},  // only one digit belongs to the reference
      {"%1%", TildeRule::resolved, "first%"},
  };
  for (const ExpandCase& c : cases) {
    EXPECT_EQ(Expand(c.source, c.rule), c.expected) << "source \"" << c.source << "\"";
  }

  // Clearing must really forget the earlier words and path, leaving both references empty.
  text::SetProgramArguments(0, nullptr);
  text::SetProgramPath(nullptr);
  EXPECT_EQ(Expand("%1", TildeRule::resolved), "");
  EXPECT_EQ(Expand("%0", TildeRule::resolved), "");
}

// The start-up hands in the way to find the program's path; it runs at the first %0 only, once.
int pathFinderCalls = 0;
// Counts its calls so the test can tell a stored path from a repeated search.
bool FindTestPath(char* buffer, std::size_t capacity) {
  ++pathFinderCalls;
  std::snprintf(buffer, capacity, "/usr/bin/kestro");
  return true;
}

TEST_F(TextTest, ProgramPathIsFoundAtItsFirstUseOnly) {
  pathFinderCalls = 0;
  text::SetProgramPathFinder(FindTestPath);
  // Only the side effect matters here: other words, an empty reference and an escaped zero must
  // not run the finder.
  Expand("%1 %9 %% ~0", TildeRule::resolved);
  EXPECT_EQ(pathFinderCalls, 0);
  EXPECT_EQ(Expand("[%0]", TildeRule::resolved), "[/usr/bin/kestro]");
  // Three uses of %0 so far, two of them in one text, share the single call counted below.
  EXPECT_EQ(Expand("%0 %0", TildeRule::resolved), "/usr/bin/kestro /usr/bin/kestro");
  EXPECT_EQ(pathFinderCalls, 1);

  // A path set outright replaces a finder that has not run yet.
  text::SetProgramPathFinder(FindTestPath);
  // The counter still stands at 1 from the first half, so a second call of the finder would show
  // as 2.
  text::SetProgramPath("/opt/kestro");
  EXPECT_EQ(Expand("%0", TildeRule::resolved), "/opt/kestro");
  EXPECT_EQ(pathFinderCalls, 1);
  text::SetProgramPath(nullptr);
}

TEST_F(TextTest, ExpansionStopsAt128Characters) {
  // Two limits act in turn: each value is cut to 121, then the whole text to 128, which leaves 7
  // places for the second value.
  EXPECT_EQ(Expand("%KESTRO_TT_LONG%%KESTRO_TT_LONG%", TildeRule::resolved),
            std::string(121, 'v') + std::string(7, 'v'));
  // Here the total is reached first: 100 characters leave room for 28 of the value, well under its
  // own cap.
  EXPECT_EQ(Expand(std::string(100, 'a') + "%KESTRO_TT_LONG%", TildeRule::resolved),
            std::string(100, 'a') + std::string(28, 'v'));
  EXPECT_EQ(Expand(std::string(128, 'a'), TildeRule::kept), std::string(128, 'a'));
  // A kept escape that straddles the limit keeps only its tilde.
  EXPECT_EQ(Expand(std::string(127, 'a') + "~x", TildeRule::kept), std::string(127, 'a') + "~");
}

TEST_F(TextTest, LiteralTextIsCutAndNotExpanded) {
  EXPECT_EQ(Str(text::LiteralText("~65%KESTRO_TT_VALUE%")), "~65%KESTRO_TT_VALUE%");
  EXPECT_EQ(Str(text::LiteralText(std::string(200, 'q').c_str())), std::string(128, 'q'));
  EXPECT_TRUE(text::IsEmpty(text::LiteralText("")));
  // The reference is stored as written, so the text has content although the variable is unset.
  EXPECT_FALSE(text::IsEmpty(text::LiteralText("%KESTRO_TT_UNSET%")));
}

// The same object is assigned three times, so each result must fully replace the one before, down
// to an empty text.
TEST_F(TextTest, AssignTextExpandsWithTildesKept) {
  FixedText t;
  text::AssignText(t, "~65 %KESTRO_TT_VALUE% ~\"x~\"");
  EXPECT_EQ(Str(t), "~65 value ~\"x~\"");
  text::AssignText(t, std::string(300, 'z').c_str());
  EXPECT_EQ(Str(t), std::string(128, 'z'));
  text::AssignText(t, "");
  EXPECT_TRUE(text::IsEmpty(t));
}

// A copy with the default limit holds at most 127 characters, one less than a text can, so a full
// text loses its last character even when copied onto itself.
TEST_F(TextTest, CopyTextLimits) {
  struct Case {
    std::size_t sourceLength;
    std::size_t limit;
    std::size_t expected;
  };
  const Case cases[] = {
      {128, text::kMaxCopyLength, 127}, {127, text::kMaxCopyLength, 127},
      {10, text::kMaxCopyLength, 10},   {128, text::kMaxPieceLength, 121},
      {121, text::kMaxPieceLength, 121}, {0, text::kMaxCopyLength, 0},
  };
  for (const Case& c : cases) {
    std::string source;
    for (std::size_t i = 0; i < c.sourceLength; ++i) source += static_cast<char>('A' + i % 26);
    // Starts full of a character the source never contains, so leftovers behind a short copy would
    // show up in the comparison.
    FixedText destination = Text(std::string(128, '#'));
    text::CopyText(destination, Text(source), c.limit);
    EXPECT_EQ(Str(destination), source.substr(0, c.expected))
        << c.sourceLength << " characters, limit " << c.limit;
  }
  FixedText raw;
  text::CopyText(raw, Text("~65%KESTRO_TT_VALUE%"));
  EXPECT_EQ(Str(raw), "~65%KESTRO_TT_VALUE%");

  FixedText self = Text(std::string(128, 's'));
  text::CopyText(self, self);
  EXPECT_EQ(Str(self), std::string(127, 's'));
}

// Two cuts apply. The piece itself is shortened to the room left in the target, 128 minus its
// length, and at most 121 characters of it are added. For 100 + 30 the room is 28, so the piece
// becomes 28 long and the target 128. For 0 + 128 the room is 128, so the piece stays whole but
// only 121 characters arrive.
TEST_F(TextTest, AppendTextCutsThePieceInPlace) {
  struct Case {
    std::size_t targetLength;
    std::size_t pieceLength;
    std::size_t resultLength;
    std::size_t pieceAfter;
  };
  const Case cases[] = {
      {120, 20, 128, 8},   {0, 128, 121, 128}, {0, 125, 121, 125}, {10, 116, 126, 116},
      {10, 117, 127, 117}, {100, 26, 126, 26}, {100, 27, 127, 27}, {100, 30, 128, 28},
      {128, 5, 128, 0},    {5, 0, 5, 0},       {0, 0, 0, 0},       {127, 1, 128, 1},
  };
  for (const Case& c : cases) {
    const std::string target0(c.targetLength, 't');
    std::string piece0;
    // Cycling letters reveal a piece cut at the wrong end or copied from the wrong offset.
    for (std::size_t i = 0; i < c.pieceLength; ++i) piece0 += static_cast<char>('a' + i % 26);
    FixedText target = Text(target0);
    FixedText piece = Text(piece0);
    // The piece comes first and the target second, and both may be changed by the call.
    text::AppendText(piece, target);
    const std::string label =
        std::to_string(c.targetLength) + " + " + std::to_string(c.pieceLength);
    EXPECT_EQ(Str(piece), piece0.substr(0, c.pieceAfter)) << label;
    EXPECT_EQ(Str(target), target0 + piece0.substr(0, c.resultLength - c.targetLength)) << label;
  }
}

TEST_F(TextTest, AppendLiteralIsNotExpanded) {
  FixedText target = Text("run ");
  text::AppendText("~65 %KESTRO_TT_VALUE%", target);
  EXPECT_EQ(Str(target), "run ~65 %KESTRO_TT_VALUE%");

  FixedText full = Text(std::string(120, 't'));
  // The literal form cuts to the room left as well: 120 + 20 takes 8 characters.
  text::AppendText(std::string(20, 'p').c_str(), full);
  EXPECT_EQ(Str(full), std::string(120, 't') + std::string(8, 'p'));
}

// The sign is the reverse of strcmp: 1 means the first text sorts before the second, -1 after it.
// Both sides are expanded with tildes resolved before comparing, so "~65" equals "A".
TEST_F(TextTest, CompareText) {
  struct Case {
    std::string first;
    std::string second;
    int expected;
  };
  const std::vector<Case> cases = {
      {"%KESTRO_TT_UNSET%", "", 0},  // a reference to an unset variable counts as empty
      {"", "%KESTRO_TT_UNSET%", 0},
      {"abc", "abc", 0},
      {"abc", "abd", 1},
      {"abd", "abc", -1},
      {"ab", "abc", 1},
      {"abc", "ab", -1},
      {"A", "a", 1},
      {"~65", "A", 0},
      {"%KESTRO_TT_VALUE%", "value", 0},
      // Bytes compare as signed: 0x80 sorts below the end of a text and below 0x7F.
      {"a\x80", "a", 1},
      {"a", "a\x80", -1},
      {"a\x7f", "a\x80", -1},
      {"a\x80", "a\x7f", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text::CompareText(Text(c.first), Text(c.second)), c.expected)
        << "\"" << c.first << "\" with \"" << c.second << "\"";
    // The overload taking a C string must agree on every row, which includes expanding the
    // literal.
    EXPECT_EQ(text::CompareText(Text(c.first), c.second.c_str()), c.expected)
        << "\"" << c.first << "\" with literal \"" << c.second << "\"";
  }
}

}  // namespace
