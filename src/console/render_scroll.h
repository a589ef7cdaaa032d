// Rows scrolled by the terminal itself: where a block of rows moved up or down in the grid and
// nothing else on those rows would change, the terminal moves them inside a scroll region.
#pragma once

namespace console {

// Scrolls the terminal's rows of a block noted by RenderRowsMoved, where the terminal can and
// nothing outside the block's columns would change by it, and records what the terminal shows
// then; every cell of those rows is compared afresh. The region is reset before anything else
// goes out. Forgets the note either way.
void ScrollMovedRows();
// Forgets a noted block, as when the terminal's contents are lost.
void ForgetMovedRows();

}  // namespace console
