// The file list under the mask menu: its frame, padding and border markers, moving and
// scrolling, the 250-name limit, which entries a mask lists, empty picks, odd names, the mouse.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "harness/harness.h"
#include "kestro.h"

namespace {

// The editor command writes the name it is given into picked.out: the test sees what was picked.
constexpr char kRecordingConfiguration[] = "echo >picked.out\r\nTed\r\nList\r\n";

struct Kestro : e2e::KestroSession {
  explicit Kestro(const std::vector<std::string>& files = {}) : KestroSession(kRecordingConfiguration, files) {}

  // Starts, types the mask item's key and waits for the list's frame.
  void OpenList(const char* key, int visibleRows = 5) {
    ASSERT_NO_FATAL_FAILURE(Start());
    session.SendText(key);
    ASSERT_TRUE(session.WaitFor([&] { return e2e::ListFrameShown(session, visibleRows); }, e2e::kLongWaitMs))
        << session.ScreenText();
    // The list is drawn in one flush; once the output rests, all of it is on the screen.
    ASSERT_TRUE(session.WaitForQuiet(100, e2e::kLongWaitMs));
  }

  // After a pick: the tool has run once the prompt on row 25 shows; "" if it never did.
  std::string Picked() {
    if (!session.WaitForText(1, 25, e2e::kRow25Prompt, e2e::kLongWaitMs)) return "";
    std::string name = dir.Read("picked.out");
    if (!name.empty() && name.back() == '\n') name.pop_back();
    // The tool gets the name as "./" and the name.
    if (name.rfind("./", 0) != 0) return "(without ./) " + name;
    return name.substr(2);
  }
};

// What each of the five lines of these tests' lists shows ("" for a blank line).
std::vector<std::string> ShownNames(const e2e::Session& session, int lines = 5) {
  return e2e::ListLines(session, lines);
}

// The row of the one highlighted line, 0 when there is none or more than one.
int HighlightedRow(const e2e::Session& session, int lines = 5) {
  int found = 0;
  for (int row = e2e::kListFirstRow; row < e2e::kListFirstRow + lines; ++row) {
    if (session.Cell(e2e::kListColumn, row).bg != e2e::kHighlightBg) continue;
    if (found != 0) return 0;
    found = row;
  }
  return found;
}

bool ListIs(const e2e::Session& session, const std::vector<std::string>& names, int highlightedRow) {
  return ShownNames(session, static_cast<int>(names.size())) == names &&
         HighlightedRow(session, static_cast<int>(names.size())) == highlightedRow;
}

std::string Join(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) out += "[" + name + "]";
  return out;
}

// "" when the cells from (column, row) on show the text in the colours; else what differs.
std::string CheckCells(const e2e::Session& session, int column, int row, const std::u32string& text,
                       int fg, int bg) {
  std::ostringstream out;
  for (char32_t want : text) {
    e2e::CellInfo cell = session.Cell(column, row);
    if (e2e::CellChar(cell) != want || cell.fg != fg || cell.bg != bg || cell.blink) {
      out << "(" << column << "," << row << ") want '" << e2e::Utf8(want) << "' " << e2e::DosColourName(fg)
          << " on " << e2e::DosColourName(bg) << ", got '" << e2e::Utf8(e2e::CellChar(cell)) << "' "
          << e2e::DosColourName(cell.fg) << " on " << e2e::DosColourName(cell.bg) << "\n";
    }
    ++column;
  }
  return out.str();
}

std::u32string Wide(const std::string& ascii) { return std::u32string(ascii.begin(), ascii.end()); }

