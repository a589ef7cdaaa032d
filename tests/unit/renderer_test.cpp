// The renderer: what a flush sends to the terminal for a grid, read back through a small
// model of an xterm-like terminal (cursor, pending wrap, SGR, erase, line feed at the bottom).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/menu_colors.h"
#include "console/render.h"
#include "console/render_state.h"
#include "console/screen.h"
#include "cp437_glyph.h"
#include "fresh_console.h"
#include "host/cp437.h"
#include "host/terminal.h"

namespace {

using console::CellAt;
using console::state;

constexpr int kColumns = 80;
constexpr int kRows = 25;

std::vector<std::string> sinkCalls;

bool Capture(const char* bytes, std::size_t count) {
  sinkCalls.emplace_back(bytes, count);
  return true;
}

// ---------------------------------------------------------------------------------------
// A model terminal

struct ModelCell {
  char32_t character = 0;  // 0: never written
  int fg = -1;             // ANSI colour 0-15; -1 the terminal's default
  int bg = -1;
  bool bold = false, underline = false, reverse = false, blink = false;
};

struct Sequence {
  char final;
  std::string parameters;  // as sent, without "ESC [" and the final byte
};

struct ModelTerminal {
  int columns = kColumns;
  int rows = kRows;
  std::vector<ModelCell> cells = std::vector<ModelCell>(static_cast<std::size_t>(kColumns * kRows));
  int x = 0, y = 0;
  int regionTop = 0, regionBottom = kRows - 1;  // the scroll region, 0-based rows
  bool pendingWrap = false;
  ModelCell pen;
  // Whether erasing and scrolling fill with the current background, as the terminal's
  // terminfo entry says; otherwise they leave the terminal's default colours.
  bool erasesWithBackground = host::TerminalErasesWithBackground();
  int scrolls = 0;
  int regionScrolls = 0;  // scrolls of a region less than the whole screen, either way
  int bells = 0;
  int glyphs = 0;
  int carriageReturns = 0;
  int lineFeedsOffTheBottom = 0;  // line feeds meant as scrolls that came with the cursor elsewhere
  std::vector<Sequence> sequences;
  std::vector<std::string> problems;
};

ModelCell& ModelAt(ModelTerminal& t, int x, int y) {
  return t.cells[static_cast<std::size_t>(y * t.columns + x)];
}

// What an erased cell or a line scrolled in holds.
ModelCell Blank(const ModelTerminal& t) {
  ModelCell blank = t.erasesWithBackground ? t.pen : ModelCell{};
  blank.character = U' ';
  return blank;
}

// Moves the rows of the scroll region up (contents up, a blank row at its bottom) or down.
void ScrollRegion(ModelTerminal& t, bool up) {
  if (t.regionTop == 0 && t.regionBottom == t.rows - 1) {
    ++t.scrolls;
  } else {
    ++t.regionScrolls;
  }
  if (up) {
    for (int y = t.regionTop; y < t.regionBottom; ++y) {
      for (int x = 0; x < t.columns; ++x) ModelAt(t, x, y) = ModelAt(t, x, y + 1);
    }
  } else {
    for (int y = t.regionBottom; y > t.regionTop; --y) {
      for (int x = 0; x < t.columns; ++x) ModelAt(t, x, y) = ModelAt(t, x, y - 1);
    }
  }
  for (int x = 0; x < t.columns; ++x) ModelAt(t, x, up ? t.regionBottom : t.regionTop) = Blank(t);
}

void LineFeed(ModelTerminal& t) {
  t.pendingWrap = false;
  if (t.y == t.regionBottom) {
    ScrollRegion(t, true);
    return;
  }
  if (t.y < t.rows - 1) ++t.y;
}

// ESC M: up a row, or at the region's top the region scrolls down.
void ReverseIndex(ModelTerminal& t) {
  t.pendingWrap = false;
  if (t.y == t.regionTop) {
    ScrollRegion(t, false);
    return;
  }
  if (t.y > 0) --t.y;
}

std::vector<std::string> SplitParameters(const std::string& parameters) {
  std::vector<std::string> out(1);
  for (char c : parameters) {
    if (c == ';') {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

int Number(const std::string& text, int fallback) { return text.empty() ? fallback : std::stoi(text); }

void ApplySgr(ModelTerminal& t, const std::string& parameters) {
  if (parameters.empty()) {
    t.problems.push_back("bare SGR reset");
    t.pen = ModelCell{};
    return;
  }
  for (const std::string& p : SplitParameters(parameters)) {
    if (p.empty()) {
      t.problems.push_back("empty SGR parameter in " + parameters);
      continue;
    }
    const int n = std::stoi(p);
    if (n == 0) {
      t.pen = ModelCell{};
    } else if (n >= 30 && n <= 37) {
      t.pen.fg = n - 30;
    } else if (n >= 90 && n <= 97) {
      t.pen.fg = n - 90 + 8;
    } else if (n >= 40 && n <= 47) {
      t.pen.bg = n - 40;
    } else if (n >= 100 && n <= 107) {
      t.pen.bg = n - 100 + 8;
    } else if (n == 1 || n == 22) {
      t.pen.bold = n == 1;
    } else if (n == 4 || n == 24) {
      t.pen.underline = n == 4;
    } else if (n == 5 || n == 25) {
      t.pen.blink = n == 5;
    } else if (n == 7 || n == 27) {
      t.pen.reverse = n == 7;
    } else {
      t.problems.push_back("unexpected SGR parameter " + p);
    }
  }
}

void ApplyCsi(ModelTerminal& t, const std::string& parameters, char final) {
  t.sequences.push_back({final, parameters});
  if (!parameters.empty() && parameters[0] == '?') {
    if ((final != 'h' && final != 'l') ||
        (parameters != "?25" && parameters != "?1000" && parameters != "?1006")) {
      t.problems.push_back("unexpected private mode " + parameters + final);
    }
    return;
  }
  const std::vector<std::string> p = SplitParameters(parameters);
  switch (final) {
    case 'H':
      t.y = std::min(Number(p[0], 1), t.rows) - 1;
      t.x = std::min(p.size() > 1 ? Number(p[1], 1) : 1, t.columns) - 1;
      t.pendingWrap = false;
      break;
    case 'C':
      t.x = std::min(t.x + Number(p[0], 1), t.columns - 1);
      t.pendingWrap = false;
      break;
    case 'K':
      if (!parameters.empty()) t.problems.push_back("erase other than to the end of the line");
      for (int x = t.x; x < t.columns; ++x) ModelAt(t, x, t.y) = Blank(t);
      break;
    case 'm':
      ApplySgr(t, parameters);
      break;
    case 'r':
      t.regionTop = Number(p[0], 1) - 1;
      t.regionBottom = (p.size() > 1 ? Number(p[1], t.rows) : t.rows) - 1;
      if (t.regionTop < 0 || t.regionBottom >= t.rows || t.regionTop >= t.regionBottom) {
        t.problems.push_back("bad scroll region " + parameters);
      }
      t.x = t.y = 0;
      t.pendingWrap = false;
      break;
    default:
      t.problems.push_back(std::string("unexpected sequence ESC [") + parameters + final);
  }
}

void PutGlyph(ModelTerminal& t, char32_t character) {
  if (t.pendingWrap) {
    t.x = 0;
    LineFeed(t);
  }
  ModelCell cell = t.pen;
  cell.character = character;
  ModelAt(t, t.x, t.y) = cell;
  ++t.glyphs;
  if (t.x == t.columns - 1) {
    t.pendingWrap = true;
  } else {
    ++t.x;
  }
}

void Feed(ModelTerminal& t, const std::string& bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == 'M') {
      ReverseIndex(t);
      i += 2;
      continue;
    }
    if (b == 0x1B) {
      if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
        t.problems.push_back("ESC without [");
        ++i;
        continue;
      }
      std::size_t j = i + 2;
      while (j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';' || bytes[j] == '?')) ++j;
      if (j >= bytes.size()) {
        t.problems.push_back("unfinished sequence");
        return;
      }
      ApplyCsi(t, bytes.substr(i + 2, j - i - 2), bytes[j]);
      i = j + 1;
    } else if (b == '\r') {
      t.x = 0;
      t.pendingWrap = false;
      ++t.carriageReturns;
      ++i;
    } else if (b == '\n') {
      // CR LF above the bottom is a move to the next row's start, not a scroll.
      const bool nextRowStart = i > 0 && bytes[i - 1] == '\r';
      if (t.y != t.rows - 1 && t.y != t.regionBottom && !nextRowStart) ++t.lineFeedsOffTheBottom;
      LineFeed(t);
      ++i;
    } else if (b == '\a') {
      ++t.bells;
      ++i;
    } else if (b < 0x20 || b == 0x7F) {
      t.problems.push_back("raw control byte " + std::to_string(b));
      ++i;
    } else {
      // UTF-8: the lead byte says how many continuation bytes follow.
      int length = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
      if (length == 0 || i + static_cast<std::size_t>(length) > bytes.size()) {
        t.problems.push_back("bad UTF-8 lead byte " + std::to_string(b));
        ++i;
        continue;
      }
      char32_t c = length == 1 ? b : b & (0x7F >> length);
      for (int k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
        if ((next & 0xC0) != 0x80) t.problems.push_back("bad UTF-8 continuation");
        c = (c << 6) | (next & 0x3F);
      }
      if (c >= 0x80 && c < 0xA0) t.problems.push_back("C1 control as a character");
      PutGlyph(t, c);
      i += static_cast<std::size_t>(length);
    }
  }
}

