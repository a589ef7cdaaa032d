// The screen operations drawn into the in-memory grid: colour tags and the tilde rule of
// WriteText, the teletype of WritePlain, WriteName, the colour pairs, and frames with
// their shadow.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/menu_colors.h"
#include "console/render.h"
#include "console/screen.h"
#include "fresh_console.h"
#include "host/terminal.h"

namespace {

using console::state;

constexpr int kColumns = 80;
constexpr int kRows = 25;

// The grid's cell itself, for the cases that lay out a grid before the operation under test.
console::Cell& GridCell(int column, int row) {
  return state.cells[static_cast<std::size_t>((row - 1) * kColumns + (column - 1))];
}

bool DiscardOutput(const char*, std::size_t) { return true; }

// A fresh 80 x 25 grid of light grey blanks, the start state of the console and the menu
// settings, and nothing queued for the terminal.
void FreshScreen(bool monochrome = false) { unit_console::ResetConsole(kColumns, kRows, monochrome); }

// The characters of count cells from (column, row) on.
std::string Chars(int column, int row, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += static_cast<char>(GridCell(column + i, row).character);
  return out;
}

std::string RowText(int row) { return Chars(1, row, kColumns); }

int AttributeAt(int column, int row) { return GridCell(column, row).attribute; }

int Attribute(int foreground, int background, bool blink = false) {
  return background * 16 + foreground + (blink ? 128 : 0);
}

// Every row gets its own mark in column 1, so that a scroll shows which row went where.
void MarkRows() {
  for (int row = 1; row <= kRows; ++row) {
    GridCell(1, row).character = static_cast<std::uint8_t>('A' + row - 1);
    GridCell(2, row).character = static_cast<std::uint8_t>('a' + row - 1);
  }
}

void ExpectCursorAt(int column, int row) {
  EXPECT_EQ(state.cursorColumn, column);
  EXPECT_EQ(state.cursorRow, row);
}

class ConsoleScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::SetOutputSink(DiscardOutput);
    FreshScreen();
    console::Flush();  // whatever earlier tests left queued
  }
  void TearDown() override {
    console::Flush();
    host::SetOutputSink(nullptr);
    FreshScreen();
  }
};

using Writer = void (*)(const char*);
void WithText(const char* text) { console::WriteText(text); }
void WithPlain(const char* text) { console::WritePlain(text); }

struct NamedWriter {
  const char* name;
  Writer write;
};
const NamedWriter kBothWriters[] = {{"WriteText", WithText}, {"WritePlain", WithPlain}};

// ---------------------------------------------------------------------------------------
// WriteText: colour tags

struct TagCase {
  std::string text;  // tags, then the one character X
  bool monochrome;
  int baseFg, baseBg;
  int fg, bg;
  bool blink;
};

void CheckTagCase(const TagCase& c) {
  SCOPED_TRACE(c.text + (c.monochrome ? " (monochrome)" : " (colour)"));
  FreshScreen(c.monochrome);
  console::ClearScreen(c.baseFg, c.baseBg);
  console::MoveCursor(1, 1);
  console::WriteText(c.text.c_str());
  EXPECT_EQ(Chars(1, 1, 2), "X ");  // a tag writes nothing
  ExpectCursorAt(2, 1);
  EXPECT_EQ(AttributeAt(1, 1), Attribute(c.fg, c.bg, c.blink));
}

TEST_F(ConsoleScreenTest, ColourTagsSetTheForeground) {
  struct ColourTag {
    const char* name;
    int colour;
    int monochromeColour;  // only normal and bright on a monochrome display
  };
  const ColourTag tags[] = {
      {"black", 0, 0},          {"blue", 1, 7},           {"green", 2, 7},
      {"cyan", 3, 7},           {"red", 4, 7},            {"magenta", 5, 7},
      {"brown", 6, 7},          {"white", 7, 7},          {"gray", 8, 7},
      {"bright blue", 9, 15},   {"bright green", 10, 15}, {"bright cyan", 11, 15},
      {"bright red", 12, 15},   {"bright magenta", 13, 15}, {"yellow", 14, 15},
      {"bright white", 15, 15},
  };
  for (const ColourTag& tag : tags) {
    const std::string text = std::string("<") + tag.name + ">X";
    // The background stays the line's own.
    CheckTagCase({text, false, 7, 1, tag.colour, 1, false});
    CheckTagCase({text, true, 7, 1, tag.monochromeColour, 1, false});
  }
}

