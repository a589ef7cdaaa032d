// The file list driven by scripts of keys and mouse reports: what it answers and the list as it
// is left on the grid; its model's moves; and the pick of a real directory's names.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "console/console_state.h"
#include "console/keyboard.h"
#include "console/menu.h"
#include "console/pickers.h"
#include "fresh_console.h"
#include "grid_rows.h"
#include "scripted_input.h"
#include "temp_directory.h"

namespace {

using unit_input::Arrival;
using unit_input::milliseconds;
using unit_input::Press;
using unit_input::Release;
using unit_input::Times;
using unit_input::Typed;
using unit_input::WheelDown;
using unit_input::WheelUp;

// The list as the mask menu opens it: frame from (11, 11), five lines from (12, 12).
constexpr int kListRow = 10;
// Row and column are handed to RunFileList and PickFile as the cells just outside the frame: from
// 10 and 10 the corner is drawn at 11, 11 and the first name at 12, 12.
constexpr int kListColumn = 10;
// The height of the view without its borders, so the frame takes seven rows, 11 to 17.
constexpr int kLines = 5;
constexpr int kFrameColumn = 11;
constexpr int kFrameRow = 11;
constexpr int kLineColumn = 12;
constexpr int kFirstLineRow = 12;
constexpr int kNameWidth = 7;  // "n01.txt"
// Column 19, where a plain frame would have its right border. On the list's lines that border
// gives way to an arrow or a shade cell, so the whole frame is nine columns wide, 11 to 19.
constexpr int kMarkerColumn = kLineColumn + kNameWidth;

constexpr console::MenuColors kColours = unit_console::kMainScreenColours;

// The three attributes ListMarks tells cells apart by.
const std::uint8_t kItem = console::MakeAttribute(kColours.itemFg, kColours.itemBg);
const std::uint8_t kSelected = console::MakeAttribute(kColours.selectedFg, kColours.selectedBg);
const std::uint8_t kFrame = console::MakeAttribute(kColours.listFrameFg, kColours.listFrameBg);

// The number in a name is one more than its index: index 0 holds n01.txt and index 9 holds
// n10.txt. Two digits keep each name at kNameWidth cells for counts up to 99, which the expected
// rows rely on.
std::vector<host::FileName> Names(int count) {
  std::vector<host::FileName> names(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) std::snprintf(names[static_cast<std::size_t>(i)].chars, 256, "n%02d.txt", i + 1);
  return names;
}

// The rows of the frame, as a user sees them.
std::vector<std::string> ListRows() {
  // Reads both borders as well as the lines, kLines + 2 rows of kNameWidth + 2 cells, so a frame
  // drawn one cell off shows up as a difference.
  std::vector<std::string> rows;
  for (int row = kFrameRow; row < kFrameRow + kLines + 2; ++row) {
    rows.push_back(unit_grid::Text(kFrameColumn, row, kNameWidth + 2));
  }
  return rows;
}

// f: frame, i: a line or marker in the item colours, s: the highlighted line.
std::vector<std::string> ListMarks() {
  std::vector<std::string> rows;
  for (int row = kFrameRow; row < kFrameRow + kLines + 2; ++row) {
    // Covers the same cells as ListRows, but looks at their colours, so text drawn right in the
    // wrong attribute is still caught.
    rows.push_back(unit_grid::Marks(kFrameColumn, row, kNameWidth + 2, {{kFrame, 'f'}, {kItem, 'i'}, {kSelected, 's'}}));
  }
  return rows;
}

// What the frame shows with the name numbered `first` on the top line and `line` highlighted.
std::vector<std::string> ExpectedRows(int first, int count) {
  std::vector<std::string> rows = {"┌───────┐"};
  for (int line = 0; line < kLines; ++line) {
    // `first` counts from 1 as the names do. With first 8 the five lines show n08.txt to n12.txt.
    int number = first + line;
    char name[16];
    std::snprintf(name, sizeof name, "n%02d.txt", number);
    // The top line carries the up arrow, the bottom line the down arrow and those between a shade.
    // The arrows stand there even when there is nothing to scroll to.
    std::string marker = line == 0 ? "↑" : line == kLines - 1 ? "↓" : "▒";
    // Lines past the last name are filled with blanks to the full name width, so that the marker
    // keeps its column in a list shorter than the view.
    rows.push_back("│" + (number <= count ? std::string(name) : std::string(kNameWidth, ' ')) + marker);
  }
  rows.push_back("└───────┘");
  return rows;
}

// Here `line` counts from 0 within the view. The highlight covers the name's seven cells and stops
// short of the marker, which keeps the item colours on the highlighted line too.
std::vector<std::string> ExpectedMarks(int line) {
  std::vector<std::string> rows = {"fffffffff"};
  for (int i = 0; i < kLines; ++i) rows.push_back(i == line ? "fSSSSSSSi" : "fiiiiiiii");
  rows.push_back("fffffffff");
  return rows;
}

// One run of the list: the input with its times, then the answer and the view expected at the end.
// The three positions have to agree: picked equals first - 1 + line, as in PageDownTwice with 10 =
// 7 - 1 + 4.
struct ListCase {
  const char* name;
  std::vector<Arrival> script;
  console::PickResult result;
  // Checked after a cancel too: RunFileList reports the highlighted index whichever way it ends,
  // so EscCancels after one Down expects 1.
  int picked;  // index of the name under the highlight at the end
  int first;   // number of the name on the top line (names are n01.txt ...)
  int line;    // highlighted line
  // A case without a mouse has to spell out this count as well, because aggregate members are
  // filled in order.
  int count = 12;
  bool mouse = true;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ListCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ListCase& c, std::ostream* out) { *out << c.name; }

using console::PickResult;
// These strings have to stand above kCases: the table is built from them at start-up, and objects
// of one source file are initialised in the order they are defined. As std::string they can also
// be joined with +.
const std::string kDown = unit_input::kDown;
const std::string kUp = unit_input::kUp;
const std::string kPageDown = unit_input::kPageDown;
const std::string kPageUp = unit_input::kPageUp;
const std::string kHome = unit_input::kHome;
const std::string kEnd = unit_input::kEnd;
const std::string kEsc = unit_input::kEsc;

// A press on the arrow cell of `row`, held for `heldMs`, then Enter.
std::vector<Arrival> HoldArrow(int row, int heldMs, const std::string& before = "") {
  // The times count from the start of the script, not from the arrival before. A hold of 200 ms
  // has the press at 100, the release at 300 and Enter at 800. The half second before Enter leaves
  // the list time to finish its steps, and `before` puts the highlight in place first.
  return {{milliseconds(0), before},
          {milliseconds(100), Press(kMarkerColumn, row)},
          {milliseconds(100 + heldMs), Release(kMarkerColumn, row)},
          {milliseconds(600 + heldMs), "\r"}};
}

const ListCase kCases[] = {
    {"EnterPicksTheFirstName", Typed({"\r"}), PickResult::pick, 0, 1, 0},
    {"DownMovesInTheView", Typed({kDown, kDown, "\r"}), PickResult::pick, 2, 1, 2},
    {"DownOnTheLastLineScrollsOne", Typed({Times(kDown, 5), "\r"}), PickResult::pick, 5, 2, 4},
    {"UpOnTheTopLineScrollsBack", Typed({Times(kDown, 6), Times(kUp, 5), "\r"}), PickResult::pick, 1, 2, 0},
    {"DownStopsAtTheLastName", Typed({Times(kDown, 20), "\r"}), PickResult::pick, 11, 8, 4},
    {"UpStopsAtTheFirstName", Typed({kUp, kUp, "\r"}), PickResult::pick, 0, 1, 0},
    {"PageDownMovesOneListHeight", Typed({kPageDown, "\r"}), PickResult::pick, 5, 2, 4},
    {"PageDownTwice", Typed({kPageDown, kPageDown, "\r"}), PickResult::pick, 10, 7, 4},
    {"PageDownStopsAtTheLastName", Typed({kPageDown, kPageDown, kPageDown, "\r"}), PickResult::pick, 11, 8, 4},
    {"PageUpFromTheLastName", Typed({kEnd, kPageUp, "\r"}), PickResult::pick, 6, 7, 0},
    {"PageUpInTheViewOnlyMovesTheHighlight", Typed({kPageDown, kDown, kDown, kPageUp, "\r"}), PickResult::pick, 2, 3,
     0},
    {"PageUpStopsAtTheFirstName", Typed({kDown, kDown, kPageUp, "\r"}), PickResult::pick, 0, 1, 0},
    {"EndGoesToTheLastName", Typed({kEnd, "\r"}), PickResult::pick, 11, 8, 4},
    {"HomeGoesBackToTheFirstName", Typed({kEnd, kHome, "\r"}), PickResult::pick, 0, 1, 0},
    {"HomeInTheViewOnlyMovesTheHighlight", Typed({kDown, kDown, kHome, "\r"}), PickResult::pick, 0, 1, 0},
    {"EscCancels", Typed({kDown, kEsc}), PickResult::cancel, 1, 1, 1},
    {"OtherKeysDoNothing", Typed({"a", unit_input::kRight, unit_input::kTab, "\r"}), PickResult::pick, 0, 1, 0},
    {"WheelMovesOneLineANotch", Typed({WheelDown(14, 13), WheelDown(14, 13), WheelDown(14, 13), "\r"}),
     PickResult::pick, 3, 1, 3},
    {"WheelScrollsLikeDownAndUp", Typed({Times(WheelDown(14, 13), 7), WheelUp(14, 13), "\r"}), PickResult::pick, 6,
     4, 3},
    {"WheelNeverPicks", Typed({WheelDown(14, 13), kEsc}), PickResult::cancel, 1, 1, 1},
    {"WheelWithoutAMouseDoesNothing", Typed({WheelDown(14, 13), "\r"}), PickResult::pick, 0, 1, 0, 12, false},
    {"ClickPicksTheNameUnderIt", Typed({Press(kLineColumn, 14), Release(kLineColumn, 14)}), PickResult::pick, 2, 1,
     2},
    {"ClickOnTheLastButOneColumnPicks",
     Typed({Press(kLineColumn + kNameWidth - 2, 13), Release(kLineColumn + kNameWidth - 2, 13)}), PickResult::pick,
     1, 1, 1},
    {"ClickOnTheLastColumnPicksNothing",
     Typed({Press(kLineColumn + kNameWidth - 1, 13), Release(kLineColumn + kNameWidth - 1, 13), "\r"}),
     PickResult::pick, 0, 1, 0},
    {"ClickOnTheBorderPicksNothing", Typed({Press(kFrameColumn, 13), Release(kFrameColumn, 13), "\r"}),
     PickResult::pick, 0, 1, 0},
    {"ClickOnAShadeCellDoesNothing", Typed({Press(kMarkerColumn, 14), Release(kMarkerColumn, 14), "\r"}),
     PickResult::pick, 0, 1, 0},
    {"RightButtonPicksNothing", Typed({Press(kLineColumn, 14, 2), Release(kLineColumn, 14, 2), "\r"}),
     PickResult::pick, 0, 1, 0},
    {"NoClicksWithoutAMouse", Typed({Press(kLineColumn, 14), Release(kLineColumn, 14), "\r"}), PickResult::pick, 0,
     1, 0, 12, false},
    // The arrow cells step at once a tick later, and once a tick while the button is held.
    {"DownArrowClickStepsOnce", HoldArrow(16, 10), PickResult::pick, 1, 1, 1},
    {"DownArrowHeldStepsEveryTick", HoldArrow(16, 200), PickResult::pick, 4, 1, 4},
    {"DownArrowHeldScrolls", HoldArrow(16, 400), PickResult::pick, 8, 5, 4},
    {"UpArrowClickStepsOnce", HoldArrow(12, 10, kDown + kDown), PickResult::pick, 1, 1, 1},
    {"UpArrowHeldScrollsBack", HoldArrow(12, 200, kEnd), PickResult::pick, 7, 8, 0},
    // Type-ahead: "n1" together reach n10.txt below the view, which scrolls as for Down; an "n"
    // after a pause starts anew, from the name after the highlighted one.
    {"TypeAheadScrollsToTheName", Typed({"n1", "\r"}), PickResult::pick, 9, 6, 4},
    {"TypeAheadAfterAPauseStartsAnew", {{milliseconds(0), "n1"}, {milliseconds(1500), "n"}, {milliseconds(1600), "\r"}},
     PickResult::pick, 10, 7, 4},
    {"TypeAheadWithinASecondAddsUp", {{milliseconds(0), "n1"}, {milliseconds(900), "2"}, {milliseconds(1000), "\r"}},
     PickResult::pick, 11, 8, 4},
    {"AFloodOfMouseReportsNeverDropsAKey",
     {{milliseconds(0), Times(Press(1, 24, 2) + Release(1, 24, 2), 300) + kDown + kDown + "\r"}}, PickResult::pick,
     2, 1, 2},
};

class FileListScript : public testing::TestWithParam<ListCase> {
 protected:
  // Runs after a failed assertion too, so one case's script cannot reach into the next.
  void TearDown() override { unit_input::EndScript(); }
};

TEST_P(FileListScript, AnswersAndLeavesTheList) {
  const ListCase& c = GetParam();
  // The reset comes first, as the colours, mouse state and cursor set below have to survive until
  // the list runs.
  unit_console::ResetConsole(80, 25, false);
  console::SetMenuColors(kColours);
  console::mouse.detectionDone = true;
  // Mouse presence is set by hand, so the case decides it. The cases without a mouse still send
  // mouse reports and expect them to change nothing.
  console::mouse.present = c.mouse;
  // These colours, and the cursor position set further down, are what the list has to give back.
  // They are compared again after it returns.
  console::SetColors(console::kBrightRed, console::kGreen);
  const std::vector<host::FileName> names = Names(c.count);
  unit_input::StartScript(c.script);
  unit_input::CheckCursorAtEveryWait();
  console::MoveCursor(40, 20);

  // No case expects -1, so a run that leaves the index unwritten fails.
  int picked = -1;
  EXPECT_EQ(console::RunFileList(names, kLines, kListRow, kListColumn, picked), c.result);
  EXPECT_EQ(picked, c.picked);
  // The grid is read after RunFileList has returned: the list stays on the screen when it ends,
  // and taking it away is not its job.
  EXPECT_EQ(ListRows(), ExpectedRows(c.first, c.count));
  EXPECT_EQ(ListMarks(), ExpectedMarks(c.line));
  // A script that runs dry means the list was still waiting after its last key, which would make
  // the other results meaningless.
  EXPECT_EQ(unit_input::script.ranOut, 0) << "the script ended before the list did";
  EXPECT_EQ(console::state.foreground, console::kBrightRed);
  EXPECT_EQ(console::state.background, console::kGreen);
  EXPECT_FALSE(console::state.cursorHidden);
  EXPECT_FALSE(console::menuColors.shadow);
  // Whenever the list waits (for a key, or the tick after a click) the hidden cursor stands on
  // the highlighted name's first character; at its end it is back where it was.
  EXPECT_EQ(unit_input::waitsOffHighlight, 0);
  EXPECT_EQ(console::state.cursorColumn, 40);
  EXPECT_EQ(console::state.cursorRow, 20);
}

// The case's name becomes part of the test's name, so it has to be unique in its table and made of
// letters, digits and underscores. The same goes for the tables below.
INSTANTIATE_TEST_SUITE_P(Scripts, FileListScript, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// For lists that need names other than the numbered dozen, so each test sets up the console
// itself.
class FileListShort : public testing::Test {
 protected:
  void TearDown() override { unit_input::EndScript(); }
};

// Two names in five lines: the paging keys stop at the names there are, and the blank lines
// take no click.
TEST_F(FileListShort, KeysAndClicksStayOnTheNamesThereAre) {
  unit_console::ResetConsole(80, 25, false);
  console::SetMenuColors(kColours);
  console::mouse.detectionDone = true;
  console::mouse.present = true;
  const std::vector<host::FileName> names = Names(2);
  unit_input::StartScript(Typed({kPageDown, kEnd, kDown, kHome, kPageDown, Press(kLineColumn, 15),
                                 Release(kLineColumn, 15), "\r"}));
  int picked = -1;
  EXPECT_EQ(console::RunFileList(names, kLines, kListRow, kListColumn, picked), PickResult::pick);
  EXPECT_EQ(picked, 1);
  // Written out rather than built by ExpectedRows, which shows the blank lines as they look. The
  // outer parentheses are needed because the macro would otherwise split the braced list at its
  // commas.
  EXPECT_EQ(ListRows(), (std::vector<std::string>{"┌───────┐", "│n01.txt↑", "│n02.txt▒", "│       ▒", "│       ▒",
                                                  "│       ↓", "└───────┘"}));
  EXPECT_EQ(ListMarks(), ExpectedMarks(1));
  EXPECT_EQ(unit_input::script.ranOut, 0);
}

// Where the frame has the screen's right edge close by, the names are cut to what fits.
TEST_F(FileListShort, NameWiderThanTheScreenIsCut) {
  unit_console::ResetConsole(80, 25, false);
  console::SetMenuColors(kColours);
  std::vector<host::FileName> names(1);
  // A name of 100 characters fits the 256-byte buffer but not the screen, so the cut has to come
  // from the list's layout.
  std::snprintf(names[0].chars, 256, "%s", std::string(100, 'w').c_str());
  unit_input::StartScript(Typed({"\r"}));
  int picked = -1;
  EXPECT_EQ(console::RunFileList(names, kLines, kListRow, kListColumn, picked), PickResult::pick);
  // 80 columns less the list's column and the frame: 68 cells of the name, then the arrow.
  EXPECT_EQ(unit_grid::Text(kLineColumn, kFirstLineRow, 69), std::string(68, 'w') + "↑");
  // The corners stand in columns 11 and 80: the frame may use the screen's last column but not go
  // past it.
  EXPECT_EQ(unit_grid::Text(kFrameColumn, kFrameRow, 1) + unit_grid::Text(80, kFrameRow, 1), "┌┐");
}

// Type-ahead's search: each key with its time and the name it highlights (-1: nothing moves).
struct TypeAheadStep {
  std::uint16_t key;
  // Counted from the start of the case, so the pause between two keys is the difference of their
  // times.
  int atMs;
  // An index into the eight names of the test below, not into the numbered ones.
  int expected;
};

struct TypeAheadCase {
  const char* name;
  int highlighted;  // at the start
  std::vector<TypeAheadStep> steps;
};

void PrintTo(const TypeAheadCase& c, std::ostream* out) { *out << c.name; }

// A first letter searches from the name after the highlighted one and goes round the end: from
// index 0, 'a' finds Apricot.txt at 1, and from 4 it finds apple.txt at 0. Further letters start
// at the highlighted name itself, so "ap" stays on 1 although apple.txt fits too. "damson " stays
// on 6, and the 'f' after it moves to 7. A pause of 1000 ms still adds to the letters, while 1001
// ms begins a new search.
const TypeAheadCase kTypeAheadCases[] = {
    {"ALetterFindsTheNextName", 0, {{'b', 0, 2}}},
    {"TheSameLetterAfterAPauseGoesOn", 0, {{'b', 0, 2}, {'b', 1500, 3}}},
    {"TheSameLetterWithinASecondLooksForBoth", 0, {{'b', 0, 2}, {'b', 500, -1}}},
    {"MoreLettersKeepTheHighlightedName", 0, {{'a', 0, 1}, {'p', 200, 1}, {'r', 400, 1}}},
    {"ASecondAfterTheLastLetterStillAddsUp", 0, {{'c', 0, 4}, {'h', 1000, 4}}},
    {"LaterThanASecondStartsAnew", 0, {{'c', 0, 4}, {'h', 1001, -1}}},
    {"LettersOfEitherCase", 0, {{'B', 0, 2}, {'L', 100, 3}}},
    {"RoundFromTheLastName", 4, {{'a', 0, 0}}},
    {"TheOnlyNameThatBeginsSoIsTheHighlightedOne", 2, {{'c', 0, 4}, {'c', 2000, 4}}},
    {"ALetterThatBeginsNoName", 0, {{'z', 0, -1}}},
    {"TheLettersGoOnAfterAMiss", 0, {{'a', 0, 1}, {'x', 100, -1}, {'a', 2000, 0}}},
    // The keyboard gives é as its code page 437 byte; the name holds it in UTF-8.
    {"ALetterBeyondAscii", 0, {{0x82, 0, 5}}},
    {"ASpaceInTheLetters",
     0,
     {{'d', 0, 6}, {'a', 50, 6}, {'m', 100, 6}, {'s', 150, 6}, {'o', 200, 6}, {'n', 250, 6}, {' ', 300, 6},
      {'f', 350, 7}}},
};

class TypeAheadSearch : public testing::TestWithParam<TypeAheadCase> {};

TEST_P(TypeAheadSearch, HighlightsTheNextNameThatBeginsWithTheLetters) {
  const TypeAheadCase& c = GetParam();
  // The count has to match the texts below, since the loop takes its bound from here and reads one
  // text for each name.
  std::vector<host::FileName> names(8);
  // The order matters: the cases' expected values are positions in this list, which is
  // deliberately not sorted. A hex escape takes in every hex digit that follows, and the 't' and
  // '.' after these end it in the right place.
  const char* texts[] = {"apple.txt", "Apricot.txt", "banana.txt", "Blueberry.txt", "cherry.txt",
                         "\xc3\xa9t\xc3\xa9.txt", "damson plum.txt", "damson fig.txt"};
  for (std::size_t i = 0; i < names.size(); ++i) std::snprintf(names[i].chars, 256, "%s", texts[i]);
  // Made anew for each case and kept through its steps, since it carries the letters typed so far
  // from one call to the next.
  console::TypeAhead typed;
  // The times are made up and passed in, so no case really waits. Starting an hour past the
  // clock's zero point keeps the first key far from a default-constructed time point.
  const host::Clock::time_point start = host::Clock::time_point{} + std::chrono::hours(1);
  int highlighted = c.highlighted;
  for (const TypeAheadStep& step : c.steps) {
    SCOPED_TRACE(testing::Message() << "key " << step.key << " at " << step.atMs << " ms");
    // The search is asked about a key only once TypeAheadKey has accepted it, and a refused key
    // ends the case here.
    ASSERT_TRUE(console::TypeAheadKey(step.key));
    const int found = console::TypeAheadFind(typed, names, highlighted, step.key, start + milliseconds(step.atMs));
    EXPECT_EQ(found, step.expected);
    // A miss leaves the highlight where it was, and the next search starts from there. In
    // TheLettersGoOnAfterAMiss 'a' goes to 1, "ax" finds nothing, and the later 'a' goes on from 1
    // round to 0.
    if (found >= 0) highlighted = found;
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, TypeAheadSearch, testing::ValuesIn(kTypeAheadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Keys that type-ahead leaves to the list: controls, DEL and the extended keys.
TEST(TypeAheadSearch, OnlyPrintableKeysSearch) {
  // The extended keys have their code in the high byte and zero in the low one, so a test of the
  // low byte alone would take them for the key 0. Each element names its type because a braced
  // list in a range-for needs one common type.
  for (std::uint16_t key : {std::uint16_t{13}, std::uint16_t{27}, std::uint16_t{9}, std::uint16_t{8},
                            std::uint16_t{0x7F}, std::uint16_t{0x4800}, std::uint16_t{0x4700}, std::uint16_t{0}}) {
    EXPECT_FALSE(console::TypeAheadKey(key)) << key;
  }
  // Space has to search, as names can hold spaces, and so do the bytes from 0x80 up, which stand
  // for code page 437 characters.
  for (std::uint16_t key : {std::uint16_t{' '}, std::uint16_t{'a'}, std::uint16_t{'Z'}, std::uint16_t{'~'},
                            std::uint16_t{0x82}, std::uint16_t{0xFF}}) {
    EXPECT_TRUE(console::TypeAheadKey(key)) << key;
  }
}

// The model's moves, on 12 names in 5 lines.
struct MoveCase {
  const char* name;
  int top, line;  // before
  // May lie outside the list, as for -5 and 40. The model clips it to 0 to 11 before it decides
  // what kind of move it is.
  int index;      // the move's target
  console::ListMove move;
  int topAfter, lineAfter;
};

void PrintTo(const MoveCase& c, std::ostream* out) { *out << c.name; }

class ListModelMove : public testing::TestWithParam<MoveCase> {};

TEST_P(ListModelMove, HighlightAndView) {
  const MoveCase& c = GetParam();
  // The order is count, lines in the view, top, line.
  console::ListModel model{12, 5, c.top, c.line};
  // The return value tells whether the view itself moved, so `none` also covers a target that
  // clips to the name already highlighted.
  EXPECT_EQ(console::MoveHighlightTo(model, c.index), c.move);
  EXPECT_EQ(model.top, c.topAfter);
  EXPECT_EQ(model.line, c.lineAfter);
  // A move shifts the view and the highlight and must leave the number of names alone.
  EXPECT_EQ(model.count, 12);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, ListModelMove,
    testing::Values(MoveCase{"ToTheSameName", 3, 2, 5, console::ListMove::none, 3, 2},
                    MoveCase{"InTheView", 3, 2, 7, console::ListMove::inView, 3, 4},
                    MoveCase{"OneBelowTheView", 3, 4, 8, console::ListMove::scrolled, 4, 4},
                    MoveCase{"FarBelowTheView", 0, 0, 10, console::ListMove::scrolled, 6, 4},
                    MoveCase{"OneAboveTheView", 3, 0, 2, console::ListMove::scrolled, 2, 0},
                    MoveCase{"FarAboveTheView", 7, 4, 1, console::ListMove::scrolled, 1, 0},
                    MoveCase{"PastTheLastNameStopsOnIt", 7, 4, 40, console::ListMove::none, 7, 4},
                    MoveCase{"PastTheLastNameFromAbove", 0, 0, 40, console::ListMove::scrolled, 7, 4},
                    MoveCase{"BeforeTheFirstNameStopsOnIt", 0, 0, -5, console::ListMove::none, 0, 0},
                    MoveCase{"BeforeTheFirstNameFromBelow", 4, 1, -5, console::ListMove::scrolled, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// With no names there is no last index to clip to, so the empty list needs its own answer: no
// move, and the position stays at 0.
TEST(ListModel, AnEmptyModelNeverMoves) {
  console::ListModel model{0, 5, 0, 0};
  EXPECT_EQ(console::MoveHighlightTo(model, 3), console::ListMove::none);
  EXPECT_EQ(model.top + model.line, 0);
}

// PickFile over a real directory: the search, the pick and the cancel.
class PickFileTest : public unit_files::TempDirectoryTest {
 protected:
  PickFileTest() : TempDirectoryTest("kestro-pick") {}
  void SetUp() override {
    // The base class goes first, and TearDown undoes the steps in reverse. Touch and the masks use
    // relative names, so they work in whatever directory is current at that point.
    TempDirectoryTest::SetUp();
    unit_console::ResetConsole(80, 25, false);
    console::SetMenuColors(kColours);
  }
  void TearDown() override {
    unit_input::EndScript();
    TempDirectoryTest::TearDown();
  }
  static void Touch(const char* name) {
    int fd = open(name, O_CREAT | O_WRONLY, 0644);
    // A fatal assertion returns from Touch alone, and the test that called it goes on with the
    // failure recorded. It also needs the function to return void.
    ASSERT_GE(fd, 0);
    close(fd);
  }
};

TEST_F(PickFileTest, EndAndEnterPickTheNameOnTheLastLine) {
  Touch("alpha.txt");
  Touch("beta.txt");
  // Does not match the mask. If it were listed, End would land on it instead of beta.txt.
  Touch("other.dat");
  unit_input::StartScript(Typed({kEnd, "\r"}));
  const console::FilePick pick = console::PickFile("*.txt", kLines, kListRow, kListColumn);
  EXPECT_FALSE(console::EscPressed());
  const std::string name = pick.shown.chars;
  // The names come in list order: End is on the second of the two.
  EXPECT_EQ(name, "beta.txt");
  EXPECT_EQ(std::string(pick.name.chars), name);
  EXPECT_EQ(pick.readError, 0);
  // The column is as wide as the longest name, the nine cells of alpha.txt, so beta.txt is
  // followed by one blank.
  EXPECT_EQ(unit_grid::Text(kLineColumn, kFirstLineRow + 1, 9), "beta.txt ");
  EXPECT_EQ(unit_input::script.ranOut, 0);
}

TEST_F(PickFileTest, EscLeavesNothingPickedAndSaysSo) {
  Touch("alpha.txt");
  unit_input::StartScript(Typed({kEsc}));
  const console::FilePick pick = console::PickFile("*.txt", kLines, kListRow, kListColumn);
  // An empty name alone does not say why nothing was picked. EscPressed tells a cancel apart from
  // a search that found nothing.
  EXPECT_TRUE(console::EscPressed());
  EXPECT_STREQ(pick.shown.chars, "");
  EXPECT_STREQ(pick.name.chars, "");
  EXPECT_EQ(unit_input::script.ranOut, 0);
}

TEST_F(PickFileTest, NoMatchReadsNoInputAndDrawsNothing) {
  Touch("other.dat");
  // An empty script turns any wait for input into a count in ranOut, so the zero below shows that
  // PickFile returned without asking for a key.
  unit_input::StartScript({});
  const console::FilePick pick = console::PickFile("*.txt", kLines, kListRow, kListColumn);
  EXPECT_STREQ(pick.shown.chars, "");
  EXPECT_STREQ(pick.name.chars, "");
  EXPECT_EQ(pick.readError, 0);
  EXPECT_EQ(unit_input::script.ranOut, 0);
  // Nine blanks where the top border would be: with nothing to list not even an empty frame
  // appears.
  EXPECT_EQ(unit_grid::Text(kFrameColumn, kFrameRow, 9), std::string(9, ' '));
}

TEST_F(PickFileTest, AMissingDirectoryGivesItsErrorAndNoNames) {
  unit_input::StartScript({});
  const console::FilePick pick = console::PickFile("missing/*.txt", kLines, kListRow, kListColumn);
  // A directory that cannot be read gives its errno value, while one that merely holds no match
  // gives 0. The names are empty in both cases, so readError is what a caller has to look at.
  EXPECT_EQ(pick.readError, ENOENT);
  EXPECT_STREQ(pick.shown.chars, "");
  EXPECT_STREQ(pick.name.chars, "");
  EXPECT_EQ(unit_input::script.ranOut, 0);
  EXPECT_EQ(unit_grid::Text(kFrameColumn, kFrameRow, 9), std::string(9, ' '));
}

}  // namespace
