// The bar menu driven by scripts of keys and mouse reports: what it answers, and the bar as it
// is left on the grid.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "console/console_state.h"
#include "console/keyboard.h"
#include "console/menu.h"
#include "console/pickers.h"
#include "fresh_console.h"
#include "grid_rows.h"
#include "scripted_input.h"

namespace {

using unit_input::Arrival;
using unit_input::Press;
using unit_input::Release;
using unit_input::Typed;

// Runs the console's bar menu against scripted input and checks its answer, the state it hands
// back and the cells it leaves on the grid. Table rows feed one parameterised test, which resets
// the console, sets colours, mouse and items, starts the script, and only then calls RunMenu;
// separate tests cover a bar with nothing to show, items with a key code, and the path of the
// cursor. Console, menu items and script are shared global state, so a test builds its own setup
// before the run and ends its script afterwards.
constexpr int kBarColumn = 3;
constexpr int kBarRow = 7;
constexpr int kShownCells = 20;  // columns 1 to 20 of the bar's row

// Used both to set up the menu and to decode the grid in BarMarks, so the two cannot drift apart.
constexpr console::MenuColors kColours = unit_console::kMainScreenColours;

// p: a plain blank the bar does not draw on, i: item, k: hot-key letter, s: the highlighted item.
std::string BarMarks() {
  // Reading starts at column 1, not at kBarColumn, so stray drawing in the two cells left of the
  // bar shows up too.
  return unit_grid::Marks(1, kBarRow, kShownCells,
                          {{console::kPlainAttribute, 'p'},
                           {console::MakeAttribute(kColours.itemFg, kColours.itemBg), 'i'},
                           {console::MakeAttribute(kColours.hotKeyFg, kColours.hotKeyBg), 'k'},
                           {console::MakeAttribute(kColours.selectedFg, kColours.selectedBg), 's'}});
}

// The three trailing flags have defaults, and rows are filled by position: a row that turns the
// mouse off must spell out the two flags before it.
struct MenuCase {
  const char* name;
  std::vector<std::string> labels;
  std::vector<Arrival> script;
  // The item's number counted from 1, or 0 when the menu ends without a pick.
  int result;
  bool escPressed;
  const char* text;   // the bar's row, columns 1 to 20
  const char* marks;  // see BarMarks
  bool hotKeySelects = true;
  bool firstLetterHotKey = true;
  bool mouse = true;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// MenuCase; a failure then prints the case name instead of raw bytes.
void PrintTo(const MenuCase& c, std::ostream* out) { *out << c.name; }

const std::vector<std::string> kThree = {"Alpha", "Beta", "Gamma"};
// With the bar at column 3, Alpha takes columns 3 to 7, Beta 9 to 12 and Gamma 14 to 18, with one
// undrawn blank between items. The click columns in the cases follow from this: 9 is the B of
// Beta, 13 the blank after it, and 2 lies before the bar.
constexpr char kThreeText[] = "  Alpha Beta Gamma  ";
constexpr char kOnAlpha[] = "ppSSSSSpkiiipkiiiipp";
constexpr char kOnBeta[] = "ppkiiiipSSSSpkiiiipp";
constexpr char kOnGamma[] = "ppkiiiipkiiipSSSSSpp";

// Its case puts Right and Enter directly behind these 600 reports in the same arrival, so the
// answer 2 shows that both keys got through.
std::string Flood() {
  // Right-button presses and releases off the bar: far more than the queue holds.
  return unit_input::Times(Press(1, 20, 2) + Release(1, 20, 2), 300);
}

// Must stay below kThree, which is built at run time and copied into these rows. Numbers count
// empty labels too: with Alpha, an empty label and Gamma, one Right from Alpha answers 3, not 2. A
// cancelled menu answers 0 but leaves the highlight where the keys took it, as the Esc cases show.
const MenuCase kCases[] = {
    {"EnterPicksTheFirstItem", kThree, Typed({"\r"}), 1, false, kThreeText, kOnAlpha},
    {"RightMovesToTheNextItem", kThree, Typed({unit_input::kRight, "\r"}), 2, false, kThreeText, kOnBeta},
    {"LeftWrapsToTheLastItem", kThree, Typed({unit_input::kLeft, "\r"}), 3, false, kThreeText, kOnGamma},
    {"RightWrapsToTheFirstItem", kThree,
     Typed({unit_input::kRight, unit_input::kRight, unit_input::kRight, "\r"}), 1, false, kThreeText, kOnAlpha},
    {"TabAndShiftTabMoveLikeRightAndLeft", kThree,
     Typed({unit_input::kTab, unit_input::kTab, unit_input::kShiftTab, "\r"}), 2, false, kThreeText, kOnBeta},
    {"UpDownHomeAndEndDoNothing", kThree,
     Typed({unit_input::kUp, unit_input::kDown, unit_input::kHome, unit_input::kEnd, "\r"}), 1, false, kThreeText,
     kOnAlpha},
    {"HotKeyPicksItsItem", kThree, Typed({"g"}), 3, false, kThreeText, kOnGamma},
    {"HotKeyInCapitals", kThree, Typed({"B"}), 2, false, kThreeText, kOnBeta},
    {"HotKeyOnlyMovesWhereItDoesNotSelect", kThree, Typed({"g", unit_input::kEsc}), 0, true, kThreeText, kOnGamma,
     false},
    {"OtherKeysDoNothing", kThree, Typed({"z", "7", "\r"}), 1, false, kThreeText, kOnAlpha},
    {"EscCancels", kThree, Typed({unit_input::kRight, unit_input::kEsc}), 0, true, kThreeText, kOnBeta},
    {"HotKeyAfterAnAmpersand", {"E&xit", "&Open"}, Typed({"o"}), 2, false, "  Exit Open         ",
     "ppikiipSSSSppppppppp", true, false},
    {"AmpersandHotKeyOfTheFirstItem", {"E&xit", "&Open"}, Typed({"X"}), 1, false, "  Exit Open         ",
     "ppSSSSpkiiippppppppp", true, false},
    {"EmptyItemTakesNoPlaceAndIsSkipped", {"Alpha", "", "Gamma"}, Typed({unit_input::kRight, "\r"}), 3, false,
     "  Alpha Gamma       ", "ppkiiiipSSSSSppppppp"},
    {"ClickPicksTheItemUnderIt", kThree, Typed({Press(9, kBarRow), Release(9, kBarRow)}), 2, false, kThreeText,
     kOnBeta},
    {"ClickOnTheBlankAfterAnItemPicksIt", kThree, Typed({Press(13, kBarRow), Release(13, kBarRow)}), 2, false,
     kThreeText, kOnBeta},
    {"ClickBeforeTheFirstItemPicksNothing", kThree,
     Typed({Press(2, kBarRow), Release(2, kBarRow), unit_input::kRight, unit_input::kRight, "\r"}), 3, false,
     kThreeText, kOnGamma},
    {"ClickOffTheBarPicksNothing", kThree, Typed({Press(9, kBarRow + 1), Release(9, kBarRow + 1), "\r"}), 1, false,
     kThreeText, kOnAlpha},
    {"RightButtonPicksNothing", kThree, Typed({Press(9, kBarRow, 2), Release(9, kBarRow, 2), "\r"}), 1, false,
     kThreeText, kOnAlpha},
    {"NoClicksWithoutAMouse", kThree, Typed({Press(9, kBarRow), Release(9, kBarRow), "\r"}), 1, false, kThreeText,
     kOnAlpha, true, true, false},
    {"AFloodOfMouseReportsNeverDropsAKey", kThree, {{unit_input::milliseconds(0), Flood() + unit_input::kRight + "\r"}},
     2, false, kThreeText, kOnBeta},
};

class BarMenu : public testing::TestWithParam<MenuCase> {
 protected:
  // Runs after a failed check as well, so a script does not reach into the next case.
  void TearDown() override { unit_input::EndScript(); }
};

TEST_P(BarMenu, AnswersAndLeavesTheBar) {
  const MenuCase& c = GetParam();
  unit_console::ResetConsole(80, 25, false);
  console::MenuColors colours = kColours;
  colours.hotKeySelects = c.hotKeySelects;
  colours.firstLetterHotKey = c.firstLetterHotKey;
  console::SetMenuColors(colours);
  // Presence is fixed by the case, not by whatever terminal the tests run on.
  console::mouse.detectionDone = true;
  console::mouse.present = c.mouse;
  console::SetColors(console::kBrightRed, console::kGreen);
  console::ClearMenuItems();
  // Key code 0 goes with each label, so the hot keys in these cases come from the label's text:
  // its first letter or the one after the ampersand.
  for (const std::string& label : c.labels) console::AddMenuItem(0, label.c_str());
  unit_input::StartScript(c.script);
  unit_input::CheckCursorAtEveryWait();
  // A place away from the bar, so that the check at the end can tell a restored cursor from one
  // left on an item.
  console::MoveCursor(40, 20);

  // The count includes empty labels, as the menu's numbering does.
  EXPECT_EQ(console::RunMenu(static_cast<int>(c.labels.size()), kBarColumn, kBarRow), c.result);
  EXPECT_EQ(console::EscPressed(), c.escPressed);
  EXPECT_EQ(unit_grid::Text(1, kBarRow, kShownCells), c.text);
  EXPECT_EQ(BarMarks(), c.marks);
  EXPECT_EQ(unit_input::script.ranOut, 0) << "the script ended before the menu did";
  // The menu gives back the pen and the cursor, and its end clears the shadow setting.
  EXPECT_EQ(console::state.foreground, console::kBrightRed);
  EXPECT_EQ(console::state.background, console::kGreen);
  EXPECT_FALSE(console::state.cursorHidden);
  EXPECT_FALSE(console::menuColors.shadow);
  // While it runs, the hidden cursor stands on the highlighted item whenever the menu waits; at
  // its end it is back where it was.
  EXPECT_EQ(unit_input::waitsOffHighlight, 0);
  EXPECT_EQ(console::state.cursorColumn, 40);
  EXPECT_EQ(console::state.cursorRow, 20);
}

// GoogleTest builds test names from these strings, so each case name must be unique and free of
// blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(Scripts, BarMenu, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The script is empty, so any attempt to read would count in ranOut; zero there shows that the
// menu returned before asking for input.
TEST(BarMenuItems, NoShownItemAnswersAtOnceWithoutReadingInput) {
  unit_console::ResetConsole(80, 25, false);
  console::ClearMenuItems();
  console::AddMenuItem(0, "");
  console::AddMenuItem(0, "");
  unit_input::StartScript({});
  EXPECT_EQ(console::RunMenu(2, kBarColumn, kBarRow), 0);
  EXPECT_EQ(unit_input::script.ranOut, 0);
  EXPECT_EQ(unit_grid::Text(1, kBarRow, kShownCells), std::string(kShownCells, ' '));
  unit_input::EndScript();
}

TEST(BarMenuItems, AHotKeyCodePicksItsItem) {
  unit_console::ResetConsole(80, 25, false);
  console::SetMenuColors(kColours);
  console::ClearMenuItems();
  console::AddMenuItem(0, "Alpha");
  // Beta is picked through its key code: the three scripted bytes have to be decoded to kKeyF2
  // before they match, and no letter of the label is typed.
  console::AddMenuItem(host::kKeyF2, "Beta");
  unit_input::StartScript(Typed({"\x1bOQ"}));  // F2
  EXPECT_EQ(console::RunMenu(2, kBarColumn, kBarRow), 2);
  unit_input::EndScript();
}

// A hot key that only highlights moves the cursor with the highlight: the waits after it find
// the cursor on the item it highlighted.
TEST(BarMenuItems, TheCursorFollowsAHotKeyThatOnlyHighlights) {
  unit_console::ResetConsole(80, 25, false);
  console::MenuColors colours = kColours;
  colours.hotKeySelects = false;
  console::SetMenuColors(colours);
  console::ClearMenuItems();
  for (const std::string& label : kThree) console::AddMenuItem(0, label.c_str());
  // The keys arrive apart from each other, so the menu has to wait between them and each stop of
  // the cursor can be recorded.
  unit_input::StartScript({{unit_input::milliseconds(50), "g"}, {unit_input::milliseconds(100), unit_input::kLeft},
                           {unit_input::milliseconds(200), "\r"}});
  std::vector<std::pair<int, int>> places;
  // A static pointer can be used in the lambda below without a capture. It is assigned separately
  // because a static is initialised only once, and a repeated run would otherwise keep the address
  // of a vector that is gone.
  static std::vector<std::pair<int, int>>* record = nullptr;
  record = &places;
  // Set after StartScript so that this source is the one in use; reading, waiting and the clock
  // still go to the script, with only the wait observed on the way.
  console::SetInputSource(console::InputSource{
      unit_input::ReadScripted,
      [](int timeoutMs) {
        std::pair<int, int> place{console::state.cursorColumn, console::state.cursorRow};
        // Repeated waits at one place count once, so the list does not depend on how often the
        // menu polls, while a wait at a wrong place would still add an entry.
        if (record->empty() || record->back() != place) record->push_back(place);
        return unit_input::WaitScripted(timeoutMs);
      },
      unit_input::NowScripted});
  EXPECT_EQ(console::RunMenu(3, kBarColumn, kBarRow), 2);
  // Start on Alpha, g to Gamma at 14, Left to Beta at 9, where Enter answers 2.
  const std::vector<std::pair<int, int>> expected = {{3, kBarRow}, {14, kBarRow}, {9, kBarRow}};
  EXPECT_EQ(places, expected);
  unit_input::EndScript();
}

}  // namespace