TEST_F(ConsoleScreenTest, AttributeTags) {
  const TagCase cases[] = {
      {"<bold>X", false, 7, 1, 15, 1, false},
      {"<bold>X", false, 2, 0, 10, 0, false},
      {"<blue><bold>X", false, 7, 1, 9, 1, false},
      {"<bright red><bold>X", false, 7, 1, 12, 1, false},
      {"<bold>X", true, 7, 1, 15, 1, false},
      {"<blink>X", false, 7, 1, 7, 1, true},
      {"<blink>X", true, 7, 0, 7, 0, true},
      {"<highlight>X", false, 14, 1, 15, 0, false},
      {"<highlight>X", true, 7, 1, 15, 0, false},
      {"<red><blink><normal>X", false, 14, 1, 14, 1, false},
      {"<highlight><normal>X", true, 7, 1, 7, 1, false},
      {"<underline>X", false, 14, 1, 14, 1, false},  // no underline in colour
      {"<underline>X", true, 7, 0, 1, 1, false},
      {"<reverse>X", false, 7, 0, 0, 7, false},
      {"<reverse>X", true, 7, 0, 0, 7, false},
      {"<white><reverse>X", false, 7, 0, 0, 7, false},
      // Not light grey on black: only the background turns light grey.
      {"<reverse>X", false, 14, 1, 14, 7, false},
      {"<red><reverse>X", false, 7, 0, 4, 7, false},
      // Reverse makes the background in force the base background that "normal" goes back to.
      {"<highlight><reverse><normal>X", false, 14, 1, 14, 0, false},
      {"<reverse><normal>X", false, 7, 1, 7, 1, false},
  };
  for (const TagCase& c : cases) CheckTagCase(c);
}

TEST_F(ConsoleScreenTest, TagNamesIgnoreCase) {
  const TagCase cases[] = {
      {"<Bright Cyan>X", false, 7, 1, 11, 1, false},
      {"<RED>X", false, 7, 1, 4, 1, false},
      {"<YeLLoW>X", false, 7, 1, 14, 1, false},
      {"<Bold>X", false, 2, 1, 10, 1, false},
      {"<BLINK>X", false, 7, 1, 7, 1, true},
      {"<HighLight>X", false, 7, 1, 15, 0, false},
      {"<Bright Cyan>X", true, 7, 1, 15, 1, false},
  };
  for (const TagCase& c : cases) CheckTagCase(c);
}

