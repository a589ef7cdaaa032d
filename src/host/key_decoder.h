// The key decoder: terminal input bytes and their arrival times in, PC key codes, mouse
// reports and the terminal's answers out. Pure: no I/O inside, so it is tested with scripts of
// bytes and times.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "host/clock.h"

namespace host {

// How long a lone ESC waits for the rest of a sequence before it counts as the ESC key.
constexpr std::chrono::milliseconds kLoneEscTimeout{30};
// How long a control sequence that has begun (CSI and what follows it) waits for its final
// byte: far past the lone ESC's quiet, since a terminal's answer or mouse report may be split
// by a pause on a slow link. After it the sequence is dropped whole, never typed.
constexpr std::chrono::milliseconds kUnfinishedSequenceTimeout{1000};

// PC scan codes x 256 of the extended keys.
enum KeyCode : std::uint16_t {
  kKeyEnter = 13,
  kKeyEsc = 27,
  kKeyTab = 9,
  kKeyBackspace = 8,
  kKeyShiftTab = 0x0F00,
  kKeyF1 = 0x3B00, kKeyF2 = 0x3C00, kKeyF3 = 0x3D00, kKeyF4 = 0x3E00, kKeyF5 = 0x3F00,
  kKeyF6 = 0x4000, kKeyF7 = 0x4100, kKeyF8 = 0x4200, kKeyF9 = 0x4300, kKeyF10 = 0x4400,
  kKeyHome = 0x4700,
  kKeyUp = 0x4800,
  kKeyPageUp = 0x4900,
  kKeyLeft = 0x4B00,
  kKeyRight = 0x4D00,
  kKeyEnd = 0x4F00,
  kKeyDown = 0x5000,
  kKeyPageDown = 0x5100,
  kKeyInsert = 0x5200,
  kKeyDelete = 0x5300,
  kKeyF11 = 0x8500,
  kKeyF12 = 0x8600,
};

// What the input brought: a key or a mouse report, or one of the terminal's answers to the
// questions the program asked of it, which come in among the keys.
enum class InputKind : std::uint8_t {
  key,
  mousePress,
  mouseRelease,
  colourAnswer,      // an XTGETTCAP or DECRQSS answer that names more colours
  deviceAttributes,  // a primary device attributes answer: every question before it is answered
  cursorReport,      // a cursor position report (CSI row ; column R)
};

struct InputEvent {
  InputKind kind = InputKind::key;
  std::uint16_t key = 0;  // for InputKind::key
  int button = 0;         // mouse: 0 left, 1 middle, 2 right, 64/65 wheel
  int column = 0;         // mouse and cursor report: 1-based cell
  int row = 0;
  // For a colour answer: what the terminal says it can show.
  bool colours256 = false;
  bool directColour = false;
};

// Whether the event is one of the terminal's answers rather than a key or a mouse report.
inline bool IsTerminalAnswer(const InputEvent& event) {
  return event.kind == InputKind::colourAnswer || event.kind == InputKind::deviceAttributes ||
         event.kind == InputKind::cursorReport;
}

constexpr std::size_t kDecoderCapacity = 512;
// A control sequence of this many bytes or more, from its ESC (or 8-bit introducer) to its final
// byte, is no key or mouse report (the longest of those is about 20 bytes): the rest of it is
// skipped as it comes, whatever its length, and it gives nothing.
constexpr std::size_t kLongSequence = 64;
// How much of a device control string's body is kept for the terminal's answers.
constexpr std::size_t kKeptStringCapacity = 96;

struct KeyDecoder {
  unsigned char bytes[kDecoderCapacity] = {};
  std::size_t length = 0;
  Clock::time_point lastByteTime{};
  bool lastWasCr = false;  // a LF right after a CR is the same Enter
  // Inside an OSC, DCS, APC, PM or SOS string: its bytes are dropped as they come, however
  // long it is and however long the pauses inside it, up to its terminator (BEL too for an OSC;
  // the byte 0x9C too for one opened by an 8-bit introducer), or an ESC that starts something
  // else.
  bool inString = false;
  // Whether a byte of the string's body has come: an introducer with nothing after it for the
  // lone ESC's quiet was a key typed with Alt (Alt-X is ESC X), no string, and is given up.
  bool stringBodySeen = false;
  bool stringEndsAtBel = false;
  bool stringEndsAtRawSt = false;
  // A device control string's body, kept up to kKeptStringCapacity bytes (beyond it, it is no
  // answer the program asked for).
  bool keepingString = false;
  std::size_t keptLength = 0;
  bool keptOverflow = false;
  unsigned char kept[kKeptStringCapacity] = {};
  // Inside a long control sequence: bytes from skipLowest to 0x3F go on with it, a final byte
  // ends it, any other byte ends it unfinished and is decoded itself. 0 when not inside one.
  unsigned char skipLowest = 0;
};

// Appends input bytes; returns how many were taken (fewer when the buffer is full:
// take events out with NextInput and feed the rest again).
std::size_t FeedBytes(KeyDecoder& decoder, const unsigned char* data, std::size_t count,
                      Clock::time_point now);

// Takes the next complete event out of the buffer: a key, a mouse report or a terminal's
// answer, in the order the input brought them. False when the buffer is empty or holds only the
// start of a sequence that may still complete (see PendingDeadline).
bool NextInput(KeyDecoder& decoder, Clock::time_point now, InputEvent& event);

// When the buffer holds an incomplete sequence or the decoder is inside a long sequence: true,
// and the time at which it will be settled (a lone ESC becomes the ESC key, any other fragment
// or long sequence is dropped, a string's introducer with nothing after it is given up). A
// string whose body has begun waits for its terminator and has no such time.
bool PendingDeadline(const KeyDecoder& decoder, Clock::time_point& deadline);

}  // namespace host
