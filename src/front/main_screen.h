// The main screen: title, tool commands, instructions, the framed mask menu, and the file list
// a mask leads to.
#pragma once

#include "console/menu_colors.h"

namespace front {

// The menu colours and settings of every pass: the mask menu, the file list and the choice
// menus after it.
constexpr console::MenuColors kMainScreenMenuColors{.itemFg = console::kBrightCyan,
                                                    .itemBg = console::kBlue,
                                                    .hotKeyFg = console::kBrightGreen,
                                                    .hotKeyBg = console::kBlack,
                                                    .selectedFg = console::kYellow,
                                                    .selectedBg = console::kBrown,
                                                    .listFrameFg = console::kYellow,
                                                    .listFrameBg = console::kBlue,
                                                    .hotKeySelects = true,
                                                    .firstLetterHotKey = true,
                                                    .shadow = true};

// One pass of the main loop.
void MainScreen();
void MaskMenu();
void PickWithMask(const char* mask, int visibleRows, bool guard);
// Refuses a pick whose name holds ".COM", ".EXE", ".ZIP" or ".SLC"; true when allowed.
bool ExtensionGuard();

}  // namespace front
