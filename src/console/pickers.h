// The two pickers' common parts, inside the console: what handling one event answers, the
// models of the bar and of the list, and where a mouse press falls on each.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "console/console_state.h"
#include "console/keyboard.h"
#include "console/menu.h"
#include "console/mouse.h"
#include "host/clock.h"
#include "host/directory.h"

namespace console {

// What a picker answers to one event: nothing decided yet, a pick, or a cancel.
enum class PickResult { none, pick, cancel };

// Where the cursor stood when a picker began: the picker keeps the hidden cursor on its
// selection while it runs and puts it back when it ends, so that what follows finds the cursor
// where it left it.
struct CursorPlace {
  int column = 1;
  int row = 1;
};
inline CursorPlace SaveCursorPlace() { return CursorPlace{state.cursorColumn, state.cursorRow}; }
inline void RestoreCursorPlace(const CursorPlace& place) { MoveCursor(place.column, place.row); }

// A picker's run, the same for the bar and the list: the pen and the cursor's place are saved
// and the cursor hidden, the picker is drawn and the mouse shown, its events are handled until
// one decides, then the pen, the cursor and its place are put back, the mouse is hidden and a
// frame's shadow ends.
template <typename Picker>
PickResult RunPicker(Picker& picker, void (*draw)(const Picker&),
                     PickResult (*handle)(Picker&, const host::InputEvent&)) {
  Pen pen = SavePen();
  CursorPlace place = SaveCursorPlace();
  HideCursor();
  draw(picker);
  DetectMouse();
  ShowMouse();

  PickResult result = PickResult::none;
  while (result == PickResult::none) result = handle(picker, WaitEvent());
  RestorePen(pen);
  RestoreCursorPlace(place);
  RestoreCursor();
  HideMouse();
  menuColors.shadow = false;
  return result;
}

// The bar menu: its items as RunMenu laid them out on one row, and the highlighted one.
struct MenuBar {
  MenuItem* items = nullptr;
  int count = 0;
  int highlighted = 0;  // index into items
};

// An item with an empty text takes no place on the bar.
inline bool IsShown(const MenuItem& item) { return item.text.chars[0] != '\0'; }

// Adds an item with a literal label to the pending bar, as AddMenuItem does with a text.
void AddMenuItem(int hotKey, const char* label);

// The list model: how many names there are, how many lines show them, the name on the top line
// and the highlighted line.
struct ListModel {
  int count = 0;
  int visibleRows = 0;
  int top = 0;   // index of the name on line 0
  int line = 0;  // highlighted line
};

// What a move asks of the screen: nothing, the old and the new line, or every line.
enum class ListMove { none, inView, scrolled };

// Moves the highlight to the name at `index` (kept inside the list). The view follows as little
// as it must: a name in view is highlighted where it is; one above the view comes to the top
// line, one below it to the bottom line.
ListMove MoveHighlightTo(ListModel& model, int index);

// Type-ahead in the list: the letters typed so far (as UTF-8) and when the last of them came.
struct TypeAhead {
  static constexpr std::size_t kCapacity = 64;
  char letters[kCapacity] = {};
  std::size_t length = 0;
  host::Clock::time_point lastKey{};
};

// A key typed within this time of the last one extends the letters; a later one starts anew.
constexpr std::chrono::seconds kTypeAheadPause{1};

// Whether the key is a character that type-ahead looks for (a printable one).
bool TypeAheadKey(std::uint16_t key);
// Adds the key's character to the letters, or starts them anew after the pause, and gives the
// index of the name to highlight: the first, from the highlighted one on and round, that begins
// with the letters without regard to case; a new search begins after the highlighted one, so
// that the same letter again goes on to the next such name. -1 when no name begins so.
int TypeAheadFind(TypeAhead& typed, const std::vector<host::FileName>& names, int highlighted, std::uint16_t key,
                  host::Clock::time_point now);
// Another key or a mouse press: the next letter starts anew.
inline void EndTypeAhead(TypeAhead& typed) { typed.length = 0; }

// The list as it is drawn: the model and where its lines stand.
struct ListView {
  ListModel model;
  const std::vector<host::FileName>* names = nullptr;
  int width = 0;       // characters of a line
  int lineColumn = 0;  // first column of the lines
  int firstRow = 0;    // row of line 0
  TypeAhead typed;
};

// The index of the bar item a press at (column, row) falls on, or -1 for none.
int BarItemAt(const MenuBar& bar, int column, int row);

enum class ListSpot { none, upArrow, downArrow, name };

struct ListHit {
  ListSpot spot = ListSpot::none;
  int line = 0;  // for ListSpot::name
};

// What part of the list a press at (column, row) falls on.
ListHit ListSpotAt(const ListView& view, int column, int row);

// Shows the names framed from (column, row) in visibleRows lines and lets the user move and
// pick; on a pick, `picked` is the index of the name.
PickResult RunFileList(const std::vector<host::FileName>& names, int visibleRows, int row, int column,
                       int& picked);

}  // namespace console
