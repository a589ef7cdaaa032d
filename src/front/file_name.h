// A picked file name is data: these tests and changes read its bytes as they are, with no
// expansion of tildes or percent signs.
#pragma once

#include "host/directory.h"
#include "text/fixed_text.h"

namespace front {

// Letters a to z become A to Z; nothing else changes.
void UpperCaseName(text::FixedText& name);
// Whether part, written in capitals, occurs anywhere in the whole name once its letters a to z
// are read as A to Z; the name may be longer than any FixedText. False for an empty part.
bool WholeNameContains(const host::FileName& name, const char* part);
// The same test on the picked file's whole on-disk name.
bool PickedNameContains(const char* part);

}  // namespace front
