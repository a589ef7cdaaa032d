// Terminal input that only looks like keys: replies far longer than any key, in 7-bit and
// 8-bit form, at the main screen and in the file list, and mouse presses reported outside the
// screen at the row-25 prompt and the compile note. None of them may act as a key or a click;
// a real key right after them still acts.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "kestro.h"
#include "stretched_replies.h"

namespace {

using e2e::Key;
using e2e::Session;
using test_support::StretchedReply;

struct SequenceCase {
  std::string name;
  std::string bytes;
};

// The shapes of the terminal's replies, each at the lengths around the old limit of the key
// buffer and far beyond it, and their 8-bit forms.
std::vector<SequenceCase> SequenceCases() {
  std::vector<SequenceCase> cases;
  for (const test_support::ReplyShape& shape : test_support::kReplyShapes) {
    for (std::size_t length : {509u, 510u, 2000u, 100000u}) {
      cases.push_back({std::string(shape.name) + std::to_string(length),
                       StretchedReply(shape.head, shape.repeated, shape.tail, length)});
    }
  }
  cases.push_back({"EndingInX", StretchedReply("\x1b[", "1;", "1x", 603)});
  cases.push_back({"RawCsi", StretchedReply("\x9b", "1;", "1R", 2000)});
  cases.push_back({"Utf8Csi", StretchedReply("\xc2\x9b?", "1;", "1c", 510)});
  cases.push_back({"RawOsc", "\x9d" "11;rgb:0000/0000/0000\x9c"});
  cases.push_back({"Utf8Osc", "\xc2\x9d" "11;rgb:ffff/ffff/ffff\xc2\x9c"});
  cases.push_back({"RawDcs", "\x90" "1$r0;1m\x9c"});
  cases.push_back({"RawApcPmSos", "\x9f" "1x\x9c\x9e" "1x\x9c\x98" "1x\x9c"});
  return cases;
}

void PrintTo(const SequenceCase& c, std::ostream* out) { *out << c.name; }

class LongReply : public testing::TestWithParam<SequenceCase> {};

std::string CaseName(const testing::TestParamInfo<SequenceCase>& info) { return info.param.name; }

// At the main screen: the digits and letters inside the sequence would open a list or end the
// program. Nothing happens, and the X typed after the sequence ends the program.
TEST_P(LongReply, AtTheMainScreenGivesNoKey) {
  e2e::KestroSession kestro("tedtool\r\nansitool\r\nviewtool\r\n", {"NOTES.TXT", "MENU.SLT"});
  ASSERT_NO_FATAL_FAILURE(kestro.Start());
  Session& session = kestro.session;
  session.MarkOutput();
  session.SendBytes(GetParam().bytes);
  ASSERT_TRUE(session.WaitForInputHandled(300, e2e::kLongWaitMs));
  EXPECT_TRUE(e2e::MainScreenShown(session)) << session.ScreenText();
  EXPECT_EQ(session.WaitExit(0).exited, false);
  e2e::ExitFromMainScreen(session);
}

// In the list: a digit or letter would move the highlight or pick a file. The highlight stays
// on the first line, and the Down key after the sequence moves it.
TEST_P(LongReply, InTheListGivesNoKey) {
  e2e::KestroSession kestro("tedtool\r\nansitool\r\nviewtool\r\n",
                            {"A1.TXT", "B2.TXT", "C3.TXT", "1R.TXT", "CM.TXT"});
  ASSERT_NO_FATAL_FAILURE(kestro.Start());
  Session& session = kestro.session;
  int lines = 0;
  ASSERT_TRUE(e2e::OpenList(session, "8", &lines));
  ASSERT_TRUE(session.WaitFor([&] { return session.Cell(e2e::kListColumn, e2e::kListFirstRow).bg == e2e::kHighlightBg; }));
  session.SendBytes(GetParam().bytes);
  ASSERT_TRUE(session.WaitForInputHandled(300, e2e::kLongWaitMs));
  EXPECT_EQ(session.Cell(e2e::kListColumn, e2e::kListFirstRow).bg, e2e::kHighlightBg) << session.ScreenText();
  EXPECT_TRUE(e2e::ListFrameShown(session, lines)) << session.ScreenText();
  session.SendKey(Key::Down);
  EXPECT_TRUE(session.WaitFor([&] { return session.Cell(e2e::kListColumn, e2e::kListFirstRow + 1).bg == e2e::kHighlightBg; }))
      << session.ScreenText();
  session.SendKey(Key::Esc);
  ASSERT_TRUE(e2e::WaitText(session, 10, 23, e2e::kEmptyPick));
  session.SendText("a");
  e2e::ExitFromMainScreen(session);
}

INSTANTIATE_TEST_SUITE_P(HostileInput, LongReply, testing::ValuesIn(SequenceCases()), CaseName);

// Presses with coordinates beyond the 80x25 terminal, in SGR form and in X10 form (223 is the
// largest cell it can name).
std::string PressesOutsideTheScreen() {
  return "\x1b[<0;301;5M\x1b[<0;99999;99999M\x1b[<0;81;1M\x1b[<0;1;26M\x1b[M \xff\xff";
}

// The wait goes on after the presses; a key then ends it.
void ExpectPressesIgnored(Session& session, const std::string& text, int column, int row) {
  session.SendBytes(PressesOutsideTheScreen());
  ASSERT_TRUE(session.WaitForInputHandled(300, e2e::kLongWaitMs));
  EXPECT_EQ(session.TextAt(column, row, static_cast<int>(text.size())), text) << session.ScreenText();
  EXPECT_FALSE(e2e::MainScreenShown(session));
  EXPECT_EQ(session.WaitExit(0).exited, false);
}

TEST(HostileMouse, PressesOutsideTheScreenAtTheRow25PromptAreNoKey) {
  e2e::Package package;
  package.AddStandardTools();
  package.dir.Write("NOTES.TXT", "notes\r\n");
  Session session;
  ASSERT_TRUE(session.Start(package.Options())) << session.LastError();
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  ASSERT_TRUE(e2e::PickFile(session, "2", "NOTES.TXT"));
  ASSERT_TRUE(e2e::WaitRow25Prompt(session));
  ASSERT_TRUE(session.WaitForQuiet());
  ExpectPressesIgnored(session, e2e::kRow25Prompt, 1, 25);
  // A press on the screen is still a key there.
  session.SendClick(10, 10);
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  e2e::ExitFromMainScreen(session);
}

TEST(HostileMouse, PressesOutsideTheScreenAtTheCompileNoteAreNoKey) {
  e2e::Package package;
  package.AddStandardTools();
  package.dir.Write("menu.slt", "script\r\n");
  package.AddTool("CS.EXE", "");
  Session session;
  ASSERT_TRUE(session.Start(package.Options())) << session.LastError();
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  ASSERT_TRUE(e2e::PickFile(session, "4", "menu.slt"));
  ASSERT_TRUE(session.WaitForText(10, 7, "CS Compile--Yes", e2e::kLongWaitMs));
  ASSERT_TRUE(session.WaitForQuiet());
  session.SendText("c");
  ASSERT_TRUE(e2e::WaitText(session, 5, 24, e2e::kCompileNote));
  ASSERT_TRUE(session.WaitForQuiet());
  ExpectPressesIgnored(session, e2e::kCompileNote, 5, 24);
  session.SendText("a");
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  e2e::ExitFromMainScreen(session);
}

}  // namespace
