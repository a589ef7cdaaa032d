// The key decoder's state machine: single bytes, ESC and the 8-bit introducers, CSI and SS3 by
// the ECMA-48 grammar, strings dropped as they come up to their terminator (a device control
// string's body kept for the colour answers), long sequences skipped to their final byte, and
// the quiets that settle a lone ESC and an unfinished sequence.

#include "host/key_decoder.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "host/key_scan.h"
#include "host/terminal_answers.h"

namespace host {

namespace {

constexpr unsigned char kEscByte = 0x1B;
constexpr unsigned char kCrByte = 0x0D;
constexpr unsigned char kLfByte = 0x0A;
constexpr unsigned char kBelByte = 0x07;
// ST as an 8-bit control, and the lead byte of every C1 control in UTF-8 (U+0080-U+009F).
constexpr unsigned char kRawStByte = 0x9C;
constexpr unsigned char kC1Utf8Lead = 0xC2;
// The lowest byte that goes on with a long CSI (parameters and intermediates) and a long SS3
// (parameters only).
constexpr unsigned char kCsiContinues = 0x20;
constexpr unsigned char kSs3Continues = 0x30;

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

Step StringStart(std::size_t length, bool endsAtBel, bool endsAtRawSt, bool kept) {
  Step step{StepKind::stringStart, length, {}, {}, 0};
  step.string.endsAtBel = endsAtBel;
  step.string.endsAtRawSt = endsAtRawSt;
  step.string.kept = kept;
  return step;
}

Step LongSequence(std::size_t length, unsigned char lowest) {
  Step step{StepKind::longSequence, length, {}, {}, 0};
  step.skipLowest = lowest;
  return step;
}

// A sequence whose bytes run to the end of the buffer, with no final byte yet: still incomplete
// while it is short, a long sequence to skip once it has kLongSequence bytes.
Step Unfinished(std::size_t n, unsigned char lowest) {
  return n >= kLongSequence ? LongSequence(n, lowest) : Incomplete(n);
}

// CSI (its first byte after the introducer at `start`): parameter bytes, intermediate bytes,
// one final byte. A parameter byte after an intermediate makes it malformed, but it still goes
// on to its final byte, as in the terminal's own parser. A byte that fits none of them ends the
// sequence there, unfinished; it is dropped and decoding goes on at that byte.
Step ScanCsi(const unsigned char* p, std::size_t n, std::size_t start) {
  if (n <= start) return Incomplete(n);
  if (p[start] == '[') return ScanLinuxFunctionKey(p, n, start);
  if (p[start] == 'M') return ScanX10Mouse(p, n, start);
  std::size_t i = start;
  while (i < n && IsParameterByte(p[i])) ++i;
  const std::size_t parametersEnd = i;
  while (i < n && (IsIntermediateByte(p[i]) || IsParameterByte(p[i]))) ++i;
  if (i >= n) return Unfinished(n, kCsiContinues);
  if (!IsFinalByte(p[i])) return Nothing(i);
  if (i + 1 >= kLongSequence) return Nothing(i + 1);
  const std::string_view parameters(reinterpret_cast<const char*>(p + start),
                                    parametersEnd - start);
  return DecodeCsi(parameters, i > parametersEnd, p[i], i + 1);
}

// SS3 and one final byte. Parameter bytes before the final are skipped: some terminals send a
// modifier there (ESC O 2 P for Shift-F1), and the letter must not leak as a character.
Step ScanSs3(const unsigned char* p, std::size_t n, std::size_t start) {
  std::size_t i = start;
  while (i < n && IsParameterByte(p[i])) ++i;
  if (i >= n) return Unfinished(n, kSs3Continues);
  if (!IsFinalByte(p[i])) return Nothing(i);
  if (i + 1 >= kLongSequence) return Nothing(i + 1);
  const char sequence[] = {'O', static_cast<char>(p[i])};
  return LookUpSequence(std::string_view(sequence, sizeof sequence), i + 1);
}

// What an introducer starts, by its C1 code (the 7-bit form ESC x is C1 code x + 0x40), with
// the sequence's first byte after it at `start`. OSC, DCS, APC, PM and SOS are strings
// (colour reports, version replies, clipboard contents) that the terminal sends and no key ever
// does; they are dropped whole. An 8-bit string may end with the 8-bit ST.
Step ScanIntroduced(unsigned char c1, const unsigned char* p, std::size_t n, std::size_t start,
                    bool rawIntroducer) {
  switch (c1) {
    case 0x9B:
      return ScanCsi(p, n, start);
    case 0x8F:
      return ScanSs3(p, n, start);
    case 0x9D:
      return StringStart(start, true, rawIntroducer, false);
    case 0x90:
      return StringStart(start, false, rawIntroducer, true);
    case 0x98:
    case 0x9E:
    case 0x9F:
      return StringStart(start, false, rawIntroducer, false);
    default:
      return Nothing(start);
  }
}

bool IsIntroducer(unsigned char c1) {
  return c1 == 0x9B || c1 == 0x8F || c1 == 0x9D || c1 == 0x90 || c1 == 0x98 || c1 == 0x9E ||
         c1 == 0x9F;
}

Step ScanEscape(const unsigned char* p, std::size_t n) {
  if (n < 2) return Incomplete(n);
  switch (p[1]) {
    case kEscByte:
      return KeyStep(1, kKeyEsc);  // the second ESC starts whatever follows
    case '\t':
      return KeyStep(2, kKeyShiftTab);  // the Linux console's Shift-Tab
    default:
      break;
  }
  const unsigned char c1 = static_cast<unsigned char>(p[1] + 0x40);
  if (p[1] >= 0x40 && p[1] <= 0x5F && IsIntroducer(c1)) return ScanIntroduced(c1, p, n, 2, false);
  return Nothing(2);  // Alt and a key: the PC keyboard gives it no code here
}

// Bytes from 0x80: an 8-bit introducer, raw (a terminal left sending 8-bit controls) or as
// UTF-8 (the same in a UTF-8 terminal), or else a UTF-8 character.
Step ScanHigh(const unsigned char* p, std::size_t n) {
  if (IsIntroducer(p[0])) return ScanIntroduced(p[0], p, n, 1, true);
  if (p[0] == kC1Utf8Lead) {
    if (n < 2) return Incomplete(n);
    if (IsIntroducer(p[1])) return ScanIntroduced(p[1], p, n, 2, false);
  }
  return ScanUtf8(p, n);
}

Step ScanOne(const unsigned char* p, std::size_t n, bool afterCr) {
  const unsigned char b = p[0];
  if (b == kEscByte) return ScanEscape(p, n);
  if (b >= 0x80) return ScanHigh(p, n);
  if (b == kLfByte && afterCr) return Nothing(1);  // CR LF is one Enter
  const std::uint16_t key = kByteKeys[b];
  return key == 0 ? Nothing(1) : KeyStep(1, key);
}

// The front of the buffer is a CSI that has begun (ESC [, the 8-bit CSI raw or in UTF-8): it
// waits for its final byte longer than a lone ESC waits.
bool CsiBegun(const unsigned char* p, std::size_t n) {
  if (n >= 2 && p[0] == kEscByte && p[1] == '[') return true;
  if (p[0] == 0x9B) return true;
  return n >= 2 && p[0] == kC1Utf8Lead && p[1] == 0x9B;
}

// How long the unfinished front of the buffer waits for the rest after its last byte.
std::chrono::milliseconds QuietFor(const KeyDecoder& decoder) {
  if (decoder.skipLowest != 0 || CsiBegun(decoder.bytes, decoder.length)) {
    return kUnfinishedSequenceTimeout;
  }
  return kLoneEscTimeout;
}

bool IsCrStep(const unsigned char* p, const Step& step) {
  return step.length == 1 && p[0] == kCrByte;
}

// How much of the buffer's front belongs to the string the decoder is inside of.
struct StringScan {
  std::size_t length;  // bytes to drop
  std::size_t body;    // of them, the string's own (before its terminator)
  bool ended;          // the string is over; decoding goes on after `length`
  bool terminated;     // it ended with its terminator, not cut off by another ESC
};

// The 7-bit ST (ESC \) and ST in UTF-8 (C2 9C) end a string; the raw byte 0x9C only one that an
// 8-bit introducer opened, since elsewhere it is also a part of UTF-8 text in the string. A
// last ESC or C2 is kept: it may be the start of ST. An ESC followed by anything else ends the
// string unfinished, as in the terminal's own parser, and is decoded itself.
StringScan ScanString(const unsigned char* p, std::size_t n, const KeyDecoder& decoder) {
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] == kBelByte && decoder.stringEndsAtBel) return {i + 1, i, true, true};
    if (p[i] == kRawStByte && decoder.stringEndsAtRawSt) return {i + 1, i, true, true};
    if (p[i] != kEscByte && p[i] != kC1Utf8Lead) continue;
    if (i + 1 == n) return {i, i, false, false};
    if (p[i] == kC1Utf8Lead) {
      if (p[i + 1] == kRawStByte) return {i + 2, i, true, true};
      continue;
    }
    return p[i + 1] == '\\' ? StringScan{i + 2, i, true, true} : StringScan{i, i, true, false};
  }
  return {n, n, false, false};
}