// DOS colour numbers to the ANSI ones the terminal knows: blue and red, cyan and brown swap;
// brown, which ANSI 3 shows as a dark yellow outside the Linux console, goes out as red there.
int AnsiOf(int dos) {
  constexpr int kAnsi[16] = {0, 4, 2, 6, 1, 5, 1, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  return dos == 6 && console::renderer.pcPalette ? 3 : kAnsi[dos & 15];
}

// Whether the model terminal shows what the grid holds: every character as its glyph, the
// background everywhere, foreground and blink where something is drawn. On a monochrome
// display the pen flags stand in for the colours.
void ExpectShowsGrid(const ModelTerminal& t) {
  EXPECT_TRUE(t.problems.empty()) << t.problems.front();
  int mismatches = 0;
  for (int y = 0; y < kRows && mismatches < 5; ++y) {
    for (int x = 0; x < kColumns && mismatches < 5; ++x) {
      const console::Cell& cell = CellAt(x + 1, y + 1);
      const ModelCell& shown = t.cells[static_cast<std::size_t>(y * kColumns + x)];
      const int fg = cell.attribute & 0x0F;
      const int bg = (cell.attribute >> 4) & 0x07;
      const bool blink = (cell.attribute & 0x80) != 0;
      const bool drawn = cell.character != ' ' && cell.character != 0 && cell.character != 0xFF;
      bool same = shown.character == unit_cp437::Glyph(cell.character);
      if (state.monochrome) {
        // Bold and blink show nothing on a blank.
        const bool blank = cell.character == ' ' && cell.unicode == 0;
        same = same && (blank || (shown.bold == (fg >= 9) && shown.blink == blink)) &&
               shown.underline == (fg == 1) &&
               shown.reverse == ((fg == 0 && bg == 7) != cell.highlight) &&
               shown.fg == -1 && shown.bg == -1;
      } else {
        same = same && shown.bg == AnsiOf(bg) && !shown.bold && !shown.underline && !shown.reverse;
        if (drawn) same = same && shown.fg == AnsiOf(fg) && shown.blink == blink;
      }
      if (!same) {
        ++mismatches;
        ADD_FAILURE() << "cell " << x + 1 << "," << y + 1 << ": grid character 0x" << std::hex
                      << int{cell.character} << " attribute 0x" << int{cell.attribute}
                      << ", terminal shows U+" << static_cast<std::uint32_t>(shown.character)
                      << std::dec << " fg " << shown.fg << " bg " << shown.bg << " bold "
                      << shown.bold << " underline " << shown.underline << " reverse "
                      << shown.reverse << " blink " << shown.blink;
      }
    }
  }
}

int CountFinal(const ModelTerminal& t, char final) {
  int count = 0;
  for (const Sequence& s : t.sequences) count += s.final == final ? 1 : 0;
  return count;
}

std::vector<std::string> SgrParameters(const ModelTerminal& t) {
  std::vector<std::string> out;
  for (const Sequence& s : t.sequences) {
    if (s.final == 'm') out.push_back(s.parameters);
  }
  return out;
}

// SGR as the renderer must send it: never the terminal's default colours and never a bare
// reset; "0" only as the first parameter of the first SGR after the pen became unknown.
void ExpectCleanSgr(const ModelTerminal& t, bool penWasUnknown, bool monochrome) {
  const std::vector<std::string> sgrs = SgrParameters(t);
  for (std::size_t i = 0; i < sgrs.size(); ++i) {
    SCOPED_TRACE("SGR " + sgrs[i]);
    ASSERT_FALSE(sgrs[i].empty());
    const std::vector<std::string> parameters = SplitParameters(sgrs[i]);
    for (std::size_t k = 0; k < parameters.size(); ++k) {
      ASSERT_FALSE(parameters[k].empty());
      const int n = std::stoi(parameters[k]);
      EXPECT_NE(n, 39);
      EXPECT_NE(n, 49);
      if (n == 0) {
        EXPECT_TRUE(penWasUnknown && i == 0 && k == 0) << "a reset in the middle of the output";
      }
      if (monochrome) {
        const bool allowed = n == 0 || n == 1 || n == 22 || n == 4 || n == 24 || n == 7 ||
                             n == 27 || n == 5 || n == 25;
        EXPECT_TRUE(allowed) << "colour on a monochrome display: " << n;
      }
    }
  }
  if (penWasUnknown && !sgrs.empty()) {
    EXPECT_EQ(sgrs[0].substr(0, 1), "0");
    EXPECT_TRUE(sgrs[0].size() == 1 || sgrs[0][1] == ';');
  }
}

// ---------------------------------------------------------------------------------------
// The fixture

// The renderer knowing nothing of the terminal yet, and a screen cleared to light grey on
// black as every screen of the program starts.
void FreshGrid(bool monochrome) {
  unit_console::ResetConsole(kColumns, kRows, monochrome);
  console::ClearScreen(7, 0);
}

void BusyScreen();

class RendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::SetOutputSink(Capture);
    FreshGrid(false);
    console::Flush();  // whatever earlier tests left queued
    FreshGrid(false);
    sinkCalls.clear();
  }
  void TearDown() override {
    console::Flush();
    host::SetOutputSink(nullptr);
    sinkCalls.clear();
    FreshGrid(false);
  }

  // One flush; what it wrote, fed to the model, whose counts then tell of this flush alone.
  std::string FlushInto(ModelTerminal& model) {
    model.scrolls = model.regionScrolls = model.bells = model.glyphs = model.carriageReturns = 0;
    model.lineFeedsOffTheBottom = 0;
    model.sequences.clear();
    sinkCalls.clear();
    console::Flush();
    std::string all;
    for (const std::string& call : sinkCalls) all += call;
    Feed(model, all);
    return all;
  }

  // The first flush of a grid already drawn, into a model that starts empty.
  std::string FirstFlush(ModelTerminal& model) {
    std::string out = FlushInto(model);
    EXPECT_EQ(sinkCalls.size(), 1u);
    ExpectShowsGrid(model);
    return out;
  }

  // A fresh grid in colour or monochrome with the busy screen on it, flushed for the first time:
  // it shows in full and its colours are set without the terminal's defaults.
  void FirstFlushOfBusyScreen(ModelTerminal& model, bool monochrome) {
    FreshGrid(monochrome);
    BusyScreen();
    FirstFlush(model);
    ExpectCleanSgr(model, true, monochrome);
  }
};