TEST_F(ConsoleScreenTest, TextThatIsNoTagShowsAsTyped) {
  setenv("KESTRO_CS_VALUE", "value", 1);
  struct Case {
    const char* text;
    std::string shown;
  };
  const Case cases[] = {
      {"<bright  cyan>", "<bright  cyan>"},  // two blanks: no tag of the table
      {"a<b", "a<b"},
      {"a<b c>d", "a<b c>d"},
      {"<red", "<red"},
      {"x<>y", "x<>y"},
      {"<purple>z", "<purple>z"},
      {"~<red>X", "<red>X"},
      {"~<red", "<red"},
      {"~65", "A"},
      {"~65~66", "AB"},
      {"~~x", "~x"},
      {"%KESTRO_CS_VALUE%!", "value!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FreshScreen();
    console::ClearScreen(14, 1);
    console::MoveCursor(3, 2);
    console::WriteText(c.text);
    const int length = static_cast<int>(c.shown.size());
    EXPECT_EQ(Chars(3, 2, length + 1), c.shown + " ");
    ExpectCursorAt(3 + length, 2);
    for (int i = 0; i < length; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(AttributeAt(3 + i, 2), 0x1E);  // no colour change
    }
  }
  unsetenv("KESTRO_CS_VALUE");
}

// Several calls on one line: each step is a WriteText of one visible character, or a reset.
TEST_F(ConsoleScreenTest, TagColoursLastUntilReset) {
  constexpr const char* kReset = nullptr;
  struct Case {
    const char* name;
    int baseFg, baseBg;
    std::vector<const char*> steps;
    std::vector<int> attributes;  // of the characters, in the order written
  };
  const Case cases[] = {
      {"a second call goes on in the tag's colour", 7, 1, {"<red>a", "b"}, {0x14, 0x14}},
      {"blink goes on", 7, 1, {"<blink>a", "b"}, {0x97, 0x97}},
      {"highlight goes on", 14, 1, {"<highlight>a", "b"}, {0x0F, 0x0F}},
      {"reset brings back the base pair with blink off", 7, 1, {"<red><blink>a", kReset, "b"},
       {0x94, 0x17}},
      {"reset after highlight", 14, 1, {"<highlight>a", "b", kReset, "c"}, {0x0F, 0x0F, 0x1E}},
      // In reverse mode the next call turns a light grey foreground into black.
      {"reverse mode at the next call", 7, 0, {"<reverse><white>a", "b"}, {0x77, 0x70}},
      {"reset ends reverse mode", 7, 0, {"<reverse><white>a", kReset, "b", "c"},
       {0x77, 0x07, 0x07}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshScreen();
    console::ClearScreen(c.baseFg, c.baseBg);
    for (const char* step : c.steps) {
      if (step == kReset) {
        console::ResetTextColors();
      } else {
        console::WriteText(step);
      }
    }
    for (std::size_t i = 0; i < c.attributes.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(GridCell(static_cast<int>(i) + 1, 1).character, static_cast<int>('a' + i));
      EXPECT_EQ(AttributeAt(static_cast<int>(i) + 1, 1), c.attributes[i]);
    }
  }
}

TEST_F(ConsoleScreenTest, ResetTextColorsClearsBlinkAndReverse) {
  console::SetColors(7, 0);
  console::WriteText("<reverse><blink>");
  EXPECT_TRUE(state.reverse);
  EXPECT_TRUE(state.blink);
  console::ResetTextColors();
  EXPECT_FALSE(state.reverse);
  EXPECT_FALSE(state.blink);
  EXPECT_FALSE(state.baseForegroundTaken);
  EXPECT_EQ(state.foreground, 7);
  EXPECT_EQ(state.background, 0);
}

// The first WriteText after SetColors or ResetTextColors makes the foreground in force the
// one "normal" goes back to; later calls leave it alone.
TEST_F(ConsoleScreenTest, BaseForegroundIsTakenOnce) {
  struct Case {
    const char* name;
    bool writeFirst;  // a WriteText before the foreground changes behind the line's back
    void (*clearFlag)();
    int expected;
  };
  const Case cases[] = {
      {"not taken yet: the foreground in force becomes the base", false, nullptr, 0x1C},
      {"taken: the base stays", true, nullptr, 0x17},
      {"SetColors clears the flag", true, [] { console::SetColors(7, 1); }, 0x1C},
      {"ResetTextColors clears the flag", true, [] { console::ResetTextColors(); }, 0x1C},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshScreen();
    console::SetColors(7, 1);
    EXPECT_FALSE(state.baseForegroundTaken);
    if (c.writeFirst) {
      console::WriteText("");
      EXPECT_TRUE(state.baseForegroundTaken);
    }
    if (c.clearFlag != nullptr) c.clearFlag();
    // As a menu does when it puts its saved pair back.
    state.foreground = 12;
    console::WriteText("<red><normal>a");
    EXPECT_EQ(AttributeAt(1, 1), c.expected);
  }
}

// ---------------------------------------------------------------------------------------
// Line ends, wrapping and scrolling

TEST_F(ConsoleScreenTest, TeletypeControlsInBothWriters) {
  struct Case {
    const char* text;
    std::string row1, row2;  // the first six cells of rows 1 and 2
    int column, row;         // cursor afterwards
  };
  const Case cases[] = {
      {"abc\rX", "Xbc   ", "      ", 2, 1},
      {"ab\ncd", "ab    ", "  cd  ", 5, 2},  // LF goes down, not back
      {"ab\r\ncd", "ab    ", "cd    ", 3, 2},
      {"abc\b\bX", "aXc   ", "      ", 3, 1},
      {"\bX", "X     ", "      ", 2, 1},  // BS in column 1 stays there
      {"a\aB", "aB    ", "      ", 3, 1},  // the bell writes nothing
  };
  for (const NamedWriter& writer : kBothWriters) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(writer.name) + ": " + c.text);
      FreshScreen();
      writer.write(c.text);
      EXPECT_EQ(Chars(1, 1, 6), c.row1);
      EXPECT_EQ(Chars(1, 2, 6), c.row2);
      ExpectCursorAt(c.column, c.row);
    }
  }
}

