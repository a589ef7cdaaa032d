// The bar menu: items one blank column apart, a highlight moved by arrows and Tab, hot keys,
// Enter, ESC and the mouse.

#include "console/menu.h"

#include "console/keyboard.h"
#include "console/menu_colors.h"
#include "console/mouse.h"
#include "console/render.h"
#include "console/screen.h"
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
    if (menuColors.firstLetterHotKey != 1 && chars[i] == '&' && look.hotKeyIndex < 0 &&
        chars[i + 1] != '\0') {
      look.hotKeyIndex = look.length;
      continue;
    }
    look.shown[look.length++] = chars[i];
  }
  look.shown[look.length] = '\0';
  if (menuColors.firstLetterHotKey == 1 && look.length > 0) look.hotKeyIndex = 0;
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
  return key >= 0 && key <= 0xFF ? text::FoldCase(static_cast<char>(key)) : static_cast<char>(key);
}

bool IsShown(const MenuItem& item) { return item.text.chars[0] != '\0'; }

bool HotKeyMatches(const MenuItem& item, int key) {
  if (item.hotKey != 0 && item.hotKey == key) return true;
  ItemLook look = LookOf(item);
  if (look.hotKeyIndex < 0 || key > 0xFF) return false;
  char hot = look.shown[look.hotKeyIndex];
  return hot == static_cast<char>(key) || FoldLetter(static_cast<unsigned char>(hot)) == FoldLetter(key);
}

}  // namespace

void ClearMenuItems() { pending.count = 0; }

void AddMenuItem(int hotKey, int group, int width, int row, int column, const text::FixedText& label) {
  if (pending.count >= kMaxMenuItems) return;
  MenuItem& item = pending.items[pending.count];
  item = MenuItem{};
  text::CopyText(item.text, label, kMenuItemTextLimit);
  item.hotKey = hotKey;
  item.group = group;
  item.width = width;
  item.row = row;
  item.column = column;
  item.number = ++pending.count;
}

void AddMenuItem(int hotKey, int group, int width, int row, int column, const char* label) {
  AddMenuItem(hotKey, group, width, row, column, text::LiteralText(label));
}

int RunMenu(int count, int column, int row) {
  if (count > pending.count) count = pending.count;
  MenuItem* items = pending.items;
  // The bar: each shown item one blank column after the previous one.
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
  if (shownCount == 0) return 0;

  int savedForeground = state.foreground;
  int savedBackground = state.background;
  HideCursor();
  int highlighted = 0;
  while (!IsShown(items[highlighted])) ++highlighted;
  auto drawAll = [&]() {
    for (int i = 0; i < count; ++i) {
      if (IsShown(items[i])) DrawItem(items[i], false);
    }
    DrawItem(items[highlighted], true);
  };
  drawAll();
  DetectMouse();
  ShowMouse();

  auto step = [&](int direction) {
    int i = highlighted;
    do {
      i = (i + direction + count) % count;
    } while (!IsShown(items[i]));
    highlighted = i;
    drawAll();
  };

  int result = -1;
  while (result < 0) {
    WaitForEvent(-1);
    if (NextEventIsKey()) {
      std::uint16_t key = WaitKey();
      switch (key) {
        case host::kKeyEnter:
          result = items[highlighted].number;
          break;
        case host::kKeyEsc:
          result = 0;
          break;
        case host::kKeyLeft:
        case host::kKeyShiftTab:
          step(-1);
          break;
        case host::kKeyRight:
        case host::kKeyTab:
          step(1);
          break;
        case host::kKeyUp:
        case host::kKeyDown:
        case host::kKeyHome:
        case host::kKeyEnd:
          break;
        default:
          for (int n = 1; n <= count; ++n) {
            int i = (highlighted + n) % count;
            if (!IsShown(items[i]) || !HotKeyMatches(items[i], key)) continue;
            highlighted = i;
            drawAll();
            if (menuColors.hotKeySelects == 1) {
              state.escPressed = false;
              result = items[i].number;
            }
            break;
          }
          break;
      }
      continue;
    }
    host::InputEvent event;
    if (!TakeMouseEvent(event) || event.kind != host::InputKind::mousePress || event.button != 0 ||
        !mouse.present) {
      continue;
    }
    for (int i = 0; i < count; ++i) {
      // An item takes a press from its first column to the column after its last.
      if (IsShown(items[i]) && event.row == items[i].row && event.column >= items[i].column &&
          event.column <= items[i].column + items[i].width) {
        highlighted = i;
        drawAll();
        state.escPressed = false;
        result = items[i].number;
        break;
      }
    }
  }
  state.foreground = savedForeground;
  state.background = savedBackground;
  RestoreCursor();
  HideMouse();
  menuColors.shadow = 0;
  return result;
}

}  // namespace console