TEST(FileListLayout, FramePaddedNamesAndBorderMarkers) {
  const std::vector<std::string> files = {"one.txt", "three.txt", "second.txt"};
  Kestro kestro(files);
  ASSERT_NO_FATAL_FAILURE(kestro.OpenList("2"));
  e2e::Session& session = kestro.session;
  ASSERT_TRUE(session.WaitFor([&] { return HighlightedRow(session) == 12; }, e2e::kLongWaitMs));

  EXPECT_EQ(CheckCells(session, 10, 23, Wide("Press ESC for No File"), 15, 1), "");
  // The longest name has 10 characters: the box spans columns 11 to 22 and rows 11 to 17.
  const std::u32string rule(10, U'─');
  EXPECT_EQ(CheckCells(session, 11, 11, U"┌" + rule + U"┐", 14, 1), "");
  EXPECT_EQ(CheckCells(session, 11, 17, U"└" + rule + U"┘", 14, 1), "");
  const char32_t markers[] = {U'↑', U'▒', U'▒', U'▒', U'↓'};
  for (int line = 0; line < 5; ++line) {
    int row = e2e::kListFirstRow + line;
    EXPECT_EQ(CheckCells(session, 11, row, U"│", 14, 1), "");
    EXPECT_EQ(CheckCells(session, 22, row, std::u32string(1, markers[line]), 11, 1), "");
  }

  std::vector<std::string> shown = ShownNames(session);
  std::vector<std::string> listed(shown.begin(), shown.begin() + 3);
  std::vector<std::string> sorted = listed;
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::string> expected = files;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(sorted, expected) << session.ScreenText();
  for (int line = 0; line < 5; ++line) {
    std::string name = line < 3 ? listed[static_cast<std::size_t>(line)] : "";
    name.resize(10, ' ');
    EXPECT_EQ(CheckCells(session, e2e::kListColumn, e2e::kListFirstRow + line, Wide(name), line == 0 ? 14 : 11,
                         line == 0 ? 6 : 1),
              "");
  }

  // No shadow: right of the box and below it the main screen's blank blue is untouched.
  for (int row = 12; row <= 17; ++row) EXPECT_EQ(CheckCells(session, 23, row, U"  ", 15, 1), "");
  EXPECT_EQ(CheckCells(session, 11, 18, std::u32string(14, U' '), 15, 1), "");
}

TEST(FileListMoves, TwoFilesInFiveLinesAndDownStopsAtTheSecond) {
  Kestro kestro({"one.txt", "two.txt"});
  ASSERT_NO_FATAL_FAILURE(kestro.OpenList("2"));
  e2e::Session& session = kestro.session;
  std::vector<std::string> shown = ShownNames(session);
  ASSERT_EQ(shown.size(), 5u);
  EXPECT_FALSE(shown[0].empty());
  EXPECT_FALSE(shown[1].empty());
  EXPECT_EQ(shown[2] + shown[3] + shown[4], "") << Join(shown);
  // Lines without a name are blank in the item colours.
  for (int row = 14; row <= 16; ++row) {
    EXPECT_EQ(CheckCells(session, e2e::kListColumn, row, U"       ", 11, 1), "");
  }

  std::string downs;
  for (int i = 0; i < 3; ++i) downs += e2e::KeySequence(e2e::Key::Down);
  session.SendBytes(downs);
  ASSERT_TRUE(session.WaitFor([&] { return ListIs(session, shown, 13); }, e2e::kLongWaitMs))
      << session.ScreenText();
  session.SendKey(e2e::Key::Enter);
  EXPECT_EQ(kestro.Picked(), shown[1]) << session.ScreenText();
}

