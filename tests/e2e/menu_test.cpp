// The mask menu: moving the highlight with the arrows and Tab, the hot keys, the mouse, and how
// little a highlight move sends to the terminal.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "harness/harness.h"
#include "kestro.h"

namespace {

constexpr int kItemCount = 9;

struct BarItem {
  int column;
  const char* label;
};

constexpr BarItem kItems[kItemCount] = {{3, "1(*.DIR"},  {11, "2(*.TXT"},       {19, "3(*.)"},
                                        {25, "4(*.SLT"}, {33, "5(Branovex.*)"}, {47, "6(*.MSG"},
                                        {55, "7(*.DOC"}, {63, "8(*.*)"},        {70, "X-eXit"}};

// One file for each mask, matched by that mask alone (besides "*.*").
const std::vector<std::string> kMaskFiles = {"a.dir", "b.txt",  "cnoext", "d.slt",
                                             "branovex.dat", "e.msg", "f.doc"};

struct Kestro : e2e::KestroSession {
  explicit Kestro(const std::vector<std::string>& files = {}) : KestroSession("Ted\r\nTed\r\nList\r\n", files) {}
};

// "" when exactly item `highlighted` (0-based) is highlighted and every other item is drawn
// plainly: its first character bright green on black, the rest bright cyan on blue.
std::string CheckBar(const e2e::Session& session, int highlighted, int highlightBg = e2e::kHighlightBg) {
  std::string problems;
  for (int i = 0; i < kItemCount; ++i) {
    const BarItem& item = kItems[i];
    int length = static_cast<int>(std::string(item.label).size());
    if (session.TextAt(item.column, 7, length) != item.label) {
      problems += std::string("item ") + item.label + " not shown\n";
      continue;
    }
    if (i == highlighted) {
      std::string diff = e2e::CompareColours(session, item.column, 7, length, 14, highlightBg);
      if (!diff.empty()) problems += std::string(item.label) + " not highlighted: " + diff + "\n";
    } else {
      std::string diff = e2e::CompareColours(session, item.column, 7, 1, 10, 0) +
                         e2e::CompareColours(session, item.column + 1, 7, length - 1, 11, 1);
      if (!diff.empty()) problems += std::string(item.label) + " not plain: " + diff + "\n";
    }
  }
  return problems;
}

struct Step {
  e2e::Key key;
  const char* text;  // sent instead of the key when set
  int highlighted;   // the item highlighted afterwards, 0-based
};

struct MoveCase {
  const char* name;
  std::vector<Step> steps;
};

void PrintTo(const MoveCase& c, std::ostream* out) { *out << c.name; }

class MaskMenuMoves : public testing::TestWithParam<MoveCase> {};

// Keys are read in order, so a key that must change nothing is followed by one that moves: a
// wrong effect of the first shows in the highlight after the second.
TEST_P(MaskMenuMoves, HighlightFollowsTheKeys) {
  Kestro kestro;
  ASSERT_NO_FATAL_FAILURE(kestro.Start());
  e2e::Session& session = kestro.session;
  ASSERT_EQ(CheckBar(session, 0), "");
  int number = 0;
  for (const Step& step : GetParam().steps) {
    ++number;
    if (step.text != nullptr) {
      session.SendText(step.text);
    } else {
      session.SendKey(step.key);
    }
    ASSERT_TRUE(session.WaitFor([&] { return CheckBar(session, step.highlighted).empty(); }, e2e::kLongWaitMs))
        << "after step " << number << ":\n"
        << CheckBar(session, step.highlighted) << session.ScreenText();
  }
  EXPECT_TRUE(session.MouseMode() != 0);
}

constexpr e2e::Key kNoKey = e2e::Key::Enter;  // unused when a step sends text

INSTANTIATE_TEST_SUITE_P(
    Keys, MaskMenuMoves,
    testing::Values(
        MoveCase{"RightAndTabGoRight", {{e2e::Key::Right, nullptr, 1}, {e2e::Key::Tab, nullptr, 2}}},
        MoveCase{"LeftAndShiftTabGoLeft",
                 {{e2e::Key::Right, nullptr, 1},
                  {e2e::Key::Right, nullptr, 2},
                  {e2e::Key::Left, nullptr, 1},
                  {e2e::Key::ShiftTab, nullptr, 0}}},
        MoveCase{"LeftOnTheFirstWrapsToExit", {{e2e::Key::Left, nullptr, 8}}},
        MoveCase{"ShiftTabOnTheFirstWrapsToExit", {{e2e::Key::ShiftTab, nullptr, 8}}},
        MoveCase{"RightOnExitWrapsToTheFirst", {{e2e::Key::Left, nullptr, 8}, {e2e::Key::Right, nullptr, 0}}},
        MoveCase{"TabOnExitWrapsToTheFirst", {{e2e::Key::ShiftTab, nullptr, 8}, {e2e::Key::Tab, nullptr, 0}}},
        MoveCase{"UpDownHomeEndChangeNothing",
                 {{e2e::Key::Up, nullptr, 0},
                  {e2e::Key::Down, nullptr, 0},
                  {e2e::Key::Right, nullptr, 1},
                  {e2e::Key::Home, nullptr, 1},
                  {e2e::Key::End, nullptr, 1},
                  {e2e::Key::Left, nullptr, 0},
                  {e2e::Key::End, nullptr, 0},
                  {e2e::Key::Right, nullptr, 1}}},
        // Keys that are no item's hot key neither move nor choose.
        MoveCase{"KeysOfNoItemChangeNothing",
                 {{kNoKey, "9", 0}, {kNoKey, "z", 0}, {kNoKey, "(", 0}, {e2e::Key::Right, nullptr, 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The names the file list shows, sorted; blank lines dropped.
std::vector<std::string> ListedNames(const e2e::Session& session, int lines) {
  std::vector<std::string> names;
  for (const std::string& line : e2e::ListLines(session, lines)) {
    if (!line.empty()) names.push_back(line);
  }
  std::sort(names.begin(), names.end());
  return names;
}

struct HotKeyCase {
  const char* name;
  std::string keys;
  int visibleRows;
  std::vector<std::string> listed;  // sorted
};

void PrintTo(const HotKeyCase& c, std::ostream* out) { *out << c.name; }

class MaskMenuHotKeys : public testing::TestWithParam<HotKeyCase> {};

TEST_P(MaskMenuHotKeys, DigitOpensTheListOfItsMaskAtOnce) {
  const HotKeyCase& c = GetParam();
  Kestro kestro(kMaskFiles);
  ASSERT_NO_FATAL_FAILURE(kestro.Start());
  e2e::Session& session = kestro.session;
  session.SendBytes(c.keys);
  ASSERT_TRUE(session.WaitFor([&] { return e2e::ListFrameShown(session, c.visibleRows); }, e2e::kLongWaitMs))
      << session.ScreenText();
  ASSERT_TRUE(session.WaitFor([&] { return ListedNames(session, c.visibleRows) == c.listed; }, e2e::kLongWaitMs))
      << session.ScreenText();
  EXPECT_EQ(session.TextAt(10, 23, 21), "Press ESC for No File");
}

const std::string kRight = "\x1b[C";

INSTANTIATE_TEST_SUITE_P(
    Masks, MaskMenuHotKeys,
    testing::Values(HotKeyCase{"One", "1", 5, {"a.dir"}}, HotKeyCase{"Two", "2", 5, {"b.txt"}},
                    HotKeyCase{"Three", "3", 5, {"cnoext"}}, HotKeyCase{"Four", "4", 5, {"d.slt"}},
                    HotKeyCase{"Five", "5", 5, {"branovex.dat"}}, HotKeyCase{"Six", "6", 5, {"e.msg"}},
                    HotKeyCase{"Seven", "7", 5, {"f.doc"}},
                    HotKeyCase{"Eight", "8", 8,
                               {"a.dir", "b.txt", "branovex.dat", "cnoext", "d.slt", "e.msg", "f.doc",
                                "vorlix.cnf"}},
                    // The search for a hot key goes round from the highlighted item.
                    HotKeyCase{"OneWithTheHighlightFurtherRight", kRight + kRight + kRight + "1", 5, {"a.dir"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MaskMenuHotKeys, XWithTheHighlightElsewhereClosesWithCodeZero) {
  Kestro kestro;
  ASSERT_NO_FATAL_FAILURE(kestro.Start());
  e2e::Session& session = kestro.session;
  session.SendKey(e2e::Key::Right);
  ASSERT_TRUE(session.WaitFor([&] { return CheckBar(session, 1).empty(); }, e2e::kLongWaitMs));
  session.SendText("x");
  ASSERT_NO_FATAL_FAILURE(e2e::ExpectExitCode(session, 0));
  EXPECT_EQ(session.TextAt(8, 1, 7), "Kestro:");
}

// Whether every character the bytes print lands on the given row, from the cursor's row at the
// start (0: unknown): the row is followed through cursor positioning (CSI row;column H or f); a
// line feed or another vertical move loses it.
bool PrintsOnlyOnRow(const std::string& bytes, int row, int startRow, std::string& why) {
  int current = startRow;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == '\n' || c == '\v' || c == '\f') {
      current = 0;
      continue;
    }
    if (c == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[end])) ||
                                    bytes[end] == ';' || bytes[end] == '?')) {
        ++end;
      }
      if (end >= bytes.size()) break;
      std::string parameters = bytes.substr(i + 2, end - i - 2);
      char final = bytes[end];
      if (final == 'H' || final == 'f') {
        current = parameters.empty() ? 1 : std::atoi(parameters.c_str());
      } else if (final == 'A' || final == 'B' || final == 'E' || final == 'F' || final == 'd') {
        current = 0;
      } else if (final == 'J' || final == 'K' || final == 'S' || final == 'T' || final == 'L' || final == 'M') {
        why = std::string("erase or scroll: CSI ") + parameters + final;
        return false;
      }
      i = end;
      continue;
    }
    if (c >= 0x20 && current != row) {
      why = "a character printed on row " + std::to_string(current) + " (0: unknown)";
      return false;
    }
  }
  return true;
}

TEST(MaskMenuOutput, AHighlightMoveSendsOnlyTheTwoItemsThatChanged) {
  Kestro kestro;
  // In the 16 palette colours (an xterm entry of 8 colours, on a terminal that does not answer
  // the colour questions); the other colour modes have tests of their own.
  e2e::RunOptions options = kestro.Options();
  options.env.push_back({"TERM", "xterm"});
  options.answersStatusQuestions = false;
  e2e::Session& session = kestro.session;
  ASSERT_TRUE(session.Start(options)) << session.LastError();
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  ASSERT_TRUE(session.WaitForQuiet(300, e2e::kLongWaitMs));
  ASSERT_EQ(session.Cursor(), std::make_pair(kItems[0].column, 7));
  session.MarkOutput();
  session.SendKey(e2e::Key::Right);
  // In 16 colours brown goes out as ANSI red, which shows as DOS red (4).
  ASSERT_TRUE(session.WaitFor([&] { return CheckBar(session, 1, 4).empty(); }, e2e::kLongWaitMs));
  ASSERT_TRUE(session.WaitForInputHandled(300, e2e::kLongWaitMs));
  std::string sent = session.OutputSinceMark();
  EXPECT_LE(sent.size(), 64u) << e2e::Printable(sent);
  EXPECT_NE(sent.find("(*.DIR"), std::string::npos) << e2e::Printable(sent);
  EXPECT_NE(sent.find("2(*.TXT"), std::string::npos) << e2e::Printable(sent);
  for (int i = 2; i < kItemCount; ++i) {
    EXPECT_EQ(sent.find(kItems[i].label + 1), std::string::npos)
        << kItems[i].label << ": " << e2e::Printable(sent);
  }
  // The move starts from the cursor on the highlighted first item, and ends with it on the
  // second.
  std::string why;
  EXPECT_TRUE(PrintsOnlyOnRow(sent, 7, 7, why)) << why << ": " << e2e::Printable(sent);
  EXPECT_EQ(session.Cursor(), std::make_pair(kItems[1].column, 7));
}

struct ClickCase {
  const char* name;
  int column;
  const char* opensList;  // the one name of the list it opens; null: the program ends
};

void PrintTo(const ClickCase& c, std::ostream* out) { *out << c.name; }

class MaskMenuMouse : public testing::TestWithParam<ClickCase> {};

TEST_P(MaskMenuMouse, ClickChoosesTheItemUnderIt) {
  const ClickCase& c = GetParam();
  Kestro kestro(kMaskFiles);
  ASSERT_NO_FATAL_FAILURE(kestro.Start());
  e2e::Session& session = kestro.session;
  if (c.opensList == nullptr) {
    // The press alone chooses; a release sent after the end would only be echoed by the pty.
    session.SendMousePress(c.column, 7);
    ASSERT_NO_FATAL_FAILURE(e2e::ExpectExitCode(session, 0));
    // The closing screen: its notice on bright white and blue, the shell's rows below it.
    EXPECT_EQ(e2e::CompareColours(session, 1, 1, 80, 15, 1), "");
    EXPECT_EQ(e2e::ParkProblem(session, 2), "");
    return;
  }
  session.SendClick(c.column, 7);
  ASSERT_TRUE(session.WaitFor([&] { return e2e::ListFrameShown(session, 5); }, e2e::kLongWaitMs))
      << session.ScreenText();
  ASSERT_TRUE(session.WaitFor([&] { return ListedNames(session, 5) == std::vector<std::string>{c.opensList}; },
                              e2e::kLongWaitMs))
      << session.ScreenText();
}

INSTANTIATE_TEST_SUITE_P(
    Clicks, MaskMenuMouse,
    testing::Values(ClickCase{"OnExit", 71, nullptr},
                    ClickCase{"OnTheFirstColumnOfItemFour", 25, "d.slt"},
                    ClickCase{"InsideItemFive", 40, "branovex.dat"},
                    // An item takes a press up to the column after its last character.
                    ClickCase{"OnTheColumnAfterItemTwo", 18, "b.txt"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
