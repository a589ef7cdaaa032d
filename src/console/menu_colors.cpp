// The menu colours and settings, with their start values until the front end sets its own.

#include "console/menu_colors.h"

namespace console {

MenuColors menuColors;

void SetMenuColors(int itemFg, int itemBg, int hotKeyFg, int hotKeyBg, int selectedFg,
                   int selectedBg, int listFrameFg, int listFrameBg, int hotKeySelects,
                   int firstLetterHotKey, int unused, int shadow) {
  menuColors = MenuColors{itemFg,      itemBg,        hotKeyFg,      hotKeyBg,
                          selectedFg,  selectedBg,    listFrameFg,   listFrameBg,
                          hotKeySelects, firstLetterHotKey, unused, shadow};
}

}  // namespace console
