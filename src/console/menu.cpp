// The bar menu: items one blank column apart, a highlight moved by arrows and Tab, hot keys,
// Enter, ESC and the mouse.

#include "console/menu.h"

#include "console/console_state.h"
#include "console/keyboard.h"
#include "console/mouse.h"
#include "console/pickers.h"
#include "text/ascii_case.h"

namespace console {
namespace {

struct PendingItems {
  MenuItem items[kMaxMenuItems];
  int count = 0;
};

PendingItems pending;

// What an item shows, and its hot-key character: the first character, or the one after an
// "&" (which is not shown) when the first letter is not the hot key.
struct ItemLook {
  char shown[text::kMaxTextLength + 1];
  int length = 0;
  int hotKeyIndex = -1;
};

ItemLook LookOf(const MenuItem& item) {
  ItemLook look{};
  const char* chars = item.text.chars;
  for (int i = 0; chars[i] != '\0'; ++i) {
    if (!menuColors.firstLetterHotKey && chars[i] == '&' && look.hotKeyIndex < 0 &&
        chars[i + 1] != '\0') {
      look.hotKeyIndex = look.length;
      continue;
    }
    look.shown[look.length++] = chars[i];
  }
  look.shown[look.length] = '\0';
  if (menuColors.firstLetterHotKey && look.length > 0) look.hotKeyIndex = 0;
  return look;
}

void DrawItem(const MenuItem& item, bool highlighted) {
  ItemLook look = LookOf(item);
  std::uint8_t plain = MakeAttribute(menuColors.itemFg, menuColors.itemBg);
  std::uint8_t hotKey = MakeAttribute(menuColors.hotKeyFg, menuColors.hotKeyBg);
  std::uint8_t selected = MakeAttribute(menuColors.selectedFg, menuColors.selectedBg);
  for (int i = 0; i < look.length; ++i) {
    std::uint8_t attribute = highlighted ? selected : (i == look.hotKeyIndex ? hotKey : plain);
    PutCell(item.column + i, item.row, static_cast<std::uint8_t>(look.shown[i]), attribute, highlighted);
  }
}

char FoldLetter(int key) {
  return key >= 0 && key <= 0xFF ? text::UpperCaseAscii(static_cast<char>(key))
                                  : static_cast<char>(key);
}

bool HotKeyMatches(const MenuItem& item, int key) {
  if (item.hotKey != 0 && item.hotKey == key) return true;
  ItemLook look = LookOf(item);
  if (look.hotKeyIndex < 0 || key > 0xFF) return false;
  char hot = look.shown[look.hotKeyIndex];
  return hot == static_cast<char>(key) || FoldLetter(static_cast<unsigned char>(hot)) == FoldLetter(key);
}

// The hidden cursor stands on the highlighted item's first cell, where a screen reader or a
// braille display following the cursor finds the selection.
void DrawBar(const MenuBar& bar) {
  for (int i = 0; i < bar.count; ++i) {
    if (IsShown(bar.items[i])) DrawItem(bar.items[i], false);
  }
  const MenuItem& highlighted = bar.items[bar.highlighted];
  DrawItem(highlighted, true);
  MoveCursor(highlighted.column, highlighted.row);
}

// Lays the items out on the row from the column, each shown item one blank column after the
// previous one; the count of shown items.
int LayOutBar(MenuItem* items, int count, int column, int row) {
  int nextColumn = column;
  int shownCount = 0;
  for (int i = 0; i < count; ++i) {
    items[i].number = i + 1;
    if (!IsShown(items[i])) continue;
    items[i].width = LookOf(items[i]).length;
    items[i].row = row;
    items[i].column = nextColumn;
    nextColumn += items[i].width + 1;
    ++shownCount;
  }
  return shownCount;
}

// The highlight moves to the next shown item in the direction, round the ends of the bar.
void Step(MenuBar& bar, int direction) {
  int i = bar.highlighted;
  do {
    i = (i + direction + bar.count) % bar.count;
  } while (!IsShown(bar.items[i]));
  bar.highlighted = i;
  DrawBar(bar);
}

// A hot key moves the highlight to the next item it belongs to, and picks it where the menu
// settings say so.
PickResult TakeHotKey(MenuBar& bar, std::uint16_t key) {
  for (int n = 1; n <= bar.count; ++n) {
    int i = (bar.highlighted + n) % bar.count;
    if (!IsShown(bar.items[i]) || !HotKeyMatches(bar.items[i], key)) continue;
    bar.highlighted = i;
    DrawBar(bar);
    if (!menuColors.hotKeySelects) return PickResult::none;
    state.escPressed = false;
    return PickResult::pick;
  }
  return PickResult::none;
}

PickResult HandleMenuKey(MenuBar& bar, std::uint16_t key) {
  switch (key) {
    case host::kKeyEnter:
      return PickResult::pick;
    case host::kKeyEsc:
      return PickResult::cancel;
    case host::kKeyLeft:
    case host::kKeyShiftTab:
      Step(bar, -1);
      return PickResult::none;
    case host::kKeyRight:
    case host::kKeyTab:
      Step(bar, 1);
      return PickResult::none;
    case host::kKeyUp:
    case host::kKeyDown:
    case host::kKeyHome:
    case host::kKeyEnd:
      return PickResult::none;
    default:
      return TakeHotKey(bar, key);
  }
}

// A left press on an item picks it.
PickResult HandleMenuPress(MenuBar& bar, const host::InputEvent& event) {
  if (event.kind != host::InputKind::mousePress || event.button != 0 || !mouse.present) {
    return PickResult::none;
  }
  int i = BarItemAt(bar, event.column, event.row);
  if (i < 0) return PickResult::none;
  bar.highlighted = i;
  DrawBar(bar);
  state.escPressed = false;
  return PickResult::pick;
}

PickResult HandleMenuEvent(MenuBar& bar, const host::InputEvent& event) {
  if (event.kind == host::InputKind::key) return HandleMenuKey(bar, event.key);
  return HandleMenuPress(bar, event);
}

}  // namespace

void ClearMenuItems() { pending.count = 0; }

void AddMenuItem(int hotKey, const text::FixedText& label) {
  if (pending.count >= kMaxMenuItems) return;
  MenuItem& item = pending.items[pending.count];
  item = MenuItem{};
  text::CopyText(item.text, label, kMenuItemTextLimit);
  item.hotKey = hotKey;
  item.number = ++pending.count;
}

void AddMenuItem(int hotKey, const char* label) { AddMenuItem(hotKey, text::LiteralText(label)); }

int RunMenu(int count, int column, int row) {
  if (count > pending.count) count = pending.count;
  if (LayOutBar(pending.items, count, column, row) == 0) return 0;

  MenuBar bar{pending.items, count, 0};
  while (!IsShown(bar.items[bar.highlighted])) ++bar.highlighted;
  PickResult result = RunPicker(bar, DrawBar, HandleMenuEvent);
  return result == PickResult::pick ? bar.items[bar.highlighted].number : 0;
}

}  // namespace console
