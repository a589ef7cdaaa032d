// Answers to the colour questions that come late (a slow link): the first frame does not wait
// for them past its bound, but a tool and the shell after the end never get them. Kestro takes
// them before it hands the terminal over.

#include <gtest/gtest.h>

#include <string>

#include "kestro.h"

namespace {

using e2e::Key;
using e2e::Session;

// Past the first frame's bound, within the wait before a handover.
constexpr int kAnswerDelayMs = 250;

// Pieces of the answers (DECRQSS and device attributes) as they would show if a tool or the shell
// got them.
void ExpectNoAnswerIn(const std::string& text) {
  for (const char* piece : {"$r", "48:2", "?1;2c", "1;2c", "[?"}) {
    EXPECT_EQ(text.find(piece), std::string::npos) << piece << " in:\n" << text;
  }
}

e2e::RunOptions SlowXterm(const e2e::Package& package) {
  e2e::RunOptions options = package.Options();
  options.env.push_back({"TERM", "xterm"});
  options.answerDelayMs = kAnswerDelayMs;
  return options;
}

// The tool opened at once after the first frame reads what the terminal sends it, after the
// answers would have come.
TEST(LateAnswers, ReachNoTool) {
  e2e::Package package;
  package.dir.Write("NOTES.TXT", "notes\r\n");
  const std::string log = package.LogPath("input.log");
  package.Configure("inputtool");
  package.Script("inputtool",
                 "sleep 0.6\n"
                 "stty -icanon -echo min 0 time 0\n"
                 "dd bs=512 count=1 of='" + log + "' 2>/dev/null\n"
                 "stty icanon echo\n");
  Session session;
  ASSERT_TRUE(session.Start(SlowXterm(package))) << session.LastError();
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  ASSERT_TRUE(e2e::PickFile(session, "8", "NOTES.TXT"));
  ASSERT_TRUE(e2e::WaitRow25Prompt(session));
  ASSERT_TRUE(package.dir.Exists("bin/input.log")) << session.ScreenText();
  EXPECT_EQ(e2e::Printable(package.Log("input.log")), "");
  ExpectNoAnswerIn(session.ScreenText());
  session.SendKey(Key::Esc);
  e2e::ExpectCleanExit(session);
}

// X at once after the first frame: the shell's command line gets nothing of the answers.
TEST(LateAnswers, ReachNotTheShellAfterTheEnd) {
  e2e::Package package;
  package.AddStandardTools();
  Session session;
  ASSERT_TRUE(e2e::StartUnderJobShell(session, SlowXterm(package)));
  session.SendText("x");
  ASSERT_TRUE(session.WaitFor([&] { return session.ScreenContains(e2e::kClosingNotice); }, e2e::kLongWaitMs))
      << session.ScreenText();
  // Past the time the answers would have come, the shell's line is still empty: what is typed
  // now is the whole command.
  session.Pump(2 * kAnswerDelayMs);
  session.SendText("echo EMPTY'LINE'\r");
  ASSERT_TRUE(session.WaitFor([&] { return session.ScreenContains("EMPTYLINE"); }, e2e::kLongWaitMs))
      << session.ScreenText();
  ASSERT_TRUE(session.WaitForQuiet(300));
  const std::string screen = session.ScreenText();
  EXPECT_NE(screen.find(std::string(e2e::kJobShellPrompt) + "echo EMPTY'LINE'"), std::string::npos) << screen;
  ExpectNoAnswerIn(screen);
  session.SendText("exit\r");
  EXPECT_TRUE(session.WaitExit(e2e::kLongWaitMs).exited);
}

}  // namespace