TEST(FileListMoves, ScrollsOneLineAtTheBottomAndTopLines) {
  std::vector<std::string> files;
  // The name built by appending: a literal before a temporary string draws GCC 12's false
  // -Wrestrict.
  for (int i = 1; i <= 7; ++i) files.push_back(std::string("p").append(std::to_string(i)) + ".txt");
  Kestro kestro(files);
  ASSERT_NO_FATAL_FAILURE(kestro.OpenList("2"));
  e2e::Session& session = kestro.session;
  auto send = [&](e2e::Key key, int times) {
    std::string bytes;
    for (int i = 0; i < times; ++i) bytes += e2e::KeySequence(key);
    session.SendBytes(bytes);
  };
  auto expectList = [&](const std::vector<std::string>& names, int row, const char* step) {
    EXPECT_TRUE(session.WaitFor([&] { return ListIs(session, names, row); }, e2e::kLongWaitMs))
        << step << ": want " << Join(names) << " highlighted row " << row << "\n"
        << session.ScreenText();
  };

  // One line further down than `before`: a new name on the last line, highlighted.
  auto ScrolledDown = [&](const std::vector<std::string>& before) {
    std::vector<std::string> now = ShownNames(session);
    return now[0] == before[1] && !now[4].empty() &&
           std::find(before.begin(), before.end(), now[4]) == before.end() && HighlightedRow(session) == 16;
  };

  const std::vector<std::string> first = ShownNames(session);
  expectList(first, 12, "start");
  send(e2e::Key::Down, 4);
  expectList(first, 16, "down to the last line");

  send(e2e::Key::Down, 1);
  ASSERT_TRUE(session.WaitFor([&] { return ScrolledDown(first); }, e2e::kLongWaitMs)) << session.ScreenText();
  const std::vector<std::string> second = ShownNames(session);
  expectList(second, 16, "scrolled by one");
  EXPECT_EQ(std::vector<std::string>(second.begin(), second.begin() + 4),
            std::vector<std::string>(first.begin() + 1, first.end()));
  send(e2e::Key::Down, 1);
  ASSERT_TRUE(session.WaitFor([&] { return ScrolledDown(second); }, e2e::kLongWaitMs)) << session.ScreenText();
  const std::vector<std::string> third = ShownNames(session);
  expectList(third, 16, "scrolled by two");
  EXPECT_EQ(std::vector<std::string>(third.begin(), third.begin() + 4),
            std::vector<std::string>(second.begin() + 1, second.end()));

  std::set<std::string> seen(first.begin(), first.end());
  seen.insert(second.begin(), second.end());
  seen.insert(third.begin(), third.end());
  EXPECT_EQ(seen, std::set<std::string>(files.begin(), files.end()));

  // Down on the last name changes nothing; the Up after it only moves the highlight.
  send(e2e::Key::Down, 1);
  send(e2e::Key::Up, 1);
  expectList(third, 15, "down at the end, then up");
  // The arrows stay beside the first and last lines after scrolling.
  EXPECT_EQ(e2e::CellChar(session.Cell(e2e::ListBorderColumn(session), 12)), U'↑');
  EXPECT_EQ(e2e::CellChar(session.Cell(e2e::ListBorderColumn(session), 16)), U'↓');

  send(e2e::Key::Up, 3);
  expectList(third, 12, "up to the top line");
  send(e2e::Key::Up, 1);
  expectList(second, 12, "scrolled back by one");
  send(e2e::Key::Up, 1);
  expectList(first, 12, "scrolled back to the first name");
  send(e2e::Key::Up, 1);
  send(e2e::Key::Down, 1);
  expectList(first, 13, "up at the first name, then down");
  session.SendKey(e2e::Key::Enter);
  EXPECT_EQ(kestro.Picked(), first[1]);
}

// The list is in name order with letters compared without case, whatever order the directory
// gives; of 300 names the first 250 of that order are kept.
TEST(FileListLimit, OfThreeHundredFilesTheFirst250InNameOrderCanBeReached) {
  std::vector<std::string> order;
  for (int i = 0; i < 300; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, i % 2 == 0 ? "f%03d.txt" : "F%03d.TXT", i);
    order.push_back(name);
  }
  // Made last name first, so that no creation order gives the answer by chance.
  Kestro kestro(std::vector<std::string>(order.rbegin(), order.rend()));
  const std::vector<std::string> firstPage(order.begin(), order.begin() + 5);
  const std::vector<std::string> lastPage(order.begin() + 245, order.begin() + 250);

  ASSERT_NO_FATAL_FAILURE(kestro.OpenList("2"));
  e2e::Session& session = kestro.session;
  ASSERT_TRUE(session.WaitFor([&] { return ListIs(session, firstPage, 12); }, e2e::kLongWaitMs))
      << "want " << Join(firstPage) << "\n" << session.ScreenText();

  std::string downs;
  for (int i = 0; i < 260; ++i) downs += e2e::KeySequence(e2e::Key::Down);
  session.SendBytes(downs);
  ASSERT_TRUE(session.WaitFor([&] { return ListIs(session, lastPage, 16); }, 2 * e2e::kLongWaitMs))
      << "want " << Join(lastPage) << "\n" << session.ScreenText();
  // One more Down finds nothing further: the Up after it only moves the highlight.
  session.SendBytes(e2e::KeySequence(e2e::Key::Down) + e2e::KeySequence(e2e::Key::Up));
  ASSERT_TRUE(session.WaitFor([&] { return ListIs(session, lastPage, 15); }, e2e::kLongWaitMs))
      << session.ScreenText();
  session.SendKey(e2e::Key::Down);
  ASSERT_TRUE(session.WaitFor([&] { return ListIs(session, lastPage, 16); }, e2e::kLongWaitMs));
  session.SendKey(e2e::Key::Enter);
  EXPECT_EQ(kestro.Picked(), order[249]);
}

