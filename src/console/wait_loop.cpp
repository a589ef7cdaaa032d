// The event loop. Bytes from the input source (the terminal, or a test's script) go through the
// key decoder; what it gives goes to its taker. A wait flushes the screen first and then blocks
// in the source until input, its deadline, or a lone ESC's timeout.

#include "console/wait_loop.h"

#include <climits>

#include "console/child_cursor.h"
#include "console/colour_choice.h"
#include "console/event_queue.h"
#include "console/handover.h"
#include "console/input_source.h"
#include "console/render.h"
#include "host/terminal.h"

namespace console {
namespace {

// How long the first frame waits for the answers to the colour questions: a terminal that
// answers does so within a few milliseconds, one that does not costs no more than this.
constexpr std::chrono::milliseconds kFirstAnswersWait{100};
// How long a handover to a tool or the end waits for answers still to come, so that none of
// them reaches the tool or the shell.
constexpr std::chrono::milliseconds kLastAnswersWait{300};

constexpr InputSource kTerminalInput{host::ReadInput, host::WaitForInput, host::Now, true};
InputSource source = kTerminalInput;
host::KeyDecoder decoder;

// Milliseconds from the source's now to the deadline for a wait, rounded up so that a wait
// never ends early.
int MillisecondsUntil(host::Clock::time_point deadline) {
  host::Clock::time_point now = source.now();
  if (deadline <= now) return 0;
  auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
  return remaining > INT_MAX ? INT_MAX : static_cast<int>(remaining);
}

// The terminal's answers go to what asked the questions, keys and mouse reports to the queue.
void TakeEvent(const host::InputEvent& event) {
  switch (event.kind) {
    case host::InputKind::colourAnswer:
    case host::InputKind::deviceAttributes:
      TakeTerminalAnswer(event);
      return;
    case host::InputKind::cursorReport:
      NoteCursorReport(event.row);
      return;
    case host::InputKind::key:
    case host::InputKind::mousePress:
    case host::InputKind::mouseRelease:
      QueueEvent(event);
      return;
  }
}

void Decode() {
  host::InputEvent event;
  while (MakeRoomForEvent() && host::NextInput(decoder, source.now(), event)) TakeEvent(event);
}

// Reads input until the terminal has answered every question asked of it or the time is up;
// keys typed meanwhile stay queued, the answers are taken as they come. False at the time limit.
bool WaitForAnswers(std::chrono::milliseconds limit) {
  const host::Clock::time_point deadline = source.now() + limit;
  for (;;) {
    ReadWaitingInput();
    if (!TerminalAnswersOutstanding()) return true;
    if (source.now() >= deadline) return false;
    source.waitForInput(MillisecondsUntil(deadline));
  }
}

// The terminal itself is asked for its colours once, before the first frame, and the frame
// waits a moment for the answers so that it goes out once, in the colours they gave. Answers
// that come later are taken whenever they come.
void AskBeforeTheFirstFrame() {
  if (source.isTerminal && AskTerminalColours()) WaitForAnswers(kFirstAnswersWait);
}

// Until when the source may block: the wait's deadline, or sooner a sequence's quiet that
// settles what the decoder holds. False when nothing limits the block.
bool WakeTime(bool hasDeadline, host::Clock::time_point deadline, host::Clock::time_point& wake) {
  wake = deadline;
  host::Clock::time_point pending;
  if (host::PendingDeadline(decoder, pending) && (!hasDeadline || pending < wake)) {
    wake = pending;
    return true;
  }
  return hasDeadline;
}

}  // namespace

InputSource TerminalInput() { return kTerminalInput; }

void SetInputSource(const InputSource& newSource) {
  source = newSource;
  decoder = host::KeyDecoder{};
  ClearEventQueue();
}

host::Clock::time_point InputTime() { return source.now(); }

// Handles what the signal handlers asked for: a resume or a resize paints everything again,
// except what a child program left on the screen (the terminal may have been resized while the
// program was stopped, so a resume reads the size too).
void ServiceSignals() {
  const bool resumed = host::TakeRepaintRequest();
  const bool resized = host::TakeResizeRequest();
  if (!resumed && !resized) return;
  host::TerminalSize size;
  if (host::QueryTerminalSize(size)) {
    RepaintAfterResize(size.columns, size.rows);
  } else {
    RepaintAll();
  }
  Flush();
}

void ReadWaitingInput() {
  unsigned char bytes[256];
  for (;;) {
    std::size_t room = host::kDecoderCapacity - decoder.length;
    if (room > sizeof bytes) room = sizeof bytes;
    if (room == 0) break;
    std::size_t got = source.readAvailable(bytes, room);
    if (got == 0) break;
    host::FeedBytes(decoder, bytes, got, source.now());
    Decode();
    if (got < room) break;
  }
  Decode();
  // End of input, a hang-up or a refused write: nobody can answer any more.
  if (host::TerminalLost()) CloseAndExit(0);
}

bool WaitUntil(bool (*ready)(), bool hasDeadline, host::Clock::time_point deadline) {
  AskBeforeTheFirstFrame();
  for (;;) {
    ServiceSignals();
    ReadWaitingInput();
    if (ready()) return true;
    if (hasDeadline && source.now() >= deadline) return false;
    Flush();
    // The locale is read once the first frame is out; another encoding than its name promised
    // sends the screen again before the wait.
    if (SettleEncoding()) Flush();
    host::Clock::time_point wake;
    const bool timed = WakeTime(hasDeadline, deadline, wake);
    source.waitForInput(timed ? MillisecondsUntil(wake) : -1);
  }
}

void SettleTerminalAnswers() {
  if (!TerminalAnswersOutstanding()) return;
  if (!WaitForAnswers(kLastAnswersWait)) GiveUpTerminalAnswers();
}

}  // namespace console
