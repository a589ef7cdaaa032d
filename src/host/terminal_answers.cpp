// The answers of XTGETTCAP ("1+r" name=value pairs in hexadecimal) and of DECRQSS of SGR
// ("1$r" parameters "m"), as a terminal's input brings them.

#include "host/terminal_answers.h"

#include <string_view>

namespace host {
namespace {

// The direct colour the question sets (SGR 48:2:1:2:3): a terminal that keeps it can show it.
constexpr int kProbeRed = 1;
constexpr int kProbeGreen = 2;
constexpr int kProbeBlue = 3;
constexpr long kDirectColourCount = 1L << 24;
constexpr std::size_t kMaxDecodedName = 16;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Hexadecimal pairs to text; false for an odd count, a non-hex digit or a text too long.
bool DecodeHex(std::string_view hex, char* out, std::size_t capacity, std::size_t& length) {
  if (hex.size() % 2 != 0 || hex.size() / 2 > capacity) return false;
  length = 0;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = HexDigit(hex[i]);
    const int low = HexDigit(hex[i + 1]);
    if (high < 0 || low < 0) return false;
    out[length++] = static_cast<char>(high * 16 + low);
  }
  return true;
}

// A decimal number of up to nine digits; false for anything else.
bool ParseNumber(std::string_view text, long& value) {
  if (text.empty() || text.size() > 9) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

void NoteCapability(ColourAnswer& answer, std::string_view pair) {
  const std::size_t equals = pair.find('=');
  char name[kMaxDecodedName];
  std::size_t nameLength = 0;
  if (!DecodeHex(pair.substr(0, equals), name, sizeof name, nameLength)) return;
  const std::string_view capability(name, nameLength);
  if (capability == "RGB") {
    // Boolean, or the bits per colour; either way the terminal takes direct colour.
    answer.directColour = true;
    return;
  }
  if (capability != "Co" && capability != "colors") return;
  if (equals == std::string_view::npos) return;
  char value[kMaxDecodedName];
  std::size_t valueLength = 0;
  long count = 0;
  if (!DecodeHex(pair.substr(equals + 1), value, sizeof value, valueLength) ||
      !ParseNumber(std::string_view(value, valueLength), count)) {
    return;
  }
  if (count >= kDirectColourCount) answer.directColour = true;
  if (count >= 256) answer.colours256 = true;
}

// "48:2:1:2:3" or "48:2::1:2:3" (with the colour space left empty): the probe colour held.
bool IsProbeColonForm(std::string_view field) {
  int numbers[6] = {};
  int count = 0;
  bool emptySeen = false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t colon = field.find(':', start);
    const std::string_view part = field.substr(start, colon - start);
    if (count >= 6) return false;
    long value = 0;
    if (part.empty() && count == 2 && !emptySeen) {
      emptySeen = true;  // the colour space
    } else if (ParseNumber(part, value)) {
      numbers[count++] = static_cast<int>(value);
    } else {
      return false;
    }
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  // With a colour space id, it stands between the 2 and the red.
  const int offset = count == 6 ? 1 : 0;
  if (count != 5 + offset || numbers[0] != 48 || numbers[1] != 2) return false;
  return numbers[2 + offset] == kProbeRed && numbers[3 + offset] == kProbeGreen &&
         numbers[4 + offset] == kProbeBlue;
}

// The SGR parameters of the answer hold the probe colour, in the colon form or in the older
// semicolon form (48;2;1;2;3).
bool HoldsProbeColour(std::string_view parameters) {
  long run[5] = {};
  int runLength = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t semicolon = parameters.find(';', start);
    const std::string_view field = parameters.substr(start, semicolon - start);
    if (field.find(':') != std::string_view::npos) {
      if (IsProbeColonForm(field)) return true;
      runLength = 0;
    } else {
      long value = 0;
      if (!ParseNumber(field, value)) value = -1;
      if (runLength == 5) {
        for (int i = 0; i < 4; ++i) run[i] = run[i + 1];
        runLength = 4;
      }
      run[runLength++] = value;
      if (runLength == 5 && run[0] == 48 && run[1] == 2 && run[2] == kProbeRed &&
          run[3] == kProbeGreen && run[4] == kProbeBlue) {
        return true;
      }
    }
    if (semicolon == std::string_view::npos) return false;
    start = semicolon + 1;
  }
}

}  // namespace

ColourAnswer ReadColourAnswer(const unsigned char* body, std::size_t length) {
  ColourAnswer answer;
  const std::string_view text(reinterpret_cast<const char*>(body), length);
  if (text.substr(0, 3) == "1+r") {
    std::string_view pairs = text.substr(3);
    for (;;) {
      const std::size_t semicolon = pairs.find(';');
      NoteCapability(answer, pairs.substr(0, semicolon));
      if (semicolon == std::string_view::npos) break;
      pairs.remove_prefix(semicolon + 1);
    }
    return answer;
  }
  if (text.substr(0, 3) == "1$r" && text.size() > 3 && text.back() == 'm') {
    if (HoldsProbeColour(text.substr(3, text.size() - 4))) answer.directColour = true;
  }
  return answer;
}

}  // namespace host
