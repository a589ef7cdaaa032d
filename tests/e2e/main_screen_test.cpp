// The main screen, cell by cell: the title, the three tool commands on row 2, the instructions,
// the framed mask menu with its shadow, the redraw after ESC, and the error line that follows a
// refused pick for exactly one pass.

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "harness/harness.h"
#include "kestro.h"

namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;

constexpr char kDefaultConfiguration[] = "Ted\r\nTed\r\nList\r\n";
constexpr char kTitle[] = "  Kestro helps EDIT Branovex files without running Telix\\Branovex  ";
constexpr char kInstructions1[] = "1) Pick search MASK below.     2) Use resulting menu & select a file to ";
constexpr char kInstructions2[] = "3) Edit, View, etc.    Check: Are editors, viewer listed above correct? ";
constexpr char kErrorLine[] = "Com,Exe,Zip or SLC selection ERROR";

struct BarItem {
  int column;
  const char* label;
};

constexpr BarItem kItems[] = {{3, "1(*.DIR"},       {11, "2(*.TXT"}, {19, "3(*.)"},
                              {25, "4(*.SLT"},      {33, "5(Branovex.*)"}, {47, "6(*.MSG"},
                              {55, "7(*.DOC"},      {63, "8(*.*)"},  {70, "X-eXit"}};

std::u32string Wide(const std::string& ascii) { return std::u32string(ascii.begin(), ascii.end()); }

struct Expected {
  char32_t ch = U' ';
  int fg = 15;
  int bg = 1;
};

// A whole screen as it should look; starts as the blank bright white on blue of a cleared screen.
struct Golden {
  Expected cells[kRows][kColumns];

  Expected& At(int column, int row) { return cells[row - 1][column - 1]; }
  const Expected& At(int column, int row) const { return cells[row - 1][column - 1]; }
  void Text(int column, int row, const std::u32string& text, int fg, int bg) {
    for (char32_t ch : text) At(column++, row) = Expected{ch, fg, bg};
  }
  // Colours change, characters stay: what a shadow does.
  void Recolour(int column, int row, int count, int fg, int bg) {
    for (int i = 0; i < count; ++i) {
      At(column + i, row).fg = fg;
      At(column + i, row).bg = bg;
    }
  }
};

struct Commands {
  const char* editor = "Ted";
  const char* ansi = "Ted";
  const char* viewer = "List";
};

Golden MainScreenGolden(bool errorLine, const Commands& commands = {}) {
  Golden g;
  g.Text(3, 1, Wide(kTitle), 11, 4);
  g.Text(2, 2, Wide(commands.editor), 9, 1);
  g.Text(27, 2, Wide(commands.ansi), 9, 1);
  g.Text(52, 2, Wide(commands.viewer), 9, 1);
  g.Text(2, 4, Wide(kInstructions1), 15, 1);
  g.Text(2, 5, Wide(kInstructions2), 15, 1);

  // The frame around the bar: columns 2 to 76, rows 6 to 8, blanked inside in cyan.
  for (int row = 6; row <= 8; ++row) {
    for (int column = 2; column <= 76; ++column) g.At(column, row) = Expected{U' ', 0, 3};
  }
  for (int column = 3; column <= 75; ++column) {
    g.At(column, 6) = Expected{U'─', 11, 3};
    g.At(column, 8) = Expected{U'─', 11, 3};
  }
  g.At(2, 6) = Expected{U'┌', 11, 3};
  g.At(76, 6) = Expected{U'┐', 11, 3};
  g.At(2, 7) = Expected{U'│', 11, 3};
  g.At(76, 7) = Expected{U'│', 11, 3};
  g.At(2, 8) = Expected{U'└', 11, 3};
  g.At(76, 8) = Expected{U'┘', 11, 3};
  g.Recolour(77, 7, 2, 8, 0);
  g.Recolour(77, 8, 2, 8, 0);
  g.Recolour(4, 9, 75, 8, 0);
  if (errorLine) g.Text(40, 9, Wide(kErrorLine), 15, 1);

  for (const BarItem& item : kItems) {
    g.Text(item.column, 7, Wide(item.label), 11, 1);
    g.At(item.column, 7).fg = 10;
    g.At(item.column, 7).bg = 0;
  }
  g.Text(kItems[0].column, 7, Wide(kItems[0].label), 14, 6);
  return g;
}

// "" when rows first..last match, else the differing cells (the first few) and the screen.
std::string CompareScreen(const e2e::Session& session, const Golden& golden, int first = 1,
                          int last = kRows) {
  std::ostringstream out;
  int differing = 0;
  for (int row = first; row <= last; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const Expected& want = golden.At(column, row);
      e2e::CellInfo got = session.Cell(column, row);
      char32_t ch = e2e::CellChar(got);
      if (ch == want.ch && got.fg == want.fg && got.bg == want.bg && !got.blink) continue;
      if (++differing <= 12) {
        out << "(" << column << "," << row << ") want '" << e2e::Utf8(want.ch) << "' "
            << e2e::DosColourName(want.fg) << " on " << e2e::DosColourName(want.bg) << ", got '"
            << e2e::Utf8(ch) << "' " << e2e::DosColourName(got.fg) << " on "
            << e2e::DosColourName(got.bg) << (got.blink ? " blinking" : "") << "\n";
      }
    }
  }
  if (differing == 0) return "";
  out << differing << " cells differ; the screen:\n" << session.ScreenText();
  return out.str();
}