TEST(FileListMasks, ExtensionlessMaskListsOnlyPlainFilesWithoutExtension) {
  Kestro kestro({"README", "noext", "b.txt", ".hidden", ".profile.x", "archive.tar.gz"});
  kestro.dir.Symlink("b.txt", "linked");
  kestro.dir.Symlink("subdir", "dirlink");
  kestro.dir.Mkdir("subdir");
  ASSERT_EQ(mkfifo(kestro.dir.PathOf("pipe").c_str(), 0644), 0);
  ASSERT_NO_FATAL_FAILURE(kestro.OpenList("3"));
  e2e::Session& session = kestro.session;
  std::vector<std::string> shown = ShownNames(session);
  std::vector<std::string> sorted = shown;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{"", "", "README", "linked", "noext"})) << session.ScreenText();
}

struct EmptyPickCase {
  const char* name;
  std::vector<std::string> files;
  const char* item;
  bool escInList;   // the list opens and ESC leaves it; else no file matches
  bool escReturns;  // the key that brings the main screen back is ESC, else a letter
};

void PrintTo(const EmptyPickCase& c, std::ostream* out) { *out << c.name; }

class FileListEmptyPick : public testing::TestWithParam<EmptyPickCase> {};

TEST_P(FileListEmptyPick, ShowsTheMessageAndAnyKeyReturnsToTheMenu) {
  const EmptyPickCase& c = GetParam();
  Kestro kestro(c.files);
  e2e::Session& session = kestro.session;
  if (c.escInList) {
    ASSERT_NO_FATAL_FAILURE(kestro.OpenList(c.item));
    session.SendKey(e2e::Key::Esc);
  } else {
    ASSERT_NO_FATAL_FAILURE(kestro.Start());
    session.SendText(c.item);
  }
  ASSERT_TRUE(session.WaitForText(10, 23, e2e::kEmptyPick, e2e::kLongWaitMs)) << session.ScreenText();
  EXPECT_EQ(CheckCells(session, 10, 23, Wide(e2e::kEmptyPick), 15, 1), "");
  if (!c.escInList) {
    // Nothing of a list was drawn.
    for (int row = 10; row <= 22; ++row) EXPECT_EQ(session.RowText(row), std::string(80, ' ')) << "row " << row;
  }
  EXPECT_FALSE(kestro.dir.Exists("picked.out")) << "a tool ran on an empty pick";

  if (c.escReturns) {
    session.SendKey(e2e::Key::Esc);
  } else {
    session.SendText("q");
  }
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  // An empty pick is no refused pick: no error line.
  EXPECT_EQ(session.TextAt(40, 9, 34), std::string(34, ' '));
  EXPECT_FALSE(kestro.dir.Exists("picked.out"));
}

