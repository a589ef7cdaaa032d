// The terminal's pen: the SGR that makes it draw a cell's attribute, in colour or monochrome.
#pragma once

#include "console/render_state.h"
#include "console/screen.h"

namespace console {

// Sends the SGR that changes the terminal's pen to the attribute (and, on a monochrome
// terminal, the highlight).
void ChangePen(const Cell& cell, bool mono, bool highlight);
// Sends the SGR for the cell's attribute (and, on a monochrome terminal, its highlight) unless
// the terminal's pen already draws it (inline: the diff loop asks for every cell it sends).
inline void SetPen(const Cell& cell) {
  bool mono = Mode() == ColourMode::monochrome;
  bool highlight = mono && cell.highlight;
  if (renderer.pen.known && renderer.pen.attribute == cell.attribute &&
      renderer.pen.highlight == highlight) {
    return;
  }
  ChangePen(cell, mono, highlight);
}

// Whether a blank of the cell's attribute shows on a monochrome terminal as a blank in the
// terminal's own colours: neither reverse video nor underline (bold and blink show nothing on
// a blank).
bool MonoBlankPlain(const Cell& cell);

}  // namespace console