struct Kestro : e2e::KestroSession {
  explicit Kestro(const std::string& configuration = kDefaultConfiguration) : KestroSession(configuration) {}

  // Waits until the screen matches, then reports what still differs.
  std::string Matches(const Golden& golden, int first = 1, int last = kRows) {
    session.WaitFor([&] { return CompareScreen(session, golden, first, last).empty(); }, e2e::kLongWaitMs);
    return CompareScreen(session, golden, first, last);
  }
};

TEST(MainScreenLayout, EveryCellOfTheFirstScreen) {
  Kestro kestro;
  ASSERT_NO_FATAL_FAILURE(kestro.Start());
  EXPECT_EQ(kestro.Matches(MainScreenGolden(false)), "");
  EXPECT_FALSE(kestro.session.CursorVisible()) << "the cursor shows while the menu waits";
}

TEST(MainScreenLayout, EscInTheMenuDrawsTheScreenAgainWithItemOneHighlighted) {
  Kestro kestro;
  ASSERT_NO_FATAL_FAILURE(kestro.Start());
  e2e::Session& session = kestro.session;
  session.SendKey(e2e::Key::Right);
  ASSERT_TRUE(session.WaitFor([&] { return session.Cell(12, 7).bg == 6; }, e2e::kLongWaitMs));
  session.SendKey(e2e::Key::Esc);
  ASSERT_TRUE(session.WaitFor([&] { return e2e::MainScreenShown(session) && session.Cell(12, 7).bg == 1; },
                              e2e::kLongWaitMs))
      << session.ScreenText();
  EXPECT_EQ(kestro.Matches(MainScreenGolden(false)), "");
  // Still running, and the new menu answers.
  session.SendKey(e2e::Key::Right);
  EXPECT_TRUE(session.WaitFor([&] { return session.Cell(12, 7).bg == 6; }, e2e::kLongWaitMs));
}

struct Segment {
  int column;
  int row;
  const char* text;
  int fg = 9;
};

struct CommandRowCase {
  const char* name;
  const char* configuration;
  // What rows 2 and 3 show, on blue; every other cell stays blank.
  std::vector<Segment> shown;
};

void PrintTo(const CommandRowCase& c, std::ostream* out) { *out << c.name; }

class MainScreenCommands : public testing::TestWithParam<CommandRowCase> {};

