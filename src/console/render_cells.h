// The one path a cell reaches the terminal by: a wide character with its right half, kept
// whole in the record of what the terminal shows.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "console/render_state.h"

namespace console {

// The bits of a cell's highlight flag. A colour terminal does not show the flag (the colours
// already mark the item); a monochrome one shows it as reverse video.
constexpr std::uint64_t kHighlightBits = std::bit_cast<std::uint64_t>(Cell{0, 0, true}) * 0xFF;

// Whether the terminal shows the two cells alike (an unknown cell differs from every cell of
// the grid).
inline bool ShownAlike(const Cell& a, const Cell& b) {
  std::uint64_t differ = std::bit_cast<std::uint64_t>(a) ^ std::bit_cast<std::uint64_t>(b);
  if (Mode() != ColourMode::monochrome) differ &= ~kHighlightBits;
  return differ == 0;
}

// Whether the terminal shows the grid's cell otherwise than the grid holds it.
inline bool NeedsSending(std::size_t index) {
  return !ShownAlike(renderer.shown[index], state.cells[index]);
}
// Whether the terminal's cell is the right half of a wide character it shows.
bool ShownWideRight(int column0, int row0);
// Sends the grid's cell (a wide character with its right half) and records what the terminal
// shows now. Returns the column to go on from: the next one, or one to the left when the write
// broke a wide character there.
int SendCell(int column0, int row0);

}  // namespace console
