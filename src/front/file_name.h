// A picked file name is data: these tests and changes read its bytes as they are, with no
// expansion of tildes or percent signs.
#pragma once

#include "text/fixed_text.h"

namespace front {

// Letters a to z become A to Z; nothing else changes.
void UpperCaseName(text::FixedText& name);
// Whether part occurs anywhere in the name, bytes compared exactly; false for an empty part.
bool NameContains(const text::FixedText& name, const char* part);

}  // namespace front