INSTANTIATE_TEST_SUITE_P(
    Picks, FileListEmptyPick,
    testing::Values(EmptyPickCase{"NoMatchUnderAGuardedItem", {"b.txt"}, "5", false, false},
                    EmptyPickCase{"NoMatchAndEscReturns", {"b.txt"}, "4", false, true},
                    EmptyPickCase{"EscInTheList", {"cnoext"}, "3", true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A directory that cannot be read is no empty pick: its own message stands in a frame at the
// list's place, any key brings the main screen back, and nothing runs. Permissions bind root
// only through another user, so as root Kestro runs as nobody.
struct UnreadableCase {
  const char* name;
  const char* item;
  bool escReturns;
};

void PrintTo(const UnreadableCase& c, std::ostream* out) { *out << c.name; }

class FileListUnreadableDirectory : public testing::TestWithParam<UnreadableCase> {};

TEST_P(FileListUnreadableDirectory, ShowsWhyAtTheListsPlaceAndAnyKeyReturns) {
  const UnreadableCase& c = GetParam();
  constexpr int kNobody = 65534;
  Kestro kestro({"a.txt", "b.slt"});
  e2e::RunOptions options = kestro.Options();
  if (geteuid() == 0) {
    options.runAsUid = kNobody;
    options.runAsGid = kNobody;
  }
  // Searchable but not readable, for its owner and everyone else; readable again at the end,
  // so that it can be removed.
  struct Closed {
    std::string path;
    ~Closed() { chmod(path.c_str(), 0755); }
  } closed{kestro.dir.Path()};
  ASSERT_EQ(chmod(closed.path.c_str(), 0311), 0);
  e2e::Session& session = kestro.session;
  if (!session.Start(options)) {
    if (options.runAsUid >= 0) GTEST_SKIP() << "cannot run as another user: " << session.LastError();
    FAIL() << session.LastError();
  }
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  session.SendText(c.item);
  const std::string reason = "Directory cannot be read: Permission denied";
  ASSERT_TRUE(e2e::WaitText(session, 12, 12, reason));
  ASSERT_TRUE(session.WaitForQuiet());
  const std::u32string rule(reason.size(), U'─');
  EXPECT_EQ(CheckCells(session, 11, 11, U"┌" + rule + U"┐", 14, 1), "");
  const int rightBorder = 12 + static_cast<int>(reason.size());
  for (int row : {12, 13}) {
    EXPECT_EQ(CheckCells(session, 11, row, U"│", 14, 1), "");
    EXPECT_EQ(CheckCells(session, rightBorder, row, U"│", 14, 1), "");
  }
  EXPECT_EQ(CheckCells(session, 12, 12, Wide(reason), 11, 1), "");
  EXPECT_EQ(CheckCells(session, 12, 13, Wide("Press any key for Menu"), 11, 1), "");
  EXPECT_EQ(CheckCells(session, 11, 14, U"└" + rule + U"┘", 14, 1), "");
  // The list's "Press ESC for No File" is gone from the row below: any key goes back here. The
  // row is blank in the main screen's blue.
  EXPECT_EQ(session.RowText(23), std::string(80, ' '));
  EXPECT_EQ(CheckCells(session, 1, 23, std::u32string(80, U' '), 15, 1), "");
  EXPECT_FALSE(session.ScreenContains("no file exists")) << session.ScreenText();
  if (c.escReturns) {
    session.SendKey(e2e::Key::Esc);
  } else {
    session.SendText("q");
  }
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  EXPECT_EQ(session.Output().find("no file exists"), std::string::npos);
  EXPECT_FALSE(kestro.dir.Exists("picked.out")) << "a tool ran";
  session.SendText("x");
  ASSERT_NO_FATAL_FAILURE(e2e::ExpectExitCode(session, 0));
}

INSTANTIATE_TEST_SUITE_P(Picks, FileListUnreadableDirectory,
                         testing::Values(UnreadableCase{"AllFilesKeyReturns", "8", false},
                                         UnreadableCase{"SltFilesEscReturns", "4", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FileListNames, NameWiderThanTheScreenIsShownCutAndPickedWhole) {
  const std::string name = std::string(100, 'n') + ".txt";
  Kestro kestro({name});
  ASSERT_NO_FATAL_FAILURE(kestro.OpenList("2"));
  e2e::Session& session = kestro.session;
  int border = e2e::ListBorderColumn(session);
  ASSERT_EQ(e2e::CellChar(session.Cell(border, 11)), U'┐') << session.ScreenText();
  EXPECT_GE(border, 60) << "the name is cut far short of the screen's edge";
  EXPECT_EQ(e2e::CellChar(session.Cell(border, 12)), U'↑');
  EXPECT_EQ(session.TextAt(e2e::kListColumn, 12, border - e2e::kListColumn),
            name.substr(0, border - e2e::kListColumn));
  // Nothing ran on past the last column or scrolled the screen.
  EXPECT_EQ(session.TextAt(e2e::kListColumn, 13, 5), "     ");
  EXPECT_EQ(session.ScrollbackPushes(), 0);
  EXPECT_EQ(session.TextAt(3, 1, 8), "  Kestro");
  session.SendKey(e2e::Key::Enter);
  EXPECT_EQ(kestro.Picked(), name);
}

TEST(FileListNames, ControlBytesShowAsTheirGlyphsAndNeverReachTheTerminal) {
  struct OddName {
    std::string onDisk;
    std::string shown;
  };
  const std::vector<OddName> odd = {{"a\x1b" "b.txt", "a←b.txt"},
                                    {"bell\x07.txt", "bell•.txt"},
                                    {"nl\n.txt", "nl◙.txt"},
                                    {"del\x7f.txt", "del⌂.txt"},
                                    {"c\x9b" "2J.txt", "c¢2J.txt"}};
  std::vector<std::string> files;
  std::vector<std::string> expected;
  for (const OddName& name : odd) {
    files.push_back(name.onDisk);
    expected.push_back(name.shown);
  }
  std::sort(expected.begin(), expected.end());
  Kestro kestro(files);
  ASSERT_NO_FATAL_FAILURE(kestro.OpenList("2"));
  e2e::Session& session = kestro.session;
  ASSERT_TRUE(session.WaitFor(
      [&] {
        std::vector<std::string> shown = ShownNames(session);
        std::sort(shown.begin(), shown.end());
        return shown == expected;
      },
      e2e::kLongWaitMs))
      << session.ScreenText();
  // The longest name has 9 characters: the markers stand where they belong.
  EXPECT_EQ(e2e::ListBorderColumn(session), 21);
  EXPECT_EQ(e2e::CellChar(session.Cell(21, 12)), U'↑');
  EXPECT_EQ(e2e::CellChar(session.Cell(21, 16)), U'↓');
  EXPECT_EQ(session.TextAt(70, 7, 6), "X-eXit");
  EXPECT_EQ(session.TextAt(3, 1, 8), "  Kestro");
  EXPECT_EQ(session.TextAt(10, 23, 21), "Press ESC for No File");
  const std::string& output = session.Output();
  for (const OddName& name : odd) {
    EXPECT_EQ(output.find(name.onDisk.substr(0, name.onDisk.size() - 4)), std::string::npos)
        << "raw bytes of " << name.shown << " sent";
  }
}

struct NameClickCase {
  const char* name;
  int columnOffset;  // from the line's first column
  int row;
  int picked;  // index of the line picked; 0 when the click picks nothing and Enter picks line 0
};

void PrintTo(const NameClickCase& c, std::ostream* out) { *out << c.name; }

class FileListMouseOnNames : public testing::TestWithParam<NameClickCase> {};

// Clicks that must pick nothing are followed by Enter, which picks the first line: a click
// that wrongly picked would have picked another one.
TEST_P(FileListMouseOnNames, ClickPicksTheNameUnderIt) {
  const NameClickCase& c = GetParam();
  Kestro kestro({"one.txt", "two.txt", "three.txt"});  // the lines are 9 columns wide
  ASSERT_NO_FATAL_FAILURE(kestro.OpenList("2"));
  e2e::Session& session = kestro.session;
  const std::vector<std::string> shown = ShownNames(session);
  session.SendClick(e2e::kListColumn + c.columnOffset, c.row);
  if (c.picked == 0) session.SendKey(e2e::Key::Enter);
  EXPECT_EQ(kestro.Picked(), shown[static_cast<std::size_t>(c.picked)]) << session.ScreenText();
  session.SendText("a");
  EXPECT_TRUE(e2e::WaitMainScreen(session));
}

INSTANTIATE_TEST_SUITE_P(
    Clicks, FileListMouseOnNames,
    testing::Values(NameClickCase{"FirstColumnOfTheSecondLine", 0, 13, 1},
                    NameClickCase{"LastButOneColumnOfTheThirdLine", 7, 14, 2},
                    // A line takes a press only up to the column before its last.
                    NameClickCase{"LastColumnOfTheSecondLine", 8, 13, 0},
                    NameClickCase{"BlankLineBelowTheNames", 0, 15, 0},
                    NameClickCase{"LeftBorder", -1, 13, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FileListMouse, ClicksOnTheArrowCellsMoveTheHighlight) {
  Kestro kestro({"one.txt", "two.txt", "three.txt"});
  ASSERT_NO_FATAL_FAILURE(kestro.OpenList("2"));
  e2e::Session& session = kestro.session;
  const std::vector<std::string> shown = ShownNames(session);
  const int border = e2e::ListBorderColumn(session);
  session.SendClick(border, 16);
  ASSERT_TRUE(session.WaitFor([&] { return HighlightedRow(session) > 12; }, e2e::kLongWaitMs))
      << session.ScreenText();
  ASSERT_TRUE(session.WaitForQuiet(300, e2e::kLongWaitMs));
  const int lower = HighlightedRow(session);
  session.SendClick(border, 12);
  ASSERT_TRUE(session.WaitFor([&] { return HighlightedRow(session) != 0 && HighlightedRow(session) < lower; },
                              e2e::kLongWaitMs))
      << session.ScreenText();
  ASSERT_TRUE(session.WaitForQuiet(300, e2e::kLongWaitMs));
  const int row = HighlightedRow(session);
  ASSERT_NE(row, 0);
  EXPECT_EQ(ShownNames(session), shown) << "three names in five lines never scroll";
  session.SendKey(e2e::Key::Enter);
  EXPECT_EQ(kestro.Picked(), shown[static_cast<std::size_t>(row - e2e::kListFirstRow)]);
}

}  // namespace
