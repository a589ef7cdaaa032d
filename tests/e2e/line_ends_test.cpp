// Line ends reach the terminal once: Kestro writes its own CR LF pairs, and the terminal's
// output conversion (LF to CR LF) is off while Kestro has the terminal, so that no CR comes
// twice; a tool gets the conversion back.

#include <gtest/gtest.h>

#include <string>

#include "kestro.h"

namespace {

using e2e::Key;
using e2e::Session;

TEST(LineEnds, TheMainScreenReachesTheTerminalWithoutACarriageReturnTwice) {
  for (const char* term : {"xterm-256color", "xterm", "linux", "vt100"}) {
    SCOPED_TRACE(term);
    e2e::Package package;
    package.AddStandardTools();
    e2e::RunOptions options = package.Options();
    options.env.push_back({"TERM", term});
    Session session;
    ASSERT_TRUE(session.Start(options)) << session.LastError();
    ASSERT_TRUE(session.WaitForText(e2e::kExitColumn, e2e::kBarRow, "X-eXit", e2e::kLongWaitMs)) << session.ScreenText();
    ASSERT_TRUE(session.WaitForQuiet(300));
    // What the pty passes on is what the terminal receives, after the output conversion.
    const std::string& sent = session.Output();
    EXPECT_NE(sent.find("\r\n"), std::string::npos) << "the rows are not reached by CR LF";
    EXPECT_EQ(sent.find("\r\r"), std::string::npos) << e2e::Printable(sent);
    termios now{};
    ASSERT_TRUE(session.TermiosNow(now));
    EXPECT_EQ(now.c_oflag & ONLCR, 0u);
    session.SendText("x");
    e2e::ExpectCleanExit(session);
    EXPECT_EQ(session.Output().find("\r\r"), std::string::npos) << e2e::Printable(session.Output());
  }
}

// A tool writes plain LFs and gets its lines started at the left as ever.
TEST(LineEnds, AToolGetsTheConversionBack) {
  e2e::Package package;
  package.Configure("linetool");
  package.Script("linetool", "printf '\\033[2J\\033[HFIRST\\nSECOND\\n'\n");
  package.dir.Write("NOTES.TXT", "notes\r\n");
  Session session;
  ASSERT_TRUE(session.Start(package.Options())) << session.LastError();
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  ASSERT_TRUE(e2e::PickFile(session, "8", "NOTES.TXT"));
  ASSERT_TRUE(e2e::WaitRow25Prompt(session));
  EXPECT_TRUE(session.ScreenContains("SECOND")) << session.ScreenText();
  bool startsLeft = false;
  for (int row = 1; row <= session.Rows(); ++row) {
    if (session.TextAt(1, row, 6) == "SECOND") startsLeft = true;
  }
  EXPECT_TRUE(startsLeft) << session.ScreenText();
  session.SendKey(Key::Esc);
  e2e::ExpectCleanExit(session);
}

}  // namespace
