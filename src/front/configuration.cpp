// Reading vorlix.cnf, filling the commands it lacks from the tools in the current directory or
// else the user's own tools, and writing it when there is none.

#include "front/configuration.h"

#include <cstdio>

#include "console/handover.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "front/app_state.h"
#include "front/printed_line.h"
#include "front/text_file.h"
#include "front/user_tools.h"
#include "host/files.h"
#include "host/tool_search.h"

namespace front {
namespace {

constexpr const char* kConfigurationName = "vorlix.cnf";
constexpr int kWriteLimit = 128;
constexpr int kConfirmationTicks = 182;  // about ten seconds
// Where the installation puts the example configuration, below its prefix.
constexpr const char* kInstalledExample = "share/doc/kestro/examples/VORLIX.TXT";
constexpr const char* kUsualExamplePath = "/usr/share/doc/kestro/examples/VORLIX.TXT";

TextFile configurationReader;
TextFile configurationWriter;
// Whether LoadConfiguration found vorlix.cnf (readable or not).
bool configurationFound = false;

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

// Any entry of the name but a directory counts, even one that cannot be read: it is never to
// be replaced by a written file.
bool ConfigurationExists() { return host::EntryExists(kConfigurationName); }

// After the shortened help the shell is told how to go on.
void SayHowToGoOn() {
  host::FileName example;
  const char* examplePath =
      host::InstalledFile(kInstalledExample, example) ? example.chars : kUsualExamplePath;
  char note[sizeof example.chars + 128];
  std::snprintf(note, sizeof note,
                "Kestro found no text editor: name one in VISUAL or EDITOR (for example "
                "EDITOR=nano), or copy %s to vorlix.cnf and edit it.",
                examplePath);
  console::SetEndNote(note);
}

void NoTextEditor() {
  SayHowToGoOn();
  console::ClearScreen(console::kYellow, console::kRed);
  PrintLine(10, 10, "Text editor not in VORLIX.CNF & Ted.com not available.");
  console::WritePlain("-----press any key for setup information------\r\n");
  console::FlushAndReadKey();
  appState.setupHelpForced = kFlagSet;
  SetupHelpScreen();
}

// The writing expands each line; a command is escaped once more for it, so that the file holds
// the command exactly as this run holds it.
void WriteCommandLine(const text::FixedText& command) {
  text::FixedText line;
  if (!EscapeForExpansion(command, text::kMaxTextLength, line)) line = command;
  WriteTextLine(line, kWriteLimit, configurationWriter);
}

bool WriteConfiguration() {
  if (!OpenTextFile(kConfigurationName, "w", configurationWriter)) return false;
  WriteCommandLine(appState.textEditorCommand);
  WriteCommandLine(appState.ansiEditorCommand);
  WriteCommandLine(appState.viewerCommand);
  CloseTextFile(configurationWriter);
  return !TextFileWriteFailed(configurationWriter);
}

}  // namespace

void LoadConfiguration() {
  // Opened first: a file that opens exists, and only one that does not is looked for again.
  configurationFound = OpenTextFile(kConfigurationName, "r", configurationReader);
  if (!configurationFound) {
    if (!ConfigurationExists()) {
      SetupHelpScreen();
      return;
    }
    configurationFound = true;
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
  // The DOS tools keep their place where they are in the directory; where the DOS probe would
  // fall back on "Ted" without ted.com, the user's own tools are taken instead.
  // ted.com is looked for once, and only when an empty command needs it: with every line given,
  // the start reads no directory.
  int tedFound = -1;
  auto tedHere = [&tedFound] {
    if (tedFound < 0) tedFound = FileExists("ted.com") ? 1 : 0;
    return tedFound == 1;
  };
  if (IsEmptyCommand(appState.textEditorCommand)) {
    if (tedHere()) {
      text::AssignText(appState.textEditorCommand, "Ted");
    } else if (!FindUserEditor(appState.textEditorCommand)) {
      NoTextEditor();
    }
  }
  if (IsEmptyCommand(appState.viewerCommand)) {
    if (FileExists("List.Com")) {
      text::AssignText(appState.viewerCommand, "List");
    } else if (tedHere()) {
      text::AssignText(appState.viewerCommand, "Ted");
    } else if (!FindUserPager(appState.viewerCommand)) {
      appState.viewerCommand = appState.textEditorCommand;
    }
  }
  if (IsEmptyCommand(appState.ansiEditorCommand)) {
    if (FileExists("anspaint.com")) {
      text::AssignText(appState.ansiEditorCommand, "anspaint.com");
    } else {
      if (FileExists("TheDraw.Exe")) text::AssignText(appState.ansiEditorCommand, "TheDRAW.EXE");
      if (FileExists("thedrawr.exe")) text::AssignText(appState.ansiEditorCommand, "thedrawr.exe");
    }
    if (IsEmptyCommand(appState.ansiEditorCommand)) {
      if (tedHere()) {
        text::AssignText(appState.ansiEditorCommand, "Ted");
      } else if (!FindUserAnsiEditor(appState.ansiEditorCommand)) {
        appState.ansiEditorCommand = appState.textEditorCommand;
      }
    }
  }
  // An existing file is never rewritten, even when empty lines of it were filled for this run;
  // one that was missing at the start is looked for again, as the help screens took their time.
  if (configurationFound || ConfigurationExists()) return;
  bool written = WriteConfiguration();
  console::ClearScreen(console::kBrightWhite, console::kBlue);
  PrintLine(10, 5, written ? "Configuration file VORLIX.CNF has been written."
                           : "Configuration file VORLIX.CNF could not be written.");
  PrintLine(10, 6, "It may not fit your configuration...edit it if necessary.");
  console::DelayTicks(kConfirmationTicks);
}

}  // namespace front
