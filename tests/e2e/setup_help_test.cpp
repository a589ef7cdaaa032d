// The setup help, cell by cell, in its full form (no vorlix.cnf) and its short form (no text
// editor to be found), the error screen before the short form, and the ways they end.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "kestro.h"

namespace {

using e2e::Session;

constexpr int kBrightGreen = 10, kBrightCyan = 11, kBrightRed = 12, kYellow = 14, kBlack = 0, kRed = 4;

struct HelpLine {
  int row;
  int column;
  const char* text;  // as shown
  int fg;
};

const HelpLine kHelpLines[] = {
    {1, 10, "------ Kestro Setup and Setup Help----------------", kBrightCyan},
    {5, 5, " The file VORLIX.CNF must be in directory with KESTRO.EXE and", kBrightGreen},
    {6, 5, " the files to be edited or viewed.  File is a simple 3-line ASCII", kBrightGreen},
    {7, 5, " file. Ted.Com or any ASCII-able W.Processor can create it.", kBrightGreen},
    {9, 5, " Line#    Syntax            Example 1                Example 2", kBrightGreen},
    {10, 5, " ***** **************   **********************    ****************", kBrightGreen},
    {11, 5, " 1     Text processor    C:\\Telix\\Ted.Com         Ted", kBrightGreen},
    {12, 5, " 2     Ansi Editor       C:\\Telix\\Anspaint.Com    C:\\Ut\\TheDraw", kBrightGreen},
    {13, 5, " 3     Text Viewer       C:\\Telix\\List            C:\\Util\\List", kBrightGreen},
    {15, 5, " Note: If all files are in default directory, no drive and directory", kBrightGreen},
    {16, 5, "       need be included;ie,\"Ted\" in Example 2. This approach", kBrightGreen},
    {17, 5, "       may be messiest, but is probably simplest & most trouble-free.", kBrightGreen},
    {19, 5, " The file VORLIX.TXT is included as example. Copy it to VORLIX.CNF and", kBrightGreen},
    {20, 5, " edit it to suit your configuration or start from scratch.", kBrightGreen},
    {21, 5, "--------Press any key to see program menu but realize that", kBrightRed},
    {22, 5, "--------without proper CNF file KESTRO may fail or Lockup.", kBrightRed},
    // The full stop at column 72 is outside the blinking part; it is checked on its own.
    {23, 2, " If Ted, List,TheDraw(r) or AnsPaint in dir, all/part self-configuring", kBrightCyan},
    {24, 10, "Press any key (except escape) to see menu or more info.", kBrightGreen},
};

constexpr int kLastShortRow = 20;

// A row of 80 cells: blanks, the text from the 1-based column, blanks to the right edge. Written
// in place: a padded copy moved into the row draws a false -Wstringop-overread from GCC 12 with
// link-time optimisation.
void PutRowText(std::string& row, int column, const std::string& text) {
  row.assign(static_cast<std::size_t>(column - 1), ' ');
  row += text;
  row.resize(80, ' ');
}

// The whole screen of the help, rows 1 to 25; the short form stops after row 20.
std::vector<std::pair<int, std::string>> HelpGolden(bool shortForm) {
  std::vector<std::pair<int, std::string>> rows;
  for (int row = 1; row <= 25; ++row) rows.emplace_back(row, std::string(80, ' '));
  for (const HelpLine& line : kHelpLines) {
    if (shortForm && line.row > kLastShortRow) continue;
    std::string text = line.text;
    if (line.row == 23) text += ".";
    PutRowText(rows[static_cast<std::size_t>(line.row - 1)].second, line.column, text);
  }
  return rows;
}

// Every cell: black background; the text colour of its line where a line's text stands,
// bright green elsewhere; blinking only in the cyan part of row 23.
// Rows from `shellRow` down are left out: after an end they are the shell's.
std::string CompareHelpColours(const Session& session, bool shortForm, int shellRow = 26) {
  std::string differences;
  for (int row = 1; row < shellRow && row <= 25; ++row) {
    const HelpLine* line = nullptr;
    for (const HelpLine& candidate : kHelpLines) {
      if (candidate.row == row && !(shortForm && row > kLastShortRow)) line = &candidate;
    }
    for (int column = 1; column <= 80; ++column) {
      const bool inText = line != nullptr && column >= line->column &&
                          column < line->column + static_cast<int>(std::strlen(line->text));
      const int fg = inText ? line->fg : kBrightGreen;
      const bool blink = inText && row == 23;
      const e2e::CellInfo cell = session.Cell(column, row);
      if (cell.fg != fg || cell.bg != kBlack || cell.blink != blink) {
        differences += "cell " + std::to_string(column) + "," + std::to_string(row) + ": " +
                       e2e::DosColourName(cell.fg) + " on " + e2e::DosColourName(cell.bg) +
                       (cell.blink ? " blinking" : "") + ", expected " + e2e::DosColourName(fg) +
                       (blink ? " blinking" : "") + "\n";
      }
    }
  }
  return differences;
}

bool FullHelpShown(const Session& session) {
  return session.TextAt(10, 24, 15) == "Press any key (" && session.TextAt(10, 1, 6) == "------";
}

const std::string kErrorPrompt = e2e::kSetupInformation;

bool ErrorScreenShown(const Session& session) {
  return session.TextAt(1, 11, static_cast<int>(kErrorPrompt.size())) == kErrorPrompt;
}

// A package without vorlix.cnf; with ted.com the run goes on, without it the program ends.
struct HelpPackage {
  e2e::Package package;
  explicit HelpPackage(bool withTed) {
    if (withTed) package.dir.Write("ted.com", "");
  }
};

// Without ted.com, no editor or pager of the system may be found either for the described path.
void Start(Session& session, const e2e::Package& package, bool withTed = true) {
  ASSERT_TRUE(session.Start(withTed ? package.Options() : package.OptionsWithoutUserTools()))
      << session.LastError();
}

TEST(SetupHelp, FullFormMatchesItsTableCellByCell) {
  HelpPackage fixture(true);
  Session session;
  Start(session, fixture.package);
  ASSERT_TRUE(session.WaitFor([&] { return FullHelpShown(session); }, e2e::kLongWaitMs))
      << session.ScreenText();
  ASSERT_TRUE(session.WaitForQuiet());
  EXPECT_EQ(e2e::CompareRows(session, HelpGolden(false)), "");
  EXPECT_EQ(CompareHelpColours(session, false), "");
  // Row 16's tildes are gone: the word stands between two plain double quotes, 60 wide.
  EXPECT_EQ(session.TextAt(5, 16, 60), "       need be included;ie,\"Ted\" in Example 2. This approach");
  // Row 24 has no line end: the cursor stays right after its text.
  EXPECT_EQ(session.Cursor(), std::make_pair(65, 24));

  session.SendText("a");
  ASSERT_TRUE(session.WaitForText(10, 5, e2e::kWritten, e2e::kLongWaitMs))
      << session.ScreenText();
  session.SendText("a");
  e2e::ExitFromMainScreen(session);
}

TEST(SetupHelp, EscAtFullHelpEndsAtOnceAndWritesNothing) {
  HelpPackage fixture(true);
  Session session;
  Start(session, fixture.package);
  ASSERT_TRUE(session.WaitFor([&] { return FullHelpShown(session); }, e2e::kLongWaitMs))
      << session.ScreenText();
  session.SendKey(e2e::Key::Esc);
  e2e::ExpectCleanExit(session);
  EXPECT_FALSE(fixture.package.dir.Exists("vorlix.cnf"));
  EXPECT_FALSE(fixture.package.dir.Exists("VORLIX.CNF"));
  // No closing screen: the help is still there, and the shell's prompt comes on row 25.
  EXPECT_FALSE(session.ScreenContains(e2e::kClosingNotice));
  EXPECT_TRUE(FullHelpShown(session)) << session.ScreenText();
  EXPECT_EQ(e2e::CompareRows(session, HelpGolden(false)), "");
  EXPECT_EQ(CompareHelpColours(session, false, 25), "");
  EXPECT_EQ(e2e::ParkProblem(session, 25), "");
}

void ExpectErrorScreen(const Session& session) {
  EXPECT_EQ(session.TextAt(10, 10, 54), "Text editor not in VORLIX.CNF & Ted.com not available.");
  EXPECT_EQ(e2e::CompareColours(session, 10, 10, 54, kYellow, kRed), "");
  EXPECT_EQ(e2e::CompareColours(session, 1, 11, static_cast<int>(kErrorPrompt.size()), kYellow, kRed), "");
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(e2e::CompareColours(session, 1, row, 80, kYellow, kRed), "") << "row " << row;
    if (row != 10 && row != 11) {
      EXPECT_TRUE(e2e::RowBlank(session, row)) << "row " << row;
    }
  }
}

