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

// The framed list of the files that match the mask; destination gets the picked name, or the
// empty text when the user cancels, nothing matches, or the directory cannot be read (nothing is
// drawn then).
void PickFile(text::FixedText& destination, const char* mask, int visibleRows, int row, int column);

// The whole on-disk name of the last pick (a FixedText holds at most 128 characters of it);
// empty after a cancel or when nothing matched.
const host::FileName& PickedFileName();
// The errno by which the last PickFile could not read the mask's directory, 0 when it read it.
int PickFileReadError();

}  // namespace console
