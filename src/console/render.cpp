// The renderer. Two records: the grid the program draws into, and what the terminal shows
// (a cell may be unknown there, after a child program drew on the terminal). A flush sends
// the changed cells that differ, moving the cursor only where a run breaks and sending SGR
// only where the attribute changes, all collected in one buffer and written at once.

#include "console/render.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "console/console_state.h"
#include "console/name_cells.h"
#include "host/cp437.h"
#include "host/locale.h"
#include "host/terminal.h"

namespace console {
namespace {

// The record of a terminal cell whose contents are not known (a child program drew there): its
// code point is one no name ever puts in the grid, so that it differs from every cell there.
constexpr Cell kUnknownCell{' ', 0, false, false, 0xFFFFFFFF};

// DOS colour order to ANSI order: blue and red, cyan and brown change places.
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct Rgb {
  int red, green, blue;
};

// The VGA text-mode palette, by DOS colour: 0 and 170 for the dark colours (brown's green is
// 85), 85 and 255 for the bright ones.
constexpr Rgb kVgaColour[16] = {
    {0, 0, 0},      {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
    {170, 0, 0},    {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
    {85, 85, 85},   {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
    {255, 85, 85},  {255, 85, 255},  {255, 255, 85},  {255, 255, 255},
};

// The nearest colour of the 256-colour cube (16 + 36r + 6g + b at levels 0, 95, 135, 175, 215,
// 255) or grey ramp (232-255 at 8 + 10k) to each VGA colour, by squared distance.
constexpr int kNearest256[16] = {16, 19, 34, 37, 124, 127, 130, 248,
                                 240, 63, 83, 87, 203, 207, 227, 231};

struct Pen {
  bool known = false;
  std::uint8_t attribute = 0;
  bool highlight = false;  // shown in reverse video, on a monochrome terminal only
};

// The terminal's alternate character set, for line drawing where the locale is not UTF-8.
struct LineDrawing {
  bool read = false;
  char shown[128] = {};  // what the terminal shows for each VT100 letter; 0 where it lacks one
  std::string enter, exit, enable;
  bool on = false;       // the set is selected now
  bool enabled = false;  // the enabling string went out since the terminal's state was last lost
};

struct Renderer {
  std::vector<Cell> shown;  // kUnknownCell where the terminal's cell is not known
  std::vector<std::uint8_t> changed;
  std::string out;
  int terminalColumns = kMinColumns;
  int terminalRows = kDefaultRows;
  ColourMode colourMode = ColourMode::palette16;
  Pen pen;
  int cursorColumn = -1;  // 0-based where the terminal's cursor is; -1 unknown
  int cursorRow = -1;
  bool eraseChecked = false;
  bool eraseWithBackground = false;
  bool clearOutside = false;  // the terminal's cells beyond the grid wait to be cleared
  // The terminal shows what a child program left, besides the cells sent since; the next clear
  // of the grid ends that.
  bool childScreen = false;
  LineDrawing lineDrawing;
  bool drawnInUtf8 = false;  // the encoding of what went out so far
  bool drawnYet = false;
};

Renderer renderer;

std::size_t IndexOf(int column0, int row0) {
  return static_cast<std::size_t>(row0) * static_cast<std::size_t>(state.columns) +
         static_cast<std::size_t>(column0);
}

int VisibleColumns() {
  return renderer.terminalColumns < state.columns ? renderer.terminalColumns : state.columns;
}
int VisibleRows() { return renderer.terminalRows < state.rows ? renderer.terminalRows : state.rows; }

ColourMode Mode() { return state.monochrome ? ColourMode::monochrome : renderer.colourMode; }

// The encoding the screen goes out in: the locale's once it has been read, until then the one
// its name promises, so that the first frame need not wait for the locale's files.
bool ScreenInUtf8() {
  return host::LocaleKnown() ? host::LocaleIsUtf8() : host::EnvironmentLocaleSaysUtf8();
}

// The digits by hand: snprintf would page in the whole formatted-output machinery of the C
// library, and run it, for every parameter of every flush.
void AppendNumber(int number) {
  char digits[12];
  std::size_t at = sizeof digits;
  unsigned value = number < 0 ? 0u - static_cast<unsigned>(number) : static_cast<unsigned>(number);
  do {
    digits[--at] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  if (number < 0) digits[--at] = '-';
  renderer.out.append(digits + at, sizeof digits - at);
}

// The two bytes that open a control sequence, without a strlen and a copy for each.
void AppendIntroducer() {
  renderer.out.push_back('\x1b');
  renderer.out.push_back('[');
}

void AppendParameter(bool& first, int number) {
  if (!first) renderer.out += ';';
  first = false;
  AppendNumber(number);
}

// One colour's SGR parameters in the terminal's colour mode.
void AppendColour(bool& first, int colour, bool background) {
  switch (renderer.colourMode) {
    case ColourMode::indexed256:
      AppendParameter(first, background ? 48 : 38);
      AppendParameter(first, 5);
      AppendParameter(first, kNearest256[colour]);
      return;
    case ColourMode::direct:
      AppendParameter(first, background ? 48 : 38);
      AppendParameter(first, 2);
      AppendParameter(first, kVgaColour[colour].red);
      AppendParameter(first, kVgaColour[colour].green);
      AppendParameter(first, kVgaColour[colour].blue);
      return;
    case ColourMode::palette16:
    case ColourMode::monochrome:
      break;
  }
  int ansi = kAnsiColour[colour & 7];
  bool bright = (colour & 8) != 0;
  AppendParameter(first, (background ? (bright ? 100 : 40) : (bright ? 90 : 30)) + ansi);
}

void SetPenColour(std::uint8_t attribute) {
  int foreground = attribute & 0x0F;
  int background = (attribute >> 4) & 0x07;
  bool blink = (attribute & kBlinkBit) != 0;
  int oldForeground = renderer.pen.attribute & 0x0F;
  int oldBackground = (renderer.pen.attribute >> 4) & 0x07;
  bool oldBlink = (renderer.pen.attribute & kBlinkBit) != 0;
  bool known = renderer.pen.known;
  bool first = true;
  AppendIntroducer();
  if (!known) AppendParameter(first, 0);
  if (!known || foreground != oldForeground) AppendColour(first, foreground, false);
  if (!known || background != oldBackground) AppendColour(first, background, true);
  if (blink && (!known || !oldBlink)) AppendParameter(first, 5);
  if (!blink && known && oldBlink) AppendParameter(first, 25);
  renderer.out += 'm';
}

// A monochrome terminal gets no colours: bright foregrounds as bold, the underline
// attribute (foreground 1) as underline, black on light grey as reverse, and blink. A highlight
// turns reverse video over, so that the selection shows.
struct MonoPen {
  bool bold, underline, reverse, blink;
};

MonoPen MonoOf(std::uint8_t attribute, bool highlight) {
  int foreground = attribute & 0x0F;
  int background = (attribute >> 4) & 0x07;
  bool reverse = foreground == kBlack && background == kLightGrey;
  return MonoPen{foreground >= 9, foreground == kBlue, reverse != highlight,
                 (attribute & kBlinkBit) != 0};
}

void SetPenMono(std::uint8_t attribute, bool highlight) {
  MonoPen now = MonoOf(attribute, highlight);
  MonoPen old = MonoOf(renderer.pen.attribute, renderer.pen.highlight);
  bool known = renderer.pen.known;
  if (known && now.bold == old.bold && now.underline == old.underline &&
      now.reverse == old.reverse && now.blink == old.blink) {
    return;
  }
  bool first = true;
  AppendIntroducer();
  if (!known) AppendParameter(first, 0);
  auto flag = [&](bool on, bool was, int setCode, int clearCode) {
    if (on && (!known || !was)) AppendParameter(first, setCode);
    if (!on && known && was) AppendParameter(first, clearCode);
  };
  flag(now.bold, old.bold, 1, 22);
  flag(now.underline, old.underline, 4, 24);
  flag(now.reverse, old.reverse, 7, 27);
  flag(now.blink, old.blink, 5, 25);
  renderer.out += 'm';
}

void ChangePen(const Cell& cell, bool mono, bool highlight) {
  if (mono) {
    SetPenMono(cell.attribute, highlight);
  } else {
    SetPenColour(cell.attribute);
  }
  renderer.pen.known = true;
  renderer.pen.attribute = cell.attribute;
  renderer.pen.highlight = highlight;
}

void SetPen(const Cell& cell) {
  bool mono = Mode() == ColourMode::monochrome;
  bool highlight = mono && cell.highlight;
  if (renderer.pen.known && renderer.pen.attribute == cell.attribute &&
      renderer.pen.highlight == highlight) {
    return;
  }
  ChangePen(cell, mono, highlight);
}

void MoveTerminalCursor(int column0, int row0) {
  if (renderer.cursorRow == row0 && renderer.cursorColumn >= 0 && column0 > renderer.cursorColumn) {
    int gap = column0 - renderer.cursorColumn;
    AppendIntroducer();
    if (gap > 1) AppendNumber(gap);
    renderer.out += 'C';
  } else if (column0 == 0 && renderer.cursorRow >= 0 && renderer.cursorColumn >= 0 &&
             row0 == renderer.cursorRow + 1) {
    renderer.out.push_back('\r');
    renderer.out.push_back('\n');
  } else if (column0 == 0 && renderer.cursorColumn >= 0 && row0 == renderer.cursorRow) {
    renderer.out += '\r';
  } else {
    AppendIntroducer();
    if (row0 > 0 || column0 > 0) AppendNumber(row0 + 1);
    if (column0 > 0) {
      renderer.out += ';';
      AppendNumber(column0 + 1);
    }
    renderer.out += 'H';
  }
  renderer.cursorColumn = column0;
  renderer.cursorRow = row0;
}

void CursorTo(int column0, int row0) {
  if (renderer.cursorRow == row0 && renderer.cursorColumn == column0) return;
  MoveTerminalCursor(column0, row0);
}

void AdvanceTerminalCursor() {
  ++renderer.cursorColumn;
  // After the last column the terminal waits to wrap; its cursor position is not trusted.
  if (renderer.cursorColumn >= renderer.terminalColumns) renderer.cursorColumn = -1;
}

// Terminfo strings may carry padding ("$<5>"), which is a delay, not bytes to send.
std::string WithoutPadding(const char* capability) {
  std::string result;
  if (capability == nullptr) return result;
  for (const char* c = capability; *c != '\0'; ++c) {
    if (c[0] == '$' && c[1] == '<') {
      const char* end = c + 2;
      while (*end != '\0' && *end != '>') ++end;
      if (*end == '>') {
        c = end;
        continue;
      }
    }
    result += *c;
  }
  return result;
}

void ReadLineDrawing() {
  LineDrawing& drawing = renderer.lineDrawing;
  if (drawing.read) return;
  drawing.read = true;
  drawing.enter = WithoutPadding(host::TerminalString(host::TerminfoString::smacs));
  drawing.exit = WithoutPadding(host::TerminalString(host::TerminfoString::rmacs));
  drawing.enable = WithoutPadding(host::TerminalString(host::TerminfoString::enacs));
  if (drawing.enter.empty() || drawing.exit.empty()) return;
  // Pairs of a VT100 letter and what this terminal sends for it in its alternate set.
  const char* pairs = host::TerminalString(host::TerminfoString::acsc);
  for (; pairs != nullptr && pairs[0] != '\0' && pairs[1] != '\0'; pairs += 2) {
    auto letter = static_cast<unsigned char>(pairs[0]);
    auto shown = static_cast<unsigned char>(pairs[1]);
    // A printable byte only: nothing of the set may reach the terminal as a control.
    if (letter < 128 && shown > 32 && shown < 127) drawing.shown[letter] = static_cast<char>(shown);
  }
}

void EnterLineDrawing() {
  LineDrawing& drawing = renderer.lineDrawing;
  if (drawing.on) return;
  if (!drawing.enabled) {
    renderer.out += drawing.enable;
    drawing.enabled = true;
  }
  renderer.out += drawing.enter;
  drawing.on = true;
}

void LeaveLineDrawing() {
  LineDrawing& drawing = renderer.lineDrawing;
  if (!drawing.on) return;
  renderer.out += drawing.exit;
  drawing.on = false;
}

// A glyph for a terminal without UTF-8: a line through the alternate character set where the
// terminal has it, else a look-alike; a character of a name that is no ASCII shows as '?'.
void AppendGlyphWithoutUtf8(const Cell& cell) {
  if (cell.unicode != 0) {
    LeaveLineDrawing();
    renderer.out += '?';
    return;
  }
  ReadLineDrawing();
  char letter = host::Cp437LineDrawingLetter(cell.character);
  char shown = letter != 0 ? renderer.lineDrawing.shown[static_cast<unsigned char>(letter)] : '\0';
  if (shown != '\0') {
    EnterLineDrawing();
    renderer.out += shown;
    return;
  }
  LeaveLineDrawing();
  renderer.out += host::Cp437LookAlike(cell.character);
}

void AppendCp437Utf8(unsigned char character) {
  const host::Utf8Glyph& glyph = host::Cp437Utf8Glyph(character);
  for (std::uint8_t i = 0; i < glyph.length; ++i) renderer.out.push_back(glyph.bytes[i]);
}

void AppendGlyph(const Cell& cell) {
  if (!renderer.drawnInUtf8) {
    AppendGlyphWithoutUtf8(cell);
    return;
  }
  if (cell.unicode != 0) {
    char glyph[kMaxNameCharacterBytes];
    renderer.out.append(glyph, NameCharacterUtf8(cell.unicode, glyph));
    return;
  }
  AppendCp437Utf8(cell.character);
}

bool IsWideLeft(const std::vector<Cell>& cells, int column0, int row0) {
  return column0 + 1 < state.columns && cells[IndexOf(column0 + 1, row0)].wideRight;
}

bool ShownWideRight(int column0, int row0) {
  return renderer.shown[IndexOf(column0, row0)].wideRight;
}

// The terminal blanked a cell (the other half of a wide character written over): it must be
// sent again.
void LoseShownCell(int column0, int row0) {
  std::size_t index = IndexOf(column0, row0);
  renderer.shown[index] = kUnknownCell;
  renderer.changed[index] = 1;
}

// Sends the grid's cell (a wide character with its right half) and records what the terminal
// shows now. Returns the column to go on from: the next one, or one to the left when the write
// broke a wide character there.
int SendCell(int column0, int row0) {
  std::size_t index = IndexOf(column0, row0);
  const Cell& cell = state.cells[index];
  bool wide = cell.unicode != 0 && IsWideLeft(state.cells, column0, row0);
  int last = wide ? column0 + 1 : column0;
  int next = last + 1;
  // Writing over half of a wide character makes the terminal blank its other half.
  if (column0 > 0 && ShownWideRight(column0, row0)) {
    LoseShownCell(column0 - 1, row0);
    next = column0 - 1;
  }
  if (last + 1 < state.columns && ShownWideRight(last + 1, row0)) LoseShownCell(last + 1, row0);
  CursorTo(column0, row0);
  SetPen(cell);
  if (wide && last >= renderer.terminalColumns) {
    // Half of it would lie beyond the terminal's edge and wrap: a blank stands in for it.
    renderer.out += ' ';
  } else {
    AppendGlyph(cell);
  }
  renderer.shown[index] = cell;
  AdvanceTerminalCursor();
  if (wide) {
    renderer.shown[index + 1] = state.cells[index + 1];
    renderer.changed[index + 1] = 0;
    if (renderer.cursorColumn >= 0) AdvanceTerminalCursor();
  }
  return next;
}

// The bits of a cell's highlight flag. A colour terminal does not show the flag (the colours
// already mark the item); a monochrome one shows it as reverse video.
constexpr std::uint64_t kHighlightBits = std::bit_cast<std::uint64_t>(Cell{0, 0, true}) * 0xFF;

// Whether the terminal shows the cell otherwise than the grid holds it (an unknown cell always
// differs).
bool NeedsSending(std::size_t index) {
  std::uint64_t differ = std::bit_cast<std::uint64_t>(renderer.shown[index]) ^
                         std::bit_cast<std::uint64_t>(state.cells[index]);
  if (Mode() != ColourMode::monochrome) differ &= ~kHighlightBits;
  return differ != 0;
}

// The cells after one just sent that go out as glyphs alone: changed, shown otherwise, in the
// pen already set, at the terminal's cursor, no blank (a blank may start an erase) and nothing
// wide on either side. Each is what SendCell would send for it, without its checks; the first
// cell that is not so is left to the usual path. Returns the column to go on from.
int SendPlainRun(int column0, int row0, int columns) {
  const bool mono = Mode() == ColourMode::monochrome;
  const std::size_t rowStart = IndexOf(0, row0);
  while (renderer.pen.known && column0 < columns && renderer.cursorRow == row0 &&
         renderer.cursorColumn == column0) {
    const std::size_t index = rowStart + static_cast<std::size_t>(column0);
    const Cell& cell = state.cells[index];
    if (renderer.changed[index] == 0 || cell.character == ' ' || cell.unicode != 0 ||
        cell.wideRight || cell.attribute != renderer.pen.attribute ||
        (mono && cell.highlight) != renderer.pen.highlight || renderer.shown[index].wideRight ||
        (column0 + 1 < state.columns && renderer.shown[index + 1].wideRight) ||
        !NeedsSending(index)) {
      break;
    }
    renderer.changed[index] = 0;
    AppendCp437Utf8(cell.character);
    renderer.shown[index] = cell;
    AdvanceTerminalCursor();
    ++column0;
  }
  return column0;
}

bool ErasesWithBackground() {
  if (!renderer.eraseChecked) {
    renderer.eraseChecked = true;
    renderer.eraseWithBackground = host::TerminalErasesWithBackground();
  }
  return renderer.eraseWithBackground;
}

// Where the rest of a row is blanks of one attribute that all need sending (or already
// show), one erase-to-end-of-line does the work of many blanks. When the row's blanks fail the
// test, `stop` is set to the column the test stopped at: a later start in that stretch, on a
// blank of the same attribute, would stop there too and fail the same way.
bool TryEraseRest(int column0, int row0, int& stop) {
  if (Mode() == ColourMode::monochrome || !ErasesWithBackground() ||
      renderer.terminalColumns != state.columns || ShownWideRight(column0, row0)) {
    return false;
  }
  const Cell& first = state.cells[IndexOf(column0, row0)];
  if (first.character != ' ' || first.unicode != 0 || first.wideRight ||
      (first.attribute & kBlinkBit) != 0) {
    return false;
  }
  int toSend = 0;
  for (int column = column0; column < state.columns; ++column) {
    std::size_t index = IndexOf(column, row0);
    stop = column;
    if (!(state.cells[index] == first)) return false;
    bool needs = NeedsSending(index);
    if (needs && renderer.changed[index] == 0) return false;  // unknown but not ours to paint
    if (needs) ++toSend;
  }
  // Fewer than six to send here means fewer still from any later start.
  stop = state.columns;
  if (toSend < 6) return false;
  CursorTo(column0, row0);
  SetPen(first);
  renderer.out += "\x1b[K";
  for (int column = column0; column < state.columns; ++column) {
    std::size_t index = IndexOf(column, row0);
    renderer.shown[index] = first;
    renderer.changed[index] = 0;
  }
  return true;
}

// Blanks of the screen's colours: the terminal's cells beyond the grid after a resize, so that
// nothing the terminal kept or rewrapped stays there.
void ClearOutsideGrid() {
  renderer.clearOutside = false;
  Cell blank{' ', MakeAttribute(state.baseForeground, state.baseBackground)};
  bool erase = Mode() != ColourMode::monochrome && ErasesWithBackground();
  if (renderer.terminalColumns > state.columns) {
    int width = renderer.terminalColumns - state.columns;
    for (int row0 = 0; row0 < VisibleRows(); ++row0) {
      CursorTo(state.columns, row0);
      SetPen(blank);
      if (erase) {
        renderer.out += "\x1b[K";
      } else {
        renderer.out.append(static_cast<std::size_t>(width), ' ');
        renderer.cursorColumn = -1;
      }
    }
  }
  if (renderer.terminalRows > state.rows) {
    if (erase) {
      CursorTo(0, state.rows);
      SetPen(blank);
      renderer.out += "\x1b[J";
      return;
    }
    for (int row0 = state.rows; row0 < renderer.terminalRows; ++row0) {
      CursorTo(0, row0);
      SetPen(blank);
      renderer.out.append(static_cast<std::size_t>(renderer.terminalColumns), ' ');
      renderer.cursorColumn = -1;
    }
  }
}

void ForgetTerminalState() {
  renderer.lineDrawing.on = false;
  renderer.lineDrawing.enabled = false;
  renderer.pen.known = false;
  renderer.cursorColumn = -1;
  renderer.cursorRow = -1;
}

// Appends the changed cells to the output buffer. The terminal is left in its usual character
// set after every batch, so that nothing else ever writes in line-drawing letters.
void ComposeChanges() {
  if (renderer.clearOutside) ClearOutsideGrid();
  int rows = VisibleRows();
  int columns = VisibleColumns();
  const bool utf8 = ScreenInUtf8();
  if (renderer.drawnYet && utf8 != renderer.drawnInUtf8) {
    // What the terminal shows came in the other encoding: all of it goes out again. A terminal
    // that reads single bytes took some of UTF-8's as C1 controls; a string terminator ends any
    // string one of them opened, and the pen and the cursor are set afresh.
    std::fill(renderer.shown.begin(), renderer.shown.end(), kUnknownCell);
    std::fill(renderer.changed.begin(), renderer.changed.end(), 1);
    ForgetTerminalState();
    renderer.out += "\x1b\\";
  }
  renderer.drawnInUtf8 = utf8;
  renderer.drawnYet = true;
  for (int row0 = 0; row0 < rows; ++row0) {
    int column0 = 0;
    // Where the last failed erase test of this row stopped, and the blank it started on: the
    // cells before that column are unchanged since, so the test need not run there again.
    int eraseStop = -1;
    Cell eraseBlank{};
    while (column0 < columns) {
      std::size_t index = IndexOf(column0, row0);
      if (renderer.changed[index] == 0) {
        ++column0;
        continue;
      }
      if (!NeedsSending(index)) {
        renderer.changed[index] = 0;
        ++column0;
        continue;
      }
      if (column0 >= eraseStop || !(state.cells[index] == eraseBlank)) {
        int stop = -1;
        if (TryEraseRest(column0, row0, stop)) break;
        if (stop >= 0) {
          eraseStop = stop;
          eraseBlank = state.cells[index];
        }
      }
      renderer.changed[index] = 0;
      // The right half of a wide character goes out with its left half.
      if (state.cells[index].wideRight && column0 > 0) {
        --column0;
        renderer.changed[IndexOf(column0, row0)] = 0;
      }
      column0 = SendCell(column0, row0);
      // Runs of plain glyphs in UTF-8 only: without it each glyph may switch character sets.
      if (utf8) column0 = SendPlainRun(column0, row0, columns);
    }
  }
  LeaveLineDrawing();
}

void ParkCursor() {
  int column0 = state.cursorColumn - 1;
  int row0 = state.cursorRow - 1;
  if (column0 >= renderer.terminalColumns) column0 = renderer.terminalColumns - 1;
  if (row0 >= renderer.terminalRows) row0 = renderer.terminalRows - 1;
  CursorTo(column0, row0);
}

// Host holds whether the cursor is hidden; the bytes go out in order with the cells.
void SetCursorHidden(bool hiddenWanted) {
  if (host::ModeOn(host::TerminalMode::hiddenCursor) == hiddenWanted) return;
  renderer.out += host::SwitchMode(host::TerminalMode::hiddenCursor, hiddenWanted);
}

// The lowest row of the terminal that shows something: a glyph, a blank in colours other than
// those the screen was cleared to (in reverse video on a monochrome terminal), or what a child
// left there; an end leaves the cursor below it, and erases the rest in the terminal's colours.
int LastDrawnRow() {
  int rows = VisibleRows();
  int columns = VisibleColumns();
  const int clearedBackground = (state.clearedAttribute >> 4) & 0x07;
  const bool mono = Mode() == ColourMode::monochrome;
  for (int row0 = rows - 1; row0 >= 0; --row0) {
    for (int column0 = 0; column0 < columns; ++column0) {
      const Cell& shown = renderer.shown[IndexOf(column0, row0)];
      // An unknown cell counts as drawn (its unicode is not 0).
      if (shown.character != ' ' || shown.unicode != 0 ||
          ((shown.attribute >> 4) & 0x07) != clearedBackground || (mono && shown.highlight)) {
        return row0 + 1;
      }
    }
  }
  return 0;
}

// Sends what is queued in one write. A refused write marks the terminal lost in host, and the
// next wait for input ends the program.
void WritePending() {
  if (renderer.out.empty()) return;
  host::SetParkRow(LastDrawnRow(), renderer.terminalRows);
  host::WriteOutput(renderer.out.data(), renderer.out.size());
  renderer.out.clear();
}

}  // namespace

void ResetRenderer() {
  std::size_t count = state.cells.size();
  renderer.shown.assign(count, kUnknownCell);
  renderer.changed.assign(count, 0);
  if (renderer.out.capacity() < 8192) renderer.out.reserve(8192);
  ForgetTerminalState();
}

void SetColourMode(ColourMode mode) {
  if (mode == renderer.colourMode) return;
  renderer.pen.known = false;
  renderer.colourMode = mode;
  // The cells the terminal shows in the old mode go out again, in place; the others wait for
  // the program to draw them.
  for (std::size_t i = 0; i < renderer.shown.size(); ++i) {
    if (renderer.shown[i] == kUnknownCell) continue;
    renderer.shown[i] = kUnknownCell;
    renderer.changed[i] = 1;
  }
}

void RenderQuestions(const char* bytes) {
  ComposeChanges();
  renderer.out += bytes;
  renderer.pen.known = false;
}

void MarkChanged(int column, int row) { renderer.changed[IndexOf(column - 1, row - 1)] = 1; }

void MarkAllChanged() {
  std::fill(renderer.changed.begin(), renderer.changed.end(), 1);
  renderer.childScreen = false;
}

void RenderScroll(std::uint8_t fillAttribute) {
  if (renderer.terminalRows != state.rows) {
    // The terminal's last row is not the grid's: send the moved cells instead of a scroll.
    for (auto& flag : renderer.changed) flag = 1;
    return;
  }
  // Called before the grid moves: what was drawn so far goes out at its old place.
  ComposeChanges();
  int lastRow0 = state.rows - 1;
  if (renderer.cursorRow != lastRow0 || renderer.cursorColumn < 0) CursorTo(0, lastRow0);
  // The line scrolled in takes the current background colour.
  SetPen(Cell{' ', fillAttribute});
  renderer.out += '\n';
  renderer.cursorColumn = -1;
  std::size_t width = static_cast<std::size_t>(state.columns);
  for (std::size_t i = 0; i + width < renderer.shown.size(); ++i) {
    renderer.shown[i] = renderer.shown[i + width];
    renderer.changed[i] = renderer.changed[i + width];
  }
  bool filled = ErasesWithBackground() && Mode() != ColourMode::monochrome;
  for (int column0 = 0; column0 < state.columns; ++column0) {
    std::size_t index = IndexOf(column0, lastRow0);
    renderer.shown[index] = filled ? Cell{' ', fillAttribute} : kUnknownCell;
    renderer.changed[index] = filled ? 0 : 1;
  }
}

void RenderBell() {
  ComposeChanges();
  renderer.out += '\a';
}

void RenderMouseReporting(bool on) {
  ComposeChanges();
  renderer.out += host::SwitchMode(host::TerminalMode::mouseReporting, on);
}

bool SettleEncoding() {
  if (host::LocaleKnown()) return false;
  host::ReadLocale();
  return renderer.drawnYet && host::LocaleIsUtf8() != renderer.drawnInUtf8;
}

void Flush() {
  ComposeChanges();
  ParkCursor();
  SetCursorHidden(state.cursorHidden);
  WritePending();
}

// The cursor is shown and the mouse switched off by host, as it undoes the modes for the child.
void PrepareTerminalForChild() {
  ComposeChanges();
  ParkCursor();
  WritePending();
  // What the child draws is not known: an end while it runs parks below the last row.
  host::SetParkRow(renderer.terminalRows, renderer.terminalRows);
}

void ForgetTerminalContents() {
  std::fill(renderer.shown.begin(), renderer.shown.end(), kUnknownCell);
  for (auto& flag : renderer.changed) flag = 0;
  ForgetTerminalState();
  renderer.childScreen = true;
}

void RepaintAll() {
  std::fill(renderer.shown.begin(), renderer.shown.end(), kUnknownCell);
  for (auto& flag : renderer.changed) flag = 1;
  renderer.clearOutside = true;
  renderer.childScreen = false;
  ForgetTerminalState();
  // A stop gave the terminal back with the modes undone; a resize changed none, and sending
  // them again costs a few bytes.
  renderer.out += host::ModesAgain();
}

void RepaintAfterResize(int columns, int rows) {
  const int oldColumns = renderer.terminalColumns;
  const int oldRows = renderer.terminalRows;
  SetTerminalSize(columns, rows);
  if (!renderer.childScreen) {
    RepaintAll();
    return;
  }
  // What the child left stays for the user to read. The cells sent since the child are the
  // program's own (a prompt, a note) and go out again, as do the grid's cells that the resize
  // brought into view: the terminal shows those blank.
  for (int row0 = 0; row0 < VisibleRows(); ++row0) {
    for (int column0 = 0; column0 < VisibleColumns(); ++column0) {
      const std::size_t index = IndexOf(column0, row0);
      const bool own = !(renderer.shown[index] == kUnknownCell);
      if (own || column0 >= oldColumns || row0 >= oldRows) {
        renderer.shown[index] = kUnknownCell;
        renderer.changed[index] = 1;
      }
    }
  }
  renderer.clearOutside = true;
  ForgetTerminalState();
  renderer.out += host::ModesAgain();
}

void SetTerminalSize(int columns, int rows) {
  renderer.terminalColumns = columns;
  renderer.terminalRows = rows;
}

}  // namespace console