// The short form ends the program after row 20, with no key wait and no closing screen.
void ExpectShortHelpEnding(Session& session) {
  e2e::ExpectCleanExit(session);
  std::vector<std::pair<int, std::string>> helpRows = HelpGolden(true);
  helpRows.resize(kLastShortRow);
  EXPECT_EQ(e2e::CompareRows(session, helpRows), "");
  EXPECT_EQ(CompareHelpColours(session, true, kLastShortRow + 1), "");
  // After the restore, the line on how to go on starts where the help left the cursor.
  EXPECT_EQ(session.TextAt(1, 21, e2e::CharacterCount(e2e::kNoEditorNote)), e2e::kNoEditorNote)
      << session.ScreenText();
  EXPECT_FALSE(session.ScreenContains(e2e::kClosingNotice));
}

TEST(SetupHelp, NoFileAndNoTedGivesHelpThenErrorThenShortHelp) {
  HelpPackage fixture(false);
  Session session;
  Start(session, fixture.package, false);
  ASSERT_TRUE(session.WaitFor([&] { return FullHelpShown(session); }, e2e::kLongWaitMs))
      << session.ScreenText();
  session.SendKey(e2e::Key::Enter);
  ASSERT_TRUE(session.WaitFor([&] { return ErrorScreenShown(session); }, e2e::kLongWaitMs))
      << session.ScreenText();
  ASSERT_TRUE(session.WaitForQuiet());
  ExpectErrorScreen(session);
  // ESC at the error screen is just a key: the short help still follows.
  session.SendKey(e2e::Key::Esc);
  ExpectShortHelpEnding(session);
  EXPECT_FALSE(fixture.package.dir.Exists("vorlix.cnf"));
}

TEST(SetupHelp, EmptyFirstLineAndNoTedGoesStraightToErrorAndShortHelp) {
  HelpPackage fixture(false);
  const std::string bytes = "\r\nansitool\r\nviewtool\r\n";
  fixture.package.dir.Write("vorlix.cnf", bytes);
  Session session;
  Start(session, fixture.package, false);
  ASSERT_TRUE(session.WaitFor([&] { return ErrorScreenShown(session); }, e2e::kLongWaitMs))
      << session.ScreenText();
  ASSERT_TRUE(session.WaitForQuiet());
  ExpectErrorScreen(session);
  // The file is there, so the full help never showed.
  EXPECT_EQ(session.Output().find("Kestro Setup"), std::string::npos);
  session.SendText("q");
  ExpectShortHelpEnding(session);
  EXPECT_EQ(fixture.package.dir.Read("vorlix.cnf"), bytes);
}

}  // namespace
