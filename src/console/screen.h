// The text screen: a grid of code page 437 cells with attributes, the cursor, the colour
// pairs and the drawing operations the front end builds every screen with.
#pragma once

#include <bit>
#include <cstdint>

#include "text/fixed_text.h"

namespace console {

constexpr int kMinColumns = 80;
constexpr int kDefaultRows = 25;  // the grid's rows on a terminal of unknown size or under 22 rows
constexpr int kLeastTerminalRows = 22;  // a terminal this high or higher gives the grid its height
constexpr int kBlinkBit = 128;
constexpr std::uint8_t kShadowAttribute = 0x08;  // dark grey on black
constexpr std::uint8_t kPlainAttribute = 0x07;   // light grey on black

enum Color : int {
  kBlack = 0, kBlue, kGreen, kCyan, kRed, kMagenta, kBrown, kLightGrey,
  kDarkGrey, kBrightBlue, kBrightGreen, kBrightCyan, kBrightRed, kBrightMagenta, kYellow,
  kBrightWhite,
};

// Eight bytes without padding, so that the grid of a screen takes few pages and two cells
// compare as one word.
struct Cell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = kPlainAttribute;  // background x 16 + foreground, + 128 blinking
  // The highlighted item of a menu or line of the list: shown in reverse video where the
  // terminal has no colours, so that the selection can be seen.
  bool highlight = false;
  // The right half of the wide character in the cell to the left; it shows nothing itself.
  bool wideRight = false;
  // A character of a file name shown in the user's encoding instead of `character` (0: the cell
  // shows its code page 437 byte).
  char32_t unicode = 0;
  friend bool operator==(const Cell& a, const Cell& b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
  }
};
static_assert(sizeof(Cell) == sizeof(std::uint64_t), "a cell has no padding bytes");

std::uint8_t MakeAttribute(int foreground, int background, bool blink = false);
// What the grid holds at a 1-based cell inside it; cells change only through the operations
// below, which keep wide characters whole.
const Cell& CellAt(int column, int row);

// Reads the terminal's size and colours: the grid takes its size from them and the renderer
// the part of it the terminal shows and the colour mode.
void DetectScreen();
// The size of the screen as the last DetectScreen found it.
int ScreenColumns();
int ScreenRows();
void InitConsole();
void ClearScreen(int foreground, int background);
void ClearScreenPlain();
void SetColors(int foreground, int background);
void MoveCursor(int column, int row);
// Where the cursor stands (1-based), as the drawing operations left it.
int CursorColumn();
int CursorRow();
void WriteText(const text::FixedText& source);
void WriteText(const char* literal);
void WritePlain(const text::FixedText& source);
void WritePlain(const char* literal);
// Writes text as the file list shows a name, at the cursor in the current colours: its bytes
// read in the user's encoding, no tags, no expansion, and a control character shown as a
// character instead of sent.
void WriteName(const char* bytes);
void ResetTextColors();
enum class FrameStyle { single, double_ };
// A blanked box with a border in the given colours, from its top-left corner (column, row).
void DrawFrame(FrameStyle style, int foreground, int background, int height, int width, int column,
               int row);
void HideCursor();
void RestoreCursor();

// Whether a 1-based cell lies inside the grid.
bool InGrid(int column, int row);
// Sets one cell, when it lies inside the grid; the cursor does not move.
void PutCell(int column, int row, std::uint8_t character, std::uint8_t attribute,
             bool highlight = false);

// Sets one whole cell (a character of a name, say), when it lies inside the grid.
void PutWholeCell(int column, int row, const Cell& cell);
// Gives the character at a 1-based cell inside the grid another attribute and keeps the
// character; both halves of a wide character take it.
void RecolourCell(int column, int row, std::uint8_t attribute);
// Puts a whole cell at the cursor and advances the cursor as PutCharacter does.
void PutWholeCellAtCursor(const Cell& cell);

// Puts one character at the cursor with the given attribute and advances the cursor, as the
// teletype does: to the next row past the last column, scrolling after the bottom-right cell.
void PutCharacter(std::uint8_t character, std::uint8_t attribute);
// Changes only the character of the cell at the cursor and advances.
void PutCharacterKeepColours(std::uint8_t character);
// Scrolls the whole screen up one row; the new last row is blank in the given attribute.
void ScrollUp(std::uint8_t fillAttribute);

}  // namespace console
