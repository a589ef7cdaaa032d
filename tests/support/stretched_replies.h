// The shapes of the terminal's replies that can be stretched past any key buffer, and one of
// them made exactly as long as asked; the key decoder's unit tests and the end-to-end tests
// feed the same ones.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace test_support {

struct ReplyShape {
  const char* name;      // fit for a test's name
  const char* head;      // the introducer and any private marker
  const char* repeated;  // a parameter and its separator, repeated to the length
  const char* tail;      // the last parameter and the final byte
};

inline constexpr ReplyShape kReplyShapes[] = {
    {"CursorUpWithParameters", "\x1b[", "1;", "1A"},
    {"CursorPositionReport", "\x1b[", "1;", "1R"},
    {"DeviceAttributes", "\x1b[?", "1;", "1c"},
    {"SgrMouseReport", "\x1b[<", "0;", "1M"},
    {"ModeReport", "\x1b[?", "1;", "1$y"},
};

// The head, the repeated part as often as fits, and the tail: `length` bytes in all.
inline std::string StretchedReply(std::string_view head, std::string_view repeated,
                                  std::string_view tail, std::size_t length) {
  std::string bytes(head);
  while (bytes.size() + tail.size() < length) bytes += repeated;
  bytes.resize(length - tail.size());
  bytes += tail;
  return bytes;
}

}  // namespace test_support
