// A resize of the terminal while Kestro waits after a tool or the compiler (the row-25 prompt,
// the compile note): Kestro paints its own texts again and leaves what the tool or compiler
// left on the screen for the user to read; cells the resize brought into view are blank.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "kestro.h"

namespace {

using e2e::Key;
using e2e::Session;

struct SizeCase {
  const char* name;
  int columns;
  int rows;
};

const SizeCase kSizes[] = {
    {"Larger", 100, 30},
    {"Wider", 90, 25},
    {"Taller", 80, 30},
    {"Narrower", 70, 25},
};

// Where Kestro waits once the tool or the compiler is done.
enum class Wait { prompt, compileNote };

struct Fixture {
  e2e::Package package;
  Session session;
  // What the tool or compiler left that must stay, as (row, text from column 1).
  std::vector<std::pair<int, std::string>> left;
  // Kestro's own text at the wait: its column, row and text.
  int ownColumn = 1;
  int ownRow = 25;
  std::string own;
};

// The text editor draws two lines by cursor addressing, the second in red; the prompt's scroll
// moves them up one row. The compiler writes plain lines below the offer's menu.
void ReachTheWait(Fixture& f, Wait wait, bool underJobShell = false) {
  f.package.Script("tedtool", "printf '\\033[10;5Heditor screen line'\nprintf '\\033[12;5H\\033[31mred editor text\\033[0m'\n");
  f.package.AddTool("ansitool");
  f.package.AddTool("viewtool");
  f.package.dir.Write("vorlix.cnf", "tedtool\r\nansitool\r\nviewtool\r\n");
  f.package.dir.Write("menu.slt", "script\r\n");
  if (wait == Wait::compileNote) {
    f.package.Script("CS.EXE", "printf 'first compiler line\\n'\nprintf 'second compiler line\\n'\n", "");
  }
  if (underJobShell) {
    ASSERT_TRUE(e2e::StartUnderJobShell(f.session, f.package.Options()));
  } else {
    ASSERT_TRUE(f.session.Start(f.package.Options())) << f.session.LastError();
    ASSERT_TRUE(e2e::WaitMainScreen(f.session));
  }
  ASSERT_TRUE(e2e::PickFile(f.session, "4", "menu.slt"));
  if (wait == Wait::prompt) {
    ASSERT_TRUE(e2e::WaitRow25Prompt(f.session));
    f.left = {{9, "    editor screen line"}, {11, "    red editor text"}};
    f.own = e2e::kRow25Prompt;
  } else {
    ASSERT_TRUE(f.session.WaitForText(10, 7, "CS Compile--Yes", e2e::kLongWaitMs)) << f.session.ScreenText();
    f.session.SendText("c");
    ASSERT_TRUE(e2e::WaitText(f.session, 5, 24, e2e::kCompileNote));
    f.left = {{8, "first compiler line"}, {9, "second compiler line"}};
    f.ownColumn = 5;
    f.ownRow = 24;
    f.own = e2e::kCompileNote;
  }
  ASSERT_TRUE(f.session.WaitForQuiet());
}

// What the tool left is there as it was, Kestro's text stands at its place, and the cells
// beyond the 80 x 25 grid are blank.
void ExpectScreenKept(const Fixture& f, int columns, int rows) {
  const Session& session = f.session;
  for (const auto& [row, text] : f.left) {
    const std::string shown = text.substr(0, std::min<std::size_t>(text.size(), static_cast<std::size_t>(columns)));
    EXPECT_EQ(session.TextAt(1, row, static_cast<int>(shown.size())), shown) << session.ScreenText();
  }
  if (f.left.back().second.find("red") != std::string::npos) {
    for (int column = 5; column < 20; ++column) EXPECT_EQ(session.Cell(column, 11).fg, 4) << column;
  }
  const int ownWidth = std::min(e2e::CharacterCount(f.own), columns - f.ownColumn + 1);
  EXPECT_EQ(session.TextAt(f.ownColumn, f.ownRow, ownWidth), f.own.substr(0, static_cast<std::size_t>(ownWidth)))
      << session.ScreenText();
  for (int row = 1; row <= rows; ++row) {
    for (int column = row > 25 ? 1 : 81; column <= columns; ++column) {
      EXPECT_EQ(e2e::CellChar(session.Cell(column, row)), U' ') << column << "," << row;
    }
  }
}

// Resizes and waits until Kestro has answered with its repaint.
void ResizeAndSettle(Fixture& f, int columns, int rows) {
  f.session.MarkOutput();
  f.session.Resize(columns, rows);
  ASSERT_TRUE(f.session.WaitFor([&] { return !f.session.OutputSinceMark().empty(); }, e2e::kLongWaitMs));
  ASSERT_TRUE(f.session.WaitForInputHandled(150, e2e::kLongWaitMs));
  // Kestro's own text went out again; nothing of the tool's screen can have, since Kestro
  // never knew it.
  const std::string sent = f.session.OutputSinceMark();
  const std::string ownStart = f.own.substr(0, 20);
  EXPECT_NE(sent.find(ownStart), std::string::npos) << e2e::Printable(sent);
  for (const auto& line : f.left) {
    EXPECT_EQ(sent.find(line.second.substr(4, 10)), std::string::npos) << e2e::Printable(sent);
  }
}

struct ResizeCase {
  Wait wait;
  SizeCase size;
};

std::string CaseName(const ResizeCase& c) {
  return std::string(c.wait == Wait::prompt ? "AtPrompt" : "AtCompileNote") + c.size.name;
}

void PrintTo(const ResizeCase& c, std::ostream* out) { *out << CaseName(c); }

std::vector<ResizeCase> AllCases() {
  std::vector<ResizeCase> cases;
  for (Wait wait : {Wait::prompt, Wait::compileNote}) {
    for (const SizeCase& size : kSizes) cases.push_back({wait, size});
  }
  return cases;
}

class ResizeAfterTool : public testing::TestWithParam<ResizeCase> {};

TEST_P(ResizeAfterTool, KeepsWhatTheToolLeftAndRepaintsKestrosOwnText) {
  const ResizeCase& c = GetParam();
  Fixture f;
  ASSERT_NO_FATAL_FAILURE(ReachTheWait(f, c.wait));
  ASSERT_NO_FATAL_FAILURE(ExpectScreenKept(f, 80, 25));

  ASSERT_NO_FATAL_FAILURE(ResizeAndSettle(f, c.size.columns, c.size.rows));
  ExpectScreenKept(f, std::min(c.size.columns, 80), c.size.rows);
  // Back to the first size: still all there, and the cells a narrower terminal had lost are
  // blank again.
  ASSERT_NO_FATAL_FAILURE(ResizeAndSettle(f, 80, 25));
  ExpectScreenKept(f, 80, 25);
  for (int column = 71; column <= 80; ++column) {
    EXPECT_EQ(e2e::CellChar(f.session.Cell(column, f.left.front().first)), U' ') << column;
  }

  // The wait goes on as before: a key other than ESC brings the main screen.
  f.session.SendText("a");
  ASSERT_TRUE(e2e::WaitMainScreen(f.session));
  f.session.SendText("x");
  ASSERT_NO_FATAL_FAILURE(e2e::ExpectExitCode(f.session, 0));
  e2e::ExpectTerminalRestored(f.session);
}

INSTANTIATE_TEST_SUITE_P(ToolScreen, ResizeAfterTool, testing::ValuesIn(AllCases()),
                         [](const auto& info) { return CaseName(info.param); });

// A terminal shorter than 22 rows shows the top of a 25-row screen. When it grows, the rows it
// brings into view are painted from the screen (the compile note among them), and the
// compiler's lines above stay.
TEST(ResizeAfterToolFromShortTerminal, RowsBroughtIntoViewArePaintedAndTheCompilerLinesStay) {
  Fixture f;
  f.package.AddTool("tedtool");
  f.package.AddTool("ansitool");
  f.package.AddTool("viewtool");
  f.package.dir.Write("vorlix.cnf", "tedtool\r\nansitool\r\nviewtool\r\n");
  f.package.dir.Write("menu.slt", "script\r\n");
  f.package.Script("CS.EXE", "printf 'first compiler line\\n'\nprintf 'second compiler line\\n'\n", "");
  e2e::RunOptions options = f.package.Options();
  options.rows = 20;
  Session& session = f.session;
  ASSERT_TRUE(session.Start(options)) << session.LastError();
  ASSERT_TRUE(session.WaitFor([&] { return e2e::AtMenu(session); }, e2e::kLongWaitMs)) << session.ScreenText();
  ASSERT_TRUE(session.WaitForQuiet());
  ASSERT_TRUE(e2e::PickFile(session, "4", "menu.slt"));
  ASSERT_TRUE(session.WaitForText(10, 7, "CS Compile--Yes", e2e::kLongWaitMs)) << session.ScreenText();
  session.SendText("c");
  ASSERT_TRUE(session.WaitFor([&] { return session.ScreenContains("second compiler line"); }, e2e::kLongWaitMs))
      << session.ScreenText();
  ASSERT_TRUE(session.WaitForQuiet());
  f.left = {{8, "first compiler line"}, {9, "second compiler line"}};
  f.ownColumn = 5;
  f.ownRow = 24;
  f.own = e2e::kCompileNote;

  ASSERT_NO_FATAL_FAILURE(ResizeAndSettle(f, 80, 25));
  ExpectScreenKept(f, 80, 25);
  // Rows 21 to 25 are the screen's own: blue blanks around the note.
  for (int row = 21; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const e2e::CellInfo cell = session.Cell(column, row);
      if (row == 24 && column >= 5 && column < 5 + e2e::CharacterCount(e2e::kCompileNote)) continue;
      EXPECT_TRUE(e2e::CellChar(cell) == U' ' && cell.bg == 1) << column << "," << row;
    }
  }
  session.SendText("a");
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  session.SendText("x");
  ASSERT_NO_FATAL_FAILURE(e2e::ExpectExitCode(session, 0));
}

}  // namespace

