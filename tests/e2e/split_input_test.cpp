// Input that only looks like keys: a terminal's answer or mouse report split by a pause (as on a
// lossy ssh or mosh link), and characters whose code page 437 glyphs are those of the control
// codes. None of it acts as a key at the menu, in the list or at the row-25 prompt, and the key
// after it still does.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "host/cp437.h"
#include "kestro.h"

namespace {

using e2e::Key;
using e2e::Session;

// Far past the lone ESC's quiet, well within an unfinished sequence's.
constexpr int kPauseMs = 100;

struct SplitCase {
  const char* name;
  const char* first;
  const char* rest;
};

void PrintTo(const SplitCase& c, std::ostream* out) { *out << c.name; }

// Each part after the pause holds characters that would act as menu keys if they were typed:
// '1' to '8' open a list, 'x' ends the program, Enter picks.
const SplitCase kSplitCases[] = {
    {"XtgettcapAnswer", "\x1bP1+r436F", "=323536\x1b\\"},
    {"DecrqssAnswerBeforeItsTerminator", "\x1bP1$r0;48:2::1:2:3m", "\r4x\x1b\\"},
    {"OscColourReport", "\x1b]4;3;rgb:aa", "aa/5555/2222\x07"},
    {"OscAfterItsFirstByte", "\x1b]1", "1;rgb:3333/2222/1111\x1b\\"},
    {"SgrMouseRelease", "\x1b[<0;7", "0;20m"},
    {"DeviceAttributesAnswer", "\x1b[?6", "2;22c"},
    {"CursorPositionReport", "\x1b[2", "5;80R"},
};

class SplitAnswers : public testing::TestWithParam<SplitCase> {};

::testing::AssertionResult StartAtMenu(Session& session, e2e::Package& package) {
  package.AddStandardTools();
  package.dir.Write("NOTES.TXT", "notes\r\n");
  if (!session.Start(package.Options())) return ::testing::AssertionFailure() << session.LastError();
  if (!e2e::WaitMainScreen(session)) return ::testing::AssertionFailure() << session.ScreenText();
  if (!session.WaitForQuiet()) return ::testing::AssertionFailure() << "the screen does not settle";
  return ::testing::AssertionSuccess();
}

TEST_P(SplitAnswers, ActAsNoKeyAtTheMenu) {
  e2e::Package package;
  Session session;
  ASSERT_TRUE(StartAtMenu(session, package));
  const std::string before = session.ScreenText();
  session.MarkOutput();

  session.SendBytes(GetParam().first);
  session.Pump(kPauseMs);
  session.SendBytes(GetParam().rest);
  ASSERT_TRUE(session.WaitForInputHandled(300, e2e::kLongWaitMs));
  EXPECT_EQ(session.OutputSinceMark(), "") << e2e::Printable(session.OutputSinceMark());
  EXPECT_EQ(session.ScreenText(), before);
  EXPECT_EQ(session.Cell(e2e::kFirstItemColumn, e2e::kBarRow).bg, e2e::kHighlightBg) << "the highlight moved";

  // The key after it acts.
  ASSERT_TRUE(e2e::PickFile(session, "8", "NOTES.TXT"));
  ASSERT_TRUE(e2e::WaitRow25Prompt(session));
  session.SendKey(Key::Esc);
  e2e::ExpectCleanExit(session);
}

INSTANTIATE_TEST_SUITE_P(All, SplitAnswers, testing::ValuesIn(kSplitCases),
                         [](const testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

// Every glyph code page 437 shows for a control code (the note of CR, the arrow of ESC, the
// circles of TAB and LF, the house of DEL), as a UTF-8 terminal sends them when they are typed or
// pasted.
std::string ControlGlyphs() {
  std::string glyphs;
  for (int byte = 1; byte < 0x80; ++byte) {
    if (byte >= 0x20 && byte != 0x7F) continue;
    char utf8[4];
    glyphs.append(utf8, host::Cp437ToUtf8(static_cast<unsigned char>(byte), utf8));
  }
  return glyphs;
}

// Sends the glyphs one by one, and all at once as a paste: nothing answers them.
void ExpectGlyphsIgnored(Session& session) {
  ASSERT_TRUE(session.WaitForQuiet());
  const std::string before = session.ScreenText();
  session.MarkOutput();
  const std::string glyphs = ControlGlyphs();
  for (std::size_t at = 0; at < glyphs.size();) {
    std::size_t length = 1;
    while (at + length < glyphs.size() && (static_cast<unsigned char>(glyphs[at + length]) & 0xC0) == 0x80) {
      ++length;
    }
    session.SendBytes(glyphs.substr(at, length));
    at += length;
  }
  session.SendBytes(glyphs);
  ASSERT_TRUE(session.WaitForInputHandled(300, e2e::kLongWaitMs));
  EXPECT_EQ(session.OutputSinceMark(), "") << e2e::Printable(session.OutputSinceMark());
  EXPECT_EQ(session.ScreenText(), before);
}

TEST(ControlGlyphs, AreNoKeysAtTheMenuInTheListAndAtThePrompt) {
  e2e::Package package;
  Session session;
  ASSERT_TRUE(StartAtMenu(session, package));
  {
    SCOPED_TRACE("the menu");
    ASSERT_NO_FATAL_FAILURE(ExpectGlyphsIgnored(session));
    EXPECT_EQ(session.Cell(e2e::kFirstItemColumn, e2e::kBarRow).bg, e2e::kHighlightBg) << "the highlight moved";
  }
  ASSERT_TRUE(e2e::OpenList(session, "8"));
  {
    SCOPED_TRACE("the list");
    ASSERT_NO_FATAL_FAILURE(ExpectGlyphsIgnored(session));
    EXPECT_FALSE(package.Ran("viewtool") || package.Ran("tedtool") || package.Ran("ansitool"));
  }
  session.SendKey(Key::Enter);
  ASSERT_TRUE(e2e::WaitRow25Prompt(session));
  {
    SCOPED_TRACE("the row-25 prompt");
    ASSERT_NO_FATAL_FAILURE(ExpectGlyphsIgnored(session));
    EXPECT_TRUE(session.ScreenContains(e2e::kRow25Prompt));
  }
  // The real controls still act: ESC at the prompt ends Kestro.
  session.SendKey(Key::Esc);
  e2e::ExpectCleanExit(session);
}

}  // namespace
