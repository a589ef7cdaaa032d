// The key decoder on any terminal input, arriving in pieces and at times that the input
// decides: the buffer never overflows, every event is a key code, a mouse report on a real
// cell or a well-formed terminal answer, a false result leaves only a short fragment, an open
// string (OSC, DCS, APC, PM, SOS) or a long sequence being skipped still waiting for its
// deadline, once that deadline has long passed nothing is left, and how the reads split the
// bytes changes nothing, however long the sequences are.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "host/key_decoder.h"

namespace {

using host::Clock;
using host::InputEvent;
using host::InputKind;
using host::KeyDecoder;
using namespace std::chrono_literals;

// Chosen by a byte of the input for each piece: its size (low four bits) and the time that
// passes before it arrives (the next three bits); the top bit leaves the piece undecoded
// until the next one has arrived.
constexpr std::size_t kPieceSizes[16] = {1, 1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 16, 24, 32, 64, 600};
constexpr Clock::duration kPauses[8] = {0ms, 0ms, 1ms, 10ms, 29ms, 30ms, 31ms, 2s};
constexpr std::uint8_t kKeepBit = 0x80;

// The longest mouse number a report carries (five decimal digits).
constexpr int kMaxMouseCell = 99999;

void Check(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "broken: %s\n", property);
  std::abort();
}

// The longest position a cursor report carries.
constexpr int kMaxCursorPosition = 100000;

void CheckAnswer(const InputEvent& event) {
  Check(event.key == 0 && event.button == 0, "an answer carries no key code and no button");
  const bool colours = event.colours256 || event.directColour;
  Check(colours == (event.kind == InputKind::colourAnswer),
        "a colour answer, and only one, names more colours");
  if (event.kind == InputKind::cursorReport) {
    Check(event.column >= 1 && event.row >= 1, "a cursor report's cell is 1-based");
    Check(event.column <= kMaxCursorPosition && event.row <= kMaxCursorPosition,
          "a cursor report's cell is within any terminal's");
    return;
  }
  Check(event.column == 0 && event.row == 0, "an answer other than a cursor report has no cell");
}

void CheckEvent(const InputEvent& event) {
  if (host::IsTerminalAnswer(event)) {
    CheckAnswer(event);
    return;
  }
  Check(!event.colours256 && !event.directColour, "a key or mouse report names no colours");
  if (event.kind == InputKind::key) {
    Check(event.key != 0, "a key event has a key code");
    Check(event.key < 256 || (event.key & 0xFF) == 0,
          "a key code is a character or a scan code x 256");
    Check(event.button == 0 && event.column == 0 && event.row == 0,
          "a key event carries no mouse fields");
    return;
  }
  Check(event.kind == InputKind::mousePress || event.kind == InputKind::mouseRelease,
        "an event is a key, a press or a release");
  Check(event.key == 0, "a mouse event carries no key code");
  Check(event.button == 0 || event.button == 1 || event.button == 2 || event.button == 64 ||
            event.button == 65,
        "a mouse button is left, middle, right or a wheel step");
  Check(event.column >= 1 && event.row >= 1, "a mouse cell is 1-based");
  Check(event.column <= kMaxMouseCell && event.row <= kMaxMouseCell,
        "a mouse cell fits the report");
}

struct Run {
  KeyDecoder decoder;
  Clock::time_point now = Clock::time_point{} + 1h;
  std::size_t bytesFed = 0;
  std::vector<InputEvent> events;
};