TEST_F(ConsoleScreenTest, TextPastTheLastColumnGoesOnInTheNextRow) {
  for (const NamedWriter& writer : kBothWriters) {
    SCOPED_TRACE(writer.name);
    FreshScreen();
    console::MoveCursor(79, 1);
    writer.write("abcd");
    EXPECT_EQ(Chars(79, 1, 2), "ab");
    EXPECT_EQ(Chars(1, 2, 3), "cd ");
    ExpectCursorAt(3, 2);
  }
}

TEST_F(ConsoleScreenTest, BottomRightCellScrollsTheScreen) {
  for (const NamedWriter& writer : kBothWriters) {
    SCOPED_TRACE(writer.name);
    FreshScreen();
    MarkRows();
    console::MoveCursor(79, 25);
    writer.write("y");
    // The cell before the last one does not scroll yet.
    EXPECT_EQ(Chars(1, 1, 2), "Aa");
    ExpectCursorAt(80, 25);
    writer.write("z");
    EXPECT_EQ(Chars(1, 1, 2), "Bb");
    EXPECT_EQ(Chars(1, 24, 2), "Yy");
    EXPECT_EQ(Chars(79, 24, 2), "yz");
    EXPECT_EQ(RowText(25), std::string(kColumns, ' '));
    ExpectCursorAt(1, 25);
  }
}

TEST_F(ConsoleScreenTest, LineFeedOnTheLastRowScrolls) {
  struct Case {
    const char* text;
    int startColumn;
    int fillFromColumn;  // whose attribute the new last row takes
    int column;          // cursor afterwards, on row 25
  };
  const Case cases[] = {
      {"\n", 5, 5, 5},
      {"\r\n", 5, 1, 1},
  };
  for (const NamedWriter& writer : kBothWriters) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(writer.name) + (c.text[0] == '\r' ? ": CR LF" : ": LF"));
      FreshScreen();
      MarkRows();
      for (int column = 1; column <= kColumns; ++column) GridCell(column, 25).attribute = 0x1E;
      GridCell(1, 25).attribute = 0x2F;
      GridCell(5, 25).attribute = 0x4E;
      const int fill = AttributeAt(c.fillFromColumn, 25);
      console::MoveCursor(c.startColumn, 25);
      writer.write(c.text);
      EXPECT_EQ(Chars(1, 1, 2), "Bb");
      EXPECT_EQ(Chars(1, 24, 2), "Yy");
      EXPECT_EQ(AttributeAt(5, 24), 0x4E);  // the old last row moved up with its colours
      for (int column = 1; column <= kColumns; ++column) {
        SCOPED_TRACE(column);
        EXPECT_EQ(GridCell(column, 25).character, ' ');
        EXPECT_EQ(AttributeAt(column, 25), fill);
      }
      ExpectCursorAt(c.column, 25);
    }
  }
}

// ---------------------------------------------------------------------------------------
// WritePlain and WriteName

