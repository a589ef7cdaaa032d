// A package directory for one end-to-end test, with fake tools that record their arguments,
// and the steps that drive Kestro through its main screen, file list and row-25 prompt.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>

#include <algorithm>
#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "harness/harness.h"
#include "kestro_session.h"

namespace e2e {

inline constexpr const char* kClosingNotice = "Kestro: Branovex files edited outside Telix. Goodbye!";
inline constexpr const char* kRow25Prompt = "-----Press any key (except ESC) to return to menu----";

// The package directory is the test's temporary directory; the fake tools live in its bin/,
// which the file list never shows (it lists plain files only).
struct Package {
  TempDir dir;

  // A tool that writes its $0 and arguments, one a line, to <name>.log in the package, then
  // leaves a mark on row 24 that the row-25 scroll must move up.
  std::string AddTool(const std::string& name, const std::string& where = "bin", mode_t mode = 0755) {
    std::string script = "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" + dir.PathOf(name + ".log") +
                         "'\nprintf '\\033[24;1HTOOLMARK " + name + "'\n";
    return dir.Write(where.empty() ? name : where + "/" + name, script, mode);
  }
  // The three tools, named by vorlix.cnf.
  void AddStandardTools() {
    for (const char* tool : {"tedtool", "ansitool", "viewtool"}) AddTool(tool);
    dir.Write("vorlix.cnf", "tedtool\r\nansitool\r\nviewtool\r\n");
  }
  bool Ran(const std::string& tool) const { return dir.Exists(tool + ".log"); }
  // The arguments a tool got, without its $0.
  std::vector<std::string> ArgumentsOf(const std::string& tool) const {
    std::vector<std::string> lines;
    std::istringstream log(dir.Read(tool + ".log"));
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    if (!lines.empty()) lines.erase(lines.begin());
    return lines;
  }

  RunOptions Options() const {
    RunOptions options;
    options.workdir = dir.Path();
    options.env = {{"PATH", dir.PathOf("bin") + ":/usr/bin:/bin"}};
    return options;
  }
};

inline bool RowBlank(const Session& session, int row) {
  return session.RowText(row).find_first_not_of(' ') == std::string::npos;
}

// A freshly drawn main screen: its menu bar, and nothing below the frame (no file list, no
// choice menu, no prompt left from the pass before).
inline bool MainScreenShown(const Session& session) {
  if (session.TextAt(70, 7, 6) != "X-eXit") return false;
  if (session.TextAt(5, 1, 17) != "Kestro helps EDIT") return false;
  for (int row = 10; row <= 25; ++row) {
    if (!RowBlank(session, row)) return false;
  }
  return true;
}

// The keys go to the menu only once the screen shows: the main screen is sent to the terminal
// after its typed-ahead keys were discarded.
inline ::testing::AssertionResult WaitMainScreen(Session& session, int timeoutMs = kLongWaitMs) {
  if (session.WaitFor([&] { return MainScreenShown(session); }, timeoutMs)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "no main screen:\n" << session.ScreenText();
}

inline std::string RightTrimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The three commands as row 2 shows them (each shorter than 25 characters).
inline std::array<std::string, 3> ShownCommands(const Session& session) {
  return {RightTrimmed(session.TextAt(2, 2, 25)), RightTrimmed(session.TextAt(27, 2, 25)),
          RightTrimmed(session.TextAt(52, 2, 29))};
}

inline constexpr int kListColumn = 12;  // names of the file list start here, from row 12
inline constexpr int kListFirstRow = 12;
inline constexpr int kHighlightBg = 6;

// Types the mask item's key and picks the named file from the list that opens.
inline ::testing::AssertionResult PickFile(Session& session, const std::string& maskKey,
                                           const std::string& name) {
  session.SendText(maskKey);
  if (!session.WaitFor([&] { return CellChar(session.Cell(11, 11)) == U'┌'; }, kLongWaitMs)) {
    return ::testing::AssertionFailure() << "no file list:\n" << session.ScreenText();
  }
  const int shown = static_cast<int>(std::min<std::size_t>(name.size(), 80 - kListColumn));
  const std::string visible = name.substr(0, static_cast<std::size_t>(shown));
  // A listed name is padded with blanks up to the list's width and followed by the border's
  // arrow or shade cell; a name too long for the screen is cut at its right edge.
  auto endsThere = [&](int r) {
    if (shown < static_cast<int>(name.size())) return true;
    const std::string next = session.TextAt(kListColumn + shown, r, 1);
    return next == " " || next == "\u2191" || next == "\u2193" || next == "\u2592";
  };
  int row = 0;
  for (int r = kListFirstRow; r < kListFirstRow + 8 && row == 0; ++r) {
    if (session.TextAt(kListColumn, r, shown) == visible && endsThere(r)) row = r;
  }
  if (row == 0) return ::testing::AssertionFailure() << name << " not listed:\n" << session.ScreenText();
  for (int r = kListFirstRow + 1; r <= row; ++r) {
    session.SendKey(Key::Down);
    if (!session.WaitFor([&] { return session.Cell(kListColumn, r).bg == kHighlightBg; }, kLongWaitMs)) {
      return ::testing::AssertionFailure() << "highlight did not reach row " << r;
    }
  }
  session.SendKey(Key::Enter);
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult WaitRow25Prompt(Session& session) {
  if (session.WaitForText(1, 25, kRow25Prompt, kLongWaitMs)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no row-25 prompt:\n" << session.ScreenText();
}

// Every ending leaves exit code 0 and the terminal's settings as they were.
inline void ExpectCleanExit(Session& session) {
  ExitInfo end = session.WaitExit(kLongWaitMs);
  ASSERT_TRUE(end.exited) << "still running or signalled:\n" << session.ScreenText();
  EXPECT_EQ(end.code, 0);
  termios before{}, after{};
  ASSERT_TRUE(session.TermiosAtStart(before));
  ASSERT_TRUE(session.TermiosNow(after));
  EXPECT_EQ(TermiosDifference(before, after), "");
}

inline void ExitFromMainScreen(Session& session) {
  ASSERT_TRUE(WaitMainScreen(session));
  session.SendText("x");
  ExpectCleanExit(session);
  EXPECT_TRUE(session.ScreenContains(kClosingNotice)) << session.ScreenText();
}

}  // namespace e2e
