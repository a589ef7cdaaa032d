// File names in the user's encoding: in a UTF-8 locale a name's characters (wide ones in two
// cells, a combining mark in the cell of the character before it, another character of no width
// as a placeholder), the code page 437 glyph of any other byte; in another
// locale '?' for a byte above 127 and the frames through the terminal's line-drawing set. What
// reaches the tool is always the name's exact bytes.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "harness/harness.h"
#include "kestro.h"

namespace {

// The one tool of all three commands records its first argument byte for byte, in
// bin/argtool.arg, and draws nothing.
void MakePackage(e2e::Package& package) {
  package.ArgumentTool();
  package.Configure();
}

// Types the mask key at the menu and waits until the list is drawn and quiet.
::testing::AssertionResult OpenQuietList(e2e::Session& session, const std::string& key) {
  if (!session.WaitForText(70, 7, "X-eXit", e2e::kLongWaitMs)) {
    return ::testing::AssertionFailure() << "no menu:\n" << session.ScreenText();
  }
  session.SendText(key);
  if (!session.WaitFor([&] { return e2e::CellChar(session.Cell(11, 11)) == U'┌'; }, e2e::kLongWaitMs) ||
      !session.WaitForQuiet()) {
    return ::testing::AssertionFailure() << "no list:\n" << session.ScreenText();
  }
  return ::testing::AssertionSuccess();
}

// The list's row that shows the text from the names' column, or 0.
int RowShowing(const e2e::Session& session, const std::u32string& text) {
  for (int row = e2e::kListFirstRow; row < e2e::kListFirstRow + 12 && row <= session.Rows(); ++row) {
    std::u32string shown;
    for (int column = e2e::kListColumn; column <= session.Columns() && shown.size() < text.size(); ++column) {
      e2e::CellInfo cell = session.Cell(column, row);
      if (cell.width != 0) shown += e2e::CellChar(cell);
    }
    if (shown == text) return row;
  }
  return 0;
}

struct NameCase {
  const char* label;
  std::string name;    // the bytes on disk
  std::u32string shown;  // the characters the list shows, one a cell or a wide one in two
  int wide;            // how many of its first characters are wide
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.label; }

const NameCase kNames[] = {
    {"Accent", "caf\xc3\xa9.txt", U"café.txt", 0},
    {"Wide", "\xe6\x97\xa5\xe6\x9c\xac.txt", U"日本.txt", 2},
    {"InvalidByte", "bad\xfe.txt", U"bad■.txt", 0},
    {"LoneContinuationByte", "x\x80y.txt", U"xÇy.txt", 0},
    {"ControlByte", "ctl\x01.txt", U"ctl☺.txt", 0},
    {"Delete", "del\x7f.txt", U"del⌂.txt", 0},
    {"C1AsUtf8", "c1\xc2\x9b.txt", U"c1┬¢.txt", 0},
    // The mark shares the cell of the "e" (the cells' first characters are compared here).
    {"CombiningMark", "e\xcc\x81x.txt", U"ex.txt", 0},
    {"MarkWithNothingBefore", "\xcc\x81x.txt", U"◌x.txt", 0},
    {"ZeroWidthSpace", "a\xe2\x80\x8b" "b.txt", U"a◌b.txt", 0},
};

class Utf8Name : public testing::TestWithParam<NameCase> {};

TEST_P(Utf8Name, ShowsItsCharactersAndReachesTheToolAsItsBytes) {
  const NameCase& c = GetParam();
  e2e::Package package;
  MakePackage(package);
  package.dir.Write(c.name, "data\r\n");
  e2e::Session session;
  ASSERT_TRUE(session.Start(package.Options())) << session.LastError();
  ASSERT_TRUE(OpenQuietList(session, "2"));
  const int row = RowShowing(session, c.shown);
  ASSERT_NE(row, 0) << "not listed:\n" << session.ScreenText();
  // Each character in its cell, a wide one taking the next cell too.
  int column = e2e::kListColumn;
  for (std::size_t i = 0; i < c.shown.size(); ++i) {
    e2e::CellInfo cell = session.Cell(column, row);
    EXPECT_EQ(cell.ch, c.shown[i]) << "character " << i;
    EXPECT_EQ(cell.width, static_cast<int>(i) < c.wide ? 2 : 1) << "character " << i;
    EXPECT_EQ(cell.bg, e2e::kHighlightBg) << "character " << i;
    column += cell.width;
  }
  // No byte of the name moved the cursor or changed colours: the scroll bar follows the line.
  EXPECT_EQ(e2e::CellChar(session.Cell(column, row)), U'↑') << session.ScreenText();
  session.SendKey(e2e::Key::Enter);
  ASSERT_TRUE(session.WaitFor([&] { return package.dir.Exists("bin/argtool.arg"); }, e2e::kLongWaitMs))
      << session.ScreenText();
  ASSERT_TRUE(session.WaitForQuiet());
  const std::string arg = package.dir.Read("bin/argtool.arg");
  EXPECT_EQ(arg, "./" + c.name);
}

INSTANTIATE_TEST_SUITE_P(Names, Utf8Name, testing::ValuesIn(kNames),
                         [](const auto& info) { return std::string(info.param.label); });

struct MarkCase {
  const char* label;
  std::string name;   // the bytes on disk, in decomposed form
  std::string shown;  // the UTF-8 the list's cells show, each cell's marks after its character
  int characters;     // the characters it shows, a wide one counted once
  int cells;          // the cells the name takes
};

void PrintTo(const MarkCase& c, std::ostream* out) { *out << c.label; }

const MarkCase kMarkCases[] = {
    {"Ecole", "e\xcc\x81" "cole.txt", "e\xcc\x81" "cole.txt", 9, 9},
    {"TwoMarks", "a\xcc\x88\xcc\x81.txt", "a\xcc\x88\xcc\x81.txt", 5, 5},
    {"OnAWideCharacter", "\xe6\x97\xa5\xcc\x81.txt", "\xe6\x97\xa5\xcc\x81.txt", 5, 6},
};

class DecomposedName : public testing::TestWithParam<MarkCase> {};

// A combining mark is drawn with the character before it, in that character's cell, and the
// list is as wide as the cells: the border follows the name's last cell.
TEST_P(DecomposedName, MarksShareTheCellOfTheirCharacter) {
  const MarkCase& c = GetParam();
  e2e::Package package;
  MakePackage(package);
  package.dir.Write(c.name, "data\r\n");
  package.dir.Write("a.txt", "data\r\n");  // no wider: the list is as wide as the decomposed name
  e2e::Session session;
  ASSERT_TRUE(session.Start(package.Options())) << session.LastError();
  ASSERT_TRUE(OpenQuietList(session, "2"));
  int row = 0;
  for (int r = e2e::kListFirstRow; r < e2e::kListFirstRow + 2; ++r) {
    if (session.TextAt(e2e::kListColumn, r, 2) != "a.") row = r;
  }
  ASSERT_NE(row, 0) << session.ScreenText();
  EXPECT_EQ(session.TextAt(e2e::kListColumn, row, c.characters), c.shown) << session.ScreenText();
  EXPECT_EQ(e2e::ListBorderColumn(session), e2e::kListColumn + c.cells) << session.ScreenText();
  const char32_t marker = row == e2e::kListFirstRow ? U'↑' : U'▒';
  EXPECT_EQ(e2e::CellChar(session.Cell(e2e::kListColumn + c.cells, row)), marker) << session.ScreenText();
  ASSERT_TRUE(e2e::PickRow(session, row));
  ASSERT_TRUE(session.WaitFor([&] { return package.dir.Exists("bin/argtool.arg"); }, e2e::kLongWaitMs))
      << session.ScreenText();
  const std::string arg = package.dir.Read("bin/argtool.arg");
  EXPECT_EQ(arg, "./" + c.name);
}

INSTANTIATE_TEST_SUITE_P(Names, DecomposedName, testing::ValuesIn(kMarkCases),
                         [](const auto& info) { return std::string(info.param.label); });

// A name wider than the screen is cut on a whole character: never half of a wide one.
TEST(Utf8Names, AWideNameIsCutOnAWholeCharacter) {
  e2e::Package package;
  MakePackage(package);
  std::string name = "x";
  for (int i = 0; i < 40; ++i) name += "\xe6\x97\xa5";  // 日, two cells each
  name += ".txt";
  package.dir.Write(name, "data\r\n");
  e2e::Session session;
  ASSERT_TRUE(session.Start(package.Options())) << session.LastError();
  ASSERT_TRUE(OpenQuietList(session, "2"));
  const int row = e2e::kListFirstRow;
  ASSERT_EQ(e2e::CellChar(session.Cell(e2e::kListColumn, row)), U'x') << session.ScreenText();
  // 68 cells from column 12: "x", then 33 whole wide characters, then one blank.
  for (int column = e2e::kListColumn + 1; column < e2e::kListColumn + 67; column += 2) {
    EXPECT_EQ(session.Cell(column, row).ch, U'日') << "column " << column;
    EXPECT_EQ(session.Cell(column, row).width, 2) << "column " << column;
  }
  EXPECT_EQ(e2e::CellChar(session.Cell(e2e::kListColumn + 67, row)), U' ');
  EXPECT_EQ(session.Cell(e2e::kListColumn + 67, row).width, 1);
  EXPECT_EQ(session.Cell(e2e::kListColumn + 67, row).bg, e2e::kHighlightBg);
  // The list's frame on the right stays whole.
  EXPECT_EQ(e2e::CellChar(session.Cell(e2e::kListColumn + 68, row - 1)), U'┐') << session.ScreenText();
}

// The compile question names the file as the list does.
TEST(Utf8Names, TheCompileQuestionShowsTheNamesCharacters) {
  e2e::Package package;
  MakePackage(package);
  package.dir.Write("CS.EXE", "#!/bin/sh\nexit 0\n", 0755);
  package.dir.Write("\xe6\x97\xa5.slt", "data\r\n");
  e2e::Session session;
  ASSERT_TRUE(session.Start(package.Options())) << session.LastError();
  ASSERT_TRUE(OpenQuietList(session, "4"));
  session.SendKey(e2e::Key::Enter);
  // The question shows the name as the program upper-cased it: the wide character stays.
  ASSERT_TRUE(session.WaitForText(5, 5, "If finished editing ", e2e::kLongWaitMs)) << session.ScreenText();
  ASSERT_TRUE(session.WaitForQuiet());
  EXPECT_EQ(session.Cell(25, 5).ch, U'日') << session.ScreenText();
  EXPECT_EQ(session.Cell(25, 5).width, 2);
  EXPECT_EQ(session.TextAt(27, 5, 6), ".SLT ,");
}

// ---------------------------------------------------------------------------------------------
// A locale that is not UTF-8, on a terminal that reads single bytes.

e2e::RunOptions WithoutUtf8(const e2e::Package& package) {
  e2e::RunOptions options = package.Options();
  options.env.push_back({"LC_ALL", "C"});
  options.env.push_back({"LANG", "C"});
  options.utf8Terminal = false;
  return options;
}

TEST(NonUtf8Locale, FramesAreLinesAndNameBytesAboveAsciiAreQuestionMarks) {
  e2e::Package package;
  MakePackage(package);
  package.dir.Write("caf\xc3\xa9.txt", "data\r\n");
  e2e::Session session;
  ASSERT_TRUE(session.Start(WithoutUtf8(package))) << session.LastError();
  ASSERT_TRUE(OpenQuietList(session, "2"));
  // The menu bar's frame and the list's frame, drawn through the line-drawing set.
  EXPECT_EQ(e2e::CellChar(session.Cell(2, 6)), U'┌') << session.ScreenText();
  EXPECT_EQ(e2e::CellChar(session.Cell(3, 6)), U'─');
  EXPECT_EQ(e2e::CellChar(session.Cell(2, 7)), U'│');
  EXPECT_EQ(e2e::CellChar(session.Cell(2, 8)), U'└');
  EXPECT_EQ(e2e::CellChar(session.Cell(11, 11)), U'┌');
  EXPECT_EQ(session.TextAt(3, 7, 8), "1(*.DIR ");
  // The text beside the frames is in the usual set: letters stay letters.
  EXPECT_EQ(session.TextAt(5, 1, 17), "Kestro helps EDIT");
  const int row = RowShowing(session, U"caf??.txt");
  EXPECT_NE(row, 0) << session.ScreenText();
  // Nothing above ASCII was sent at all.
  std::string high;
  for (unsigned char byte : session.Output()) {
    if (byte >= 0x80) high += std::to_string(byte) + " ";
  }
  EXPECT_EQ(high, "");
  // The scroll bar's arrow, which this terminal's line-drawing set lacks, as a look-alike.
  EXPECT_EQ(e2e::CellChar(session.Cell(e2e::kListColumn + 9, e2e::kListFirstRow)), U'^') << session.ScreenText();
  session.SendKey(e2e::Key::Enter);
  ASSERT_TRUE(session.WaitFor([&] { return package.dir.Exists("bin/argtool.arg"); }, e2e::kLongWaitMs))
      << session.ScreenText();
  ASSERT_TRUE(session.WaitForQuiet());
  const std::string arg = package.dir.Read("bin/argtool.arg");
  EXPECT_EQ(arg, "./caf\xc3\xa9.txt");
}

// The first frame goes out in the encoding the locale's name promises; the locale itself is read
// after it. A UTF-8 name of a locale that is not installed gives the C locale: the whole screen
// is sent again through the line-drawing set, and names follow the locale that was read, so that
// the screen ends as under LC_ALL=C (on this UTF-8 terminal both encodings show the same lines,
// so the bytes tell the frame sent again).
// Kestro in the locale, at the "*.TXT" list, its line drawing sent.
void OpenListInLocale(const e2e::Package& package, const char* locale, bool utf8Terminal,
                      e2e::Session& session) {
  e2e::RunOptions options = package.Options();
  options.env.push_back({"LC_ALL", locale});
  options.utf8Terminal = utf8Terminal;
  ASSERT_TRUE(session.Start(options)) << session.LastError();
  ASSERT_TRUE(OpenQuietList(session, "2"));
  ASSERT_NE(session.Output().find("\x1b(0"), std::string::npos) << locale << ": no line drawing sent";
}

// Every cell of the terminal, row by row.
std::u32string AllCells(const e2e::Session& session) {
  std::u32string cells;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) cells += e2e::CellChar(session.Cell(column, row));
  }
  return cells;
}