TEST_F(ConsoleScreenTest, WritePlainKeepsEachCellsColours) {
  setenv("KESTRO_CS_VALUE", "value", 1);
  const int attributes[] = {0x1E, 0x4F, 0x2A, 0x87, 0x70, 0x07, 0x3B, 0xCE, 0x11, 0x5D};
  struct Case {
    const char* text;
    std::string plainShows;  // WritePlain: as typed
    std::string textShows;   // WriteText of the same text, for contrast
  };
  const Case cases[] = {
      {"xyz", "xyz", "xyz"},
      {"<red>a", "<red>a", "a"},
      {"%KESTRO_CS_VALUE%", "%KESTRO_CS_VALUE%", "value"},
      {"%PATH%", "%PATH%", ""},  // (WriteText would show PATH's value)
      {"~65~<", "~65~<", "A<"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FreshScreen();
    console::ClearScreen(7, 0);
    for (int i = 0; i < 10; ++i) GridCell(3 + i, 3).attribute = static_cast<std::uint8_t>(attributes[i]);
    console::SetColors(14, 1);
    console::WriteText("<bright red><blink>");
    console::MoveCursor(3, 3);
    console::WritePlain(c.text);
    const int length = static_cast<int>(c.plainShows.size());
    EXPECT_EQ(Chars(3, 3, length), c.plainShows);
    ExpectCursorAt(3 + length, 3);
    for (int i = 0; i < length; ++i) {
      SCOPED_TRACE(i);
      const int expected = i < 10 ? attributes[i] : 0x07;
      EXPECT_EQ(AttributeAt(3 + i, 3), expected);
    }
    if (!c.textShows.empty()) {
      console::MoveCursor(3, 5);
      console::WriteText(c.text);
      EXPECT_EQ(Chars(3, 5, static_cast<int>(c.textShows.size())), c.textShows);
    }
  }
  unsetenv("KESTRO_CS_VALUE");
}

TEST_F(ConsoleScreenTest, WriteNameShowsEveryByteAsACharacter) {
  const std::string bytes = "\r\n\b\a\x1b[31m<red>~65%PATH%\x7f\xff";
  struct Case {
    const char* tags;  // WriteText before, for the colours in force
    int attribute;
  };
  const Case cases[] = {
      {"", 0x1E},
      {"<red><blink>", 0x94},
      {"<highlight>", 0x0F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tags);
    FreshScreen();
    console::ClearScreen(7, 0);
    console::SetColors(14, 1);
    console::WriteText(c.tags);
    console::MoveCursor(2, 4);
    console::WriteName(bytes.c_str());
    const int length = static_cast<int>(bytes.size());
    EXPECT_EQ(Chars(2, 4, length), bytes);
    for (int i = 0; i < length; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(AttributeAt(2 + i, 4), c.attribute);
    }
    ExpectCursorAt(2 + length, 4);
    // Nothing else moved: the control bytes are characters here.
    EXPECT_EQ(AttributeAt(1, 4), 0x07);
    EXPECT_EQ(RowText(5), std::string(kColumns, ' '));
    EXPECT_EQ(RowText(3), std::string(kColumns, ' '));
  }
}

// ---------------------------------------------------------------------------------------
// Clearing and colour pairs

TEST_F(ConsoleScreenTest, ColourPairsOnColourAndMonochrome) {
  enum class Operation { setColors, clearScreen };
  struct Case {
    Operation operation;
    bool monochrome;
    int fg, bg;
    int written;  // attribute of a character written afterwards
  };
  const Case cases[] = {
      {Operation::setColors, true, 9, 1, 0x1F},   // bright blue shows as bright white
      {Operation::setColors, false, 9, 1, 0x19},
      {Operation::setColors, true, 14, 1, 0x1E},  // only bright blue changes
      {Operation::setColors, true, 1, 0, 0x01},
      {Operation::clearScreen, true, 9, 1, 0x19},  // ClearScreen keeps 9
      {Operation::clearScreen, false, 9, 1, 0x19},
      {Operation::clearScreen, false, 14, 4, 0x4E},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.operation == Operation::setColors ? "SetColors " : "ClearScreen ")
                                    << c.fg << " on " << c.bg << (c.monochrome ? " monochrome" : " colour"));
    FreshScreen(c.monochrome);
    console::MoveCursor(10, 10);
    if (c.operation == Operation::setColors) {
      console::SetColors(c.fg, c.bg);
      EXPECT_EQ(AttributeAt(1, 1), 0x07);  // SetColors paints nothing
    } else {
      console::ClearScreen(c.fg, c.bg);
      for (int row = 1; row <= kRows; ++row) {
        EXPECT_EQ(RowText(row), std::string(kColumns, ' '));
        for (int column = 1; column <= kColumns; ++column) {
          ASSERT_EQ(AttributeAt(column, row), Attribute(c.fg, c.bg)) << column << "," << row;
        }
      }
      ExpectCursorAt(1, 1);
    }
    console::MoveCursor(2, 2);
    console::WriteText("A<red><normal>B");
    EXPECT_EQ(AttributeAt(2, 2), c.written);
    EXPECT_EQ(AttributeAt(3, 2), c.written);  // the base pair is the same
  }
}

TEST_F(ConsoleScreenTest, ClearScreenPlainLeavesTheColourSettings) {
  console::ClearScreen(11, 4);
  console::SetColors(14, 1);
  console::MoveCursor(30, 12);
  console::ClearScreenPlain();
  for (int row = 1; row <= kRows; ++row) {
    EXPECT_EQ(RowText(row), std::string(kColumns, ' '));
    for (int column = 1; column <= kColumns; ++column) {
      ASSERT_EQ(AttributeAt(column, row), 0x07) << column << "," << row;
    }
  }
  ExpectCursorAt(1, 1);
  console::WriteText("A<red><normal>B");
  EXPECT_EQ(AttributeAt(1, 1), 0x1E);
  EXPECT_EQ(AttributeAt(2, 1), 0x1E);
}

