// DOS programs in DOSBox, as the front end runs them: the picked file's DOS name, the line that
// stands while DOSBox runs, the wait that Ctrl-C ends, and the compiler's output on the screen.

#include "front/run_dos_program.h"

#include <cstring>

#include "console/keyboard.h"
#include "console/screen.h"
#include "host/dos_program.h"
#include "host/dosbox.h"
#include "text/ascii_case.h"

namespace front {
namespace {

// How long one look at DOSBox and one at the keyboard take in the wait: short, so that the
// end of DOSBox or a key is seen at once.
constexpr int kLookMs = 10;
// The most of the compiler's output that is shown: its last part, which holds its verdict.
constexpr std::size_t kShownOutputBytes = 16384;
constexpr int kTabWidth = 8;
constexpr unsigned char kDosEndOfFile = 0x1A;

const char* BaseName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash == nullptr ? path : slash + 1;
}

// The directory part of a path, "" for a file of the current directory.
std::string DirectoryOf(const char* path) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) return std::string();
  std::string directory(path, slash);
  if (directory.empty()) directory = "/";
  return directory;
}

// The name is shown upper-cased, as every picked name is.
std::string NoDosNameLine(const char* file, const char* whatToDo) {
  std::string line = file;
  for (char& c : line) c = text::UpperCaseAscii(c);
  return line + " has no DOS name (8 letters, a dot, 3): rename it " + whatToDo;
}

// Takes the keys typed while DOSBox runs; true for an ESC when it ends the run.
bool EscTyped(bool escEnds) {
  bool esc = false;
  while (console::KeyWaiting()) {
    while (!console::NextEventIsKey()) {
      host::InputEvent event;
      console::TakeMouseEvent(event);
    }
    console::WaitKey();
    esc = esc || console::EscPressed();
  }
  host::InputEvent event;
  while (console::TakeMouseEvent(event)) {
  }
  return escEnds && esc;
}

// Runs DOSBox until it ends, or until Ctrl-C (or, with escEnds, ESC) ends it; then takes what a
// hidden run printed (when output is not null) and removes the private directory. A TERM or
// HUP that came meanwhile ends the program only after that.
DosRun RunUntilEnd(const std::vector<std::string>& command, const host::DosBoxRequest& request,
                   bool escEnds, std::string* output) {
  host::DosBoxRun run;
  DosRun result = DosRun::notStarted;
  if (host::StartDosBox(command, host::DosBoxArguments(request), request.window, request.directory, run)) {
    result = DosRun::ran;
    for (;;) {
      const host::DosBoxState state = host::WaitDosBox(run, kLookMs);
      if (state == host::DosBoxState::ended) break;
      if (state == host::DosBoxState::interrupted ||
          (console::WaitForEvent(kLookMs) && EscTyped(escEnds))) {
        host::StopDosBox(run);
        result = DosRun::stopped;
        break;
      }
    }
  }
  if (output != nullptr) *output = host::ReadDosBoxOutput(request.directory, kShownOutputBytes);
  host::RemoveDosBoxDirectory(request.directory);
  host::FinishDosBox(run);
  return result;
}

// What the compiler printed as the screen shows it: the teletype's controls kept (CR, LF,
// backspace, bell), a tab as blanks to the next tab stop, DOS's end-of-file mark ending it,
// and no zero byte.
std::string ShownOutput(const std::string& output) {
  std::string shown;
  int column = 0;
  for (char c : output) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == kDosEndOfFile) break;
    if (byte == '\0') continue;
    if (byte == '\t') {
      do {
        shown.push_back(' ');
        ++column;
      } while (column % kTabWidth != 0);
      continue;
    }
    shown.push_back(c);
    column = (byte == '\r' || byte == '\n') ? 0 : column + 1;
  }
  return shown;
}

void BlankRow(int row) {
  for (int column = 1; column <= console::ScreenColumns(); ++column) {
    console::PutCell(column, row, ' ', console::CellAt(column, row).attribute);
  }
}

}  // namespace

std::string NoDosBoxLine(const char* path) {
  char dosName[host::kDosNameSize];
  const char* name = host::DosName(BaseName(path), dosName) ? dosName : BaseName(path);
  return std::string(name) + " is a DOS program: installing DOSBox (apt install dosbox) runs it";
}

DosRun CompileInDosBox(const char* path, const std::vector<std::string>& words, const char* file) {
  char program[host::kDosNameSize];
  char fileName[host::kDosNameSize];
  if (!host::DosName(file, fileName)) {
    console::WriteName(NoDosNameLine(file, "to compile it").c_str());
    console::WritePlain("\r\n");
    return DosRun::noDosName;
  }
  std::vector<std::string> command;
  if (!host::DosName(BaseName(path), program)) return DosRun::notStarted;
  if (!host::FindDosBox(command)) return DosRun::noDosBox;
  host::DosBoxRequest request;
  request.window = host::DosBoxWindow::hidden;
  request.program = program;
  request.words = words;
  request.file = fileName;
  const std::string programDirectory = DirectoryOf(path);
  request.programOnDriveE = !programDirectory.empty();
  if (!host::MakeDosBoxDirectory(request.window, programDirectory, request.directory)) return DosRun::notStarted;

  const int column = console::CursorColumn();
  const int row = console::CursorRow();
  console::WritePlain("Running ");
  console::WritePlain(program);
  console::WritePlain(" in DOSBox. Ctrl-C stops it.");
  std::string output;
  const DosRun result = RunUntilEnd(command, request, true, &output);
  if (result == DosRun::notStarted) {
    console::MoveCursor(column, row);
    BlankRow(row);
    return result;
  }
  BlankRow(row);
  console::MoveCursor(column, row);
  console::WritePlain(ShownOutput(output).c_str());
  if (result == DosRun::stopped) {
    if (console::CursorColumn() != 1) console::WritePlain("\r\n");
    console::WritePlain("The compile was stopped: DOSBox and ");
    console::WritePlain(program);
    console::WritePlain(" were ended.\r\n");
  }
  return result;
}

DosRun ToolInDosBox(const char* path, const std::vector<std::string>& words, const char* file,
                    std::string& note) {
  note.clear();
  char program[host::kDosNameSize];
  char fileName[host::kDosNameSize];
  const bool programNamed = host::DosName(BaseName(path), program);
  if (file != nullptr && !host::DosName(file, fileName)) {
    note = NoDosNameLine(file, std::string("for ").append(programNamed ? program : BaseName(path)).c_str());
    return DosRun::noDosName;
  }
  std::vector<std::string> command;
  if (!programNamed) return DosRun::notStarted;
  if (!host::FindDosBox(command)) {
    note = NoDosBoxLine(path);
    return DosRun::noDosBox;
  }
  if (!host::DisplayAvailable()) {
    note = std::string(program) + " is a DOS program that shows in DOSBox's window: no display is set";
    return DosRun::noDisplay;
  }
  host::DosBoxRequest request;
  request.window = host::DosBoxWindow::shown;
  request.program = program;
  request.words = words;
  if (file != nullptr) request.file = fileName;
  if (!host::MakeDosBoxDirectory(request.window, DirectoryOf(path), request.directory)) return DosRun::notStarted;
  request.programOnDriveE = !DirectoryOf(path).empty();
  console::MoveCursor(1, 1);
  console::WritePlain(program);
  console::WritePlain(" runs in the DOSBox window. Ctrl-C here ends it.");
  return RunUntilEnd(command, request, false, nullptr);
}

}  // namespace front
