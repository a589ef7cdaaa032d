// Strings and replies from the terminal in the input (colour and version reports, clipboard
// contents, cursor position and device attributes reports): at the menu and at the row-25
// prompt none of them acts as keys, and the keys after them still count.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "kestro.h"

namespace {

using e2e::Key;
using e2e::Session;

struct StringCase {
  const char* name;
  std::string bytes;
};

void PrintTo(const StringCase& c, std::ostream* out) { *out << c.name; }

// Each holds characters that would act as menu keys if they were typed: '1' to '8' open a
// list, 'x' ends the program, Enter picks.
const StringCase kStringCases[] = {
    {"OscColourReplyEndedByBel", "\x1b]11;rgb:0000/0000/0000\x07"},
    {"OscColourReplyEndedBySt", "\x1b]4;1;rgb:aaaa/0000/0000\x1b\\"},
    {"DcsVersionReply", "\x1bP>|xterm(388)\x1b\\"},
    {"DcsSettingReplyWithBelInside", "\x1bP1$r0;1;2m\x07x\r\x1b\\"},
    {"ApcReply", "\x1b_Gi=31;OK 1 2 x\x1b\\"},
    {"PmString", "\x1b^1 x 2\r\x1b\\"},
    {"SosString", "\x1bX3 x 4\r\x1b\\"},
    {"LongClipboardReply", "\x1b]52;c;" + std::string(100 * 1024, 'x') + "\x07"},
    {"CursorPositionAndDeviceAttributesReplies",
     "\x1b[1;1R\x1b[25;80R\x1b[?62;22c\x1b[>41;388;0c"},
};

// The main screen with its menu reading keys (the bar drawn and mouse reporting on).
::testing::AssertionResult StartAtMenu(Session& session, const e2e::Package& package) {
  if (!session.Start(package.Options())) return ::testing::AssertionFailure() << session.LastError();
  if (!e2e::WaitMainScreen(session)) return ::testing::AssertionFailure() << session.ScreenText();
  if (!session.WaitFor([&] { return session.MouseMode() != 0 && session.Cell(3, 7).bg == 6; },
                       e2e::kLongWaitMs)) {
    return ::testing::AssertionFailure() << "menu not reading keys:\n" << session.ScreenText();
  }
  return ::testing::AssertionSuccess();
}

class TerminalStrings : public testing::TestWithParam<StringCase> {};

TEST_P(TerminalStrings, MenuDoesNotReact) {
  e2e::Package package;
  package.AddStandardTools();
  package.dir.Write("NOTES.TXT", "notes\r\n");
  Session session;
  ASSERT_TRUE(StartAtMenu(session, package));
  ASSERT_TRUE(session.WaitForQuiet());
  const std::string before = session.ScreenText();
  session.MarkOutput();

  session.SendBytes(GetParam().bytes);
  ASSERT_TRUE(session.WaitForInputHandled(300, e2e::kLongWaitMs));
  // Not a byte in answer: nothing was taken as a key, not even one redrawing the same screen.
  EXPECT_EQ(session.OutputSinceMark(), "");
  EXPECT_EQ(session.ScreenText(), before);
  EXPECT_EQ(session.Cell(3, 7).bg, 6) << "the highlight moved";

  // The menu still takes keys: an item's key opens its list.
  ASSERT_TRUE(e2e::PickFile(session, "8", "NOTES.TXT"));
  ASSERT_TRUE(e2e::WaitRow25Prompt(session));
  session.SendKey(Key::Esc);
  e2e::ExpectCleanExit(session);
}

TEST_P(TerminalStrings, Row25PromptStillWaits) {
  e2e::Package package;
  package.AddStandardTools();
  package.dir.Write("NOTES.TXT", "notes\r\n");
  Session session;
  ASSERT_TRUE(StartAtMenu(session, package));
  ASSERT_TRUE(e2e::PickFile(session, "8", "NOTES.TXT"));
  ASSERT_TRUE(e2e::WaitRow25Prompt(session));
  ASSERT_TRUE(session.WaitForQuiet());
  const std::string before = session.ScreenText();
  session.MarkOutput();

  session.SendBytes(GetParam().bytes);
  ASSERT_TRUE(session.WaitForInputHandled(300, e2e::kLongWaitMs));
  // Not a byte in answer: nothing was taken as a key, not even one redrawing the same screen.
  EXPECT_EQ(session.OutputSinceMark(), "");
  EXPECT_EQ(session.ScreenText(), before);

  // A real key after them answers the prompt.
  session.SendText("a");
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  e2e::ExitFromMainScreen(session);
}

INSTANTIATE_TEST_SUITE_P(All, TerminalStrings, testing::ValuesIn(kStringCases),
                         [](const testing::TestParamInfo<StringCase>& info) { return info.param.name; });

}  // namespace