TEST_F(ConsoleScreenTest, NoColorMakesTheScreenMonochrome) {
  const char* saved = std::getenv("NO_COLOR");
  const std::string savedValue = saved != nullptr ? saved : "";
  setenv("NO_COLOR", "1", 1);
  state = console::ConsoleState{};
  console::DetectScreen();
  EXPECT_TRUE(state.monochrome);
  // The grid is never smaller than 80 x 25.
  EXPECT_GE(state.columns, kColumns);
  EXPECT_GE(state.rows, kRows);
  EXPECT_EQ(state.cells.size(), static_cast<std::size_t>(state.columns * state.rows));
  if (saved != nullptr) {
    setenv("NO_COLOR", savedValue.c_str(), 1);
  } else {
    unsetenv("NO_COLOR");
  }
}

// ---------------------------------------------------------------------------------------
// DrawFrame

struct Border {
  std::uint8_t topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
};
constexpr Border kSingle{0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};
constexpr Border kDouble{0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA};
constexpr console::FrameStyle kSingleStyle = console::FrameStyle::single;
constexpr console::FrameStyle kDoubleStyle = console::FrameStyle::double_;

// A grid in which every cell differs from its neighbours, in character and attribute.
void PatternGrid() {
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      GridCell(column, row) = console::Cell{static_cast<std::uint8_t>('a' + (column + 3 * row) % 26),
                                          static_cast<std::uint8_t>(0x10 + (column + row) % 0x60)};
    }
  }
}

TEST_F(ConsoleScreenTest, FrameBorderInsideAndShadow) {
  struct Case {
    console::FrameStyle style;
    bool monochrome;
    int shadow;
    int fg, bg;
    int borderFg;  // after the monochrome mapping
    Border border;
  };
  const Case cases[] = {
      {kSingleStyle, false, 0, 14, 1, 14, kSingle},
      {kSingleStyle, false, 1, 11, 1, 11, kSingle},
      {kDoubleStyle, false, 1, 15, 4, 15, kDouble},
      {kDoubleStyle, false, 0, 14, 1, 14, kDouble},
      {kDoubleStyle, false, 1, 14, 1, 14, kDouble},
      {kSingleStyle, false, 0, 1, 7, 1, kSingle},  // the monochrome mapping is for monochrome only
      {kSingleStyle, false, 0, 9, 0, 9, kSingle},
      {kSingleStyle, true, 1, 1, 0, 7, kSingle},
      {kDoubleStyle, true, 0, 9, 0, 15, kDouble},
      {kSingleStyle, true, 0, 14, 1, 14, kSingle},
      {kDoubleStyle, true, 1, 8, 0, 8, kDouble},
  };
  const int column = 10, row = 4, height = 5, width = 8;
  const int right = column + width - 1, bottom = row + height - 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << static_cast<int>(c.style) << (c.monochrome ? " monochrome" : " colour")
                                    << " shadow " << c.shadow << " fg " << c.fg << " bg " << c.bg);
    FreshScreen(c.monochrome);
    PatternGrid();
    const std::vector<console::Cell> before = state.cells;
    console::menuColors.shadow = c.shadow;
    console::SetColors(11, 1);
    console::DrawFrame(c.style, c.fg, c.bg, height, width, column, row);
    const int edge = Attribute(c.borderFg, c.bg);
    const int inside = Attribute(0, c.bg);
    for (int y = 1; y <= kRows; ++y) {
      for (int x = 1; x <= kColumns; ++x) {
        const console::Cell& was = before[static_cast<std::size_t>((y - 1) * kColumns + (x - 1))];
        int character = was.character;
        int attribute = was.attribute;
        const bool inBox = x >= column && x <= right && y >= row && y <= bottom;
        const bool besideBox = (x == right + 1 || x == right + 2) && y > row && y <= bottom;
        const bool belowBox = y == bottom + 1 && x >= column + 2 && x < column + 2 + width;
        if (inBox) {
          const bool top = y == row, low = y == bottom, left = x == column, last = x == right;
          attribute = edge;
          if (top && left) {
            character = c.border.topLeft;
          } else if (top && last) {
            character = c.border.topRight;
          } else if (low && left) {
            character = c.border.bottomLeft;
          } else if (low && last) {
            character = c.border.bottomRight;
          } else if (top || low) {
            character = c.border.horizontal;
          } else if (left || last) {
            character = c.border.vertical;
          } else {
            character = ' ';
            attribute = inside;
          }
        } else if (c.shadow == 1 && (besideBox || belowBox)) {
          attribute = 0x08;  // the characters under the shadow stay
        }
        const console::Cell& now = GridCell(x, y);
        ASSERT_EQ(now.character, character) << "cell " << x << "," << y;
        ASSERT_EQ(now.attribute, attribute) << "cell " << x << "," << y;
      }
    }
    // The pair in force is the one before the frame.
    console::MoveCursor(1, 20);
    console::WriteText("A");
    EXPECT_EQ(AttributeAt(1, 20), 0x1B);
  }
}

