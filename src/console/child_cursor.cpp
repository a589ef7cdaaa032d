// The cursor position report asked for after a child program, taken from the input as the wait
// loop decodes it.

#include "console/child_cursor.h"

#include <chrono>

#include "console/render.h"
#include "console/wait_loop.h"
#include "host/terminal.h"

namespace console {
namespace {

struct CursorReport {
  bool wanted = false;
  int row = 0;  // of the last report that came while wanted; 0 before one came
};

CursorReport cursorReport;

bool CursorReported() { return cursorReport.row > 0; }

}  // namespace

void AskChildCursor() {
  host::AskCursorAtResume();
  cursorReport = CursorReport{};
  cursorReport.wanted = true;
}

void NoteCursorReport(int row) {
  if (cursorReport.wanted) cursorReport.row = row;
}

int TakeChildCursor(int timeoutMs) {
  const bool asked = host::TakeCursorAsked();
  if (asked && !CursorReported()) {
    WaitUntil(CursorReported, true, InputTime() + std::chrono::milliseconds(timeoutMs));
  }
  const int row = asked ? cursorReport.row : 0;
  cursorReport = CursorReport{};
  if (row > 0) KnowBlankRowsBelow(row);
  return row;
}

}  // namespace console
