// Adding a bar item with the front end's fixed settings.

#include "front/bar_item.h"

#include "console/menu.h"
#include "front/app_state.h"

namespace front {

void AddBarItem(const char* label) {
  text::AssignText(workText, label);
  // No hot-key code, a bar item; RunMenu lays bar items out itself, so 3, 2, 1 do nothing.
  console::AddMenuItem(0, 0, 3, 2, 1, workText);
}

}  // namespace front
