// Adding a bar item with the front end's fixed settings.

#include "front/bar_item.h"

#include "console/menu.h"
#include "front/app_state.h"

namespace front {
namespace {

// A bar item is picked by its first letter only.
constexpr int kNoHotKey = 0;

}  // namespace

void AddBarItem(const char* label) {
  text::AssignText(workText, label);
  console::AddMenuItem(kNoHotKey, workText);
}

}  // namespace front
