// Real tools from the system's packages (vim-tiny, nano, less, more) opened on a file through
// Kestro, used and quit with their own keys; the screen they leave, the row-25 prompt and the
// next main screen must be right.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "harness/harness.h"
#include "kestro.h"

namespace {

using e2e::Package;

// The file the tools open: more lines than the screen has, so that the pagers page.
std::string FileLines() {
  std::string text;
  for (int i = 1; i <= 60; ++i) {
    text += "text line " + std::string(i < 10 ? "0" : "") + std::to_string(i) + "\n";
  }
  return text;
}

// Whether a program is found along the PATH the tests give Kestro.
bool Installed(const std::string& program) {
  for (const char* directory : {"/usr/bin", "/bin"}) {
    if (access((std::string(directory) + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// One thing typed into the tool, and what the screen shows once the tool has taken it
// (nullptr: the tool ends with it).
struct ToolStep {
  std::string keys;
  const char* shown;
};

struct RealTool {
  const char* name;
  const char* program;
  const char* command;  // the text editor's line of vorlix.cnf
  const char* ready;    // shown once the tool has the file open
  std::vector<ToolStep> steps;
  std::string fileAfter;       // the file when the tool is done
  const char* shownAfter;      // what the tool leaves on the screen (nullptr: nothing of it)
};

void PrintTo(const RealTool& tool, std::ostream* out) { *out << tool.name; }

const RealTool kRealTools[] = {
    {"VimTiny",
     "vim.tiny",
     "vim.tiny",
     "\"./notes.txt\"",
     {{"G", "text line 60"}, {"oadded by vim", "added by vim"}, {"\x1b", nullptr}, {":wq\r", nullptr}},
     FileLines() + "added by vim\n",
     nullptr},
    {"Nano",
     "nano",
     "nano",
     "GNU nano",
     {{"added by nano\r", "added by nano"},
      {"\x0f", "File Name to Write"},
      {"\r", "Wrote 61 lines"},
      {"\x18", nullptr}},
     "added by nano\n" + FileLines(),
     nullptr},
    {"Less",
     "less",
     "less",
     "./notes.txt",
     {{"G", "(END)"}, {"q", nullptr}},
     FileLines(),
     nullptr},
    {"More",
     "more",
     "more",
     "--More--",
     {{" ", "text line 48"}, {"q", nullptr}},
     FileLines(),
     "text line 48"},
};

class RealToolRun : public testing::TestWithParam<RealTool> {};

TEST_P(RealToolRun, OpenedUsedAndQuitThenPromptAndMainScreen) {
  const RealTool& tool = GetParam();
  if (!Installed(tool.program)) GTEST_SKIP() << tool.program << " is not installed";
  Package package;
  package.dir.Write("vorlix.cnf", std::string(tool.command) + "\r\nTed\r\nTed\r\n");
  package.dir.Write("notes.txt", FileLines());
  package.dir.Mkdir("home");
  e2e::RunOptions options = package.Options();
  // The tools' own files (viminfo, histories) go to a home of the test's own.
  options.env.push_back({"HOME", package.dir.PathOf("home")});
  options.unsetEnv = {"LESS", "MORE", "VIMINIT", "EXINIT", "LESSOPEN", "LESSCLOSE"};
  e2e::Session session;
  ASSERT_TRUE(session.Start(options)) << session.LastError();
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  ASSERT_TRUE(session.WaitForQuiet());
  const e2e::CellSnapshot mainScreen = e2e::Snapshot(session, 1, 25);

  int lines = 0;
  ASSERT_TRUE(e2e::OpenList(session, "2", &lines));
  ASSERT_TRUE(e2e::PickShown(session, "notes.txt", lines));
  ASSERT_TRUE(session.WaitFor([&] { return session.ScreenContains(tool.ready); }, e2e::kLongWaitMs))
      << session.ScreenText();
  ASSERT_TRUE(session.WaitForQuiet(300, e2e::kLongWaitMs));
  for (const ToolStep& step : tool.steps) {
    session.SendBytes(step.keys);
    if (step.shown != nullptr) {
      ASSERT_TRUE(session.WaitFor([&] { return session.ScreenContains(step.shown); }, e2e::kLongWaitMs))
          << "after " << step.keys << ":\n" << session.ScreenText();
      ASSERT_TRUE(session.WaitForQuiet(300, e2e::kLongWaitMs));
    } else {
      ASSERT_TRUE(session.WaitForQuiet(300, e2e::kLongWaitMs));
    }
  }

  // The tool is done: the row-25 prompt, below what the tool left, scrolled up one row.
  ASSERT_TRUE(e2e::WaitText(session, 1, 25, e2e::kRow25Prompt));
  ASSERT_TRUE(session.WaitForQuiet());
  EXPECT_FALSE(session.AltScreenActive());
  EXPECT_EQ(e2e::CompareColours(session, 1, 25, e2e::CharacterCount(e2e::kRow25Prompt), 15, 1),
            "");
  EXPECT_TRUE(e2e::RowBlank(session, 24)) << session.ScreenText();
  if (tool.shownAfter != nullptr) {
    EXPECT_TRUE(session.ScreenContains(tool.shownAfter)) << session.ScreenText();
  } else {
    EXPECT_FALSE(session.ScreenContains("text line")) << session.ScreenText();
  }
  EXPECT_TRUE(session.WaitFor([&] { return e2e::RawModeOn(session) && session.MouseMode() != 0; }));
  EXPECT_EQ(package.dir.Read("notes.txt"), tool.fileAfter);

  // Any key: the main screen exactly as the first one, and the menu answers.
  session.SendText("a");
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  ASSERT_TRUE(session.WaitForQuiet());
  EXPECT_EQ(e2e::CompareSnapshot(session, mainScreen), "");
  session.SendText("x");
  ASSERT_NO_FATAL_FAILURE(e2e::ExpectExitCode(session, 0));
  EXPECT_EQ(session.TextAt(8, 1, e2e::CharacterCount(e2e::kClosingNotice)),
            e2e::kClosingNotice);
  termios before{}, after{};
  ASSERT_TRUE(session.TermiosAtStart(before));
  ASSERT_TRUE(session.TermiosNow(after));
  EXPECT_EQ(e2e::TermiosDifference(before, after), "");
  EXPECT_TRUE(session.CursorVisible());
  EXPECT_EQ(session.MouseMode(), 0);
}

INSTANTIATE_TEST_SUITE_P(RealTools, RealToolRun, testing::ValuesIn(kRealTools),
                         [](const auto& info) { return std::string(info.param.name); });

// vi opened on a name that it would run as an Ex command: it edits the file of that name.
TEST(RealTools, VimOpensTheFileNamedLikeACommand) {
  if (!Installed("vim.tiny")) GTEST_SKIP() << "vim.tiny is not installed";
  const std::string name = "+!touch PWNED;.txt";
  Package package;
  package.dir.Write("vorlix.cnf", "vim.tiny\r\nTed\r\nTed\r\n");
  package.dir.Write(name, "the hostile file\n");
  package.dir.Mkdir("home");
  e2e::RunOptions options = package.Options();
  options.env.push_back({"HOME", package.dir.PathOf("home")});
  options.unsetEnv = {"VIMINIT", "EXINIT"};
  e2e::Session session;
  ASSERT_TRUE(session.Start(options)) << session.LastError();
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  int lines = 0;
  ASSERT_TRUE(e2e::OpenList(session, "2", &lines));
  ASSERT_TRUE(e2e::PickShown(session, name, lines));
  ASSERT_TRUE(session.WaitFor([&] { return session.ScreenContains("\"./" + name + "\""); }, e2e::kLongWaitMs))
      << session.ScreenText();
  // vim may show its status line before it draws the file's lines above it.
  session.WaitFor([&] { return session.TextAt(1, 1, 16) == "the hostile file"; }, e2e::kLongWaitMs);
  EXPECT_EQ(session.TextAt(1, 1, 16), "the hostile file");
  ASSERT_TRUE(session.WaitForQuiet(300, e2e::kLongWaitMs));
  session.SendBytes(":q\r");
  ASSERT_TRUE(e2e::WaitText(session, 1, 25, e2e::kRow25Prompt));
  EXPECT_FALSE(package.dir.Exists("PWNED"));
  EXPECT_FALSE(package.dir.Exists("home/PWNED"));
  session.SendKey(e2e::Key::Esc);
  ASSERT_NO_FATAL_FAILURE(e2e::ExpectExitCode(session, 0));
}

// The process ids of a process's children.
std::vector<pid_t> Children(pid_t pid) {
  std::ifstream list("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  std::vector<pid_t> children;
  for (long child = 0; list >> child;) children.push_back(static_cast<pid_t>(child));
  return children;
}

// Ctrl-Z in vi under a job-control shell: vi puts the terminal back and stops, Kestro stops
// with it and the shell has the terminal; "fg" brings back vi with the file, and after it
// Kestro's prompt.
TEST(RealTools, VimSuspendedUnderAShellAndBroughtBackWithFg) {
  if (!Installed("vim.tiny")) GTEST_SKIP() << "vim.tiny is not installed";
  if (access("/bin/bash", X_OK) != 0) GTEST_SKIP() << "no bash for a job-control shell";
  Package package;
  package.dir.Write("vorlix.cnf", "vim.tiny\r\nTed\r\nTed\r\n");
  package.dir.Write("notes.txt", FileLines());
  package.dir.Mkdir("home");
  e2e::RunOptions options = package.Options();
  options.env.push_back({"HOME", package.dir.PathOf("home")});
  options.unsetEnv = {"VIMINIT", "EXINIT"};
  e2e::Session session;
  ASSERT_TRUE(e2e::StartUnderJobShell(session, options));
  const std::vector<pid_t> children = Children(session.Pid());
  ASSERT_EQ(children.size(), 1u);
  const pid_t kestroPid = children[0];
  int lines = 0;
  ASSERT_TRUE(e2e::OpenList(session, "2", &lines));
  ASSERT_TRUE(e2e::PickShown(session, "notes.txt", lines));
  ASSERT_TRUE(session.WaitFor([&] { return session.ScreenContains("\"./notes.txt\""); }, e2e::kLongWaitMs))
      << session.ScreenText();
  ASSERT_TRUE(session.WaitForQuiet(300, e2e::kLongWaitMs));

  session.MarkOutput();
  session.SendBytes("\x1a");
  ASSERT_TRUE(session.WaitFor([&] { return e2e::Stopped(kestroPid); }, e2e::kLongWaitMs)) << "Kestro did not stop";
  ASSERT_TRUE(session.WaitFor([&] { return session.OutputSinceMark().find(e2e::kJobShellPrompt) != std::string::npos; },
                              e2e::kLongWaitMs))
      << session.ScreenText();
  EXPECT_FALSE(session.AltScreenActive());

  session.SendText("fg\r");
  ASSERT_TRUE(session.WaitFor([&] { return session.AltScreenActive() && session.ScreenContains("text line 01"); },
                              e2e::kLongWaitMs))
      << session.ScreenText();
  ASSERT_TRUE(session.WaitForQuiet(300, e2e::kLongWaitMs));
  session.SendBytes(":q\r");
  ASSERT_TRUE(e2e::WaitText(session, 1, 25, e2e::kRow25Prompt));
  EXPECT_TRUE(session.WaitFor([&] { return e2e::RawModeOn(session) && session.MouseMode() != 0; }));
  session.SendText("a");
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  session.SendText("x");
  ASSERT_TRUE(session.WaitFor([&] { return session.ScreenContains(e2e::kClosingNotice); },
                              e2e::kLongWaitMs));
  session.SendText("exit\r");
  e2e::ExitInfo end = session.WaitExit(e2e::kLongWaitMs);
  EXPECT_TRUE(end.exited);
}

}  // namespace
