// Erases: the rest of a row in one erase to end of line, and the terminal beyond the grid; what
// an erase leaves in a cell.
#pragma once

#include "console/screen.h"

namespace console {

// What the terminal fills an erased or scrolled-in cell with under its pen now: a blank of the
// pen's background where it erases with the background (a colour mode), a blank in its own
// colours where the pen is plain (monochrome), else kUnknownCell.
Cell ErasedCell();
// The same under the pen a cell of the grid would set.
Cell ErasedCellUnder(const Cell& penCell);

// Where the rest of the row from the 0-based cell is blanks of one attribute that all need
// sending (or already show), sends one erase to end of line for them and returns true. When the
// row's blanks fail the test, `stop` is set to the column the test stopped at: a later start in
// that stretch, on a blank of the same attribute, would stop there too and fail the same way.
bool TryEraseRest(int column0, int row0, int& stop);

// Blanks of the screen's colours: the terminal's cells beyond the grid after a resize, so that
// nothing the terminal kept or rewrapped stays there.
void ClearOutsideGrid();

}  // namespace console
