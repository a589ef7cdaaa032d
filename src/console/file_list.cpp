// The file list: a frame around the names a mask matches, a highlight moved with the arrow
// keys, the paging keys, the wheel and type-ahead, the view following it, arrow and shade cells
// in the right border, the mouse.

#include <vector>

#include "console/console_state.h"
#include "console/keyboard.h"
#include "console/mouse.h"
#include "console/name_cells.h"
#include "console/pickers.h"
#include "console/render.h"
#include "console/wait_loop.h"

namespace console {
namespace {

constexpr std::uint8_t kUpArrow = 0x18;
constexpr std::uint8_t kDownArrow = 0x19;
constexpr std::uint8_t kShade = 0xB1;
constexpr int kWheelUp = 64;  // xterm's buttons for a notch of the wheel
constexpr int kWheelDown = 65;

void DrawLine(const ListView& view, int line) {
  int index = view.model.top + line;
  bool highlighted = line == view.model.line;
  std::uint8_t attribute = highlighted ? MakeAttribute(menuColors.selectedFg, menuColors.selectedBg)
                                       : MakeAttribute(menuColors.itemFg, menuColors.itemBg);
  const char* name = index < view.model.count ? (*view.names)[static_cast<std::size_t>(index)].chars : "";
  int row = view.firstRow + line;
  PutName(view.lineColumn, row, name, view.width, attribute, highlighted);
  int lastLine = view.model.visibleRows - 1;
  std::uint8_t marker = line == 0 ? kUpArrow : (line == lastLine ? kDownArrow : kShade);
  PutCell(view.lineColumn + view.width, row, marker, MakeAttribute(menuColors.itemFg, menuColors.itemBg));
}

void DrawLines(const ListView& view) {
  for (int line = 0; line < view.model.visibleRows; ++line) DrawLine(view, line);
}

// The hidden cursor stands on the first character of the highlighted name, where a screen reader
// or a braille display following the cursor finds the selection.
void PointAtHighlight(const ListView& view) { MoveCursor(view.lineColumn, view.firstRow + view.model.line); }

// Moves the highlight to the name at `index` and draws what changed: the two lines for a move
// in view, every line when the view scrolled (the terminal may move the lines that stay).
void MoveTo(ListView& view, int index) {
  int oldLine = view.model.line;
  int oldTop = view.model.top;
  switch (MoveHighlightTo(view.model, index)) {
    case ListMove::none:
      break;
    case ListMove::inView:
      DrawLine(view, oldLine);
      DrawLine(view, view.model.line);
      break;
    case ListMove::scrolled: {
      DrawLines(view);
      int lines = view.model.top - oldTop;
      if (lines != 0 && lines < view.model.visibleRows && -lines < view.model.visibleRows) {
        // The names and the arrow cells of the right border.
        RenderRowsMoved(view.firstRow, view.firstRow + view.model.visibleRows - 1, view.lineColumn,
                        view.lineColumn + view.width, lines);
      }
      break;
    }
  }
  PointAtHighlight(view);
}

void MoveBy(ListView& view, int lines) { MoveTo(view, view.model.top + view.model.line + lines); }

// Waits one clock tick, then takes the mouse reports that came meanwhile.
void WaitOneTick() {
  DelayTicks(1);
  host::InputEvent event;
  while (TakeMouseEvent(event)) {
  }
}

// A printable key moves the highlight to the next name that begins with the letters typed.
void TypeAheadTo(ListView& view, std::uint16_t key) {
  int index = TypeAheadFind(view.typed, *view.names, view.model.top + view.model.line, key, InputTime());
  if (index >= 0) MoveTo(view, index);
}

PickResult HandleListKey(ListView& view, std::uint16_t key) {
  if (TypeAheadKey(key)) {
    TypeAheadTo(view, key);
    return PickResult::none;
  }
  EndTypeAhead(view.typed);
  switch (key) {
    case host::kKeyUp:
      MoveBy(view, -1);
      return PickResult::none;
    case host::kKeyDown:
      MoveBy(view, 1);
      return PickResult::none;
    case host::kKeyPageUp:
      MoveBy(view, -view.model.visibleRows);
      return PickResult::none;
    case host::kKeyPageDown:
      MoveBy(view, view.model.visibleRows);
      return PickResult::none;
    case host::kKeyHome:
      MoveTo(view, 0);
      return PickResult::none;
    case host::kKeyEnd:
      MoveTo(view, view.model.count - 1);
      return PickResult::none;
    case host::kKeyEnter:
      return PickResult::pick;
    case host::kKeyEsc:
      return PickResult::cancel;
    default:
      return PickResult::none;
  }
}

// An arrow cell steps once a tick for as long as the button is held.
void HoldArrow(ListView& view, int direction) {
  int column = 0;
  int row = 0;
  do {
    WaitOneTick();
    MoveBy(view, direction);
  } while (MouseLeftDown(column, row) && !KeyWaiting());
}

PickResult HandleListPress(ListView& view, const host::InputEvent& event) {
  if (event.kind != host::InputKind::mousePress || !mouse.present) return PickResult::none;
  EndTypeAhead(view.typed);
  if (event.button == kWheelUp || event.button == kWheelDown) {
    MoveBy(view, event.button == kWheelUp ? -1 : 1);
    return PickResult::none;
  }
  if (event.button != 0) return PickResult::none;
  ListHit hit = ListSpotAt(view, event.column, event.row);
  switch (hit.spot) {
    case ListSpot::none:
      return PickResult::none;
    case ListSpot::upArrow:
    case ListSpot::downArrow:
      HoldArrow(view, hit.spot == ListSpot::upArrow ? -1 : 1);
      return PickResult::none;
    case ListSpot::name:
      break;
  }
  int oldLine = view.model.line;
  view.model.line = hit.line;
  DrawLine(view, oldLine);
  DrawLine(view, hit.line);
  PointAtHighlight(view);
  WaitOneTick();
  return PickResult::pick;
}

PickResult HandleListEvent(ListView& view, const host::InputEvent& event) {
  if (event.kind == host::InputKind::key) return HandleListKey(view, event.key);
  return HandleListPress(view, event);
}

// The frame one column and one row outside the lines, the lines, and the cursor on the
// highlight.
void DrawList(const ListView& view) {
  DrawFrame(FrameStyle::single, menuColors.listFrameFg, menuColors.listFrameBg, view.model.visibleRows + 2,
            view.width + 2, view.lineColumn - 1, view.firstRow - 1);
  DrawLines(view);
  PointAtHighlight(view);
}

// The width of the list's lines: the widest name, cut to what the screen holds from the
// list's column.
int LineWidth(const std::vector<host::FileName>& names, int column) {
  int width = 0;
  for (const host::FileName& name : names) {
    int length = NameWidth(name.chars);
    if (length > width) width = length;
  }
  int widest = state.columns - column - 2;
  if (width > widest) width = widest;
  return width < 1 ? 1 : width;
}

}  // namespace

PickResult RunFileList(const std::vector<host::FileName>& names, int visibleRows, int row, int column,
                       int& picked) {
  ListView view;
  view.model.count = static_cast<int>(names.size());
  view.model.visibleRows = visibleRows;
  view.names = &names;
  view.width = LineWidth(names, column);
  view.lineColumn = column + 2;
  view.firstRow = row + 2;

  PickResult result = RunPicker(view, DrawList, HandleListEvent);
  picked = view.model.top + view.model.line;
  return result;
}

FilePick PickFile(const char* mask, int visibleRows, int row, int column) {
  FilePick pick;
  std::vector<host::FileName> names;
  std::size_t count = host::SearchDirectory(mask, names, host::kMaxListedFiles, pick.readError);
  if (count == 0) return pick;
  names.resize(count);

  int picked = 0;
  if (RunFileList(names, visibleRows, row, column, picked) == PickResult::pick) {
    state.escPressed = false;
    pick.name = names[static_cast<std::size_t>(picked)];
    pick.shown = text::LiteralText(pick.name.chars);
  } else {
    state.escPressed = true;
  }
  return pick;
}

}  // namespace console