namespace {

// A stop (Ctrl-Z) at the wait after the tool or the compiler and fg in the shell: Kestro paints
// its own text again and leaves what the tool or the compiler left (which the shell's lines
// may have moved up); Kestro's own screens are painted whole after a resume as before.
class StopAfterTool : public testing::TestWithParam<Wait> {};

TEST_P(StopAfterTool, FgKeepsWhatTheToolLeft) {
  if (access("/bin/bash", X_OK) != 0) GTEST_SKIP() << "no bash for a job-control shell";
  Fixture f;
  ASSERT_NO_FATAL_FAILURE(ReachTheWait(f, GetParam(), true));
  Session& session = f.session;
  session.MarkOutput();
  session.SendBytes("\x1a");
  ASSERT_TRUE(session.WaitFor([&] { return session.OutputSinceMark().find(e2e::kJobShellPrompt) != std::string::npos; },
                              e2e::kLongWaitMs))
      << "the shell did not get the terminal:\n" << session.ScreenText();
  session.MarkOutput();
  session.SendText("fg\r");
  ASSERT_TRUE(e2e::WaitText(session, f.ownColumn, f.ownRow, f.own));
  ASSERT_TRUE(session.WaitForQuiet());
  for (const auto& line : f.left) {
    EXPECT_TRUE(session.ScreenContains(line.second.substr(4))) << line.second << ":\n" << session.ScreenText();
  }
  session.SendText("a");
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  // At Kestro's own screen a stop and fg paint everything again.
  session.MarkOutput();
  session.SendBytes("\x1a");
  ASSERT_TRUE(session.WaitFor([&] { return session.OutputSinceMark().find(e2e::kJobShellPrompt) != std::string::npos; },
                              e2e::kLongWaitMs));
  session.SendText("fg\r");
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  session.SendText("x");
  ASSERT_TRUE(session.WaitFor([&] { return session.OutputSinceMark().find(e2e::kJobShellPrompt) != std::string::npos &&
                                           e2e::RawModeOn(session) == false; },
                              e2e::kLongWaitMs));
  session.SendText("exit\r");
  EXPECT_TRUE(session.WaitExit(e2e::kLongWaitMs).exited);
}

INSTANTIATE_TEST_SUITE_P(ToolScreen, StopAfterTool, testing::Values(Wait::prompt, Wait::compileNote),
                         [](const auto& info) { return std::string(info.param == Wait::prompt ? "AtPrompt" : "AtCompileNote"); });

// A tool of 30 lines on a terminal shorter than the screen: the prompt's scroll moves what the
// terminal shows instead of painting the screen over it, so that the tool's last lines stay; so
// does a terminal that shrinks at the prompt.
void ThirtyLineTool(Fixture& f) {
  f.package.Script("tedtool", "i=1; while [ $i -le 30 ]; do echo \"TOOL LINE $i\"; i=$((i+1)); done\n");
  f.package.AddTool("ansitool");
  f.package.AddTool("viewtool");
  f.package.dir.Write("vorlix.cnf", "tedtool\r\nansitool\r\nviewtool\r\n");
  f.package.dir.Write("menu.slt", "script\r\n");
}

void ExpectLastToolLines(const Session& session) {
  for (const char* line : {"TOOL LINE 28", "TOOL LINE 29", "TOOL LINE 30"}) {
    EXPECT_TRUE(session.ScreenContains(line)) << line << ":\n" << session.ScreenText();
  }
}

TEST(ToolScreenOnShortTerminal, ThirtyLineToolKeepsItsLastLines) {
  Fixture f;
  ThirtyLineTool(f);
  e2e::RunOptions options = f.package.Options();
  options.rows = 20;
  Session& session = f.session;
  ASSERT_TRUE(session.Start(options)) << session.LastError();
  ASSERT_TRUE(session.WaitFor([&] { return e2e::AtMenu(session); }, e2e::kLongWaitMs)) << session.ScreenText();
  ASSERT_TRUE(session.WaitForQuiet());
  ASSERT_TRUE(e2e::PickFile(session, "4", "menu.slt"));
  ASSERT_TRUE(session.WaitFor([&] { return session.ScreenContains("TOOL LINE 30"); }, e2e::kLongWaitMs));
  ASSERT_TRUE(session.WaitFor([&] { return e2e::RawModeOn(session) && session.MouseMode() != 0; }, e2e::kLongWaitMs));
  ASSERT_TRUE(session.WaitForQuiet());
  ExpectLastToolLines(session);
  session.SendText("a");
  ASSERT_TRUE(session.WaitFor([&] { return e2e::AtMenu(session); }, e2e::kLongWaitMs)) << session.ScreenText();
  session.SendText("x");
  ASSERT_NO_FATAL_FAILURE(e2e::ExpectExitCode(session, 0));
}

struct Shrink {
  int fromRows;
  int toRows;
};

void PrintTo(const Shrink& c, std::ostream* out) { *out << c.fromRows << " to " << c.toRows << " rows"; }

class ShrinkAtPrompt : public testing::TestWithParam<Shrink> {};

TEST_P(ShrinkAtPrompt, KeepsTheToolsLines) {
  const Shrink& c = GetParam();
  Fixture f;
  ThirtyLineTool(f);
  e2e::RunOptions options = f.package.Options();
  options.rows = c.fromRows;
  Session& session = f.session;
  ASSERT_TRUE(session.Start(options)) << session.LastError();
  ASSERT_TRUE(session.WaitFor([&] { return e2e::AtMenu(session); }, e2e::kLongWaitMs)) << session.ScreenText();
  ASSERT_TRUE(session.WaitForQuiet());
  ASSERT_TRUE(e2e::PickFile(session, "4", "menu.slt"));
  ASSERT_TRUE(session.WaitFor([&] { return session.ScreenContains("TOOL LINE 30"); }, e2e::kLongWaitMs));
  ASSERT_TRUE(session.WaitFor([&] { return e2e::RawModeOn(session) && session.MouseMode() != 0; }, e2e::kLongWaitMs));
  ASSERT_TRUE(session.WaitForQuiet());
  ExpectLastToolLines(session);
  ASSERT_NO_FATAL_FAILURE(ResizeAndSettle(f, 80, c.toRows));
  ExpectLastToolLines(session);
  session.SendText("a");
  ASSERT_TRUE(session.WaitFor([&] { return e2e::AtMenu(session); }, e2e::kLongWaitMs)) << session.ScreenText();
  session.SendText("x");
  ASSERT_NO_FATAL_FAILURE(e2e::ExpectExitCode(session, 0));
}

const Shrink kShrinks[] = {{25, 24}, {25, 22}, {25, 20}, {25, 15}, {21, 20}, {20, 15}};

INSTANTIATE_TEST_SUITE_P(ToolScreenOnShortTerminal, ShrinkAtPrompt, testing::ValuesIn(kShrinks), [](const auto& info) {
  return "From" + std::to_string(info.param.fromRows) + "To" + std::to_string(info.param.toRows) + "Rows";
});

}  // namespace
