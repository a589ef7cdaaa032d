// What is done with a picked file: the choice menus, the tool launches, the compile offer and
// the prompt on row 25.
#pragma once

namespace front {

// How a step ended: the pass goes on, or a new main screen follows at once.
enum class PassEnd { goOn, newMainScreen };

void OpenSelectedFile();
PassEnd AnsiChoiceMenu();
PassEnd ViewChoiceMenu();
PassEnd LaunchTextEditor();
void LaunchAnsiEditor();
void LaunchViewer();
PassEnd CompileOffer();

}  // namespace front