// How much of the buffer's front goes on with the long sequence the decoder is inside of.
struct SkipScan {
  std::size_t length;  // bytes to drop
  bool ended;
};

SkipScan ScanSkipped(const unsigned char* p, std::size_t n, unsigned char lowest) {
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] >= lowest && p[i] <= 0x3F) continue;
    return {IsFinalByte(p[i]) ? i + 1 : i, true};
  }
  return {n, false};
}

void DropFront(KeyDecoder& decoder, std::size_t count) {
  std::memmove(decoder.bytes, decoder.bytes + count, decoder.length - count);
  decoder.length -= count;
}

void KeepStringBytes(KeyDecoder& decoder, std::size_t count) {
  if (!decoder.keepingString || count == 0) return;
  const std::size_t room = kKeptStringCapacity - decoder.keptLength;
  if (count > room) {
    decoder.keptOverflow = true;
    count = room;
  }
  std::memcpy(decoder.kept + decoder.keptLength, decoder.bytes, count);
  decoder.keptLength += count;
}

// Ends the string; true when it was a colour answer, which is then in the event.
bool EndString(KeyDecoder& decoder, bool terminated, InputEvent& event) {
  const bool kept = terminated && decoder.keepingString && !decoder.keptOverflow;
  decoder.inString = false;
  decoder.keepingString = false;
  if (!kept) return false;
  const ColourAnswer answer = ReadColourAnswer(decoder.kept, decoder.keptLength);
  if (!answer.colours256 && !answer.directColour) return false;
  event = InputEvent{};
  event.kind = InputKind::colourAnswer;
  event.colours256 = answer.colours256;
  event.directColour = answer.directColour;
  return true;
}

