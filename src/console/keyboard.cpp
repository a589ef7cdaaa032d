// Key and mouse input: bytes from the input source (the terminal, or a test's script) go through
// the key decoder into a small queue of events; the key operations take keys from it. A wait
// flushes the screen first and then blocks in the source until input, its deadline, or a lone
// ESC's timeout.

#include "console/keyboard.h"

#include <climits>

#include "console/colour_choice.h"
#include "console/console_state.h"
#include "console/handover.h"
#include "console/input_source.h"
#include "console/render.h"
#include "console/screen.h"
#include "host/clock.h"
#include "host/cursor_report.h"
#include "host/terminal.h"

namespace console {
namespace {

constexpr std::size_t kQueueCapacity = 64;
// How long the first frame waits for the answers to the colour questions: a terminal that
// answers does so within a few milliseconds, one that does not costs no more than this.
constexpr std::chrono::milliseconds kFirstAnswersWait{100};
// How long a handover to a tool or the end waits for answers still to come, so that none of
// them reaches the tool or the shell.
constexpr std::chrono::milliseconds kLastAnswersWait{300};

struct InputQueue {
  host::KeyDecoder decoder;
  host::InputEvent events[kQueueCapacity];
  std::size_t first = 0;
  std::size_t count = 0;
};

InputQueue input;

// The cursor position report asked for after a child program, looked for in the input bytes as
// they come (the decoder drops the report).
struct CursorReport {
  bool wanted = false;
  host::CursorReportScan scan;
  int row = 0;
};
CursorReport cursorReport;

void LookForCursorReport(const unsigned char* bytes, std::size_t count) {
  if (!cursorReport.wanted) return;
  for (std::size_t i = 0; i < count; ++i) {
    if (host::ScanCursorReport(cursorReport.scan, bytes[i])) cursorReport.row = cursorReport.scan.row;
  }
}

bool CursorReported() { return cursorReport.row > 0; }

constexpr InputSource kTerminalInput{host::ReadInput, host::WaitForInput, host::Now};
InputSource source = kTerminalInput;

// Milliseconds from the source's now to the deadline for a wait, rounded up so that a wait
// never ends early.
int MillisecondsUntil(host::Clock::time_point deadline) {
  host::Clock::time_point now = source.now();
  if (deadline <= now) return 0;
  auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
  return remaining > INT_MAX ? INT_MAX : static_cast<int>(remaining);
}

void Pop() {
  input.first = (input.first + 1) % kQueueCapacity;
  --input.count;
}

// Makes room for one more event. Keys are never dropped: when the queue holds only keys, the
// rest waits in the decoder and the terminal (someone reading keys will take them). Mouse
// reports are dropped oldest first, so that they can never stall the reading of keys.
bool MakeRoom() {
  if (input.count < kQueueCapacity) return true;
  for (std::size_t i = 0; i < input.count; ++i) {
    if (input.events[(input.first + i) % kQueueCapacity].kind == host::InputKind::key) continue;
    for (std::size_t j = i; j + 1 < input.count; ++j) {
      input.events[(input.first + j) % kQueueCapacity] = input.events[(input.first + j + 1) % kQueueCapacity];
    }
    --input.count;
    return true;
  }
  return false;
}

void Push(const host::InputEvent& event) {
  input.events[(input.first + input.count) % kQueueCapacity] = event;
  ++input.count;
}

host::InputEvent& Front() { return input.events[input.first]; }

void PushFront(const host::InputEvent& event) {
  if (input.count == kQueueCapacity) return;
  input.first = (input.first + kQueueCapacity - 1) % kQueueCapacity;
  input.events[input.first] = event;
  ++input.count;
}

// A press reported outside the screen (a terminal's bad report, or bytes that merely look like
// one) is no click and no key in any wait. A release anywhere still lets the button go.
bool OutsideTheScreen(const host::InputEvent& event) {
  return event.kind == host::InputKind::mousePress && !InGrid(event.column, event.row);
}

void Decode() {
  host::InputEvent event;
  while (MakeRoom() && host::NextInput(input.decoder, source.now(), event)) {
    if (!OutsideTheScreen(event)) Push(event);
  }
}

// Handles what the signal handlers asked for: a resume paints everything again; a resize too,
// except what a child program left on the screen.
void ServiceSignals() {
  const bool resumed = host::TakeRepaintRequest();
  const bool resized = host::TakeResizeRequest();
  if (!resumed && !resized) return;
  host::TerminalSize size;
  const bool sizeKnown = resized && host::QueryTerminalSize(size);
  if (resumed) {
    if (sizeKnown) SetTerminalSize(size.columns, size.rows);
    RepaintAll();
  } else if (sizeKnown) {
    RepaintAfterResize(size.columns, size.rows);
  } else {
    RepaintAll();
  }
  Flush();
}

// Reads whatever input is there, without waiting.
void ReadAvailable() {
  unsigned char bytes[256];
  for (;;) {
    std::size_t room = host::kDecoderCapacity - input.decoder.length;
    if (room > sizeof bytes) room = sizeof bytes;
    if (room == 0) break;
    std::size_t got = source.readAvailable(bytes, room);
    if (got == 0) break;
    LookForCursorReport(bytes, got);
    host::FeedBytes(input.decoder, bytes, got, source.now());
    Decode();
    if (got < room) break;
  }
  Decode();
  // The terminal's answers to the colour questions come in among the keys, in any wait.
  TakeTerminalAnswers(input.decoder.answers);
  // End of input, a hang-up or a refused write: nobody can answer any more.
  if (host::TerminalLost()) CloseAndExit(0);
}

bool HasKeyQueued() {
  for (std::size_t i = 0; i < input.count; ++i) {
    if (input.events[(input.first + i) % kQueueCapacity].kind == host::InputKind::key) return true;
  }
  return false;
}

bool AnyEventQueued() { return input.count > 0; }

// Reads input until the terminal has answered every question asked of it or the time is up;
// keys typed meanwhile stay queued, the answers are taken as they come. False at the time limit.
bool WaitForAnswers(std::chrono::milliseconds limit) {
  const host::Clock::time_point deadline = source.now() + limit;
  for (;;) {
    ReadAvailable();
    if (!TerminalAnswersOutstanding(input.decoder.answers)) return true;
    if (source.now() >= deadline) return false;
    source.waitForInput(MillisecondsUntil(deadline));
  }
}

// Waits until ready() holds or the deadline passes; no deadline when hasDeadline is false.
bool WaitUntil(bool (*ready)(), bool hasDeadline, host::Clock::time_point deadline) {
  // The terminal itself is asked for its colours once, before the first frame, and the frame
  // waits a moment for the answers so that it goes out once, in the colours they gave. Answers
  // that come later are taken whenever they come.
  if (source.readAvailable == kTerminalInput.readAvailable && AskTerminalColours()) {
    WaitForAnswers(kFirstAnswersWait);
  }
  for (;;) {
    ServiceSignals();
    ReadAvailable();
    if (ready()) return true;
    if (hasDeadline && source.now() >= deadline) return false;
    Flush();
    // The locale is read once the first frame is out; another encoding than its name promised
    // sends the screen again before the wait.
    if (SettleEncoding()) Flush();
    host::Clock::time_point wake = deadline;
    bool timed = hasDeadline;
    host::Clock::time_point pending;
    if (host::PendingDeadline(input.decoder, pending) && (!timed || pending < wake)) {
      wake = pending;
      timed = true;
    }
    source.waitForInput(timed ? MillisecondsUntil(wake) : -1);
  }
}

void NoteMouse(const host::InputEvent& event) {
  if (event.button != 0) return;
  if (event.kind == host::InputKind::mousePress) {
    mouse.leftDown = true;
    mouse.pressColumn = event.column;
    mouse.pressRow = event.row;
  } else {
    mouse.leftDown = false;
  }
}

}  // namespace

InputSource TerminalInput() { return kTerminalInput; }

void SettleTerminalAnswers() {
  if (!TerminalAnswersOutstanding(input.decoder.answers)) return;
  if (!WaitForAnswers(kLastAnswersWait)) GiveUpTerminalAnswers();
}

void SetInputSource(const InputSource& newSource) {
  source = newSource;
  input = InputQueue{};
}

bool EscPressed() { return state.escPressed; }

bool WaitForEvent(int timeoutMs) {
  if (timeoutMs < 0) return WaitUntil(AnyEventQueued, false, {});
  return WaitUntil(AnyEventQueued, true, source.now() + std::chrono::milliseconds(timeoutMs));
}

bool NextEventIsKey() { return input.count > 0 && Front().kind == host::InputKind::key; }

bool TakeMouseEvent(host::InputEvent& event) {
  if (input.count == 0 || Front().kind == host::InputKind::key) return false;
  event = Front();
  Pop();
  NoteMouse(event);
  return true;
}

host::InputEvent WaitEvent() {
  WaitUntil(AnyEventQueued, false, {});
  host::InputEvent event = Front();
  Pop();
  if (event.kind == host::InputKind::key) {
    state.escPressed = event.key == host::kKeyEsc;
  } else {
    NoteMouse(event);
  }
  return event;
}

host::Clock::time_point InputTime() { return source.now(); }

std::uint16_t WaitKey() {
  state.escPressed = false;
  for (;;) {
    WaitUntil(AnyEventQueued, false, {});
    host::InputEvent event = Front();
    Pop();
    if (event.kind == host::InputKind::key) {
      if (event.key == host::kKeyEsc) state.escPressed = true;
      return event.key;
    }
    NoteMouse(event);
    // With a mouse, a press of the left button is Enter.
    if (mouse.present && event.kind == host::InputKind::mousePress && event.button == 0) {
      return host::kKeyEnter;
    }
  }
}

void FlushAndReadKey() {
  ReadAvailable();
  input.count = 0;
  for (;;) {
    WaitUntil(AnyEventQueued, false, {});
    host::InputEvent event = Front();
    Pop();
    if (event.kind != host::InputKind::key) {
      NoteMouse(event);
      continue;
    }
    if (event.key == host::kKeyEsc) state.escPressed = true;
    // The first read of an extended key gives 0; its scan code stays to be read next.
    if (event.key > 0xFF) {
      host::InputEvent rest;
      rest.key = static_cast<std::uint16_t>(event.key >> 8);
      PushFront(rest);
    }
    return;
  }
}

bool KeyWaiting() {
  state.escPressed = false;
  ServiceSignals();
  ReadAvailable();
  return HasKeyQueued();
}

void FlushKeys() {
  while (KeyWaiting()) {
    while (!NextEventIsKey()) {
      host::InputEvent event;
      TakeMouseEvent(event);
    }
    WaitKey();
  }
  // Mouse reports typed ahead go too: they must not choose anything either.
  host::InputEvent event;
  while (TakeMouseEvent(event)) {
  }
  state.escPressed = false;
}

void DelayTicks(int ticks) {
  state.escPressed = false;
  // Mouse reports do not end the wait; they stay queued behind it.
  WaitUntil(HasKeyQueued, true, source.now() + ticks * host::kTick);
}

void AskChildCursor() {
  host::AskCursorAtResume();
  cursorReport = CursorReport{};
  cursorReport.wanted = true;
}

int TakeChildCursor(int timeoutMs) {
  const bool asked = host::TakeCursorAsked();
  if (asked && !CursorReported()) {
    WaitUntil(CursorReported, true, source.now() + std::chrono::milliseconds(timeoutMs));
  }
  const int row = asked ? cursorReport.row : 0;
  cursorReport = CursorReport{};
  if (row > 0) KnowBlankRowsBelow(row);
  return row;
}

}  // namespace console
