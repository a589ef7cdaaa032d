// Kestro at the sizes terminals have: the grid takes the terminal's height from 22 rows on and its
// width from 80 columns on, the prompts below the last row show on the last row, a smaller
// terminal shows the part of the grid that fits, and a resize repaints the whole terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "harness/harness.h"
#include "kestro.h"

namespace {

constexpr const char* kMenuBar =
    " \u2502""1(*.DIR 2(*.TXT 3(*.) 4(*.SLT 5(Branovex.*) 6(*.MSG 7(*.DOC 8(*.*) X-eXit\u2502";

// The directory of one test: a tool that draws nothing for all three commands, a compiler, and
// the files of the masks.
void FillPackage(e2e::Package& package) {
  package.Script("tool", "exit 0\n");
  package.Configure("tool");
  package.Script("CS.EXE", "exit 0\n", "");
  package.dir.Write("MENU.SLT", "menu\r\n");
  package.dir.Write("NOTES.TXT", "notes\r\n");
}

// Kestro in the package on a terminal of that size.
e2e::RunOptions SizedOptions(const e2e::Package& package, int columns, int rows) {
  e2e::RunOptions options = package.Options();
  options.columns = columns;
  options.rows = rows;
  return options;
}

// The grid's height on a terminal of that many rows.
int GridRows(int terminalRows) { return terminalRows >= 22 ? terminalRows : 25; }

// The first `columns` characters of a UTF-8 text (none of them wide), padded with blanks.
std::string Cut(const std::string& utf8, int columns) {
  std::string out;
  int count = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    auto byte = static_cast<unsigned char>(utf8[i]);
    if ((byte & 0xC0) != 0x80) {
      if (count == columns) break;
      ++count;
    }
    out += utf8[i];
  }
  out.append(static_cast<std::size_t>(columns - count), ' ');
  return out;
}

// The main screen at any size: the title and the menu bar as the terminal's width cuts it.
bool MainScreenAtSize(const e2e::Session& session) {
  if (session.TextAt(5, 1, 17) != e2e::kTitle) return false;
  std::string bar = session.RowText(7);
  return bar == Cut(kMenuBar, session.Columns()) && session.MouseMode() != 0;
}

