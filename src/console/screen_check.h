// The check made before the console touches the terminal: whether a full screen can work here.
#pragma once

namespace console {

enum class ScreenCheck { fine, inputNotTerminal, outputNotTerminal, noCursorAddressing };

// Changes nothing on the terminal; reads only its type and whether input and output are one.
ScreenCheck CheckScreen();

}  // namespace console
