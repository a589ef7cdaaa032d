// Where a child program left the cursor: asked of the terminal as the child ends, and waited for.
#pragma once

namespace console {

// Around a child program that prints lines from the cursor down (the compiler): AskChildCursor
// before it, and the terminal is asked where the child left the cursor as it is taken back.
// TakeChildCursor after it waits at most the time for the answer and gives its row (0: not
// asked, or no answer); the rows below it that the grid holds blank then count as blank on the
// terminal too, so that an end below them scrolls nothing.
void AskChildCursor();
int TakeChildCursor(int timeoutMs);

// A cursor position report the input brought. Only one that comes while a report is awaited is
// taken: any other is a key that looks like one (CSI 1;2R is also xterm's Shift-F3), or late.
void NoteCursorReport(int row);

}  // namespace console
