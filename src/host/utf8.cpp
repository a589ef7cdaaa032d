#include "host/utf8.h"

namespace host {

std::size_t DecodeUtf8(const char* bytes, char32_t& c) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes);
  if (b[0] == 0) return 0;
  if (b[0] < 0x80) {
    c = b[0];
    return 1;
  }
  std::size_t length = 0;
  char32_t value = 0;
  char32_t least = 0;  // the smallest code point of this length: anything below is overlong
  if ((b[0] & 0xE0) == 0xC0) {
    length = 2;
    value = b[0] & 0x1F;
    least = 0x80;
  } else if ((b[0] & 0xF0) == 0xE0) {
    length = 3;
    value = b[0] & 0x0F;
    least = 0x800;
  } else if ((b[0] & 0xF8) == 0xF0) {
    length = 4;
    value = b[0] & 0x07;
    least = 0x10000;
  } else {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    // A zero byte ends the string and is no continuation byte either.
    if ((b[i] & 0xC0) != 0x80) return 0;
    value = (value << 6) | (b[i] & 0x3F);
  }
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  c = value;
  return length;
}

}  // namespace host