void SetCell(int column, int row, std::uint8_t character, std::uint8_t attribute) {
  console::PutWholeCell(column, row, console::Cell{character, attribute});
}

void FillGrid(std::uint8_t character, std::uint8_t attribute) {
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) SetCell(column, row, character, attribute);
  }
}

// A screen with something of everything: colours, a frame, blink, and every attribute.
void BusyScreen() {
  console::ClearScreen(7, 1);
  console::menuColors.shadow = 1;
  console::DrawFrame(console::FrameStyle::double_, 14, 1, 6, 30, 5, 3);
  console::MoveCursor(7, 4);
  console::WriteText("<yellow>Kestro <blink>blinks<normal> <reverse>and not");
  console::ResetTextColors();
  for (int i = 0; i < 256; ++i) {
    SetCell(1 + i % kColumns, 14 + i / kColumns, static_cast<std::uint8_t>('a' + i % 26),
            static_cast<std::uint8_t>(i));
  }
  console::MoveCursor(1, 22);
  console::WriteText("<bright cyan>the last line<normal> ends here");
}

// ---------------------------------------------------------------------------------------

TEST_F(RendererTest, FirstFlushShowsTheGridInOneWrite) {
  for (bool monochrome : {false, true}) {
    SCOPED_TRACE(monochrome ? "monochrome" : "colour");
    ModelTerminal model;
    FirstFlushOfBusyScreen(model, monochrome);
    EXPECT_EQ(model.x, state.cursorColumn - 1);
    EXPECT_EQ(model.y, state.cursorRow - 1);
  }
}

