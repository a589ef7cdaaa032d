// The one path a cell reaches the terminal by: a wide character with its right half, kept
// whole in the record of what the terminal shows.
#pragma once

#include <cstddef>

namespace console {

// Whether the terminal shows the grid's cell otherwise than the grid holds it (an unknown
// cell always differs).
bool NeedsSending(std::size_t index);
// Whether the terminal's cell is the right half of a wide character it shows.
bool ShownWideRight(int column0, int row0);
// Sends the grid's cell (a wide character with its right half) and records what the terminal
// shows now. Returns the column to go on from: the next one, or one to the left when the write
// broke a wide character there.
int SendCell(int column0, int row0);

}  // namespace console
