// A menu item as the front end adds every one: its label composed in a work text, the first
// character its hot key, an item of a horizontal bar.
#pragma once

namespace front {

void AddBarItem(const char* label);

}  // namespace front