TEST_F(RendererTest, UnchangedGridWritesNothing) {
  BusyScreen();
  ModelTerminal model;
  FirstFlush(model);
  sinkCalls.clear();
  console::Flush();
  EXPECT_TRUE(sinkCalls.empty());
  // Drawing the same screen again changes no cell.
  console::menuColors = console::MenuColors{};
  BusyScreen();
  console::Flush();
  EXPECT_TRUE(sinkCalls.empty()) << "wrote " << (sinkCalls.empty() ? 0 : sinkCalls[0].size()) << " bytes";
}

TEST_F(RendererTest, OneChangedCellSendsOnlyThatCell) {
  struct Case {
    int column, row;
    std::uint8_t character, attribute;
    std::string sgr;       // the parameters of the one SGR, "" for none
    std::size_t maxBytes;  // a cursor move, the SGR and the glyph
  };
  const Case cases[] = {
      {10, 5, 'X', 0x04, "31", 13},
      {1, 2, 'A', 0x1E, "93;44", 11},
      {2, 1, 'B', 0x87, "5", 8},
      {40, 12, 0x1B, 0x07, "", 11},  // an ESC byte, shown as its arrow glyph
      {33, 25, 0x00, 0x70, "30;47", 17},
      // After the last column the terminal's cursor waits to wrap: parking it takes a move.
      {80, 7, 0xC9, 0x4F, "97;41", 23},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "cell " << c.column << "," << c.row);
    FreshGrid(false);
    ModelTerminal model;
    FirstFlush(model);
    SetCell(c.column, c.row, c.character, c.attribute);
    // The cursor where writing the character leaves it, so that it needs no move of its own.
    console::MoveCursor(c.column == kColumns ? 1 : c.column + 1, c.column == kColumns ? c.row + 1 : c.row);
    const std::string out = FlushInto(model);
    EXPECT_EQ(sinkCalls.size(), 1u);
    ExpectShowsGrid(model);
    EXPECT_EQ(model.glyphs, 1);
    const std::vector<std::string> sgrs = SgrParameters(model);
    if (c.sgr.empty()) {
      EXPECT_TRUE(sgrs.empty());
    } else {
      ASSERT_EQ(sgrs.size(), 1u);
      EXPECT_EQ(sgrs[0], c.sgr);
    }
    const int moves = CountFinal(model, 'H') + CountFinal(model, 'C') + model.carriageReturns;
    EXPECT_LE(moves, c.column == kColumns ? 2 : 1);
    EXPECT_LE(out.size(), c.maxBytes) << out;
  }
}

