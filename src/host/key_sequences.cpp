// The key table and the decoding of whole sequences: CSI and SS3 keys, xterm's mouse reports
// (SGR and X10), the terminal's CSI answers, the Linux console's function keys, and UTF-8
// characters.

#include <array>

#include "host/cp437.h"
#include "host/key_scan.h"

namespace host {

namespace {

struct SequenceKey {
  std::string_view sequence;  // the bytes after ESC, with any modifier parameters removed
  std::uint16_t key;
};

// Every terminal's form of each key is accepted whatever mode the terminal is in. A CSI key's
// modifier parameters are removed before the lookup: CSI 1;5A is looked up as "[A", and
// CSI 5;2~ as "[5~".
constexpr SequenceKey kSequenceKeys[] = {
    // Cursor keys: CSI in normal cursor mode, SS3 in application cursor mode.
    {"[A", kKeyUp}, {"[B", kKeyDown}, {"[C", kKeyRight}, {"[D", kKeyLeft},
    {"OA", kKeyUp}, {"OB", kKeyDown}, {"OC", kKeyRight}, {"OD", kKeyLeft},
    // rxvt puts Shift (CSI a-d) and Ctrl (SS3 a-d) into the final letter of the cursor keys.
    {"[a", kKeyUp}, {"[b", kKeyDown}, {"[c", kKeyRight}, {"[d", kKeyLeft},
    {"Oa", kKeyUp}, {"Ob", kKeyDown}, {"Oc", kKeyRight}, {"Od", kKeyLeft},
    // Home and End: xterm and VTE (both modes), VT220 Find and Select (screen, the Linux
    // console), rxvt.
    {"[H", kKeyHome}, {"OH", kKeyHome}, {"[1~", kKeyHome}, {"[7~", kKeyHome},
    {"[F", kKeyEnd}, {"OF", kKeyEnd}, {"[4~", kKeyEnd}, {"[8~", kKeyEnd},
    {"[Z", kKeyShiftTab},
    {"OM", kKeyEnter},  // keypad Enter in keypad application mode
    {"[2~", kKeyInsert}, {"[3~", kKeyDelete}, {"[5~", kKeyPageUp}, {"[6~", kKeyPageDown},
    // F1-F4: SS3 from xterm and VTE; CSI P-S is what xterm's modified form CSI 1;<m>P leaves
    // once the modifiers are removed; CSI 11~-14~ from rxvt and VT220 keyboards.
    {"OP", kKeyF1}, {"OQ", kKeyF2}, {"OR", kKeyF3}, {"OS", kKeyF4},
    {"[P", kKeyF1}, {"[Q", kKeyF2}, {"[R", kKeyF3}, {"[S", kKeyF4},
    {"[11~", kKeyF1}, {"[12~", kKeyF2}, {"[13~", kKeyF3}, {"[14~", kKeyF4},
    // F5-F12 skip 16~ and 22~: the VT220 numbering left gaps between its key groups.
    {"[15~", kKeyF5}, {"[17~", kKeyF6}, {"[18~", kKeyF7}, {"[19~", kKeyF8},
    {"[20~", kKeyF9}, {"[21~", kKeyF10}, {"[23~", kKeyF11}, {"[24~", kKeyF12},
    // The Linux console's F1-F5.
    {"[[A", kKeyF1}, {"[[B", kKeyF2}, {"[[C", kKeyF3}, {"[[D", kKeyF4}, {"[[E", kKeyF5},
};

}  // namespace

Step LookUpSequence(std::string_view sequence, std::size_t length) {
  for (const SequenceKey& entry : kSequenceKeys) {
    if (entry.sequence == sequence) return KeyStep(length, entry.key);
  }
  return Nothing(length);
}

namespace {

constexpr int kMouseModifierBits = 4 | 8 | 16;  // Shift, Meta, Ctrl
constexpr int kMouseMotionBit = 32;
constexpr int kMouseWheelBit = 64;
constexpr std::size_t kMaxMouseNumberDigits = 5;
// A position beyond any terminal's: the report is no report.
constexpr int kLargestCursorPosition = 100000;

// A mouse report's button code and 1-based cell as a press or release. Motion, extra buttons,
// the horizontal wheel and wheel releases are no PC mouse events and give nothing.
Step MouseStep(int buttonCode, bool release, int column, int row, std::size_t length) {
  const int code = buttonCode & ~kMouseModifierBits;
  if (buttonCode < 0 || column < 1 || row < 1 || (code & kMouseMotionBit) != 0 || code >= 128) {
    return Nothing(length);
  }
  if ((code & kMouseWheelBit) != 0) {
    if (release || code > kMouseWheelBit + 1) return Nothing(length);
  } else if (code == 3) {
    return Nothing(length);
  }
  Step step = KeyStep(length, 0);
  step.event.kind = release ? InputKind::mouseRelease : InputKind::mousePress;
  step.event.button = code;
  step.event.column = column;
  step.event.row = row;
  return step;
}

bool ParseMouseNumber(std::string_view field, int& value) {
  if (field.empty() || field.size() > kMaxMouseNumberDigits) return false;
  value = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

// SGR report: the parameters after '<' are Cb;Cx;Cy in decimal.
Step SgrMouseStep(std::string_view fields, bool release, std::size_t length) {
  int numbers[3] = {};
  for (int i = 0; i < 3; ++i) {
    const std::size_t end = fields.find(';');
    const bool last = i == 2;
    if ((end == std::string_view::npos) != last) return Nothing(length);
    if (!ParseMouseNumber(fields.substr(0, end), numbers[i])) return Nothing(length);
    if (!last) fields.remove_prefix(end + 1);
  }
  return MouseStep(numbers[0], release, numbers[1], numbers[2], length);
}

Step AnswerStep(InputKind kind, std::size_t length) {
  Step step = KeyStep(length, 0);
  step.event.kind = kind;
  return step;
}

// A position of one report: 1 to kLargestCursorPosition, in decimal digits alone.
bool ParseCursorPosition(std::string_view field, int& value) {
  if (field.empty()) return false;
  value = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
    if (value > kLargestCursorPosition) return false;
  }
  return value > 0;
}

// The parameters of CSI ... R as the report's row and column, or nothing.
Step CursorReportStep(std::string_view parameters, std::size_t length) {
  const std::size_t semicolon = parameters.find(';');
  if (semicolon == std::string_view::npos) return Nothing(length);
  Step step = AnswerStep(InputKind::cursorReport, length);
  if (!ParseCursorPosition(parameters.substr(0, semicolon), step.event.row) ||
      !ParseCursorPosition(parameters.substr(semicolon + 1), step.event.column)) {
    return Nothing(length);
  }
  return step;
}

}  // namespace

// X10 report: CSI M and three raw bytes, each value + 32. A release does not say which button;
// it is reported as the left button's, the one the program follows.
Step ScanX10Mouse(const unsigned char* p, std::size_t n, std::size_t start) {
  const std::size_t length = start + 4;
  if (n < length) return Incomplete(n);
  const int buttonCode = p[start + 1] - 32;
  const bool release = (buttonCode & ~kMouseModifierBits) == 3;
  return MouseStep(release ? 0 : buttonCode, release, p[start + 2] - 32, p[start + 3] - 32,
                   length);
}

// The Linux console sends F1-F5 as ESC [ [ A-E: a CSI whose final byte is '[', then one letter.
Step ScanLinuxFunctionKey(const unsigned char* p, std::size_t n, std::size_t start) {
  if (n < start + 2) return Incomplete(n);
  if (!IsFinalByte(p[start + 1])) return Nothing(start + 1);
  const char sequence[] = {'[', '[', static_cast<char>(p[start + 1])};
  return LookUpSequence(std::string_view(sequence, sizeof sequence), start + 2);
}

Step DecodeCsi(std::string_view parameters, bool hasIntermediates, unsigned char finalByte,
               std::size_t length) {
  if (hasIntermediates) return Nothing(length);
  // The primary device attributes answer (CSI ? ... c): the terminal has answered every
  // question sent before the one that asked for it.
  if (!parameters.empty() && parameters[0] == '?' && finalByte == 'c') {
    return AnswerStep(InputKind::deviceAttributes, length);
  }
  // Terminal replies share final bytes with keys. A cursor position report (CSI row;col R)
  // cannot be told from xterm's modified F3 (CSI 1;<m>R), so an R with parameters is never a
  // key: one of the report's shape is a report, which the console takes only while it waits for
  // one. rxvt's Shift-arrows (CSI a-d) never carry parameters, and with them a 'c' is a device
  // attributes reply.
  if (!parameters.empty() && finalByte == 'R') return CursorReportStep(parameters, length);
  if (!parameters.empty() && finalByte >= 'a' && finalByte <= 'd') return Nothing(length);
  if (!parameters.empty() && parameters[0] == '<' && (finalByte == 'M' || finalByte == 'm')) {
    return SgrMouseStep(parameters.substr(1), finalByte == 'm', length);
  }
  // Only the first parameter names a key; the ones after it are modifiers. Private parameter
  // strings (terminal replies such as CSI ?1;2c) keep their marker and so match no entry.
  std::string_view first = parameters.substr(0, parameters.find(';'));
  if (finalByte != '~' && first == "1") first = {};  // CSI 1;<m>A is CSI A with modifiers
  char sequence[8];
  if (first.size() + 2 > sizeof sequence) return Nothing(length);
  sequence[0] = '[';
  first.copy(sequence + 1, first.size());
  sequence[first.size() + 1] = static_cast<char>(finalByte);
  return LookUpSequence(std::string_view(sequence, first.size() + 2), length);
}

namespace {

// How many bytes the UTF-8 sequence that a lead byte starts has, and the range its second byte
// must lie in (narrower after E0, ED, F0 and F4, which would otherwise give overlong forms,
// surrogates or code points beyond U+10FFFF). Length 0: the byte starts no sequence.
struct Utf8Lead {
  std::size_t length;
  unsigned char secondMin;
  unsigned char secondMax;
};

Utf8Lead LeadOf(unsigned char b) {
  if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
  if (b == 0xE0) return {3, 0xA0, 0xBF};
  if (b == 0xED) return {3, 0x80, 0x9F};
  if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};
  if (b == 0xF0) return {4, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
  if (b == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

// A lead byte whose next byte is out of its range. Continuation bytes (0x80-0xBF) up to the
// character's length still belong to the broken character and go with it, so that none of them
// is taken for an 8-bit control; any other byte is decoded itself.
Step BrokenCharacter(const unsigned char* p, std::size_t n, std::size_t at, std::size_t length) {
  std::size_t i = at;
  while (i < length) {
    if (i >= n) return Incomplete(n);
    if (p[i] < 0x80 || p[i] > 0xBF) break;
    ++i;
  }
  return Nothing(i);
}

}  // namespace

// A character typed as UTF-8 gives its code page 437 byte, or nothing where it has none or
// where that byte is a control code's.
// Invalid bytes are dropped up to the first byte that does not fit.
Step ScanUtf8(const unsigned char* p, std::size_t n) {
  const Utf8Lead lead = LeadOf(p[0]);
  if (lead.length == 0) return Nothing(1);
  char32_t c = p[0] & (0x7F >> lead.length);
  for (std::size_t i = 1; i < lead.length; ++i) {
    if (i >= n) return Incomplete(n);
    const unsigned char low = i == 1 ? lead.secondMin : 0x80;
    const unsigned char high = i == 1 ? lead.secondMax : 0xBF;
    if (p[i] < low || p[i] > high) return BrokenCharacter(p, n, i, lead.length);
    c = (c << 6) | (p[i] & 0x3F);
  }
  const int byte = UnicodeToCp437(c);
  // The glyphs code page 437 shows for the control codes (a note for CR, an arrow for ESC, the
  // house for DEL) are characters typed, never the controls: they give no key.
  if (byte < 0x20 || byte == 0x7F) return Nothing(lead.length);
  return KeyStep(lead.length, static_cast<std::uint16_t>(byte));
}

}  // namespace host
