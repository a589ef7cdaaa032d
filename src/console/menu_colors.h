// The colours and settings of menus and the file list, and the shadow setting of frames.
#pragma once

#include "console/screen.h"

namespace console {

// Set with designated initializers, so that a call site names what each colour paints; what
// it leaves out keeps the start value below.
struct MenuColors {
  int itemFg = kLightGrey;  // an item of the bar, a line of the list
  int itemBg = kBlack;
  int hotKeyFg = kLightGrey;  // an item's hot-key letter
  int hotKeyBg = kBlack;
  int selectedFg = kBlack;  // the highlighted item or line
  int selectedBg = kLightGrey;
  int listFrameFg = kLightGrey;
  int listFrameBg = kBlack;
  bool hotKeySelects = false;     // a hot key picks its item, rather than only moving to it
  bool firstLetterHotKey = true;  // else the letter after an "&" in the item's text
  bool shadow = false;            // DrawFrame adds a shadow until the next menu or list ends
};

void SetMenuColors(const MenuColors& colors);

}  // namespace console