// Changed cells next to each other go out as one run: the cursor moves only where a run
// breaks, and one SGR serves a run of one attribute.
TEST_F(RendererTest, RunsOfChangedCellsMoveTheCursorOncePerRun) {
  struct Run {
    int column, row, length;
  };
  struct Case {
    const char* name;
    std::vector<Run> runs;
    int maxMoves;
  };
  const Case cases[] = {
      {"one run", {{30, 8, 12}}, 1},
      {"two runs on a row", {{5, 8, 4}, {20, 8, 6}}, 2},
      {"runs on three rows", {{5, 8, 4}, {5, 9, 4}, {60, 15, 3}}, 3},
      {"a whole row", {{1, 12, kColumns}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshGrid(false);
    ModelTerminal model;
    FirstFlush(model);
    int cells = 0;
    for (const Run& run : c.runs) {
      for (int i = 0; i < run.length; ++i) SetCell(run.column + i, run.row, static_cast<std::uint8_t>('a' + i % 26), 0x1E);
      cells += run.length;
    }
    // Park the grid's cursor where the terminal's ends up, so that it needs no move of its own.
    const Run& last = c.runs.back();
    if (last.column + last.length <= kColumns) console::MoveCursor(last.column + last.length, last.row);
    FlushInto(model);
    ExpectShowsGrid(model);
    EXPECT_EQ(model.glyphs, cells);
    EXPECT_EQ(SgrParameters(model).size(), 1u);
    const int moves = CountFinal(model, 'H') + CountFinal(model, 'C') + model.carriageReturns;
    EXPECT_LE(moves, c.maxMoves + (last.column + last.length > kColumns ? 1 : 0));
  }
}

TEST_F(RendererTest, DosColoursInAnsiOrder) {
  struct Case {
    std::uint8_t attribute;
    std::string sgr;  // the first SGR of a flush
  };
  const Case cases[] = {
      {0x00, "0;30;40"}, {0x01, "0;34;40"}, {0x02, "0;32;40"}, {0x03, "0;36;40"},
      {0x04, "0;31;40"}, {0x05, "0;35;40"}, {0x06, "0;31;40"}, {0x07, "0;37;40"},
      {0x08, "0;90;40"}, {0x09, "0;94;40"}, {0x0A, "0;92;40"}, {0x0B, "0;96;40"},
      {0x0C, "0;91;40"}, {0x0D, "0;95;40"}, {0x0E, "0;93;40"}, {0x0F, "0;97;40"},
      {0x17, "0;37;44"}, {0x27, "0;37;42"}, {0x37, "0;37;46"}, {0x47, "0;37;41"},
      {0x57, "0;37;45"}, {0x67, "0;37;41"}, {0x70, "0;30;47"}, {0x87, "0;37;40;5"},
      {0xCE, "0;93;41;5"}, {0x6E, "0;93;41"},
  };
  // The Linux console's palette is the PC's: brown is its ANSI 3 there.
  const Case pcCases[] = {{0x06, "0;33;40"}, {0x67, "0;37;43"}, {0x6E, "0;93;43"}, {0x4E, "0;93;41"}};
  for (const Case& c : pcCases) {
    SCOPED_TRACE(testing::Message() << "PC palette, attribute 0x" << std::hex << int{c.attribute});
    FreshGrid(false);
    console::SetPcPalette(true);
    FillGrid('x', c.attribute);
    ModelTerminal model;
    FirstFlush(model);
    console::SetPcPalette(false);
    const std::vector<std::string> sgrs = SgrParameters(model);
    ASSERT_FALSE(sgrs.empty());
    EXPECT_EQ(sgrs[0], c.sgr);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "attribute 0x" << std::hex << int{c.attribute});
    FreshGrid(false);
    FillGrid('x', c.attribute);
    ModelTerminal model;
    FirstFlush(model);
    const std::vector<std::string> sgrs = SgrParameters(model);
    ASSERT_FALSE(sgrs.empty());
    EXPECT_EQ(sgrs[0], c.sgr);
    EXPECT_EQ(sgrs.size(), 1u);  // one attribute, one SGR
  }
}

TEST_F(RendererTest, BlinkEndsWithSgr25) {
  FillGrid('x', 0x87);
  ModelTerminal model;
  FirstFlush(model);
  SetCell(5, 5, 'y', 0x07);
  SetCell(6, 5, 'z', 0x87);
  FlushInto(model);
  ExpectShowsGrid(model);
  const std::vector<std::string> sgrs = SgrParameters(model);
  ASSERT_EQ(sgrs.size(), 2u);
  EXPECT_EQ(sgrs[0], "25");
  EXPECT_EQ(sgrs[1], "5");
}

TEST_F(RendererTest, SgrNeverSelectsTheTerminalsDefaults) {
  for (bool monochrome : {false, true}) {
    SCOPED_TRACE(monochrome ? "monochrome" : "colour");
    ModelTerminal model;
    FirstFlushOfBusyScreen(model, monochrome);
    // Every attribute changing into every other one in turn.
    for (int step = 1; step <= 3; ++step) {
      for (int i = 0; i < 256; ++i) {
        SetCell(1 + i % kColumns, 14 + i / kColumns, 'q', static_cast<std::uint8_t>((i * 7 * step + step) & 0xFF));
      }
      FlushInto(model);
      ExpectShowsGrid(model);
      ExpectCleanSgr(model, false, monochrome);
    }
    console::KeepChildScreen();
    console::ClearScreen(11, 4);
    FlushInto(model);
    ExpectShowsGrid(model);
    ExpectCleanSgr(model, true, monochrome);
  }
}

TEST_F(RendererTest, EveryByteGoesOutAsItsGlyph) {
  for (int b = 0; b < 256; ++b) SetCell(1 + b % kColumns, 1 + b / kColumns, static_cast<std::uint8_t>(b), 0x07);
  ModelTerminal model;
  const std::string out = FirstFlush(model);
  // No cell content as a control byte: below 0x20 only ESC, and CR and LF of cursor moves.
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto b = static_cast<unsigned char>(out[i]);
    EXPECT_TRUE(b >= 0x20 || b == 0x1B || b == '\r' || b == '\n') << "byte " << int{b} << " at " << i;
    EXPECT_NE(b, 0x7F) << "at " << i;
  }
  // The glyphs the PC shows for the control codes.
  const char32_t controls[32] = {
      0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
      0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
      0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
      0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
  };
  for (int b = 0; b < 32; ++b) {
    EXPECT_EQ(static_cast<std::uint32_t>(model.cells[static_cast<std::size_t>(b)].character),
              static_cast<std::uint32_t>(controls[b]))
        << "byte " << b;
  }
  EXPECT_EQ(static_cast<std::uint32_t>(model.cells[0x7F].character), 0x2302u);
  EXPECT_EQ(static_cast<std::uint32_t>(model.cells[0x41].character), 0x41u);
  EXPECT_EQ(static_cast<std::uint32_t>(model.cells[0xB1].character), 0x2592u);
}

