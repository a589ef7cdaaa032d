// Where a mouse press falls on the bar menu and on the file list.

#include "console/pickers.h"

namespace console {

int BarItemAt(const MenuBar& bar, int column, int row) {
  for (int i = 0; i < bar.count; ++i) {
    const MenuItem& item = bar.items[i];
    // An item takes a press from its first column to the column after its last.
    if (IsShown(item) && row == item.row && column >= item.column && column <= item.column + item.width) {
      return i;
    }
  }
  return -1;
}

ListHit ListSpotAt(const ListView& view, int column, int row) {
  int line = row - view.firstRow;
  if (line < 0 || line >= view.model.visibleRows) return ListHit{};
  if (column == view.lineColumn + view.width) {
    if (line == 0) return ListHit{ListSpot::upArrow, 0};
    if (line == view.model.visibleRows - 1) return ListHit{ListSpot::downArrow, 0};
    return ListHit{};
  }
  // A line takes a press from its first column to the one before its last.
  if (column >= view.lineColumn && column < view.lineColumn + view.width - 1 &&
      view.model.top + line < view.model.count) {
    return ListHit{ListSpot::name, line};
  }
  return ListHit{};
}

}  // namespace console
