// The pickers: the one-row bar menu and the framed, scrolling list of the files a mask matches.
#pragma once

#include "host/directory.h"
#include "text/fixed_text.h"

namespace console {

constexpr int kMaxMenuItems = 29;
constexpr int kMenuItemTextLimit = 121;  // characters copied into an item's text

struct MenuItem {
  text::FixedText text;
  int hotKey = 0;  // key code, 0 for none
  int width = 0;   // where RunMenu lays the item out on the bar
  int row = 0;
  int column = 0;
  int number = 0;
};

void ClearMenuItems();
// Adds an item to the pending bar; hotKey is a key code that picks it besides its hot-key letter
// (0 for none).
void AddMenuItem(int hotKey, const text::FixedText& label);

// Shows the first `count` pending items as a bar from (column, row); the chosen item's
// number, or 0 on ESC.
int RunMenu(int count, int column, int row);

// What the file list gives back: the picked name as a text of the program (cut to what a
// FixedText holds), the whole name as it is on disk, and the errno by which the mask's
// directory could not be read. Both names are empty when the user cancels, nothing matches, or
// the directory cannot be read (nothing is drawn then); readError is 0 when it was read.
struct FilePick {
  text::FixedText shown;
  host::FileName name;
  int readError = 0;
};

// The framed list of the files that match the mask, from (column, row) in visibleRows lines.
FilePick PickFile(const char* mask, int visibleRows, int row, int column);

}  // namespace console