void EnterString(KeyDecoder& decoder, const StepString& string) {
  decoder.inString = true;
  decoder.stringBodySeen = false;
  decoder.stringEndsAtBel = string.endsAtBel;
  decoder.stringEndsAtRawSt = string.endsAtRawSt;
  decoder.keepingString = string.kept;
  decoder.keptLength = 0;
  decoder.keptOverflow = false;
}

// What is left of an open string or long sequence once its bytes in the buffer are dropped.
enum class OpenPart {
  over,     // nothing is open any more: decoding goes on
  waiting,  // still inside one: nothing more can be decoded now
  answer,   // a string ended that was a colour answer, which is in the event
};

// Drops what belongs to an open string or long sequence.
OpenPart DropOpenPart(KeyDecoder& decoder, InputEvent& event) {
  if (decoder.inString) {
    const StringScan scan = ScanString(decoder.bytes, decoder.length, decoder);
    KeepStringBytes(decoder, scan.body);
    DropFront(decoder, scan.length);
    if (scan.length > 0) decoder.stringBodySeen = true;
    if (!scan.ended) return OpenPart::waiting;
    decoder.lastWasCr = false;
    if (EndString(decoder, scan.terminated, event)) return OpenPart::answer;
  }
  if (decoder.skipLowest != 0) {
    const SkipScan scan = ScanSkipped(decoder.bytes, decoder.length, decoder.skipLowest);
    DropFront(decoder, scan.length);
    if (!scan.ended) return OpenPart::waiting;
    decoder.skipLowest = 0;
    decoder.lastWasCr = false;
  }
  return OpenPart::over;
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
    const OpenPart open = DropOpenPart(decoder, event);
    if (open == OpenPart::answer) return true;
    if (open == OpenPart::waiting) {
      if (decoder.inString) {
        // A string ends only at its terminator, however long the pause inside it: what comes
        // after a pause is still the string's, never keys. Only an introducer that nothing
        // followed within the lone ESC's quiet is given up, as the Alt key it was; an ESC after
        // it is decoded again.
        if (decoder.stringBodySeen || now < decoder.lastByteTime + kLoneEscTimeout) return false;
        decoder.inString = false;
        decoder.keepingString = false;
        continue;
      }
      // A long sequence that never ends must not swallow the keys after it: after the quiet of
      // an unfinished sequence it is given up.
      if (now < decoder.lastByteTime + kUnfinishedSequenceTimeout) return false;
      decoder.length = 0;
      decoder.skipLowest = 0;
      return false;
    }
    if (decoder.length == 0) return false;
    const Step step = ScanOne(decoder.bytes, decoder.length, decoder.lastWasCr);
    if (step.kind == StepKind::incomplete) {
      if (now < decoder.lastByteTime + QuietFor(decoder)) return false;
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
    if (step.kind == StepKind::stringStart) EnterString(decoder, step.string);
    if (step.kind == StepKind::longSequence) decoder.skipLowest = step.skipLowest;
    if (step.kind == StepKind::event) {
      event = step.event;
      return true;
    }
  }
}

// What would be left once every complete event is out: decoded on a copy at the time of the
// last byte, when no quiet has passed yet.
bool PendingDeadline(const KeyDecoder& decoder, Clock::time_point& deadline) {
  KeyDecoder rest = decoder;
  InputEvent event;
  while (NextInput(rest, rest.lastByteTime, event)) {
  }
  if (rest.inString) {
    if (rest.stringBodySeen) return false;
    deadline = decoder.lastByteTime + kLoneEscTimeout;
    return true;
  }
  if (rest.length == 0 && rest.skipLowest == 0) return false;
  deadline = decoder.lastByteTime + QuietFor(rest);
  return true;
}

}  // namespace host
