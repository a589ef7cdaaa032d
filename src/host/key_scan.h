// Inside the key decoder: one decoding step at the front of the input, and the parts of it that
// turn a whole sequence into a key or a mouse report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/key_decoder.h"

namespace host {

// What one decoding step found at the front of the buffer.
enum class StepKind {
  event,        // a key, a mouse report or a terminal's answer
  nothing,      // bytes that give no key, dropped
  incomplete,   // the start of a sequence that may still complete
  stringStart,  // the introducer of an OSC, DCS, APC, PM or SOS string
  longSequence  // a control sequence that has grown past any key's: the rest is skipped
};

// How a string or a long sequence goes on after the step.
struct StepString {
  bool endsAtBel = false;    // an OSC, which BEL ends as well as ST
  bool endsAtRawSt = false;  // opened by an 8-bit introducer: the byte 0x9C ends it too
  bool kept = false;         // a DCS: its body is kept for the terminal's answers
};

struct Step {
  StepKind kind = StepKind::nothing;
  std::size_t length = 0;  // bytes taken; for an incomplete step, all that remain
  InputEvent event;
  StepString string;             // for a string start
  unsigned char skipLowest = 0;  // for a long sequence: the lowest byte that continues it
};

inline Step Nothing(std::size_t length) { return {StepKind::nothing, length, {}, {}, 0}; }
inline Step Incomplete(std::size_t length) {
  return {StepKind::incomplete, length, {}, {}, 0};
}
inline Step KeyStep(std::size_t length, std::uint16_t key) {
  Step step{StepKind::event, length, {}, {}, 0};
  step.event.key = key;
  return step;
}

inline bool IsParameterByte(unsigned char b) { return b >= 0x30 && b <= 0x3F; }
inline bool IsIntermediateByte(unsigned char b) { return b >= 0x20 && b <= 0x2F; }
inline bool IsFinalByte(unsigned char b) { return b >= 0x40 && b <= 0x7E; }

// The key of a sequence as the table holds it (the bytes after ESC), or nothing.
Step LookUpSequence(std::string_view sequence, std::size_t length);

// A complete CSI: its parameter bytes, whether intermediates followed them, its final byte and
// its whole length.
Step DecodeCsi(std::string_view parameters, bool hasIntermediates, unsigned char finalByte,
               std::size_t length);

// The forms with a fixed shape after the CSI introducer, whose first byte after it is at
// `start`: the X10 mouse report (M and three raw bytes) and the Linux console's F1-F5 ([ and a
// letter).
Step ScanX10Mouse(const unsigned char* p, std::size_t n, std::size_t start);
Step ScanLinuxFunctionKey(const unsigned char* p, std::size_t n, std::size_t start);

// A character typed as UTF-8: its code page 437 byte, or nothing.
Step ScanUtf8(const unsigned char* p, std::size_t n);

}  // namespace host