// Takes out every event that is complete at the current time.
void Drain(Run& run) {
  for (;;) {
    InputEvent event;
    event.key = 0xFFFF;
    event.column = -1;
    event.directColour = true;
    const std::size_t before = run.decoder.length;
    if (!host::NextInput(run.decoder, run.now, event)) break;
    CheckEvent(event);
    Check(run.decoder.length < before, "an event takes bytes out of the buffer");
    run.events.push_back(event);
    Check(run.events.size() <= run.bytesFed, "each event comes from at least one byte");
  }
  // What is left can only be the start of a sequence whose deadline lies ahead.
  Clock::time_point deadline{};
  const bool pending = host::PendingDeadline(run.decoder, deadline);
  Check(run.decoder.length < host::kLongSequence,
        "what is left is a short fragment: a long sequence never fills the buffer");
  if (run.decoder.inString && run.decoder.stringBodySeen) {
    Check(!pending, "a string waits for its terminator alone, with no deadline");
    Check(run.decoder.length <= 1, "a string keeps no more than the start of its terminator");
  } else if (run.decoder.length == 0 && !run.decoder.inString && run.decoder.skipLowest == 0) {
    Check(!pending, "an empty buffer outside a string waits for nothing");
  } else {
    Check(pending, "bytes are left, or a sequence open, only while they may still complete");
    Check(deadline > run.now, "a fragment left waiting has its deadline ahead");
    Check(deadline == run.decoder.lastByteTime + host::kLoneEscTimeout ||
              deadline == run.decoder.lastByteTime + host::kUnfinishedSequenceTimeout,
          "the deadline is the lone-ESC or the unfinished-sequence quiet after the last byte");
    InputEvent again;
    Check(!host::NextInput(run.decoder, run.now, again), "asking again gives nothing new");
  }
}

void Feed(Run& run, const std::uint8_t* bytes, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const std::size_t before = run.decoder.length;
    const std::size_t room = host::kDecoderCapacity - before;
    const std::size_t taken = host::FeedBytes(run.decoder, bytes + done, count - done, run.now);
    Check(taken == (count - done < room ? count - done : room), "FeedBytes takes what fits");
    Check(taken > 0 || room == 0, "FeedBytes takes bytes while there is room");
    Check(run.decoder.length == before + taken, "the buffer grows by what was taken");
    Check(run.decoder.length <= host::kDecoderCapacity, "the buffer stays within its capacity");
    done += taken;
    run.bytesFed += taken;
    if (done == count) break;
    // The drain leaves a short fragment at most, so that the rest always finds room.
    Drain(run);
  }
}

// Feeds all bytes, in the pieces and, when timed, with the pauses that the input chooses, and
// settles what is left long after the last byte.
Run Decode(const std::uint8_t* data, std::size_t size, bool timed) {
  Run run;
  // Every byte is terminal input; the same bytes read from the end decide how it arrives, so
  // that a seed is fed whole whatever its pieces are.
  std::size_t position = 0;
  for (std::size_t piece = 0; position < size; ++piece) {
    const std::uint8_t control = data[size - 1 - piece % size];
    if (timed) run.now += kPauses[(control >> 4) & 7];
    Drain(run);  // the wait for input ends at a deadline too
    std::size_t count = kPieceSizes[control & 0x0F];
    if (count > size - position) count = size - position;
    Feed(run, data + position, count);
    position += count;
    if ((control & kKeepBit) == 0) Drain(run);
  }
  Drain(run);

  run.now += 1h;
  Drain(run);
  Clock::time_point deadline{};
  // A string ends at its terminator alone: one left open keeps waiting for it, with no more
  // than the ESC or C2 that may start it.
  Check(run.decoder.length == 0 || (run.decoder.inString && run.decoder.length <= 1),
        "long after the last byte the buffer is empty but for a string's terminator");
  Check(!run.decoder.inString || run.decoder.stringBodySeen,
        "long after the last byte no string is open that has no body");
  Check(run.decoder.skipLowest == 0, "long after the last byte no sequence is being skipped");
  Check(!host::PendingDeadline(run.decoder, deadline), "long after the last byte nothing waits");
  return run;
}

bool SameEvents(const std::vector<InputEvent>& a, const std::vector<InputEvent>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].kind != b[i].kind || a[i].key != b[i].key || a[i].button != b[i].button ||
        a[i].column != b[i].column || a[i].row != b[i].row ||
        a[i].colours256 != b[i].colours256 || a[i].directColour != b[i].directColour) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  Decode(data, size, true);

  // Bytes that arrive together decode the same however the reads split them: a piece that
  // ends inside a sequence waits for the rest, and a sequence longer than the buffer is
  // skipped to its end whatever the pieces.
  const Run pieces = Decode(data, size, false);
  Run whole;
  Feed(whole, data, size);
  Drain(whole);
  whole.now += 1h;
  Drain(whole);
  Check(SameEvents(pieces.events, whole.events),
        "input split into reads at one instant decodes as the whole input");
  return 0;
}
