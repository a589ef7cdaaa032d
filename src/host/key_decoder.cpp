#include "host/key_decoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "host/cp437.h"

namespace host {

namespace {

constexpr unsigned char kEscByte = 0x1B;
constexpr unsigned char kCrByte = 0x0D;
constexpr unsigned char kLfByte = 0x0A;
constexpr unsigned char kBelByte = 0x07;

// Single bytes below 0x80: the character code itself where the PC key gives the same code.
// 0 means the byte gives no key. ESC never reaches this table.
constexpr std::array<std::uint16_t, 128> kByteKeys = [] {
  std::array<std::uint16_t, 128> keys{};
  for (std::size_t b = 0; b < keys.size(); ++b) keys[b] = static_cast<std::uint16_t>(b);
  keys[0x00] = 0;              // Ctrl-Space and Ctrl-@ have no PC key code
  keys[0x0A] = kKeyEnter;      // some terminals send Enter as LF (or CR LF)
  keys[0x7F] = kKeyBackspace;  // the Backspace key sends DEL on most terminals
  return keys;
}();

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

// What one decoding step found at the front of the buffer.
enum class StepKind { event, nothing, incomplete, stringStart };

struct Step {
  StepKind kind = StepKind::nothing;
  std::size_t length = 0;  // bytes taken; for an incomplete step, all that remain
  InputEvent event;
  bool stringEndsAtBel = false;  // for a string start: an OSC, which BEL ends as well as ST
};

Step Nothing(std::size_t length) { return {StepKind::nothing, length, {}}; }

Step Incomplete(std::size_t length) { return {StepKind::incomplete, length, {}}; }

Step KeyStep(std::size_t length, std::uint16_t key) {
  Step step{StepKind::event, length, {}};
  step.event.key = key;
  return step;
}

Step StringStart(bool endsAtBel) {
  Step step{StepKind::stringStart, 2, {}};
  step.stringEndsAtBel = endsAtBel;
  return step;
}

Step LookUpSequence(std::string_view sequence, std::size_t length) {
  for (const SequenceKey& entry : kSequenceKeys) {
    if (entry.sequence == sequence) return KeyStep(length, entry.key);
  }
  return Nothing(length);
}

bool IsParameterByte(unsigned char b) { return b >= 0x30 && b <= 0x3F; }
bool IsIntermediateByte(unsigned char b) { return b >= 0x20 && b <= 0x2F; }
bool IsFinalByte(unsigned char b) { return b >= 0x40 && b <= 0x7E; }

constexpr int kMouseModifierBits = 4 | 8 | 16;  // Shift, Meta, Ctrl
constexpr int kMouseMotionBit = 32;
constexpr int kMouseWheelBit = 64;
constexpr std::size_t kMaxMouseNumberDigits = 5;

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
  Step step{StepKind::event, length, {}};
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

// X10 report: CSI M and three raw bytes, each value + 32. A release does not say which button;
// it is reported as the left button's, the one the program follows.
Step ScanX10Mouse(const unsigned char* p, std::size_t n) {
  constexpr std::size_t kLength = 6;
  if (n < kLength) return Incomplete(n);
  const int buttonCode = p[3] - 32;
  const bool release = (buttonCode & ~kMouseModifierBits) == 3;
  return MouseStep(release ? 0 : buttonCode, release, p[4] - 32, p[5] - 32, kLength);
}

// The Linux console sends F1-F5 as ESC [ [ A-E: a CSI whose final byte is '[', then one letter.
Step ScanLinuxFunctionKey(const unsigned char* p, std::size_t n) {
  if (n < 4) return Incomplete(n);
  if (!IsFinalByte(p[3])) return Nothing(3);
  const char sequence[] = {'[', '[', static_cast<char>(p[3])};
  return LookUpSequence(std::string_view(sequence, sizeof sequence), 4);
}

Step DecodeCsi(std::string_view parameters, bool hasIntermediates, unsigned char finalByte,
               std::size_t length) {
  if (hasIntermediates) return Nothing(length);
  // Terminal replies share final bytes with keys. A cursor position report (CSI row;col R)
  // cannot be told from xterm's modified F3 (CSI 1;<m>R), so an R with parameters is always
  // taken as the reply; rxvt's Shift-arrows (CSI a-d) never carry parameters, and with them a
  // 'c' is a device attributes reply.
  if (!parameters.empty() && (finalByte == 'R' || (finalByte >= 'a' && finalByte <= 'd'))) {
    return Nothing(length);
  }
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

// CSI: parameter bytes, then intermediate bytes, then one final byte. A byte that fits none of
// them ends the sequence there, unfinished; it is dropped and decoding goes on at that byte.
Step ScanCsi(const unsigned char* p, std::size_t n) {
  if (n < 3) return Incomplete(n);
  if (p[2] == '[') return ScanLinuxFunctionKey(p, n);
  if (p[2] == 'M') return ScanX10Mouse(p, n);
  std::size_t i = 2;
  while (i < n && IsParameterByte(p[i])) ++i;
  const std::size_t parametersEnd = i;
  while (i < n && IsIntermediateByte(p[i])) ++i;
  if (i >= n) return Incomplete(n);
  if (!IsFinalByte(p[i])) return Nothing(i);
  const std::string_view parameters(reinterpret_cast<const char*>(p + 2), parametersEnd - 2);
  return DecodeCsi(parameters, i > parametersEnd, p[i], i + 1);
}

// SS3 and one final byte. Parameter bytes before the final are skipped: some terminals send a
// modifier there (ESC O 2 P for Shift-F1), and the letter must not leak as a character.
Step ScanSs3(const unsigned char* p, std::size_t n) {
  std::size_t i = 2;
  while (i < n && IsParameterByte(p[i])) ++i;
  if (i >= n) return Incomplete(n);
  if (!IsFinalByte(p[i])) return Nothing(i);
  const char sequence[] = {'O', static_cast<char>(p[i])};
  return LookUpSequence(std::string_view(sequence, sizeof sequence), i + 1);
}

Step ScanEscape(const unsigned char* p, std::size_t n) {
  if (n < 2) return Incomplete(n);
  switch (p[1]) {
    case kEscByte:
      return KeyStep(1, kKeyEsc);  // the second ESC starts whatever follows
    case '\t':
      return KeyStep(2, kKeyShiftTab);  // the Linux console's Shift-Tab
    case '[':
      return ScanCsi(p, n);
    case 'O':
      return ScanSs3(p, n);
    // OSC, DCS, APC, PM and SOS: strings (colour reports, version replies, clipboard contents)
    // that the terminal sends and no key ever does; they are dropped whole.
    case ']':
      return StringStart(true);
    case 'P':
    case '_':
    case '^':
    case 'X':
      return StringStart(false);
    default:
      return Nothing(2);  // Alt and a key: the PC keyboard gives it no code here
  }
}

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

// A character typed as UTF-8 gives its code page 437 byte, or nothing where it has none.
// Invalid bytes are dropped up to the first byte that does not fit.
Step ScanUtf8(const unsigned char* p, std::size_t n) {
  const Utf8Lead lead = LeadOf(p[0]);
  if (lead.length == 0) return Nothing(1);
  char32_t c = p[0] & (0x7F >> lead.length);
  for (std::size_t i = 1; i < lead.length; ++i) {
    if (i >= n) return Incomplete(n);
    const unsigned char low = i == 1 ? lead.secondMin : 0x80;
    const unsigned char high = i == 1 ? lead.secondMax : 0xBF;
    if (p[i] < low || p[i] > high) return Nothing(i);
    c = (c << 6) | (p[i] & 0x3F);
  }
  const int byte = UnicodeToCp437(c);
  if (byte < 0) return Nothing(lead.length);
  return KeyStep(lead.length, static_cast<std::uint16_t>(byte));
}

Step ScanOne(const unsigned char* p, std::size_t n, bool afterCr) {
  const unsigned char b = p[0];
  if (b == kEscByte) return ScanEscape(p, n);
  if (b >= 0x80) return ScanUtf8(p, n);
  if (b == kLfByte && afterCr) return Nothing(1);  // CR LF is one Enter
  const std::uint16_t key = kByteKeys[b];
  return key == 0 ? Nothing(1) : KeyStep(1, key);
}

bool IsCrStep(const unsigned char* p, const Step& step) {
  return step.length == 1 && p[0] == kCrByte;
}

// How much of the buffer's front belongs to the string the decoder is inside of.
struct StringScan {
  std::size_t length;  // bytes to drop
  bool ended;          // the string is over; decoding goes on after `length`
};

// Only the 7-bit ST (ESC \) ends a string, since the byte 0x9C is also a part of UTF-8 text in
// the string. A last ESC is kept: it may be the start of ST. An ESC followed by anything else
// ends the string unfinished, as in the terminal's own parser, and is decoded itself.
StringScan ScanString(const unsigned char* p, std::size_t n, bool endsAtBel) {
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] == kBelByte && endsAtBel) return {i + 1, true};
    if (p[i] != kEscByte) continue;
    if (i + 1 == n) return {i, false};
    return p[i + 1] == '\\' ? StringScan{i + 2, true} : StringScan{i, true};
  }
  return {n, false};
}

