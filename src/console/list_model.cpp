// The file list's model: the highlight and the view that follows it.

#include "console/pickers.h"

namespace console {

ListMove MoveHighlightTo(ListModel& model, int index) {
  if (model.count <= 0 || model.visibleRows <= 0) return ListMove::none;
  if (index >= model.count) index = model.count - 1;
  if (index < 0) index = 0;
  if (index == model.top + model.line) return ListMove::none;
  if (index >= model.top && index < model.top + model.visibleRows) {
    model.line = index - model.top;
    return ListMove::inView;
  }
  if (index < model.top) {
    model.top = index;
    model.line = 0;
  } else {
    model.top = index - model.visibleRows + 1;
    model.line = model.visibleRows - 1;
  }
  return ListMove::scrolled;
}

}  // namespace console
