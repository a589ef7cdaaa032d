// Glyphs and line drawing: code page 437 and the characters of names in UTF-8, or without it
// the alternate character set's lines, look-alikes, and '?' for what the terminal cannot show.

#include "console/render_glyphs.h"

#include <cstdint>

#include "console/name_cells.h"
#include "console/render_state.h"
#include "host/cp437.h"
#include "host/terminal.h"

namespace console {
namespace {

void ReadLineDrawing() {
  LineDrawing& drawing = renderer.lineDrawing;
  if (drawing.read) return;
  drawing.read = true;
  auto copy = [](const char* capability) { return capability != nullptr ? capability : ""; };
  drawing.enter = copy(host::TerminalString(host::TerminfoString::smacs));
  drawing.exit = copy(host::TerminalString(host::TerminfoString::rmacs));
  drawing.enable = copy(host::TerminalString(host::TerminfoString::enacs));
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

}  // namespace

void LeaveLineDrawing() {
  LineDrawing& drawing = renderer.lineDrawing;
  if (!drawing.on) return;
  renderer.out += drawing.exit;
  drawing.on = false;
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
  const host::Utf8Glyph& utf8 = host::Cp437Utf8Glyph(cell.character);
  if (utf8.length == 1) {
    renderer.out.push_back(utf8.bytes[0]);
  } else {
    renderer.out.append(utf8.bytes, utf8.length);
  }
}

}  // namespace console
