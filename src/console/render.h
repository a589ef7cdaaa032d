// The renderer: brings the real terminal up to date from the grid, sending only the cells
// that changed, with the fewest bytes, in one write per flush. It reads the grid and takes the
// changes the grid marked; the grid knows nothing of it.
#pragma once

#include <cstdint>

namespace console {

// How colours reach the terminal: the 16 palette colours, the nearest of 256 colours, the exact
// VGA values, or none at all (bold, underline and reverse video instead).
enum class ColourMode { palette16, indexed256, direct, monochrome };
// A change sends the cells the terminal shows again, in place, in the new mode.
void SetColourMode(ColourMode mode);
// Whether the terminal's colours 0-15 are the PC's own: the Linux console's are.
bool TerminalHasPcPalette();
// Where they are, the 16-colour mode sends DOS brown as ANSI colour 3; elsewhere that is a dark
// yellow, and brown goes out as red.
void SetPcPalette(bool pcPalette);
// Sends bytes that ask the terminal something at once, in a write of their own ahead of
// whatever is queued; the pen counts as unknown afterwards, since questions may set attributes.
void RenderQuestions(const char* bytes);

// Sizes the renderer's record for a new grid; every cell counts as unknown.
void ResetRenderer();
// The cells of a block of the grid (1-based rows and columns, inclusive) moved up by `lines` rows
// (down where negative) and were drawn again; the rest of those rows stayed. The next flush lets
// the terminal move the rows itself where it can and nothing else on them would change.
void RenderRowsMoved(int firstRow, int lastRow, int firstColumn, int lastColumn, int lines);
void RenderBell();
// Turns mouse reporting on or off in order with the cells already queued.
void RenderMouseReporting(bool on);
// Sends everything queued and the changed cells, in one write.
void Flush();
// The screen is drawn in the encoding the locale's name promises until the locale has been
// read; that read waits for the program's first wait for input, after the first frame. True
// when the read found another encoding, so that the next flush sends everything again.
bool SettleEncoding();
// Sends what is queued and shows the cursor, for a child program to take over.
void PrepareTerminalForChild();
// A child program drew on the terminal and what it left stays there: every cell the terminal
// shows counts as unknown, nothing is repainted (the grid's changes not yet sent are dropped
// too), and later changes go out cell by cell.
void KeepChildScreen();
// A child program left the cursor on this row (1-based) and wrote nothing below it: the rows
// below it that the grid holds blank count as shown blank again, as they were before the child.
void KnowBlankRowsBelow(int row);
// The terminal was resized or resumed: paint the whole grid again, clipped to its size, and
// blank the terminal's cells beyond the grid in the screen's colours.
void RepaintAll();
// The terminal now has this size: like RepaintAll, except where the terminal shows what a child
// program left; there only the cells sent since the child and the grid's cells the resize
// brought into view go out again, and the rest stays as the child left it.
void RepaintAfterResize(int columns, int rows);
// The part of the grid the terminal can show.
void SetTerminalSize(int columns, int rows);

}  // namespace console