TEST(NonUtf8Locale, APromiseOfUtf8ThatTheLocaleBreaksIsMendedAtOnce) {
  e2e::Package package;
  MakePackage(package);
  package.dir.Write("caf\xc3\xa9.txt", "data\r\n");
  // On a UTF-8 terminal, and on one that reads single bytes and takes some of the first frame's
  // as C1 controls.
  for (const bool utf8Terminal : {true, false}) {
    SCOPED_TRACE(utf8Terminal ? "UTF-8 terminal" : "single-byte terminal");
    e2e::Session broken, plain;
    ASSERT_NO_FATAL_FAILURE(OpenListInLocale(package, "xx_NONE.UTF-8", utf8Terminal, broken));
    ASSERT_NO_FATAL_FAILURE(OpenListInLocale(package, "C", utf8Terminal, plain));
    const std::string& output = broken.Output();
    std::size_t firstHigh = 0;
    while (firstHigh < output.size() && static_cast<unsigned char>(output[firstHigh]) < 0x80) {
      ++firstHigh;
    }
    EXPECT_LT(firstHigh, output.find("\x1b(0")) << "the first frame was not in UTF-8";
    // The title went out twice: in the first frame, and in the frame sent again.
    const std::size_t title = output.find("Kestro helps");
    ASSERT_NE(title, std::string::npos);
    EXPECT_NE(output.find("Kestro helps", title + 1), std::string::npos) << "not sent again";
    EXPECT_EQ(e2e::CellChar(broken.Cell(2, 6)), U'┌') << broken.ScreenText();
    EXPECT_NE(RowShowing(broken, U"caf??.txt"), 0) << broken.ScreenText();
    EXPECT_TRUE(AllCells(broken) == AllCells(plain)) << "the mended screen differs from the C locale's";
  }
}

// Where the locale keeps the promise of its name the first frame is the only one: the locale
// read after it changes nothing.
TEST(Utf8Names, TheFirstFrameIsNotSentTwice) {
  e2e::Package package;
  MakePackage(package);
  e2e::RunOptions options = package.Options();
  options.env.push_back({"LC_ALL", "C.UTF-8"});
  e2e::Session session;
  ASSERT_TRUE(session.Start(options)) << session.LastError();
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  ASSERT_TRUE(session.WaitForInputHandled());
  const std::string& output = session.Output();
  std::size_t titles = 0;
  for (std::size_t at = output.find("Kestro helps"); at != std::string::npos;
       at = output.find("Kestro helps", at + 1)) {
    ++titles;
  }
  EXPECT_EQ(titles, 1u);
}

}  // namespace