TEST_P(MainScreenCommands, RowTwoShowsTheCommandsAtTheirColumns) {
  Kestro kestro(GetParam().configuration);
  ASSERT_NO_FATAL_FAILURE(kestro.Start());
  Golden golden;
  for (const Segment& segment : GetParam().shown) {
    golden.Text(segment.column, segment.row, Wide(segment.text), segment.fg, 1);
  }
  EXPECT_EQ(kestro.Matches(golden, 2, 3), "");
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, MainScreenCommands,
    testing::Values(
        CommandRowCase{"Default", kDefaultConfiguration, {{2, 2, "Ted"}, {27, 2, "Ted"}, {52, 2, "List"}}},
        // 28 characters from column 2 reach column 29; the next command covers 27 to 30.
        CommandRowCase{"LongCommandIsPartlyOverwritten",
                       "abcdefghijklmnopqrstuvwxyz12\r\nAnsi\r\nList\r\n",
                       {{2, 2, "abcdefghijklmnopqrstuvwxy"}, {27, 2, "Ansi"}, {52, 2, "List"}}},
        // A line of only a colour tag is not empty, so nothing fills it, and it shows nothing.
        CommandRowCase{"TagOnlyCommandLeavesItsPlaceBlank",
                       "abcdefghijklmnopqrstuvwxyz12\r\n<blue>\r\nList\r\n",
                       {{2, 2, "abcdefghijklmnopqrstuvwxyz12"}, {52, 2, "List"}}},
        // 35 characters from column 52: 29 fit on row 2, the rest wraps onto row 3.
        CommandRowCase{"ViewerWrapsOntoRowThree",
                       "Ted\r\nTed\r\n0123456789ABCDEFGHIJKLMNOPQRSTUVWXY\r\n",
                       {{2, 2, "Ted"},
                        {27, 2, "Ted"},
                        {52, 2, "0123456789ABCDEFGHIJKLMNOPQRS"},
                        {1, 3, "TUVWXY"}}},
        // A tag inside a command changes the colour up to that command's end only.
        CommandRowCase{"TagInsideACommand",
                       "Te<red>d\r\nTed\r\nList\r\n",
                       {{2, 2, "Te"}, {4, 2, "d", 4}, {27, 2, "Ted"}, {52, 2, "List"}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct GuardCase {
  const char* name;
  std::vector<const char*> files;
  const char* key;  // the mask item
  int visibleRows;
  const char* pick;
  bool refused;
};

void PrintTo(const GuardCase& c, std::ostream* out) { *out << c.name; }

class MainScreenGuard : public testing::TestWithParam<GuardCase> {};

// The tool command writes the name it gets into a file, so a run of the tool can be seen.
constexpr char kRecordingConfiguration[] = "echo >picked.out\r\nTed\r\nList\r\n";

TEST_P(MainScreenGuard, RefusedPickShowsTheErrorLineForOnePass) {
  const GuardCase& c = GetParam();
  Kestro kestro(kRecordingConfiguration);
  for (const char* file : c.files) kestro.dir.Write(file, "data\r\n");
  ASSERT_NO_FATAL_FAILURE(kestro.Start());
  e2e::Session& session = kestro.session;

  ASSERT_TRUE(e2e::OpenList(session, c.key));
  ASSERT_TRUE(session.WaitForQuiet(100, e2e::kLongWaitMs));
  std::vector<std::string> names = e2e::ListLines(session, c.visibleRows);
  int line = 0;
  while (line < c.visibleRows && names[static_cast<std::size_t>(line)] != c.pick) ++line;
  ASSERT_LT(line, c.visibleRows) << c.pick << " is not listed:\n" << session.ScreenText();
  std::string keys;
  for (int i = 0; i < line; ++i) keys += e2e::KeySequence(e2e::Key::Down);
  session.SendBytes(keys);
  ASSERT_TRUE(session.WaitFor([&] { return session.Cell(12, 12 + line).bg == 6; }, e2e::kLongWaitMs));
  session.SendKey(e2e::Key::Enter);

  Commands commands;
  commands.editor = "echo >picked.out";
  if (!c.refused) {
    ASSERT_TRUE(session.WaitForText(1, 25, e2e::kRow25Prompt, e2e::kLongWaitMs)) << session.ScreenText();
    EXPECT_EQ(kestro.dir.Read("picked.out"), "./" + std::string(c.pick) + "\n");
    session.SendText("a");
    ASSERT_TRUE(e2e::WaitMainScreen(session));
    EXPECT_EQ(kestro.Matches(MainScreenGolden(false, commands)), "");
    return;
  }

  ASSERT_TRUE(session.WaitFor(
      [&] { return session.TextAt(40, 9, 34) == kErrorLine && e2e::MainScreenShown(session); }, e2e::kLongWaitMs))
      << session.ScreenText();
  EXPECT_EQ(kestro.Matches(MainScreenGolden(true, commands)), "");
  EXPECT_FALSE(kestro.dir.Exists("picked.out")) << "the tool ran on a refused name";

  session.SendKey(e2e::Key::Esc);
  ASSERT_TRUE(session.WaitFor([&] { return session.TextAt(40, 9, 3) == "   " && e2e::MainScreenShown(session); },
                              e2e::kLongWaitMs))
      << session.ScreenText();
  EXPECT_EQ(kestro.Matches(MainScreenGolden(false, commands)), "");
}

INSTANTIATE_TEST_SUITE_P(
    Picks, MainScreenGuard,
    testing::Values(GuardCase{"BranovexExeUnderItemFive", {"BRANOVEX.EXE"}, "5", 5, "BRANOVEX.EXE", true},
                    GuardCase{"LowerCaseZipUnderItemEight", {"x.zip", "notes.txt"}, "8", 8, "x.zip", true},
                    // The guard looks for ".COM" anywhere in the name, not only at its end.
                    GuardCase{"ComInsideTheNameUnderItemEight", {"notes.com.bak"}, "8", 8, "notes.com.bak", true},
                    // Item 2 has no guard: the name goes to the editor as it is.
                    GuardCase{"NoGuardUnderItemTwo", {"setup.exe.txt"}, "2", 5, "setup.exe.txt", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Keys typed before the screen is drawn again must not choose an item of the new menu.
TEST(MainScreenLayout, KeysTypedAheadOfTheMenuAreDiscarded) {
  Kestro kestro(kRecordingConfiguration);
  kestro.dir.Write("notes.txt", "data\r\n");
  ASSERT_NO_FATAL_FAILURE(kestro.Start());
  e2e::Session& session = kestro.session;
  ASSERT_TRUE(e2e::OpenList(session, "2"));
  session.SendKey(e2e::Key::Enter);
  ASSERT_TRUE(session.WaitForText(1, 25, e2e::kRow25Prompt, e2e::kLongWaitMs)) << session.ScreenText();
  // "a" answers the prompt; "8" comes with it, before the main screen's pass begins.
  session.SendText("a8");
  ASSERT_TRUE(e2e::WaitMainScreen(session));
  session.SendKey(e2e::Key::Right);
  ASSERT_TRUE(session.WaitFor([&] { return session.Cell(12, 7).bg == 6; }, e2e::kLongWaitMs))
      << session.ScreenText();
  EXPECT_EQ(session.TextAt(10, 23, 21), std::string(21, ' ')) << "the typed-ahead 8 opened a list";
  EXPECT_NE(e2e::CellChar(session.Cell(11, 11)), U'┌');
}

}  // namespace
