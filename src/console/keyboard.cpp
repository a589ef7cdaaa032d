// Key and mouse input as the front end reads it: the queue of keys and mouse reports that the
// wait loop fills, and the key operations that take them out.

#include "console/keyboard.h"

#include "console/console_state.h"
#include "console/event_queue.h"
#include "console/input_source.h"
#include "console/screen.h"
#include "console/wait_loop.h"
#include "host/clock.h"

namespace console {
namespace {

// Keeps decoded keys and mouse reports in one ring, in order of arrival, and hands them out from
// the front. The blocking reads sleep in WaitUntil until something is queued, then copy the front
// event, pop it and update either state.escPressed or the button state in mouse. That button state
// thus follows reports as they are taken off, not as they arrive, so a caller polling for a
// release has to drain the reports first, as with TakeMouseEvent.
constexpr std::size_t kQueueCapacity = 64;

struct EventQueue {
  host::InputEvent events[kQueueCapacity];
  std::size_t first = 0;
  std::size_t count = 0;
};

EventQueue input;

void Pop() {
  input.first = (input.first + 1) % kQueueCapacity;
  --input.count;
}

host::InputEvent& Front() { return input.events[input.first]; }

void PushFront(const host::InputEvent& event) {
  if (input.count == kQueueCapacity) return;
  // Adding the capacity less one steps back one slot without going below zero: from slot 0 it
  // gives 63.
  input.first = (input.first + kQueueCapacity - 1) % kQueueCapacity;
  input.events[input.first] = event;
  ++input.count;
}

// Looks through the whole ring, since mouse reports may stand in front of a key.
bool HasKeyQueued() {
  for (std::size_t i = 0; i < input.count; ++i) {
    if (input.events[(input.first + i) % kQueueCapacity].kind == host::InputKind::key) return true;
  }
  return false;
}

bool AnyEventQueued() { return input.count > 0; }

// Wheel notches and other buttons leave the state alone, and a release keeps the cell of the last
// press.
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

// A full ring gives up its oldest mouse report, never a key; false means that all 64 slots hold
// keys.
bool MakeRoomForEvent() {
  if (input.count < kQueueCapacity) return true;
  for (std::size_t i = 0; i < input.count; ++i) {
    if (input.events[(input.first + i) % kQueueCapacity].kind == host::InputKind::key) continue;
    // Later events each move down one place, so their order stays as it was.
    for (std::size_t j = i; j + 1 < input.count; ++j) {
      input.events[(input.first + j) % kQueueCapacity] =
          input.events[(input.first + j + 1) % kQueueCapacity];
    }
    --input.count;
    return true;
  }
  return false;
}

// Needs a free slot, so MakeRoomForEvent must have returned true: at 64 events the write would
// land on the front one. A release outside the grid is still queued, because it has to clear
// leftDown.
void QueueEvent(const host::InputEvent& event) {
  if (event.kind == host::InputKind::mousePress && !InGrid(event.column, event.row)) return;
  input.events[(input.first + input.count) % kQueueCapacity] = event;
  ++input.count;
}

void ClearEventQueue() { input = EventQueue{}; }

bool EscPressed() { return state.escPressed; }

bool WaitForEvent(int timeoutMs) {
  if (timeoutMs < 0) return WaitUntil(AnyEventQueued, false, {});
  return WaitUntil(AnyEventQueued, true, InputTime() + std::chrono::milliseconds(timeoutMs));
}
bool NextEventIsKey() { return input.count > 0 && Front().kind == host::InputKind::key; }

bool TakeMouseEvent(host::InputEvent& event) {
  if (input.count == 0 || Front().kind == host::InputKind::key) return false;
  event = Front();
  Pop();
  NoteMouse(event);
  return true;
}

// Unlike WaitKey, leaves escPressed as it was when a mouse report is taken.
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
  // Pending input is read in first so that emptying the ring drops it as well.
  ReadWaitingInput();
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
      // The Pop above freed a slot, so PushFront has room; key 0x4800 would leave 0x48 here.
      PushFront(rest);
    }
    return;
  }
}

// Clears escPressed as a side effect, so EscPressed has to be read before this call.
bool KeyWaiting() {
  state.escPressed = false;
  ServiceSignals();
  ReadWaitingInput();
  return HasKeyQueued();
}

void FlushKeys() {
  while (KeyWaiting()) {
    // KeyWaiting found a key, so this loop ends at it; with the reports before it gone, WaitKey
    // returns that key without taking a press for Enter.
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

// A key cuts the delay short and stays queued for the next read.
void DelayTicks(int ticks) {
  state.escPressed = false;
  // Mouse reports do not end the wait; they stay queued behind it.
  WaitUntil(HasKeyQueued, true, InputTime() + ticks * host::kTick);
}

}  // namespace console
