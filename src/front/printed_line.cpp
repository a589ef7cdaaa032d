// Printed lines, the way every screen of the front end writes its texts.

#include "front/printed_line.h"

#include "console/screen.h"

namespace front {

void LineEnd() {
  console::WritePlain("\r\n");
  console::ResetTextColors();
}

void PrintLine(int column, int row, const char* literal) {
  console::MoveCursor(column, row);
  console::WriteText(literal);
  LineEnd();
}

void PrintLine(int column, int row, const text::FixedText& text) {
  console::MoveCursor(column, row);
  console::WriteText(text);
  LineEnd();
}

}  // namespace front
