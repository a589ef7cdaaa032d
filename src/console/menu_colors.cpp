// The menu colours and settings, with their start values until the front end sets its own.

#include "console/menu_colors.h"

#include "console/console_state.h"

namespace console {

MenuColors menuColors;

void SetMenuColors(const MenuColors& colors) { menuColors = colors; }

}  // namespace console