::testing::AssertionResult WaitMainScreenAtSize(e2e::Session& session) {
  if (session.WaitFor([&] { return MainScreenAtSize(session); }, e2e::kLongWaitMs)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "no main screen:\n" << session.ScreenText();
}

// A text drawn at a row of the grid: on a short terminal it lies beyond the terminal's last row
// and nothing of it may show anywhere.
::testing::AssertionResult ExpectAt(e2e::Session& session, int column, int gridRow,
                                    const std::string& text) {
  if (gridRow <= session.Rows()) {
    if (session.WaitForText(column, gridRow, Cut(text, session.Columns() - column + 1), e2e::kLongWaitMs)) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "no \"" << text << "\" on row " << gridRow << ":\n"
                                         << session.ScreenText();
  }
  // Kestro waits for its key in raw mode (a tool's run has ended), having drawn all it draws.
  if (!session.WaitFor([&] { return e2e::RawModeOn(session); }, e2e::kLongWaitMs) ||
      !session.WaitForInputHandled(150, e2e::kLongWaitMs)) {
    return ::testing::AssertionFailure() << "not waiting for a key:\n" << session.ScreenText();
  }
  if (session.ScreenContains(text)) {
    return ::testing::AssertionFailure() << "\"" << text << "\" drawn on the terminal's rows:\n"
                                         << session.ScreenText();
  }
  return ::testing::AssertionSuccess();
}

// The file list's frame is open.
bool ListOpen(const e2e::Session& session) { return e2e::CellChar(session.Cell(11, 11)) == U'┌'; }

// No row of the terminal holds a character beyond what the grid draws there: the terminal's
// columns past the grid are blanks.
std::string Garble(const e2e::Session& session, int gridColumns) {
  std::string found;
  for (int row = 1; row <= session.Rows(); ++row) {
    for (int column = gridColumns + 1; column <= session.Columns(); ++column) {
      if (e2e::CellChar(session.Cell(column, row)) != U' ') {
        // The bracket apart: a literal before a temporary string draws GCC 12's false -Wrestrict.
        found += '(';
        found += std::to_string(column) + "," + std::to_string(row) + ") ";
      }
    }
  }
  return found;
}

struct Size {
  int columns;
  int rows;
};

void PrintTo(const Size& size, std::ostream* out) { *out << size.columns << "x" << size.rows; }

const Size kSizes[] = {{80, 24}, {80, 25}, {80, 22}, {80, 21}, {100, 30}, {132, 43}, {80, 50}, {60, 20}};

std::string SizeName(const testing::TestParamInfo<Size>& info) {
  return std::to_string(info.param.columns) + "x" + std::to_string(info.param.rows);
}

class AtSize : public testing::TestWithParam<Size> {};

// The main screen, the list, a tool's run and its row-25 prompt, and back.
TEST_P(AtSize, MainScreenListAndRow25Prompt) {
  const Size size = GetParam();
  e2e::Package package;
  FillPackage(package);
  e2e::Session session;
  ASSERT_TRUE(session.Start(SizedOptions(package, size.columns, size.rows))) << session.LastError();
  ASSERT_TRUE(WaitMainScreenAtSize(session));
  EXPECT_EQ(Garble(session, std::max(size.columns, 80)), "");
  // The menu bar's frame around it is whole, never wrapped onto the next row.
  EXPECT_EQ(e2e::CellChar(session.Cell(2, 8)), U'└');

  session.SendText("2");
  ASSERT_TRUE(session.WaitFor([&] { return ListOpen(session); }, e2e::kLongWaitMs)) << session.ScreenText();
  session.SendKey(e2e::Key::Enter);
  ASSERT_TRUE(ExpectAt(session, 1, std::min(25, GridRows(size.rows)), e2e::kRow25Prompt));
  session.WaitForQuiet();
  session.SendKey(e2e::Key::Enter);
  ASSERT_TRUE(WaitMainScreenAtSize(session));
  EXPECT_EQ(Garble(session, std::max(size.columns, 80)), "");
}

// The compile question for an .SLT file, the compiler's run, and the note on row 24.
TEST_P(AtSize, CompileNote) {
  const Size size = GetParam();
  e2e::Package package;
  FillPackage(package);
  e2e::Session session;
  ASSERT_TRUE(session.Start(SizedOptions(package, size.columns, size.rows))) << session.LastError();
  ASSERT_TRUE(WaitMainScreenAtSize(session));
  session.SendText("4");
  ASSERT_TRUE(session.WaitFor([&] { return ListOpen(session); }, e2e::kLongWaitMs)) << session.ScreenText();
  session.SendKey(e2e::Key::Enter);
  ASSERT_TRUE(session.WaitForText(5, 5, "If finished editing MENU.SLT", e2e::kLongWaitMs)) << session.ScreenText();
  session.WaitForQuiet();
  session.SendKey(e2e::Key::Enter);
  ASSERT_TRUE(ExpectAt(session, 5, std::min(24, GridRows(size.rows)), e2e::kCompileNote));
  session.SendKey(e2e::Key::Enter);
  ASSERT_TRUE(WaitMainScreenAtSize(session));
}

// The setup help of a directory without vorlix.cnf, with its prompt on row 24. On a grid of
// fewer rows its lines end on the last row and scroll the screen, as they would on the PC.
TEST_P(AtSize, SetupHelpPrompt) {
  const Size size = GetParam();
  e2e::TempDir dir;
  e2e::RunOptions options;
  options.workdir = dir.Path();
  options.columns = size.columns;
  options.rows = size.rows;
  e2e::Session session;
  ASSERT_TRUE(session.Start(options)) << session.LastError();
  ASSERT_TRUE(session.WaitFor([&] { return session.ScreenContains("edit it to suit"); }, e2e::kLongWaitMs))
      << session.ScreenText();
  ASSERT_TRUE(ExpectAt(session, 10, std::min(24, GridRows(size.rows)), e2e::kSetupPrompt));
  EXPECT_EQ(Garble(session, std::max(size.columns, 80)), "");
  session.SendKey(e2e::Key::Esc);
  e2e::ExitInfo end = session.WaitExit(e2e::kLongWaitMs);
  EXPECT_TRUE(end.exited && end.code == 0) << session.ScreenText();
}

INSTANTIATE_TEST_SUITE_P(Sizes, AtSize, testing::ValuesIn(kSizes), SizeName);

// ---------------------------------------------------------------------------------------------
// A resize while a screen waits: the whole terminal is painted again (at the row-25 prompt,
// Kestro's own cells only, around what the tool left), the grid clipped to the new size and the
// cells beyond it blank in the screen's colours, and the keys go on working.

enum class Screen { menu, list, row25Prompt, setupHelp };

struct ResizeCase {
  const char* name;
  Screen screen;
  Size from;
  Size to;
};

void PrintTo(const ResizeCase& c, std::ostream* out) { *out << c.name; }

const ResizeCase kResizes[] = {
    {"MenuSmallToLarge", Screen::menu, {80, 24}, {132, 43}},
    {"MenuLargeToSmall", Screen::menu, {132, 43}, {80, 24}},
    {"ListSmallToLarge", Screen::list, {80, 24}, {132, 43}},
    {"ListLargeToSmall", Screen::list, {132, 43}, {80, 24}},
    {"Row25PromptSmallToLarge", Screen::row25Prompt, {80, 24}, {132, 43}},
    {"Row25PromptLargeToSmall", Screen::row25Prompt, {132, 43}, {80, 24}},
    {"SetupHelpSmallToLarge", Screen::setupHelp, {80, 24}, {132, 43}},
    {"SetupHelpLargeToSmall", Screen::setupHelp, {132, 43}, {60, 20}},
};

class ResizeAt : public testing::TestWithParam<ResizeCase> {};

TEST_P(ResizeAt, RepaintsTheWholeTerminalAndKeysGoOn) {
  const ResizeCase& c = GetParam();
  e2e::Package package;
  FillPackage(package);
  e2e::TempDir empty;
  e2e::RunOptions options = SizedOptions(package, c.from.columns, c.from.rows);
  if (c.screen == Screen::setupHelp) options.workdir = empty.Path();
  e2e::Session session;
  ASSERT_TRUE(session.Start(options)) << session.LastError();
  if (c.screen == Screen::setupHelp) {
    ASSERT_TRUE(ExpectAt(session, 10, 24, e2e::kSetupPrompt));
  } else {
    ASSERT_TRUE(WaitMainScreenAtSize(session));
  }
  if (c.screen == Screen::list || c.screen == Screen::row25Prompt) {
    session.SendText("2");
    ASSERT_TRUE(session.WaitFor([&] { return ListOpen(session); }, e2e::kLongWaitMs)) << session.ScreenText();
  }
  if (c.screen == Screen::row25Prompt) {
    session.SendKey(e2e::Key::Enter);
    ASSERT_TRUE(ExpectAt(session, 1, std::min(25, GridRows(c.from.rows)), e2e::kRow25Prompt));
  }
  ASSERT_TRUE(session.WaitForQuiet());
  const int gridColumns = std::max(c.from.columns, 80);
  const int gridRows = GridRows(c.from.rows);

  session.MarkOutput();
  session.Resize(c.to.columns, c.to.rows);
  const int columns = std::min(c.to.columns, gridColumns);
  const int rows = std::min(c.to.rows, gridRows);
  if (c.screen == Screen::row25Prompt) {
    // After a tool only Kestro's own cells go out again (the prompt, where it is in view); the
    // rest stays as the tool left it.
    ASSERT_TRUE(session.WaitFor([&] { return !session.OutputSinceMark().empty(); }, e2e::kLongWaitMs));
    ASSERT_TRUE(session.WaitForInputHandled(150, e2e::kLongWaitMs));
    const int promptRow = std::min(25, gridRows);
    if (promptRow <= rows) {
      EXPECT_EQ(session.TextAt(1, promptRow, e2e::CharacterCount(e2e::kRow25Prompt)), e2e::kRow25Prompt)
          << session.ScreenText();
      EXPECT_NE(session.OutputSinceMark().find(e2e::kRow25Prompt), std::string::npos);
    }
  } else {
    // The repaint alone draws everything that fits, as it was.
    ASSERT_TRUE(session.WaitFor(
        [&] { return e2e::CompareReplay(session, session.OutputSinceMark(), columns, rows).empty(); },
        e2e::kLongWaitMs))
        << e2e::CompareReplay(session, session.OutputSinceMark(), columns, rows);
    ASSERT_TRUE(session.WaitForInputHandled(150, e2e::kLongWaitMs));
  }
  // Beyond the grid: blanks in explicit colours, never the terminal's own.
  std::string stale;
  for (int row = 1; row <= c.to.rows; ++row) {
    for (int column = row > gridRows ? 1 : gridColumns + 1; column <= c.to.columns; ++column) {
      e2e::CellInfo cell = session.Cell(column, row);
      if (e2e::CellChar(cell) != U' ' || cell.bgDefault || cell.fgDefault) {
        // The bracket apart: a literal before a temporary string draws GCC 12's false -Wrestrict.
        stale += '(';
        stale += std::to_string(column) + "," + std::to_string(row) + ") ";
      }
    }
  }
  EXPECT_EQ(stale, "") << session.ScreenText();

  // The screen still takes its keys.
  switch (c.screen) {
    case Screen::menu:
      session.SendText("8");
      ASSERT_TRUE(session.WaitFor([&] { return ListOpen(session); }, e2e::kLongWaitMs)) << session.ScreenText();
      break;
    case Screen::list:
      // The tool's run detects the screen again: the grid now has the new size.
      session.SendKey(e2e::Key::Enter);
      ASSERT_TRUE(ExpectAt(session, 1, std::min(25, GridRows(c.to.rows)), e2e::kRow25Prompt));
      break;
    case Screen::row25Prompt:
      session.SendKey(e2e::Key::Enter);
      ASSERT_TRUE(session.WaitForText(5, 1, e2e::kTitle, e2e::kLongWaitMs)) << session.ScreenText();
      break;
    case Screen::setupHelp: {
      session.SendKey(e2e::Key::Esc);
      e2e::ExitInfo end = session.WaitExit(e2e::kLongWaitMs);
      EXPECT_TRUE(end.exited && end.code == 0) << session.ScreenText();
      break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ResizeAt, testing::ValuesIn(kResizes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
