// The colours and settings of menus and the file list, and the shadow setting of frames.
#pragma once

namespace console {

struct MenuColors {
  int itemFg = 7;
  int itemBg = 0;
  int hotKeyFg = 7;
  int hotKeyBg = 0;
  int selectedFg = 0;
  int selectedBg = 7;
  int listFrameFg = 7;
  int listFrameBg = 0;
  int hotKeySelects = 0;
  int firstLetterHotKey = 1;
  int unused = 1;  // stored and never read
  int shadow = 0;  // 1: DrawFrame adds a shadow until the next menu or list ends
};

extern MenuColors menuColors;

void SetMenuColors(int itemFg, int itemBg, int hotKeyFg, int hotKeyBg, int selectedFg,
                   int selectedBg, int listFrameFg, int listFrameBg, int hotKeySelects,
                   int firstLetterHotKey, int unused, int shadow);

}  // namespace console
