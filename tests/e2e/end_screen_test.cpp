// What the shell finds after Kestro: the cursor on a fresh line below what Kestro drew and the
// rows from there down in the terminal's own colours, after a signal and after a stop under a
// job-control shell; and what a tool finds and leaves: the terminal's own colours at its start,
// no zombie of the processes it left behind, no output stopped by an XOFF.

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "harness/harness.h"
#include "kestro.h"

namespace {

using e2e::Package;
using e2e::Session;

// One process's line of /proc/<pid>/stat: its name, state letter and parent.
struct ProcessInfo {
  pid_t pid = 0;
  std::string name;
  char state = '?';
  pid_t parent = 0;
};

std::vector<ProcessInfo> Processes() {
  std::vector<ProcessInfo> found;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return found;
  while (dirent* entry = readdir(proc)) {
    const std::string name = entry->d_name;
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat("/proc/" + name + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const std::size_t open = line.find('(');
    const std::size_t close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    ProcessInfo info;
    info.pid = static_cast<pid_t>(std::stol(name));
    info.name = line.substr(open + 1, close - open - 1);
    std::istringstream rest(line.substr(close + 1));
    rest >> info.state >> info.parent;
    found.push_back(info);
  }
  closedir(proc);
  return found;
}

int ZombiesOf(pid_t parent) {
  int count = 0;
  for (const ProcessInfo& info : Processes()) count += info.parent == parent && info.state == 'Z';
  return count;
}

int ChildrenOf(pid_t parent) {
  int count = 0;
  for (const ProcessInfo& info : Processes()) count += info.parent == parent;
  return count;
}

pid_t ChildNamed(pid_t parent, const std::string& name) {
  for (const ProcessInfo& info : Processes()) {
    if (info.parent == parent && info.name == name) return info.pid;
  }
  return 0;
}

// The lowest row that shows a glyph or a background other than the screen's, 0 when none does.
int LastDrawnRow(const Session& session, int screenBackground) {
  for (int row = session.Rows(); row >= 1; --row) {
    for (int column = 1; column <= session.Columns(); ++column) {
      const e2e::CellInfo cell = session.Cell(column, row);
      if (e2e::CellChar(cell) != U' ' || cell.bg != screenBackground) return row;
    }
  }
  return 0;
}

// The rows down to `lastRow` as they were.
e2e::CellSnapshot DrawnRows(const Session& session, int lastRow) { return e2e::Snapshot(session, 1, lastRow); }

// ---------------------------------------------------------------------------------------------
// TERM and HUP at the main screen and in the file list: the rows Kestro drew stay, the cursor
// waits at column 1 of the row below the last of them, and that row and the rest are the
// shell's. At the main screen that is the row below the bar's frame and its shadow; in the list
// the row below the "Press ESC for No File" line.

struct SignalEnd {
  const char* name;
  int signal;
  bool inList;
  int parkRow;
};

const SignalEnd kSignalEnds[] = {
    {"TermAtMainScreen", SIGTERM, false, 10},
    {"HupAtMainScreen", SIGHUP, false, 10},
    {"TermInList", SIGTERM, true, 24},
    {"HupInList", SIGHUP, true, 24},
};

void PrintTo(const SignalEnd& c, std::ostream* out) { *out << c.name; }

class SignalEndScreen : public testing::TestWithParam<SignalEnd> {};

TEST_P(SignalEndScreen, DrawnRowsStayAndTheRestIsTheShells) {
  const SignalEnd& c = GetParam();
  e2e::KestroSession kestro("tedtool\r\nansitool\r\nviewtool\r\n", {"notes.txt"});
  ASSERT_NO_FATAL_FAILURE(kestro.Start());
  Session& session = kestro.session;
  if (c.inList) {
    ASSERT_TRUE(e2e::OpenList(session, "2"));
  }
  ASSERT_TRUE(session.WaitForQuiet());
  const int lastRow = LastDrawnRow(session, 1);
  ASSERT_EQ(lastRow + 1, c.parkRow) << session.ScreenText();
  const e2e::CellSnapshot drawn = DrawnRows(session, lastRow);
  const int pushes = session.ScrollbackPushes();
  session.Signal(c.signal);
  ASSERT_NO_FATAL_FAILURE(e2e::ExpectEndBySignal(session, c.signal));
  e2e::ExpectTerminalRestored(session);
  EXPECT_EQ(e2e::CompareSnapshot(session, drawn), "");
  EXPECT_EQ(e2e::ParkProblem(session, c.parkRow), "");
  EXPECT_EQ(session.ScrollbackPushes(), pushes) << "the screen scrolled";
}

INSTANTIATE_TEST_SUITE_P(EndScreen, SignalEndScreen, testing::ValuesIn(kSignalEnds),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Ctrl-Z under a job-control shell: Kestro parks the cursor as at an end, so the shell's
// "Stopped" and its prompt come below what Kestro drew, in the terminal's own colours; "fg"
// paints the whole screen again and Kestro goes on.

struct StopCase {
  const char* name;
  bool inList;
};

const StopCase kStopCases[] = {{"AtMainScreen", false}, {"InList", true}};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

class StopUnderShell : public testing::TestWithParam<StopCase> {};

TEST_P(StopUnderShell, ShellWritesBelowTheDrawnRowsAndFgRepaints) {
  if (access("/bin/bash", X_OK) != 0) GTEST_SKIP() << "no bash for a job-control shell";
  Package package;
  package.dir.Write("vorlix.cnf", "tedtool\r\nansitool\r\nviewtool\r\n");
  package.dir.Write("notes.txt", "notes\r\n");
  const std::string kestro = package.Options().program;
  Session session;
  ASSERT_TRUE(e2e::StartUnderJobShell(session, package.Options()));
  const std::string programName = kestro.substr(kestro.rfind('/') + 1);
  const pid_t kestroPid = ChildNamed(session.Pid(), programName);
  ASSERT_GT(kestroPid, 0);
  if (GetParam().inList) {
    ASSERT_TRUE(e2e::OpenList(session, "2"));
  }
  ASSERT_TRUE(session.WaitForQuiet());
  const int lastRow = LastDrawnRow(session, 1);
  ASSERT_GT(lastRow, 0);
  ASSERT_LT(lastRow, session.Rows());
  const e2e::CellSnapshot drawn = DrawnRows(session, lastRow);
  const int pushes = session.ScrollbackPushes();

  session.MarkOutput();
  session.SendBytes("\x1a");
  ASSERT_TRUE(session.WaitFor([&] { return e2e::Stopped(kestroPid); }, e2e::kLongWaitMs)) << "Kestro did not stop";
  ASSERT_TRUE(session.WaitFor([&] { return session.OutputSinceMark().find(e2e::kJobShellPrompt) != std::string::npos; },
                              e2e::kLongWaitMs))
      << "the shell did not get the terminal:\n" << session.ScreenText();
  ASSERT_TRUE(session.WaitForQuiet());
  // The shell's own lines may scroll the screen when they need more rows than are left.
  const int scrolled = session.ScrollbackPushes() - pushes;
  ASSERT_GE(scrolled, 0);
  ASSERT_LT(scrolled, lastRow);
  e2e::CellSnapshot moved = drawn;
  moved.cells.erase(moved.cells.begin(), moved.cells.begin() + moved.columns * scrolled);
  moved.lastRow = lastRow - scrolled;
  EXPECT_EQ(e2e::CompareSnapshot(session, moved), "") << session.ScreenText();
  // The shell's lines are below the drawn rows, in the terminal's own colours.
  int stoppedRow = 0;
  for (int row = 1; row <= session.Rows(); ++row) {
    if (session.RowText(row).find("Stopped") != std::string::npos) stoppedRow = row;
  }
  EXPECT_GT(stoppedRow, moved.lastRow) << session.ScreenText();
  std::string coloured;
  for (int row = moved.lastRow + 1; row <= session.Rows(); ++row) {
    for (int column = 1; column <= session.Columns(); ++column) {
      if (!session.Cell(column, row).bgDefault && coloured.size() < 80) {
        coloured += std::to_string(column) + "," + std::to_string(row) + " ";
      }
    }
  }
  EXPECT_EQ(coloured, "") << session.ScreenText();

  session.SendText("fg\r");
  if (GetParam().inList) {
    ASSERT_TRUE(session.WaitFor([&] { return e2e::ListFrameShown(session, 5); }, e2e::kLongWaitMs))
        << session.ScreenText();
    ASSERT_TRUE(session.WaitForQuiet());
    // The whole list and the screen under it are painted again.
    EXPECT_EQ(e2e::CompareSnapshot(session, drawn), "");
    session.SendKey(e2e::Key::Esc);
    ASSERT_TRUE(e2e::WaitText(session, 10, 23, e2e::kEmptyPick));
    session.SendText("a");
  }
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  session.SendText("x");
  ASSERT_TRUE(e2e::WaitText(session, 8, 1, e2e::kClosingNotice));
  ASSERT_TRUE(session.WaitFor([&] { return session.TextAt(1, 2, 10) == e2e::kJobShellPrompt; }, e2e::kLongWaitMs))
      << session.ScreenText();
  session.SendText("exit\r");
  e2e::ExitInfo end = session.WaitExit(e2e::kLongWaitMs);
  EXPECT_TRUE(end.exited);
}

INSTANTIATE_TEST_SUITE_P(EndScreen, StopUnderShell, testing::ValuesIn(kStopCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// What a tool finds and leaves.

void PrepareTool(Package& package, const std::string& body) {
  package.Script("endtool", body);
  package.Configure("endtool");
  package.dir.Write("notes.txt", "notes\r\n");
}

void StartAndPickNotes(Package& package, Session& session) {
  ASSERT_TRUE(session.Start(package.Options())) << session.LastError();
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  int lines = 0;
  ASSERT_TRUE(e2e::OpenList(session, "2", &lines));
  ASSERT_TRUE(e2e::PickShown(session, "notes.txt", lines));
}

// A tool that sets no colours of its own writes in the terminal's own colours, on the screen its
// launch cleared to blue.
TEST(ToolStart, TextOfAToolShowsInTheTerminalsOwnColours) {
  Package package;
  PrepareTool(package, "printf '\\033[10;1HPLAIN TOOL TEXT'\nprintf '\\033[12;5H\\033[K'\n");
  Session session;
  ASSERT_NO_FATAL_FAILURE(StartAndPickNotes(package, session));
  ASSERT_TRUE(e2e::WaitRow25Prompt(session));
  // The prompt scrolled the tool's screen up one row.
  ASSERT_EQ(session.TextAt(1, 9, 15), "PLAIN TOOL TEXT") << session.ScreenText();
  EXPECT_EQ(e2e::CompareColours(session, 1, 9, 15, e2e::kDefaultColour, e2e::kDefaultColour), "");
  // An erase by the tool takes the terminal's colours too; the rest is the launch's blue.
  EXPECT_EQ(e2e::CompareColours(session, 5, 11, 76, e2e::kDefaultColour, e2e::kDefaultColour), "");
  EXPECT_EQ(e2e::CompareColours(session, 1, 11, 4, 15, 1), "");
  EXPECT_EQ(e2e::CompareColours(session, 16, 9, 65, 15, 1), "");
  session.SendText("a");
  e2e::ExitFromMainScreen(session);
}

// Processes a tool leaves in the background come to Kestro when the tool's shell ends; those
// that end while Kestro waits for a key are taken at once.
TEST(ToolEnd, NoZombieOfTheBackgroundProcessesAToolLeft) {
  Package package;
  PrepareTool(package, "i=0\nwhile [ $i -lt 20 ]; do sleep 0.3 & i=$((i + 1)); done\n");
  Session session;
  ASSERT_NO_FATAL_FAILURE(StartAndPickNotes(package, session));
  ASSERT_TRUE(e2e::WaitRow25Prompt(session));
  // They became Kestro's (or had already ended) when the tool's shell ended.
  const int leftBehind = ChildrenOf(session.Pid());
  session.SendText("a");
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  // Each ends 0.3 s after it started; Kestro, waiting at its menu, takes every one.
  EXPECT_TRUE(session.WaitFor([&] { return ChildrenOf(session.Pid()) == 0; }, e2e::kLongWaitMs))
      << ZombiesOf(session.Pid()) << " zombies and " << ChildrenOf(session.Pid()) << " children of Kestro left, "
      << leftBehind << " at the prompt";
  ASSERT_TRUE(e2e::MainScreenShown(session));
  e2e::ExitFromMainScreen(session);
}

// Output stopped by an XOFF while the tool had the terminal (a Ctrl-S typed into it, or a
// tool that stopped it itself) goes on once Kestro has the terminal back: the prompt comes.

struct StoppedOutput {
  const char* name;
  bool typed;  // Ctrl-S typed while the tool runs with IXON on; else the tool stops output
};

const StoppedOutput kStoppedOutputs[] = {{"CtrlSTypedIntoTheTool", true}, {"ToolStoppedOutput", false}};

void PrintTo(const StoppedOutput& c, std::ostream* out) { *out << c.name; }

class OutputStoppedByTool : public testing::TestWithParam<StoppedOutput> {};

TEST_P(OutputStoppedByTool, KestroRestartsItAndGoesOn) {
  const StoppedOutput& c = GetParam();
  if (!c.typed && access("/usr/bin/perl", X_OK) != 0) GTEST_SKIP() << "no perl for tcflow";
  Package package;
  const std::string go = package.LogPath("go");
  const std::string typed = package.LogPath("typed");
  std::string body = "stty ixon -icanon min 1 time 0\nprintf '\\033[10;1HTOOL-READY'\n";
  // The first key the tool reads, recorded: a Ctrl-S typed before it that the terminal took as
  // its XOFF never reaches the tool, so "z" alone shows that output has stopped.
  if (c.typed) {
    body += "key=$(dd bs=1 count=1 2>/dev/null)\nprintf '%s' \"$key\" > '" + typed + ".partial' && /bin/mv '" + typed +
            ".partial' '" + typed + "'\n";
  }
  body += "while [ ! -e '" + go + "' ]; do sleep 0.02; done\n";
  if (!c.typed) body += "perl -MPOSIX -e 'POSIX::tcflow(1, POSIX::TCOOFF)'\n";
  PrepareTool(package, body);
  Session session;
  ASSERT_NO_FATAL_FAILURE(StartAndPickNotes(package, session));
  ASSERT_TRUE(e2e::WaitText(session, 1, 10, "TOOL-READY"));
  ASSERT_TRUE(session.WaitForQuiet());
  if (c.typed) {
    session.SendBytes("\x13z");
    ASSERT_TRUE(session.WaitFor([&] { return package.dir.Exists("bin/typed"); }, e2e::kLongWaitMs))
        << session.ScreenText();
    ASSERT_EQ(package.Log("typed"), "z") << "the tool read the Ctrl-S: output did not stop";
  }
  package.dir.Write("bin/go", "");
  ASSERT_TRUE(e2e::WaitRow25Prompt(session));
  session.SendText("a");
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  // Ctrl-S and Ctrl-Q are plain keys to Kestro: neither stops its output.
  session.SendBytes("\x13");
  session.SendKey(e2e::Key::Right);
  ASSERT_TRUE(session.WaitFor([&] { return session.Cell(12, e2e::kBarRow).bg == e2e::kHighlightBg; }))
      << session.ScreenText();
  session.SendText("x");
  e2e::ExpectCleanExit(session);
}

INSTANTIATE_TEST_SUITE_P(EndScreen, OutputStoppedByTool, testing::ValuesIn(kStoppedOutputs),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
