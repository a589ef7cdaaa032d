// The file list: a frame around the names a mask matches, a highlight moved with Up and Down,
// scrolling at the top and bottom lines, arrow and shade cells in the right border, the mouse.

#include <vector>

#include "console/keyboard.h"
#include "console/menu.h"
#include "console/menu_colors.h"
#include "console/mouse.h"
#include "console/name_cells.h"
#include "console/render.h"
#include "console/screen.h"

namespace console {
namespace {

constexpr std::uint8_t kUpArrow = 0x18;
constexpr std::uint8_t kDownArrow = 0x19;
constexpr std::uint8_t kShade = 0xB1;

host::FileName pickedName;

struct ListView {
  const std::vector<host::FileName>* names = nullptr;
  int count = 0;
  int visibleRows = 0;
  int width = 0;       // characters of a line
  int lineColumn = 0;  // first column of the lines
  int firstRow = 0;    // row of line 0
  int top = 0;         // index of the name on line 0
  int line = 0;        // highlighted line
};

void DrawLine(const ListView& view, int line) {
  int index = view.top + line;
  bool highlighted = line == view.line;
  std::uint8_t attribute = highlighted ? MakeAttribute(menuColors.selectedFg, menuColors.selectedBg)
                                       : MakeAttribute(menuColors.itemFg, menuColors.itemBg);
  const char* name = index < view.count ? (*view.names)[static_cast<std::size_t>(index)].chars : "";
  int row = view.firstRow + line;
  PutName(view.lineColumn, row, name, view.width, attribute, highlighted);
  std::uint8_t marker = line == 0 ? kUpArrow : (line == view.visibleRows - 1 ? kDownArrow : kShade);
  PutCell(view.lineColumn + view.width, row, marker, MakeAttribute(menuColors.itemFg, menuColors.itemBg));
}

void DrawLines(const ListView& view) {
  for (int line = 0; line < view.visibleRows; ++line) DrawLine(view, line);
}

void MoveUp(ListView& view) {
  if (view.line > 0) {
    --view.line;
    DrawLine(view, view.line + 1);
    DrawLine(view, view.line);
  } else if (view.top > 0) {
    --view.top;
    DrawLines(view);
  }
}

void MoveDown(ListView& view) {
  int index = view.top + view.line;
  if (index + 1 >= view.count) return;
  if (view.line < view.visibleRows - 1) {
    ++view.line;
    DrawLine(view, view.line - 1);
    DrawLine(view, view.line);
  } else {
    ++view.top;
    DrawLines(view);
  }
}

// Waits one clock tick, then takes the mouse reports that came meanwhile.
void WaitOneTick() {
  DelayTicks(1);
  host::InputEvent event;
  while (TakeMouseEvent(event)) {
  }
}

enum class ListResult { none, pick, cancel };

ListResult HandleKey(ListView& view, std::uint16_t key) {
  switch (key) {
    case host::kKeyUp:
      MoveUp(view);
      return ListResult::none;
    case host::kKeyDown:
      MoveDown(view);
      return ListResult::none;
    case host::kKeyEnter:
      return ListResult::pick;
    case host::kKeyEsc:
      return ListResult::cancel;
    default:
      return ListResult::none;
  }
}

ListResult HandlePress(ListView& view, const host::InputEvent& event) {
  if (event.button == 64) {
    MoveUp(view);
    return ListResult::none;
  }
  if (event.button == 65) {
    MoveDown(view);
    return ListResult::none;
  }
  if (event.button != 0) return ListResult::none;
  int markerColumn = view.lineColumn + view.width;
  int line = event.row - view.firstRow;
  if (line < 0 || line >= view.visibleRows) return ListResult::none;
  if (event.column == markerColumn && (line == 0 || line == view.visibleRows - 1)) {
    // An arrow cell steps once a tick for as long as the button is held.
    bool up = line == 0;
    int column = 0;
    int row = 0;
    do {
      WaitOneTick();
      if (up) {
        MoveUp(view);
      } else {
        MoveDown(view);
      }
    } while (MouseLeftDown(column, row) && !KeyWaiting());
    return ListResult::none;
  }
  // A line takes a press from its first column to the one before its last.
  if (event.column >= view.lineColumn && event.column < view.lineColumn + view.width - 1 &&
      view.top + line < view.count) {
    int old = view.line;
    view.line = line;
    DrawLine(view, old);
    DrawLine(view, line);
    WaitOneTick();
    return ListResult::pick;
  }
  return ListResult::none;
}

}  // namespace

const host::FileName& PickedFileName() { return pickedName; }

void PickFile(text::FixedText& destination, const char* mask, int visibleRows, int row, int column) {
  pickedName = host::FileName{};
  destination = text::FixedText{};
  std::vector<host::FileName> names;
  int count = static_cast<int>(host::SearchDirectory(mask, names, host::kMaxListedFiles));
  if (count == 0) return;

  int width = 0;
  for (int i = 0; i < count; ++i) {
    int length = NameWidth(names[static_cast<std::size_t>(i)].chars);
    if (length > width) width = length;
  }
  // A name wider than the screen holds from the list's column is shown cut.
  int widest = state.columns - column - 2;
  if (width > widest) width = widest;
  if (width < 1) width = 1;

  int savedForeground = state.foreground;
  int savedBackground = state.background;
  HideCursor();
  DrawFrame(1, menuColors.listFrameFg, menuColors.listFrameBg, visibleRows + 2, width + 2,
            column + 1, row + 1);
  ListView view;
  view.names = &names;
  view.count = count;
  view.visibleRows = visibleRows;
  view.width = width;
  view.lineColumn = column + 2;
  view.firstRow = row + 2;
  DrawLines(view);
  DetectMouse();
  ShowMouse();

  ListResult result = ListResult::none;
  while (result == ListResult::none) {
    WaitForEvent(-1);
    if (NextEventIsKey()) {
      result = HandleKey(view, WaitKey());
      continue;
    }
    host::InputEvent event;
    if (TakeMouseEvent(event) && mouse.present && event.kind == host::InputKind::mousePress) {
      result = HandlePress(view, event);
    }
  }
  state.foreground = savedForeground;
  state.background = savedBackground;
  RestoreCursor();
  HideMouse();
  menuColors.shadow = 0;
  if (result == ListResult::pick) {
    state.escPressed = false;
    pickedName = names[static_cast<std::size_t>(view.top + view.line)];
    destination = text::LiteralText(pickedName.chars);
  } else {
    state.escPressed = true;
  }
}

}  // namespace console