void DropFront(KeyDecoder& decoder, std::size_t count) {
  std::memmove(decoder.bytes, decoder.bytes + count, decoder.length - count);
  decoder.length -= count;
}

}  // namespace

std::size_t FeedBytes(KeyDecoder& decoder, const unsigned char* data, std::size_t count,
                      Clock::time_point now) {
  const std::size_t taken = std::min(count, kDecoderCapacity - decoder.length);
  if (taken == 0) return 0;
  std::memcpy(decoder.bytes + decoder.length, data, taken);
  decoder.length += taken;
  decoder.lastByteTime = now;
  return taken;
}

bool NextInput(KeyDecoder& decoder, Clock::time_point now, InputEvent& event) {
  for (;;) {
    if (decoder.inString) {
      const StringScan scan = ScanString(decoder.bytes, decoder.length, decoder.stringEndsAtBel);
      DropFront(decoder, scan.length);
      if (scan.ended) {
        decoder.inString = false;
        continue;
      }
      if (now < decoder.lastByteTime + kLoneEscTimeout) return false;
      // A string that never ends must not swallow the keys after it: after the same quiet as
      // a lone ESC's it is given up, with the ESC it may hold.
      decoder.length = 0;
      decoder.inString = false;
      return false;
    }
    if (decoder.length == 0) return false;
    const Step step = ScanOne(decoder.bytes, decoder.length, decoder.lastWasCr);
    if (step.kind == StepKind::incomplete) {
      if (now < decoder.lastByteTime + kLoneEscTimeout) return false;
      // Nothing more came in time: the fragment reaches the end of the buffer and is settled.
      const bool loneEsc = decoder.length == 1 && decoder.bytes[0] == kEscByte;
      decoder.length = 0;
      decoder.lastWasCr = false;
      if (!loneEsc) return false;
      event = InputEvent{};
      event.key = kKeyEsc;
      return true;
    }
    const bool wasCr = IsCrStep(decoder.bytes, step);
    DropFront(decoder, step.length);
    decoder.lastWasCr = wasCr;
    if (step.kind == StepKind::stringStart) {
      decoder.inString = true;
      decoder.stringEndsAtBel = step.stringEndsAtBel;
    }
    if (step.kind == StepKind::event) {
      event = step.event;
      return true;
    }
  }
}

bool PendingDeadline(const KeyDecoder& decoder, Clock::time_point& deadline) {
  std::size_t position = 0;
  bool afterCr = decoder.lastWasCr;
  bool inString = decoder.inString;
  bool stringEndsAtBel = decoder.stringEndsAtBel;
  for (;;) {
    const unsigned char* p = decoder.bytes + position;
    const std::size_t left = decoder.length - position;
    if (inString) {
      const StringScan scan = ScanString(p, left, stringEndsAtBel);
      if (!scan.ended) break;
      position += scan.length;
      inString = false;
      afterCr = false;
      continue;
    }
    if (left == 0) return false;
    const Step step = ScanOne(p, left, afterCr);
    if (step.kind == StepKind::incomplete) break;
    if (step.kind == StepKind::stringStart) {
      inString = true;
      stringEndsAtBel = step.stringEndsAtBel;
    }
    afterCr = IsCrStep(p, step);
    position += step.length;
  }
  deadline = decoder.lastByteTime + kLoneEscTimeout;
  return true;
}

}  // namespace host
