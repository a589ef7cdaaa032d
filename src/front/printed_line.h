// A printed line: the text at a position, then CR LF, then the base colours again.
#pragma once

#include "text/fixed_text.h"

namespace front {

// WritePlain of CR LF, then ResetTextColors.
void LineEnd();
void PrintLine(int column, int row, const char* literal);
void PrintLine(int column, int row, const text::FixedText& text);

}  // namespace front
