// The front end's one state record and its work text.
#pragma once

#include <cstdint>

#include "host/directory.h"
#include "text/fixed_text.h"

namespace front {

// The flags hold this value when set and 0 when clear; they are tested for equality with it.
constexpr std::int16_t kFlagSet = 5;

enum Action : std::int16_t { kEditText = 0, kEditAnsi = 1, kView = 2 };

struct AppState {
  text::FixedText selectedFile;
  // The picked file's whole name as it is on disk: what reaches the tools, never expanded,
  // never cut, never upper-cased.
  host::FileName pickedName;
  text::FixedText textEditorCommand;
  text::FixedText ansiEditorCommand;
  text::FixedText viewerCommand;
  std::int16_t action = kEditText;
  std::int16_t selectionError = 0;
  std::int16_t setupHelpForced = 0;
};

extern AppState appState;

// The scratch text for composing a display copy, a label, an operand or a command line; every
// step fills it before it reads it.
extern text::FixedText workText;

}  // namespace front
