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

// The tool opened at once after the first frame reads what the terminal sends it up to a "Z"
// typed once every answer has gone to the program: the answers, had Kestro left them, would
// come before it.
TEST(LateAnswers, ReachNoTool) {
  e2e::Package package;
  package.dir.Write("NOTES.TXT", "notes\r\n");
  const std::string log = package.LogPath("input.log");
  const std::string byte = package.LogPath("input.byte");
  package.Configure("inputtool");
  package.Script("inputtool",
                 "stty -icanon -echo min 1 time 0\n"
                 ": > '" + log + ".partial'\n"
                 ": > '" + package.LogPath("reading") + "'\n"
                 "while dd bs=1 count=1 of='" + byte + "' 2>/dev/null && [ \"$(cat '" + byte + "')\" != Z ]; do\n"
                 "  cat '" + byte + "' >> '" + log + ".partial'\n"
                 "done\n"
                 "/bin/mv '" + log + ".partial' '" + log + "'\n"
                 "stty icanon echo\n");
  Session session;
  ASSERT_TRUE(session.Start(SlowXterm(package))) << session.LastError();
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  ASSERT_TRUE(e2e::PickFile(session, "8", "NOTES.TXT"));
  ASSERT_TRUE(session.WaitFor([&] { return package.dir.Exists("bin/reading") && !session.AnswersHeld(); },
                              e2e::kLongWaitMs))
      << session.ScreenText();
  session.SendText("Z");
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
  // Once every answer has gone out, the shell's line is still empty: what is typed now, after
  // them, is the whole command.
  ASSERT_TRUE(session.WaitFor([&] { return !session.AnswersHeld(); }, e2e::kLongWaitMs));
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
