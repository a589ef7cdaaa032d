// Reading vorlix.cnf, filling the commands it lacks from the tools in the current directory,
// and writing it when there is none.

#include "front/configuration.h"

#include "console/keyboard.h"
#include "console/screen.h"
#include "front/app_state.h"
#include "front/printed_line.h"
#include "front/text_file.h"

namespace front {
namespace {

constexpr const char* kConfigurationName = "vorlix.cnf";
constexpr int kWriteLimit = 128;
constexpr int kConfirmationTicks = 182;  // about ten seconds

TextFile configurationReader;
TextFile configurationWriter;

// A command whose expansion is empty (one naming only an unset variable, say) or holds only
// blanks and tabs counts as empty: the shell would run the picked file itself.
bool IsEmptyCommand(const text::FixedText& command) {
  const text::FixedText expanded = text::ExpandText(command, text::TildeRule::resolved);
  for (const char* c = expanded.chars; *c != '\0'; ++c) {
    if (*c != ' ' && *c != '\t') return false;
  }
  return true;
}

// A vorlix.cnf that exists but cannot be read is said so, not taken silently as an empty one;
// the commands are then filled as for empty lines, and the file is left alone.
void ConfigurationUnreadable() {
  console::ClearScreen(console::kBrightWhite, console::kBlue);
  PrintLine(10, 5, "Configuration file VORLIX.CNF could not be read.");
  PrintLine(10, 6, "Its commands are filled in for this run; the file is left as it is.");
  console::DelayTicks(kConfirmationTicks);
}

void NoTextEditor() {
  console::ClearScreen(console::kYellow, console::kRed);
  PrintLine(10, 10, "Text editor not in VORLIX.CNF & Ted.com not available.");
  console::WritePlain("-----press any key for setup information------\r\n");
  console::FlushAndReadKey();
  appState.setupHelpForced = kFlagSet;
  SetupHelpScreen();
}

bool WriteConfiguration() {
  if (!OpenTextFile(kConfigurationName, "w", configurationWriter)) return false;
  WriteTextLine(appState.textEditorCommand, kWriteLimit, configurationWriter);
  WriteTextLine(appState.ansiEditorCommand, kWriteLimit, configurationWriter);
  WriteTextLine(appState.viewerCommand, kWriteLimit, configurationWriter);
  CloseTextFile(configurationWriter);
  return !TextFileWriteFailed(configurationWriter);
}

}  // namespace

void LoadConfiguration() {
  if (!FileExists(kConfigurationName)) {
    SetupHelpScreen();
    return;
  }
  if (!OpenTextFile(kConfigurationName, "r", configurationReader)) {
    ConfigurationUnreadable();
    return;
  }
  text::FixedText* lines[] = {&appState.textEditorCommand, &appState.ansiEditorCommand,
                              &appState.viewerCommand};
  for (text::FixedText* line : lines) {
    if (!EndOfTextFile(configurationReader)) ReadTextLine(*line, configurationReader);
  }
  CloseTextFile(configurationReader);
}

void CompleteConfiguration() {
  if (IsEmptyCommand(appState.textEditorCommand) && !FileExists("ted.com")) NoTextEditor();
  if (IsEmptyCommand(appState.textEditorCommand)) text::AssignText(appState.textEditorCommand, "Ted");
  if (IsEmptyCommand(appState.viewerCommand)) {
    text::AssignText(appState.viewerCommand, FileExists("List.Com") ? "List" : "Ted");
  }
  if (IsEmptyCommand(appState.ansiEditorCommand)) {
    if (FileExists("anspaint.com")) {
      text::AssignText(appState.ansiEditorCommand, "anspaint.com");
    } else {
      if (FileExists("TheDraw.Exe")) text::AssignText(appState.ansiEditorCommand, "TheDRAW.EXE");
      if (FileExists("thedrawr.exe")) text::AssignText(appState.ansiEditorCommand, "thedrawr.exe");
    }
    if (IsEmptyCommand(appState.ansiEditorCommand)) text::AssignText(appState.ansiEditorCommand, "Ted");
  }
  // An existing file is never rewritten, even when empty lines of it were filled for this run.
  if (FileExists(kConfigurationName)) return;
  bool written = WriteConfiguration();
  console::ClearScreen(console::kBrightWhite, console::kBlue);
  PrintLine(10, 5, written ? "Configuration file VORLIX.CNF has been written."
                           : "Configuration file VORLIX.CNF could not be written.");
  PrintLine(10, 6, "It may not fit your configuration...edit it if necessary.");
  console::DelayTicks(kConfirmationTicks);
}

}  // namespace front
