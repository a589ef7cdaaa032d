// Kestro never waits on the terminal without end: output a tool left stopped by an XOFF goes
// on, an ending signal ends Kestro at once while the terminal reads nothing, and the keyboard's
// interrupt gives the prompt back while a background process the tool left runs on.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>

#include "kestro.h"

namespace {

using e2e::Package;
using Clock = std::chrono::steady_clock;

void StartAndPick(Package& package, e2e::Session& session) {
  package.dir.Write("notes.txt", "notes\r\n");
  ASSERT_TRUE(session.Start(package.Options())) << session.LastError();
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  int lines = 0;
  ASSERT_TRUE(e2e::OpenList(session, "2", &lines));
  ASSERT_TRUE(e2e::PickShown(session, "notes.txt", lines));
}

// The process has ended (a zombie its parent, the test, has not reaped yet) or is gone.
bool Ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const std::size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// A tool turns flow control on and waits for a line; the terminal takes an XOFF before the line,
// so that output is stopped when the tool ends (the tool checks that a write of its own can no
// longer go out). Kestro's next screen is drawn all the same, and its keys work.
TEST(TerminalWaits, OutputStoppedByAnXoffTheToolLeftGoesOn) {
  Package package;
  const std::string log = package.LogPath("stopped.log");
  package.Script("xofftool", "stty ixon -ixany\n"
                             "printf '\\033[10;1HXOFF-READY'\n"
                             "IFS= read -r line\n"
                             "if timeout 1 sh -c 'printf WRITTEN-WHILE-STOPPED'; then r=flowing; else r=stopped; fi\n"
                             "echo $r > '" + log + "'\n");
  package.Configure("xofftool");
  e2e::Session session;
  ASSERT_NO_FATAL_FAILURE(StartAndPick(package, session));
  ASSERT_TRUE(e2e::WaitText(session, 1, 10, "XOFF-READY"));
  session.SendBytes("\x13");
  session.SendBytes("go\r");
  ASSERT_TRUE(session.WaitFor([&] { return !package.Log("stopped.log").empty(); }, e2e::kLongWaitMs));
  ASSERT_EQ(package.Log("stopped.log"), "stopped\n") << "the fixture did not stop the output";
  ASSERT_TRUE(e2e::WaitText(session, 1, 25, e2e::kRow25Prompt));
  session.SendText("a");
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  session.SendText("x");
  ASSERT_NO_FATAL_FAILURE(e2e::ExpectExitCode(session, 0));
  e2e::ExpectTerminalRestored(session);
}

// Whether the terminal takes no more output: its buffer is full, since nobody reads it.
bool TerminalFull(pid_t pid) {
  const int fd = open(("/proc/" + std::to_string(pid) + "/fd/1").c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  pollfd room{fd, POLLOUT, 0};
  const bool full = poll(&room, 1, 0) == 0;
  close(fd);
  return full;
}

struct SignalCase {
  const char* name;
  int signal;
};

const SignalCase kSignals[] = {{"Term", SIGTERM}, {"Int", SIGINT}};

void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

class SignalWhileTheTerminalReadsNothing : public testing::TestWithParam<SignalCase> {};

// The test stops reading the terminal and makes Kestro paint its screen again and again (each
// continue repaints it) until the terminal takes nothing more; the signal then ends Kestro
// within a second, by that signal, with the terminal's settings back.
TEST_P(SignalWhileTheTerminalReadsNothing, EndsKestroWithinASecond) {
  Package package;
  package.AddStandardTools();
  e2e::Session session;
  ASSERT_TRUE(session.Start(package.Options())) << session.LastError();
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  ASSERT_TRUE(session.WaitForQuiet());
  const pid_t pid = session.Pid();
  const auto fillBy = Clock::now() + std::chrono::seconds(10);
  while (!TerminalFull(pid) && Clock::now() < fillBy) {
    kill(pid, SIGCONT);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(TerminalFull(pid)) << "the terminal never filled";
  const auto sent = Clock::now();
  session.Signal(GetParam().signal);
  while (!Ended(pid) && Clock::now() - sent < std::chrono::seconds(3)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count();
  EXPECT_TRUE(Ended(pid)) << "still running " << took << " ms after the signal";
  EXPECT_LT(took, 1000);
  const e2e::ExitInfo end = session.WaitExit(e2e::kLongWaitMs);
  EXPECT_TRUE(end.signaled);
  EXPECT_EQ(end.signal, GetParam().signal);
  termios before{}, after{};
  ASSERT_TRUE(session.TermiosAtStart(before));
  ASSERT_TRUE(session.TermiosNow(after));
  EXPECT_EQ(e2e::TermiosDifference(before, after), "");
}

// A terminal that takes no output at all for a long time counts as gone, as after a hang-up:
// Kestro ends by itself with the terminal's settings back, and does not wait for ever.
TEST(TerminalWaits, TerminalThatTakesNothingCountsAsGone) {
  Package package;
  package.AddStandardTools();
  e2e::Session session;
  ASSERT_TRUE(session.Start(package.Options())) << session.LastError();
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  ASSERT_TRUE(session.WaitForQuiet());
  const pid_t pid = session.Pid();
  const auto fillBy = Clock::now() + std::chrono::seconds(10);
  while (!TerminalFull(pid) && Clock::now() < fillBy) {
    kill(pid, SIGCONT);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(TerminalFull(pid)) << "the terminal never filled";
  // The terminal says it has no room well before a write would wait: more screens go out
  // until the one in progress truly waits for room.
  const auto fillMore = Clock::now() + std::chrono::milliseconds(500);
  while (Clock::now() < fillMore) {
    kill(pid, SIGCONT);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const auto full = Clock::now();
  while (!Ended(pid) && Clock::now() - full < std::chrono::seconds(30)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(Ended(pid)) << "Kestro still waits on the terminal";
  EXPECT_LT(Clock::now() - full, std::chrono::seconds(15));
  const e2e::ExitInfo end = session.WaitExit(e2e::kLongWaitMs);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.code, 0);
  termios before{}, after{};
  ASSERT_TRUE(session.TermiosAtStart(before));
  ASSERT_TRUE(session.TermiosNow(after));
  EXPECT_EQ(e2e::TermiosDifference(before, after), "");
}

INSTANTIATE_TEST_SUITE_P(TerminalWaits, SignalWhileTheTerminalReadsNothing, testing::ValuesIn(kSignals),
                         [](const auto& info) { return std::string(info.param.name); });

// Ctrl-C in a tool whose command left a background process: the prompt comes back at once
// (well within two seconds), and the background process runs on.
TEST(TerminalWaits, InterruptWithABackgroundProcessLeftGivesThePromptAtOnce) {
  Package package;
  package.dir.Write("bin/keep", "");
  package.dir.Write("vorlix.cnf",
                    "sleep 12 & echo $! >bin/sleep.pid; printf '\\033[2J\\033[10;1HTOOL-READY'; sleep 6 ;:\r\nTed\r\nTed\r\n");
  e2e::Session session;
  ASSERT_NO_FATAL_FAILURE(StartAndPick(package, session));
  ASSERT_TRUE(session.WaitFor([&] { return e2e::RowBlank(session, 1) && session.ScreenContains("TOOL-READY"); },
                              e2e::kLongWaitMs))
      << session.ScreenText();
  const std::string pidText = package.Log("sleep.pid");
  ASSERT_FALSE(pidText.empty()) << session.ScreenText();
  const pid_t sleeper = static_cast<pid_t>(std::stol(pidText));
  const auto sent = Clock::now();
  session.SendBytes("\x03");
  ASSERT_TRUE(e2e::WaitText(session, 1, 25, e2e::kRow25Prompt, 2000));
  EXPECT_LT(Clock::now() - sent, std::chrono::seconds(2));
  EXPECT_TRUE(kill(sleeper, 0) == 0) << "the background process was ended";
  EXPECT_TRUE(session.WaitFor([&] { return e2e::RawModeOn(session) && session.MouseMode() != 0; }));
  session.SendText("a");
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  session.SendText("x");
  ASSERT_NO_FATAL_FAILURE(e2e::ExpectExitCode(session, 0));
  kill(sleeper, SIGKILL);
}

}  // namespace