TEST_F(ConsoleScreenTest, FrameAtTheGridsEdgeIsClipped) {
  console::menuColors.shadow = 1;
  console::ClearScreen(7, 0);
  // A box four rows high and six wide from column 78, row 24: most of it lies outside.
  console::DrawFrame(kDoubleStyle, 14, 1, 4, 6, 78, 24);
  EXPECT_EQ(Chars(78, 24, 3), "\xC9\xCD\xCD");
  EXPECT_EQ(Chars(78, 25, 3), "\xBA  ");
  for (int x = 78; x <= 80; ++x) EXPECT_EQ(AttributeAt(x, 24), 0x1E);
  EXPECT_EQ(AttributeAt(78, 25), 0x1E);
  EXPECT_EQ(AttributeAt(79, 25), 0x10);
  EXPECT_EQ(AttributeAt(80, 25), 0x10);
  EXPECT_EQ(Chars(70, 24, 8), std::string(8, ' '));
  EXPECT_EQ(AttributeAt(77, 24), 0x07);
  // Boxes reaching past the top and the left edge draw without touching memory outside.
  console::DrawFrame(kSingleStyle, 14, 1, 4, 6, -2, -1);
  console::DrawFrame(kSingleStyle, 14, 1, 30, 100, 1, 1);
  EXPECT_EQ(GridCell(1, 1).character, 0xDA);
  EXPECT_EQ(GridCell(80, 1).character, 0xC4);
  EXPECT_EQ(GridCell(1, 25).character, 0xB3);
}

TEST_F(ConsoleScreenTest, FrameWithoutShadowAfterTheShadowSettingDrops) {
  PatternGrid();
  const std::vector<console::Cell> before = state.cells;
  console::menuColors.shadow = 0;
  console::DrawFrame(kSingleStyle, 14, 1, 3, 2, 40, 10);
  // Right of the box and below it nothing changes.
  for (int y = 10; y <= 13; ++y) {
    for (int x = 42; x <= 44; ++x) {
      EXPECT_EQ(GridCell(x, y), before[static_cast<std::size_t>((y - 1) * kColumns + (x - 1))]) << x << "," << y;
    }
  }
  for (int x = 40; x <= 44; ++x) {
    EXPECT_EQ(GridCell(x, 13), before[static_cast<std::size_t>(12 * kColumns + (x - 1))]) << x;
  }
}

}  // namespace

namespace {

// A shade over either half of a wide character darkens the whole character and keeps it.
TEST(RecolourCell, KeepsAWideCharacterWhole) {
  for (int shaded : {5, 6}) {
    SCOPED_TRACE(shaded == 5 ? "left half" : "right half");
    FreshScreen();
    console::PutWholeCell(5, 3, console::Cell{' ', 0x1F, false, false, U'日'});
    console::PutWholeCell(6, 3, console::Cell{' ', 0x1F, false, true, 0});
    console::RecolourCell(shaded, 3, 0x08);
    EXPECT_EQ(console::CellAt(5, 3).unicode, U'日');
    EXPECT_EQ(console::CellAt(5, 3).attribute, 0x08);
    EXPECT_TRUE(console::CellAt(6, 3).wideRight);
    EXPECT_EQ(console::CellAt(6, 3).attribute, 0x08);
    EXPECT_EQ(console::CellAt(4, 3).attribute, console::kPlainAttribute);
    EXPECT_EQ(console::CellAt(7, 3).attribute, console::kPlainAttribute);
  }
}

}  // namespace
