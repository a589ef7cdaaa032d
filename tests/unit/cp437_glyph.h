// The code point a code page 437 byte shows as, read back from the UTF-8 the renderer sends.
#pragma once

#include <cstddef>

#include "host/cp437.h"

namespace unit_cp437 {

inline char32_t Glyph(unsigned char byte) {
  char utf8[4];
  const std::size_t length = host::Cp437ToUtf8(byte, utf8);
  const auto lead = static_cast<unsigned char>(utf8[0]);
  if (length == 1) return lead;
  char32_t c = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) c = (c << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
  return c;
}

}  // namespace unit_cp437
