// Start-up and every way out: the closing screen, exit codes, and a terminal left as it was.

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "harness/harness.h"
#include "kestro.h"

namespace {

// Kestro at its menu in a package of its own.
struct Kestro : e2e::KestroSession {
  Kestro() : KestroSession("Ted\r\nTed\r\nList\r\n") {}
};

TEST(ClosingScreen, ShowsNoticeOnBlueAndEndsWithCodeZero) {
  Kestro kestro;
  ASSERT_NO_FATAL_FAILURE(kestro.Start());
  e2e::Session& session = kestro.session;
  session.SendText("x");
  ASSERT_NO_FATAL_FAILURE(e2e::ExpectExitCode(session, 0));

  const std::string notice = e2e::kClosingNotice;
  EXPECT_EQ(session.TextAt(8, 1, static_cast<int>(notice.size())), notice);
  EXPECT_EQ(session.TextAt(1, 1, 7), "       ");
  // Row 1 stays bright white on blue, as the screen was cleared to that pair.
  EXPECT_EQ(e2e::CompareColours(session, 1, 1, 80, 15, 1), "");
  // The two-character trailer is CR LF: the shell's prompt starts on row 2, and the rows from
  // there down are the shell's, in the terminal's own colours.
  EXPECT_EQ(e2e::ParkProblem(session, 2), "");
  e2e::ExpectTerminalRestored(session);
}

TEST(ClosingScreen, CapitalXEndsTooAndNoKeyIsAwaited) {
  Kestro kestro;
  ASSERT_NO_FATAL_FAILURE(kestro.Start());
  e2e::Session& session = kestro.session;
  session.SendText("X");
  e2e::ExitInfo end = session.WaitExit(3000);
  ASSERT_TRUE(end.exited);
  EXPECT_EQ(end.code, 0);
}

struct SignalCase {
  const char* name;
  int signal;
};

class FatalSignal : public testing::TestWithParam<SignalCase> {};

TEST_P(FatalSignal, RestoresTerminalAndEndsBySignal) {
  Kestro kestro;
  ASSERT_NO_FATAL_FAILURE(kestro.Start());
  e2e::Session& session = kestro.session;
  session.Signal(GetParam().signal);
  ASSERT_NO_FATAL_FAILURE(e2e::ExpectEndBySignal(session, GetParam().signal));
  e2e::ExpectTerminalRestored(session);
}

INSTANTIATE_TEST_SUITE_P(AtMenu, FatalSignal,
                         testing::Values(SignalCase{"INT", SIGINT}, SignalCase{"TERM", SIGTERM},
                                         SignalCase{"HUP", SIGHUP}, SignalCase{"QUIT", SIGQUIT}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Break, CtrlCTypedAtMenuEndsTheProgramAndRestoresTheTerminal) {
  Kestro kestro;
  ASSERT_NO_FATAL_FAILURE(kestro.Start());
  e2e::Session& session = kestro.session;
  session.SendBytes("\x03");
  ASSERT_NO_FATAL_FAILURE(e2e::ExpectEndBySignal(session, SIGINT));
  e2e::ExpectTerminalRestored(session);
}

TEST(LoneEsc, EscAtMenuRedrawsAndKeepsRunning) {
  Kestro kestro;
  ASSERT_NO_FATAL_FAILURE(kestro.Start());
  e2e::Session& session = kestro.session;
  session.SendKey(e2e::Key::Right);
  ASSERT_TRUE(session.WaitFor([&] { return session.Cell(12, 7).bg == 6; }));
  session.SendKey(e2e::Key::Esc);
  // The new pass highlights item 1 again.
  ASSERT_TRUE(
      session.WaitFor([&] { return e2e::MainScreenShown(session) && session.Cell(12, 7).bg == 1; }, e2e::kLongWaitMs))
      << session.ScreenText();
  session.SendText("x");
  EXPECT_EQ(session.WaitExit().code, 0);
}

}  // namespace