// Bytes from a file name or a configuration line cannot steer the terminal.
TEST_F(RendererTest, NameTextCannotSendTerminalCommands) {
  ModelTerminal model;
  FirstFlush(model);
  console::SetColors(14, 1);
  console::MoveCursor(3, 3);
  console::WriteName("\x1b[2J\x1b[31m\r\n\b\a\x1b]0;title\a");
  FlushInto(model);
  ExpectShowsGrid(model);
  EXPECT_EQ(model.bells, 0);
  EXPECT_EQ(CountFinal(model, 'J'), 0);
}

TEST_F(RendererTest, BellGoesOutInOrderWithTheCells) {
  ModelTerminal model;
  FirstFlush(model);
  console::MoveCursor(1, 3);
  console::WriteText("ab\acd");
  const std::string out = FlushInto(model);
  ExpectShowsGrid(model);
  EXPECT_EQ(model.bells, 1);
  EXPECT_LT(out.find('b'), out.find('\a'));
  EXPECT_LT(out.find('\a'), out.find('c'));
}

TEST_F(RendererTest, GridScrollIsSentAsAScroll) {
  struct Case {
    const char* name;
    void (*scroll)();
    int scrolls;
  };
  const Case cases[] = {
      {"ScrollUp", [] { console::ScrollUp(0x07); }, 1},
      {"ScrollUp in colour", [] { console::ScrollUp(0x1E); }, 1},
      {"twice", [] { console::ScrollUp(0x07); console::ScrollUp(0x2A); }, 2},
      // Every row scrolled away between two flushes: one screenful of scrolls shows it.
      {"more times than the grid has rows",
       [] {
         for (int i = 0; i < kRows + 3; ++i) console::ScrollUp(i % 2 == 0 ? 0x1E : 0x07);
       },
       kRows},
      {"CR LF on the last row",
       [] {
         console::MoveCursor(20, 25);
         console::WritePlain("\r\n");
       },
       1},
      {"the bottom-right cell",
       [] {
         console::MoveCursor(79, 25);
         console::WriteText("<red>yz");
       },
       1},
      {"changes before and after the scroll",
       [] {
         console::MoveCursor(1, 25);
         console::WriteText("before\r\nafter");
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshGrid(false);
    console::ClearScreen(7, 0);
    for (int row = 1; row <= kRows; ++row) {
      console::MoveCursor(1, row);
      console::WriteText(("row " + std::to_string(row) + " <bright green>green").c_str());
      console::ResetTextColors();
    }
    ModelTerminal model;
    FirstFlush(model);
    c.scroll();
    FlushInto(model);
    ExpectShowsGrid(model);
    EXPECT_EQ(model.scrolls, c.scrolls);
    EXPECT_EQ(model.lineFeedsOffTheBottom, 0);
    // At most the scrolled-in rows and a few cells: no repaint.
    EXPECT_LE(model.glyphs, c.scrolls * kColumns + 16);
  }
}

TEST_F(RendererTest, NothingRepaintsOverAChildsOutput) {
  console::ClearScreen(7, 1);
  console::MoveCursor(1, 1);
  console::WriteText("the program's own screen");
  ModelTerminal model;
  FirstFlush(model);
  sinkCalls.clear();
  console::PrepareTerminalForChild();
  for (const std::string& call : sinkCalls) Feed(model, call);
  // The child prints on the terminal; then the program takes it back.
  Feed(model, "\x1b[0m\x1b[10;1Hchild output\r\n$ ");
  console::KeepChildScreen();
  FlushInto(model);
  EXPECT_EQ(model.glyphs, 0);
  EXPECT_TRUE(SgrParameters(model).empty());
  EXPECT_EQ(CountFinal(model, 'K'), 0);
  for (const Sequence& s : model.sequences) {
    // Only the cursor's place and visibility may go out.
    EXPECT_TRUE(s.final == 'H' || s.parameters == "?25" || s.final == 'C') << s.parameters << s.final;
  }
  // One change later: that cell alone.
  console::MoveCursor(5, 3);
  console::WriteText("Q");
  const std::string out = FlushInto(model);
  EXPECT_EQ(model.glyphs, 1);
  EXPECT_LE(out.size(), 24u) << out;
  ExpectCleanSgr(model, true, false);
  ASSERT_EQ(model.cells[2 * kColumns + 4].character, U'Q');
  EXPECT_EQ(model.cells[2 * kColumns + 4].bg, AnsiOf(1));
  std::u32string childLine;
  for (int x = 0; x < 12; ++x) childLine += model.cells[static_cast<std::size_t>(9 * kColumns + x)].character;
  EXPECT_EQ(childLine, U"child output");
  // A cell written again with what it held before the child still goes out: the terminal
  // may show anything there now.
  console::MoveCursor(1, 1);
  console::WriteText("the");
  FlushInto(model);
  EXPECT_EQ(model.glyphs, 3);
  // A screen drawn from scratch shows whole again.
  console::ClearScreen(7, 1);
  console::WriteText("new screen");
  FlushInto(model);
  ExpectShowsGrid(model);
}

TEST_F(RendererTest, MonochromeAttributes) {
  struct Case {
    std::uint8_t attribute;
    std::string sgr;  // the first SGR of a flush
  };
  const Case cases[] = {
      {0x07, "0"},   {0x08, "0"},   {0x00, "0"},     {0x17, "0"},     {0x0F, "0;1"},
      {0x09, "0;1"}, {0x0C, "0;1"}, {0x1E, "0;1"},   {0x01, "0;4"},   {0x11, "0;4"},
      {0x70, "0;7"}, {0x87, "0;5"}, {0xF0, "0;7;5"}, {0x8F, "0;1;5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "attribute 0x" << std::hex << int{c.attribute});
    FreshGrid(true);
    FillGrid('x', c.attribute);
    ModelTerminal model;
    FirstFlush(model);
    const std::vector<std::string> sgrs = SgrParameters(model);
    ASSERT_EQ(sgrs.size(), 1u);
    EXPECT_EQ(sgrs[0], c.sgr);
  }
  // Each attribute is switched off by its own code.
  struct Change {
    std::uint8_t from;
    std::string off;
  };
  const Change changes[] = {{0x0F, "22"}, {0x01, "24"}, {0x70, "27"}, {0x87, "25"}};
  for (const Change& c : changes) {
    SCOPED_TRACE(testing::Message() << "from 0x" << std::hex << int{c.from});
    FreshGrid(true);
    FillGrid('x', c.from);
    ModelTerminal model;
    FirstFlush(model);
    SetCell(40, 10, 'y', 0x07);
    FlushInto(model);
    ExpectShowsGrid(model);
    const std::vector<std::string> sgrs = SgrParameters(model);
    ASSERT_GE(sgrs.size(), 1u);
    EXPECT_EQ(sgrs[0], c.off);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// A block of rows moved by the terminal's scroll region

namespace {

constexpr int kListTop = 12;     // the list's first row
constexpr int kListLines = 5;
constexpr int kNameColumn = 12;  // its names, 24 columns wide, then the arrow column
constexpr int kNameWidth = 24;
constexpr int kArrowColumn = kNameColumn + kNameWidth;
// Names with nothing in common at any column: moving them by a row changes every cell.
constexpr const char* kUnrelatedNames[] = {"alpha-centauri-notes", "bravo-quarterly-report",
                                           "charlie-minutes", "delta-budget-summary",
                                           "echo-release-checklist", "foxtrot-meeting-agenda",
                                           "golf-travel-plans"};
// Short names: sending the cells that changed costs less than the scroll.
constexpr const char* kShortNames[] = {"a1", "a2", "a3", "a4", "a5", "a6", "a7"};
const char* const* listNames = kUnrelatedNames;

// The list's lines from name `top` on, the highlight on `line`, with a border on the left and
// the arrow cells on the right, as the file list draws them.
void DrawListLines(int top, int line) {
  for (int i = 0; i < kListLines; ++i) {
    const int row = kListTop + i;
    const std::uint8_t attribute = i == line ? 0x6E : 0x1B;
    const std::string name = listNames[top + i];
    console::PutCell(kNameColumn - 1, row, 0xB3, 0x1E);
    for (int k = 0; k < kNameWidth; ++k) {
      const char c = k < static_cast<int>(name.size()) ? name[static_cast<std::size_t>(k)] : ' ';
      console::PutCell(kNameColumn + k, row, static_cast<std::uint8_t>(c), attribute, i == line);
    }
    const std::uint8_t arrow = i == 0 ? 0x18 : (i == kListLines - 1 ? 0x19 : 0xB1);
    console::PutCell(kArrowColumn, row, arrow, 0x1B);
  }
}

class ScrollRegionTest : public RendererTest {
 protected:
  void SetUp() override {
    RendererTest::SetUp();
    savedScrolling_ = console::renderer.scrolling;
    savedEraseChecked_ = console::renderer.eraseChecked;
    savedErase_ = console::renderer.eraseWithBackground;
    // An xterm: the usual scroll region, line feed and reverse index, erases in the background.
    console::renderer.scrolling = console::ScrollStrings{true, true, "\n", "\x1bM"};
    console::renderer.eraseChecked = true;
    console::renderer.eraseWithBackground = true;
  }
  void TearDown() override {
    listNames = kUnrelatedNames;
    console::renderer.scrolling = savedScrolling_;
    console::renderer.eraseChecked = savedEraseChecked_;
    console::renderer.eraseWithBackground = savedErase_;
    RendererTest::TearDown();
  }

  // The list at `fromTop` with the highlight on `fromLine`, shown on the model terminal; then
  // the view at `toTop`, `toLine`, noted as moved or not; returns what that step's flush sent.
  std::string Step(ModelTerminal& model, bool monochrome, int fromTop, int fromLine, int toTop,
                   int toLine, bool noteMove, void (*before)() = nullptr) {
    FreshGrid(monochrome);
    console::ClearScreen(15, 1);
    if (before != nullptr) before();
    DrawListLines(fromTop, fromLine);
    model.erasesWithBackground = true;
    FirstFlush(model);
    DrawListLines(toTop, toLine);
    if (noteMove) {
      console::RenderRowsMoved(kListTop, kListTop + kListLines - 1, kNameColumn, kArrowColumn,
                               toTop - fromTop);
    }
    std::string out = FlushInto(model);
    ExpectShowsGrid(model);
    return out;
  }

 private:
  console::ScrollStrings savedScrolling_;
  bool savedEraseChecked_ = false;
  bool savedErase_ = false;
};

}  // namespace

TEST_F(ScrollRegionTest, AListStepMovesTheRowsAndSendsOnlyWhatChanged) {
  struct Case {
    const char* name;
    bool monochrome;
    int fromTop, fromLine, toTop, toLine;
    const char* bytes;
  };
  const Case cases[] = {
      // Down from the last line: the rows move up; the old highlighted line loses its colours,
      // the new last line comes in whole, the arrows are put back.
      {"down", false, 0, 4, 1, 4,
       "\x1b[12;16r\x1b[16H\n\x1b[r"
       "\x1b[12;36H\x1b[96m\xe2\x86\x91"
       "\x1b[15;12Hecho-release-checklist  \xe2\x96\x92"
       "\x1b[16;11H\x1b[93m\xe2\x94\x82\x1b[41mfoxtrot-meeting-agenda  \x1b[96;44m\xe2\x86\x93"},
      // Up from the first line: the rows move down from the region's top.
      {"up", false, 2, 0, 1, 0,
       "\x1b[12;16r\x1b[12H\x1bM\x1b[r"
       "\x1b[12;11H\x1b[93m\xe2\x94\x82\x1b[41mbravo-quarterly-report  \x1b[96;44m\xe2\x86\x91"
       "\x1b[13;12Hcharlie-minutes         \xe2\x96\x92"
       "\x1b[16;36H\xe2\x86\x93"},
      // Two lines at once, as when two steps come before one flush.
      {"two down", false, 0, 4, 2, 4,
       "\x1b[12;16r\x1b[16H\n\n\x1b[r"
       "\x1b[12;36H\x1b[96m\xe2\x86\x91"
       "\x1b[14;12Hecho-release-checklist  \xe2\x96\x92"
       "\x1b[15;11H\x1b[93m\xe2\x94\x82\x1b[96mfoxtrot-meeting-agenda  \xe2\x96\x92"
       "\x1b[16;11H\x1b[93m\xe2\x94\x82\x1b[41mgolf-travel-plans       \x1b[96;44m\xe2\x86\x93"},
      // Monochrome: the blank row scrolled in is the terminal's own blank; the highlight moves
      // as reverse video.
      {"monochrome down", true, 0, 4, 1, 4,
       "\x1b[12;16r\x1b[16H\n\x1b[r"
       "\x1b[12;36H\xe2\x86\x91"
       "\x1b[15;12Hecho-release-checklist  \xe2\x96\x92"
       "\x1b[16;11H\xe2\x94\x82\x1b[7mfoxtrot-meeting-agenda  \x1b[27m\xe2\x86\x93"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelTerminal model;
    const std::string out = Step(model, c.monochrome, c.fromTop, c.fromLine, c.toTop, c.toLine, true);
    // The region is set, used and reset before any cell goes out; the cursor is parked after.
    EXPECT_EQ(out.substr(0, out.rfind("\x1b[")), c.bytes);
    EXPECT_EQ(model.regionScrolls, std::abs(c.toTop - c.fromTop));
    EXPECT_EQ(model.scrolls, 0);
    EXPECT_EQ(model.regionTop, 0);
    EXPECT_EQ(model.regionBottom, kRows - 1);
  }
}

// Something else on the rows (a menu over the list, say), no scroll region in the entry, or a
// move that changes so little that its cells cost less than a scroll: the flush sends what it
// sends without the note.
TEST_F(ScrollRegionTest, FallsBackToSendingTheCellsWhereTheRowsWouldNotMoveCleanly) {
  struct Case {
    const char* name;
    bool scrollRegion;
    void (*before)();
    const char* const* names;
  };
  const Case cases[] = {
      {"a mark beside one row", true, [] { console::PutCell(50, 13, 'X', 0x1F); }, kUnrelatedNames},
      {"a frame over the rows' left", true,
       [] { console::DrawFrame(console::FrameStyle::single, 14, 1, 4, 6, 2, 13); }, kUnrelatedNames},
      {"no scroll region", false, nullptr, kUnrelatedNames},
      {"names that differ in one cell", true, nullptr, kShortNames},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    console::renderer.scrolling.usable = c.scrollRegion;
    listNames = c.names;
    ModelTerminal plain;
    const std::string without = Step(plain, false, 0, 4, 1, 4, false, c.before);
    ModelTerminal noted;
    const std::string with = Step(noted, false, 0, 4, 1, 4, true, c.before);
    EXPECT_EQ(with, without);
    EXPECT_EQ(with.find("r\x1b"), std::string::npos);
    EXPECT_EQ(noted.regionScrolls, 0);
  }
}
