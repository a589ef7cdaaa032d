// Input for the console from a script: bytes that arrive at given times on a clock of the test's
// own, read through the console's input source, so that the menus, the file list and the event
// queue run without a terminal and without waiting. Output goes to a sink that keeps nothing.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/console_state.h"
#include "console/input_source.h"
#include "host/terminal.h"

namespace unit_input {

using std::chrono::milliseconds;

struct Arrival {
  milliseconds at;  // from the start of the script
  std::string bytes;
};

struct Script {
  std::vector<Arrival> arrivals;
  std::size_t next = 0;   // the first arrival not yet delivered
  std::string available;  // delivered and not yet read
  host::Clock::time_point start{};
  host::Clock::time_point now{};
  // A wait without end found nothing more to come: the script left a picker waiting. It is
  // answered with ESC so that the picker ends and the test can report it.
  int ranOut = 0;
};

inline Script script;

inline void Deliver() {
  while (script.next < script.arrivals.size() && script.start + script.arrivals[script.next].at <= script.now) {
    script.available += script.arrivals[script.next].bytes;
    ++script.next;
  }
}

inline std::size_t ReadScripted(unsigned char* buffer, std::size_t capacity) {
  Deliver();
  std::size_t count = std::min(capacity, script.available.size());
  std::memcpy(buffer, script.available.data(), count);
  script.available.erase(0, count);
  return count;
}

// Moves the clock on to the next arrival, or by the whole timeout when nothing comes before it.
inline host::WaitResult WaitScripted(int timeoutMs) {
  Deliver();
  if (!script.available.empty()) return host::WaitResult::input;
  if (script.next < script.arrivals.size()) {
    host::Clock::time_point due = script.start + script.arrivals[script.next].at;
    if (timeoutMs < 0 || due <= script.now + milliseconds(timeoutMs)) {
      script.now = std::max(script.now, due);
      Deliver();
      return host::WaitResult::input;
    }
  }
  if (timeoutMs >= 0) {
    script.now += milliseconds(timeoutMs);
    return host::WaitResult::timeout;
  }
  if (++script.ranOut > 20) {
    ADD_FAILURE() << "the console keeps waiting after its script ended";
    std::abort();
  }
  script.available += "\x1b";
  return host::WaitResult::input;
}

inline host::Clock::time_point NowScripted() { return script.now; }

inline bool DiscardOutput(const char*, std::size_t) { return true; }

// Starts a script: the clock at its start, the queue empty, the terminal replaced by the sink.
inline void StartScript(std::vector<Arrival> arrivals) {
  script = Script{};
  script.arrivals = std::move(arrivals);
  script.start = script.now = host::Clock::time_point{} + std::chrono::hours(1);
  console::SetInputSource(console::InputSource{ReadScripted, WaitScripted, NowScripted});
  host::SetOutputSink(DiscardOutput);
}

// The waits of a picker that found the cursor anywhere but hidden on the first cell of the
// highlight (the picker's selection), since CheckCursorAtEveryWait.
inline int waitsOffHighlight = 0;

inline host::WaitResult WaitCheckingCursor(int timeoutMs) {
  const int column = console::state.cursorColumn;
  const int row = console::state.cursorRow;
  const bool onHighlight = console::InGrid(column, row) && console::CellAt(column, row).highlight;
  const bool firstCell = column == 1 || !console::CellAt(column - 1, row).highlight;
  if (!onHighlight || !firstCell || !console::state.cursorHidden) ++waitsOffHighlight;
  return WaitScripted(timeoutMs);
}

// From now on, every wait of the started script checks where the cursor stands.
inline void CheckCursorAtEveryWait() {
  waitsOffHighlight = 0;
  console::SetInputSource(console::InputSource{ReadScripted, WaitCheckingCursor, NowScripted});
}

inline void EndScript() {
  console::SetInputSource(console::TerminalInput());
  host::SetOutputSink(nullptr);
}

// The bytes a terminal sends for keys and for the mouse (xterm's SGR reports).
inline const std::string kUp = "\x1b[A";
inline const std::string kDown = "\x1b[B";
inline const std::string kRight = "\x1b[C";
inline const std::string kLeft = "\x1b[D";
inline const std::string kHome = "\x1b[H";
inline const std::string kEnd = "\x1b[F";
inline const std::string kPageUp = "\x1b[5~";
inline const std::string kPageDown = "\x1b[6~";
inline const std::string kShiftTab = "\x1b[Z";
inline const std::string kTab = "\t";
inline const std::string kEnter = "\r";
inline const std::string kEsc = "\x1b";  // alone: the decoder settles it after its timeout

inline std::string Press(int column, int row, int button = 0) {
  return "\x1b[<" + std::to_string(button) + ";" + std::to_string(column) + ";" + std::to_string(row) + "M";
}
inline std::string Release(int column, int row, int button = 0) {
  return "\x1b[<" + std::to_string(button) + ";" + std::to_string(column) + ";" + std::to_string(row) + "m";
}
inline std::string WheelUp(int column, int row) { return Press(column, row, 64); }
inline std::string WheelDown(int column, int row) { return Press(column, row, 65); }

inline std::string Times(const std::string& bytes, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += bytes;
  return out;
}

// Keys typed one after another, 50 ms apart from the start (a lone ESC settles in between).
inline std::vector<Arrival> Typed(const std::vector<std::string>& steps) {
  std::vector<Arrival> arrivals;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    arrivals.push_back(Arrival{milliseconds(50 * static_cast<int>(i)), steps[i]});
  }
  return arrivals;
}

}  // namespace unit_input
