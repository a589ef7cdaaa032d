// What the shell showed before the start is kept: the first frame scrolls the lines above the
// cursor into the terminal's scrollback, where the user finds them after any end, and Kestro's
// own screens never go there.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "harness/harness.h"
#include "kestro.h"

namespace {

// Lines that the shell prints before it runs Kestro, "shell line 1" and on.
std::vector<std::string> ShellLines(int count) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) lines.push_back("shell line " + std::to_string(i));
  return lines;
}

// Kestro started by a shell that printed the lines first, as `ls; kestro` does.
struct AfterShellLines : e2e::Package {
  e2e::Session session;

  void Start(int lines) {
    AddStandardTools();
    dir.Write("notes.txt", "data\r\n");
    e2e::RunOptions options = Options();
    options.args = {"-c", "i=1; while [ $i -le " + std::to_string(lines) +
                              " ]; do echo \"shell line $i\"; i=$((i+1)); done; exec \"$0\"",
                    options.program};
    options.program = "/bin/sh";
    ASSERT_TRUE(session.Start(options)) << session.LastError();
    ASSERT_TRUE(e2e::WaitMainScreen(session));
    ASSERT_TRUE(session.WaitForQuiet(200, e2e::kLongWaitMs));
  }
};

// "" when no line of the scrollback is one of Kestro's own screens.
std::string OwnLinesIn(const std::vector<std::string>& scrollback) {
  std::string found;
  for (const std::string& line : scrollback) {
    if (line.find("Kestro") != std::string::npos || line.find("X-eXit") != std::string::npos ||
        line.find("Goodbye") != std::string::npos || line.find("NOTES.TXT") != std::string::npos ||
        line.find("notes.txt") != std::string::npos) {
      found += "[" + line + "] ";
    }
  }
  return found;
}

struct ScreenCase {
  const char* name;
  int lines;
};

void PrintTo(const ScreenCase& c, std::ostream* out) { *out << c.name; }

class ShellScreen : public testing::TestWithParam<ScreenCase> {};

// A few lines at the top, or more than the screen holds (the shell already scrolled some off
// and the cursor waits on the last row): each is in the scrollback once, in order, and nothing
// else; the screen itself shows Kestro alone.
TEST_P(ShellScreen, IsInTheScrollbackAfterTheFirstFrameAndAfterTheEnd) {
  AfterShellLines kestro;
  ASSERT_NO_FATAL_FAILURE(kestro.Start(GetParam().lines));
  e2e::Session& session = kestro.session;
  const std::vector<std::string> shell = ShellLines(GetParam().lines);
  EXPECT_EQ(session.ScrollbackLines(), shell);
  EXPECT_FALSE(session.ScreenContains("shell line")) << session.ScreenText();

  // A file list, a tool, the prompt, the main screen again, the closing screen: none of them
  // adds a line of Kestro's own.
  ASSERT_TRUE(e2e::PickFile(session, "2", "notes.txt"));
  ASSERT_TRUE(e2e::WaitRow25Prompt(session));
  session.SendText("a");
  ASSERT_NO_FATAL_FAILURE(e2e::ExitFromMainScreen(session));
  const std::vector<std::string>& scrollback = session.ScrollbackLines();
  ASSERT_GE(scrollback.size(), shell.size());
  EXPECT_EQ(std::vector<std::string>(scrollback.begin(), scrollback.begin() + static_cast<long>(shell.size())), shell);
  EXPECT_EQ(OwnLinesIn(scrollback), "");
}

const ScreenCase kScreens[] = {{"TwoLines", 2}, {"MoreThanTheScreen", 30}};

INSTANTIATE_TEST_SUITE_P(Shell, ShellScreen, testing::ValuesIn(kScreens),
                         [](const auto& info) { return std::string(info.param.name); });

// On a terminal that shows nothing yet (the cursor at the top), nothing goes into the
// scrollback: no blank lines either.
TEST(ShellScreen, AnEmptyScreenAddsNothing) {
  e2e::KestroSession kestro("Ted\r\nTed\r\nList\r\n");
  ASSERT_NO_FATAL_FAILURE(kestro.Start());
  EXPECT_EQ(kestro.session.ScrollbackPushes(), 0);
}

// tmux keeps in its history what scrolls off the top of a pane; a cleared screen it keeps only
// by its own choice. The lines before the start are there, Kestro's screens are not.
TEST(ShellScreen, IsInTmuxsHistory) {
  if (std::system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "no tmux";
  e2e::Package package;
  package.AddStandardTools();
  const std::string socket = package.dir.PathOf("tmux.socket");
  const std::string tmux = "env -u TMUX tmux -S '" + socket + "' -f /dev/null ";
  const std::string command = "printf 'before kestro 1\\nbefore kestro 2\\n'; exec '" +
                              std::string(E2E_DEFAULT_PROGRAM) + "'";
  const std::string start = "cd '" + package.dir.Path() + "' && PATH='" + package.dir.PathOf("bin") +
                            ":/usr/bin:/bin' " + tmux + "new-session -d -x 80 -y 25 \"" + command + "\"";
  ASSERT_EQ(std::system(start.c_str()), 0);
  const std::string history = package.dir.PathOf("history.txt");
  const std::string capture = tmux + "capture-pane -p -S - -E - > '" + history + "'";
  auto captured = [&] {
    std::system(capture.c_str());
    return package.dir.Read("history.txt");
  };
  // Polls the pane until the main screen is drawn, for the long wait at most.
  std::string text;
  const bool drawn = [&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(e2e::kLongWaitMs);
    while (std::chrono::steady_clock::now() < deadline) {
      text = captured();
      if (text.find("X-eXit") != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }();
  std::system((tmux + "kill-server >/dev/null 2>&1").c_str());
  ASSERT_TRUE(drawn) << text;
  const std::size_t first = text.find("before kestro 1");
  const std::size_t second = text.find("before kestro 2");
  const std::size_t title = text.find(e2e::kTitle);
  ASSERT_NE(first, std::string::npos) << text;
  ASSERT_NE(second, std::string::npos) << text;
  EXPECT_LT(first, second);
  EXPECT_LT(second, title);
  // The main screen once: only on the pane, not in the history besides.
  EXPECT_EQ(text.find(e2e::kTitle, title + 1), std::string::npos) << text;
}

}  // namespace
