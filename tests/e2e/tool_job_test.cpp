// A tool as a job of its own: names that a tool could read as an option, a command or a
// response file, a job left in the background, TERM and HUP while a tool runs, the line for a
// tool that could not run or that a signal ended, and a stop typed in the tool.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <ostream>
#include <string>

#include "harness/harness.h"
#include "kestro.h"

namespace {

using e2e::Package;

// Kestro started in the package and the file picked from the list that the mask key opens.
void StartAndPick(Package& package, e2e::Session& session, const std::string& file,
                  const e2e::RunOptions* options = nullptr) {
  ASSERT_TRUE(session.Start(options != nullptr ? *options : package.Options())) << session.LastError();
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  int lines = 0;
  ASSERT_TRUE(e2e::OpenList(session, "2", &lines));
  ASSERT_TRUE(e2e::PickShown(session, file, lines));
}

bool ProcessGone(pid_t pid) { return kill(pid, 0) < 0 && errno == ESRCH; }

pid_t PidIn(const Package& package, const std::string& log) {
  const std::string text = package.Log(log);
  return text.empty() ? 0 : static_cast<pid_t>(std::stol(text));
}

// ---------------------------------------------------------------------------------------------
// A name that a tool would read as something else reaches it as "./" and the name.

struct HostileName {
  const char* name;
  const char* file;
};

const HostileName kHostileNames[] = {
    {"VimCommand", "+!touch PWNED;.txt"},  // vi runs a leading "+" as an Ex command
    {"ResponseFile", "@list.txt"},         // many compilers and tools read "@file" as arguments
    {"Option", "-opt.txt"},
    {"LongOption", "--version.txt"},
};

void PrintTo(const HostileName& c, std::ostream* out) { *out << c.name; }

class NameForTool : public testing::TestWithParam<HostileName> {};

TEST_P(NameForTool, ReachesTheToolAsDotSlashAndTheName) {
  const HostileName& c = GetParam();
  Package package;
  package.ArgumentTool();
  package.Configure();
  package.dir.Write(c.file, "data\r\n");
  package.dir.Write("list.txt", "touch PWNED\r\n");
  e2e::Session session;
  ASSERT_NO_FATAL_FAILURE(StartAndPick(package, session, c.file));
  ASSERT_TRUE(e2e::WaitText(session, 1, 25, e2e::kRow25Prompt));
  EXPECT_EQ(package.Log("argtool.argc"), "1");
  EXPECT_EQ(package.Log("argtool.arg"), std::string("./") + c.file);
  EXPECT_FALSE(package.dir.Exists("PWNED"));
  session.SendKey(e2e::Key::Esc);
  ASSERT_NO_FATAL_FAILURE(e2e::ExpectExitCode(session, 0));
}

INSTANTIATE_TEST_SUITE_P(ToolJob, NameForTool, testing::ValuesIn(kHostileNames),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// A command that leaves a job in the background is done when its shell ends: the prompt comes
// while the job still runs, and the job keeps running after Kestro has ended.

TEST(ToolJob, BackgroundJobDoesNotHoldKestro) {
  Package package;
  package.dir.Write("vorlix.cnf", "sleep 60 & echo $! >bin/sleep.pid; echo started\r\nTed\r\nTed\r\n");
  package.dir.Write("bin/keep", "");
  package.dir.Write("notes.txt", "notes\r\n");
  e2e::Session session;
  ASSERT_NO_FATAL_FAILURE(StartAndPick(package, session, "notes.txt"));
  ASSERT_TRUE(e2e::WaitText(session, 1, 25, e2e::kRow25Prompt));
  const pid_t sleeper = PidIn(package, "sleep.pid");
  ASSERT_GT(sleeper, 0);
  EXPECT_FALSE(ProcessGone(sleeper)) << "the background job was ended";
  EXPECT_TRUE(session.WaitFor([&] { return e2e::RawModeOn(session) && session.MouseMode() != 0; }));
  // The prompt answers keys: the terminal is Kestro's again.
  session.SendText("a");
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  session.SendText("x");
  ASSERT_NO_FATAL_FAILURE(e2e::ExpectExitCode(session, 0));
  EXPECT_FALSE(ProcessGone(sleeper)) << "the background job did not outlive Kestro";
  kill(sleeper, SIGKILL);
}

// ---------------------------------------------------------------------------------------------
// TERM or HUP sent to Kestro while a tool runs: passed on to the tool's processes, which end by
// it (or, when they ignore it, are killed after the grace); then Kestro ends by the same
// signal with the terminal as it was before it started. The other ending signals sent from
// outside reach the tool as TERM, and Kestro ends by its own.

struct EndingSignalCase {
  const char* name;
  int signal;
  bool toolIgnoresIt;
};

const EndingSignalCase kEndingSignals[] = {
    {"Term", SIGTERM, false},
    {"Hup", SIGHUP, false},
    {"TermIgnoredByTheTool", SIGTERM, true},
    {"HupIgnoredByTheTool", SIGHUP, true},
    // The other signals that end a program, sent from outside: the tool is asked to end by TERM.
    {"Pipe", SIGPIPE, false},
    {"Abrt", SIGABRT, false},
    {"Alrm", SIGALRM, false},
    {"Usr1", SIGUSR1, false},
    {"Usr2", SIGUSR2, false},
    {"Xcpu", SIGXCPU, false},
    {"Xfsz", SIGXFSZ, false},
    {"Vtalrm", SIGVTALRM, false},
    {"Prof", SIGPROF, false},
    {"Usr1IgnoredByTheTool", SIGUSR1, true},
};

void PrintTo(const EndingSignalCase& c, std::ostream* out) { *out << c.name; }

class EndingSignalInTool : public testing::TestWithParam<EndingSignalCase> {};

TEST_P(EndingSignalInTool, PassedOnThenKestroEndsByItWithNothingLeft) {
  const EndingSignalCase& c = GetParam();
  Package package;
  // The tool and a process it started in the background, each recording its process id.
  package.Script("jobtool", std::string(c.toolIgnoresIt ? "trap '' TERM HUP\n" : "") +
                                "echo $$ > '" + package.LogPath("tool.pid") + "'\n" +
                                "sleep 60 &\n"
                                "echo $! > '" + package.LogPath("child.pid") + "'\n" +
                                "printf '\\033[10;1HTOOL-READY'\n"
                                "wait\n");
  package.Configure("jobtool");
  package.dir.Write("notes.txt", "notes\r\n");
  e2e::Session session;
  ASSERT_NO_FATAL_FAILURE(StartAndPick(package, session, "notes.txt"));
  ASSERT_TRUE(e2e::WaitText(session, 1, 10, "TOOL-READY"));
  ASSERT_TRUE(session.WaitFor([&] { return !package.Log("child.pid").empty(); }, e2e::kLongWaitMs));
  const pid_t tool = PidIn(package, "tool.pid");
  const pid_t child = PidIn(package, "child.pid");
  ASSERT_GT(tool, 0);
  ASSERT_GT(child, 0);

  session.Signal(c.signal);
  e2e::ExitInfo end = session.WaitExit(e2e::kLongWaitMs);
  ASSERT_TRUE(end.signaled) << "exited " << end.exited << " code " << end.code << "\n" << session.ScreenText();
  EXPECT_EQ(end.signal, c.signal);
  // Kestro took the ends of the job's processes before it ended.
  EXPECT_TRUE(ProcessGone(tool)) << "the tool was left running";
  EXPECT_TRUE(ProcessGone(child)) << "the tool's background process was left running";
  e2e::ExpectTerminalRestored(session);
  kill(tool, SIGKILL);
  kill(child, SIGKILL);
}

INSTANTIATE_TEST_SUITE_P(ToolJob, EndingSignalInTool, testing::ValuesIn(kEndingSignals),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// How the tool ended: a tool that could not be run or that a signal ended leaves one line just
// above the row-25 prompt; any other exit status is the tool's business.

struct ToolEndCase {
  const char* name;
  const char* command;  // the text editor's command in vorlix.cnf
  const char* line;     // on row 24; "" for a blank row
};

const ToolEndCase kToolEnds[] = {
    {"NotFound", "nosuchtool", "Could not run the tool: nosuchtool"},
    {"NotExecutable", "noexec", "Could not run the tool: noexec"},
    {"KilledTool", "killtool", "The tool was ended by signal 9 (SIGKILL): killtool"},
    {"KilledShell", "kill -USR1 $$;", "The tool was ended by signal 10 (SIGUSR1): kill -USR1 $$;"},
    {"ExitStatusThree", "exittool", ""},
    {"ExitStatusZero", "argtool", ""},
};

void PrintTo(const ToolEndCase& c, std::ostream* out) { *out << c.name; }

class ToolEnd : public testing::TestWithParam<ToolEndCase> {};

TEST_P(ToolEnd, LineAboveThePromptOnlyWhenTheToolCouldNotRunOrASignalEndedIt) {
  const ToolEndCase& c = GetParam();
  Package package;
  package.ArgumentTool();
  package.dir.Write("bin/noexec", "#!/bin/sh\nexit 0\n", 0644);
  package.Script("killtool", "kill -KILL $$\n");
  package.Script("exittool", "exit 3\n");
  package.dir.Write("vorlix.cnf", std::string(c.command) + "\r\nTed\r\nTed\r\n");
  package.dir.Write("notes.txt", "notes\r\n");
  e2e::Session session;
  ASSERT_NO_FATAL_FAILURE(StartAndPick(package, session, "notes.txt"));
  ASSERT_TRUE(e2e::WaitText(session, 1, 25, e2e::kRow25Prompt));
  ASSERT_TRUE(session.WaitForQuiet());
  const std::string line = c.line;
  if (line.empty()) {
    EXPECT_TRUE(e2e::RowBlank(session, 24)) << session.ScreenText();
  } else {
    EXPECT_EQ(session.RowText(24), line + std::string(80 - line.size(), ' ')) << session.ScreenText();
    EXPECT_EQ(e2e::CompareColours(session, 1, 24, static_cast<int>(line.size()), 15, 1), "");
  }
  EXPECT_EQ(session.RowText(25).substr(e2e::CharacterCount(e2e::kRow25Prompt)),
            std::string(80 - e2e::CharacterCount(e2e::kRow25Prompt), ' '));
  // The next pass draws the main screen as always.
  session.SendText("a");
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  session.SendText("x");
  ASSERT_NO_FATAL_FAILURE(e2e::ExpectExitCode(session, 0));
  e2e::ExpectTerminalRestored(session);
}

INSTANTIATE_TEST_SUITE_P(ToolJob, ToolEnd, testing::ValuesIn(kToolEnds),
                         [](const auto& info) { return std::string(info.param.name); });

// A long command: the line is cut at the screen's edge, so that it never wraps.
TEST(ToolJob, LineForALongCommandStaysOnOneRow) {
  Package package;
  const std::string command = "nosuchtool" + std::string(100, 'x');
  package.dir.Write("vorlix.cnf", command + "\r\nTed\r\nTed\r\n");
  package.dir.Write("notes.txt", "notes\r\n");
  e2e::Session session;
  ASSERT_NO_FATAL_FAILURE(StartAndPick(package, session, "notes.txt"));
  ASSERT_TRUE(e2e::WaitText(session, 1, 25, e2e::kRow25Prompt));
  ASSERT_TRUE(session.WaitForQuiet());
  const std::string shown = ("Could not run the tool: " + command).substr(0, 79);
  EXPECT_EQ(session.RowText(24), shown + " ") << session.ScreenText();
  EXPECT_TRUE(e2e::RowBlank(session, 23)) << session.ScreenText();
  session.SendKey(e2e::Key::Esc);
  ASSERT_NO_FATAL_FAILURE(e2e::ExpectExitCode(session, 0));
}

// ---------------------------------------------------------------------------------------------
// Ctrl-Z typed in the tool stops the tool's job. Kestro stops in turn (here its own stop is
// discarded, as the harness leaves its group without a parent shell), and when it goes on the
// tool goes on with the keyboard: it reads a line typed after the stop.

TEST(ToolJob, StopInTheToolAndTheToolGoesOnWithTheKeyboard) {
  Package package;
  const std::string log = package.LogPath("stop.log");
  const std::string typed = package.LogPath("typed.log");
  package.Script("stoptool", "trap 'printf GOT-CONT >> \"" + log + "\"' CONT\n" +
                                 "printf '\\033[10;1HTOOL-READY'\n"
                                 "while [ ! -s \"" + log + "\" ]; do sleep 0.05; done\n" +
                                 "printf '\\033[11;1HTOOL-READS'\n"
                                 "IFS= read -r line\n"
                                 "printf '%s' \"$line\" > \"" + typed + "\"\n");
  package.Configure("stoptool");
  package.dir.Write("notes.txt", "notes\r\n");
  e2e::Session session;
  ASSERT_NO_FATAL_FAILURE(StartAndPick(package, session, "notes.txt"));
  ASSERT_TRUE(e2e::WaitText(session, 1, 10, "TOOL-READY"));
  session.SendBytes("\x1a");
  ASSERT_TRUE(session.WaitFor([&] { return package.Log("stop.log") == "GOT-CONT"; }, e2e::kLongWaitMs))
      << "the tool was not continued";
  ASSERT_TRUE(e2e::WaitText(session, 1, 11, "TOOL-READS"));
  EXPECT_EQ(session.MouseMode(), 0);
  session.SendText("typed after the stop\r");
  ASSERT_TRUE(e2e::WaitText(session, 1, 25, e2e::kRow25Prompt));
  EXPECT_EQ(package.Log("typed.log"), "typed after the stop");
  EXPECT_TRUE(session.WaitFor([&] { return e2e::RawModeOn(session) && session.MouseMode() != 0; }));
  session.SendKey(e2e::Key::Esc);
  ASSERT_NO_FATAL_FAILURE(e2e::ExpectExitCode(session, 0));
  e2e::ExpectTerminalRestored(session);
}

// Under a job-control shell, Ctrl-Z in the tool stops the tool and Kestro with it, and the
// shell has the terminal; "fg" continues Kestro, which gives the tool the keyboard again.
TEST(ToolJob, StopInTheToolStopsKestroUnderAShellAndFgGoesOn) {
  if (access("/bin/bash", X_OK) != 0) GTEST_SKIP() << "no bash for a job-control shell";
  Package package;
  const std::string log = package.LogPath("stop.log");
  const std::string typed = package.LogPath("typed.log");
  // The tool records Kestro's process id: the parent of the shell that runs the tool.
  package.Script("stoptool", "read -r a b c kestro rest < /proc/$PPID/stat\n"
                             "echo $kestro > '" + package.LogPath("kestro.pid") + "'\n" +
                                 "trap 'printf GOT-CONT >> \"" + log + "\"' CONT\n" +
                                 "printf '\\033[10;1HTOOL-READY'\n"
                                 "while [ ! -s \"" + log + "\" ]; do sleep 0.05; done\n" +
                                 "printf '\\033[11;1HTOOL-READS'\n"
                                 "IFS= read -r line\n"
                                 "printf '%s' \"$line\" > \"" + typed + "\"\n");
  package.Configure("stoptool");
  package.dir.Write("notes.txt", "notes\r\n");
  e2e::Session session;
  ASSERT_TRUE(e2e::StartUnderJobShell(session, package.Options()));
  int lines = 0;
  ASSERT_TRUE(e2e::OpenList(session, "2", &lines));
  ASSERT_TRUE(e2e::PickShown(session, "notes.txt", lines));
  ASSERT_TRUE(e2e::WaitText(session, 1, 10, "TOOL-READY"));
  const pid_t kestroPid = PidIn(package, "kestro.pid");
  ASSERT_GT(kestroPid, 0);

  session.MarkOutput();
  session.SendBytes("\x1a");
  ASSERT_TRUE(session.WaitFor([&] { return e2e::Stopped(kestroPid); }, e2e::kLongWaitMs)) << "Kestro did not stop";
  ASSERT_TRUE(session.WaitFor([&] { return session.OutputSinceMark().find(e2e::kJobShellPrompt) != std::string::npos; },
                              e2e::kLongWaitMs))
      << "the shell did not get the terminal:\n" << session.ScreenText();
  EXPECT_EQ(package.Log("stop.log"), "");

  session.SendText("fg\r");
  ASSERT_TRUE(session.WaitFor([&] { return package.Log("stop.log") == "GOT-CONT"; }, e2e::kLongWaitMs))
      << "the tool was not continued:\n" << session.ScreenText();
  EXPECT_FALSE(e2e::Stopped(kestroPid));
  ASSERT_TRUE(session.WaitFor([&] { return session.ScreenContains("TOOL-READS"); }, e2e::kLongWaitMs));
  session.SendText("typed after fg\r");
  ASSERT_TRUE(e2e::WaitText(session, 1, 25, e2e::kRow25Prompt));
  EXPECT_EQ(package.Log("typed.log"), "typed after fg");
  EXPECT_TRUE(session.WaitFor([&] { return e2e::RawModeOn(session) && session.MouseMode() != 0; }));
  session.SendKey(e2e::Key::Esc);
  ASSERT_TRUE(session.WaitFor([&] { return ProcessGone(kestroPid) || e2e::Stopped(kestroPid); }, e2e::kLongWaitMs));
  EXPECT_FALSE(e2e::Stopped(kestroPid));
  session.SendText("exit\r");
  e2e::ExitInfo end = session.WaitExit(e2e::kLongWaitMs);
  EXPECT_TRUE(end.exited);
}

// Ctrl-C in a tool that does not handle it ends the tool, not Kestro: the wait is over, the line
// says so, and Kestro goes on.
TEST(ToolJob, BreakEndsTheToolAndKestroGoesOn) {
  Package package;
  package.Script("looptool", "printf '\\033[10;1HTOOL-READY'\nwhile :; do sleep 0.05; done\n");
  package.Configure("looptool");
  package.dir.Write("notes.txt", "notes\r\n");
  e2e::Session session;
  ASSERT_NO_FATAL_FAILURE(StartAndPick(package, session, "notes.txt"));
  ASSERT_TRUE(e2e::WaitText(session, 1, 10, "TOOL-READY"));
  session.SendBytes("\x03");
  ASSERT_TRUE(e2e::WaitText(session, 1, 25, e2e::kRow25Prompt));
  EXPECT_EQ(session.TextAt(1, 24, 39), "The tool was ended by signal 2 (SIGINT)") << session.ScreenText();
  session.SendKey(e2e::Key::Esc);
  ASSERT_NO_FATAL_FAILURE(e2e::ExpectExitCode(session, 0));
  e2e::ExpectTerminalRestored(session);
}

}  // namespace
