// The renderer's record and the numbers and introducers every part appends to its output.

#include "console/render_state.h"

#include "host/terminal.h"

namespace console {

Renderer renderer;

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

bool ErasesWithBackground() {
  if (!renderer.eraseChecked) {
    renderer.eraseChecked = true;
    renderer.eraseWithBackground = host::TerminalErasesWithBackground();
  }
  return renderer.eraseWithBackground;
}

void ForgetPenCursorAndCharset() {
  renderer.lineDrawing.on = false;
  renderer.lineDrawing.enabled = false;
  renderer.pen.known = false;
  renderer.cursorColumn = -1;
  renderer.cursorRow = -1;
}

}  // namespace console
