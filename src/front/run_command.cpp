// RunCommand and RunProgram. The tool command is the user's and the shell reads it; the picked
// file's name never passes through the shell or through text expansion.

#include "front/run_command.h"

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "console/handover.h"
#include "console/screen.h"
#include "front/run_dos_program.h"
#include "host/dos_program.h"
#include "host/dosbox.h"
#include "host/files.h"
#include "host/process.h"
#include "host/tool_search.h"

namespace front {
namespace {

constexpr const char* kShell = "/bin/sh";
constexpr const char* kCommandPrefix = " /C ";  // what the interpreter's argument text began with

// The picked name always goes as "./" and the name, as find -execdir passes it: a tool cannot
// read it as an option ("-"), a command ("+" for vi) or a response file ("@"), and it still
// names the same file of the current directory.
std::string SafeFileArgument(const char* fileArgument) {
  std::string argument = "./";
  argument += fileArgument;
  return argument;
}

std::vector<char*> ArgumentVector(std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return argv;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The candidates' extensions, in the order they are tried.
constexpr const char* kCandidateExtensions[] = {".COM", ".EXE", ".BAT"};

// How the search for a program went on: nothing started yet, a program started (or the
// search ends with the line a DOS program's run left), or a DOS program was found that only
// DOSBox could run and none was there.
enum class Candidate { none, started, refused };

struct Search {
  bool dosWithoutDosBox = false;
  std::string dosProgram;  // the first DOS program that found no DOSBox
};

// A DOS program candidate: the kernel first where a handler of the user's may start it, else
// DOSBox without a window.
Candidate TryDosProgram(const char* path, char* const* argv, const std::vector<std::string>& words,
                        const char* fileArgument, Search& search) {
  if (host::KernelMayStart(path) &&
      console::RunChild(path, argv).outcome != host::ChildOutcome::notStarted) {
    return Candidate::started;
  }
  switch (CompileInDosBox(path, words, fileArgument)) {
    case DosRun::ran:
    case DosRun::stopped:
      return Candidate::started;
    case DosRun::noDosName:
      return Candidate::refused;
    case DosRun::noDosBox:
      if (!search.dosWithoutDosBox) search.dosProgram = path;
      search.dosWithoutDosBox = true;
      return Candidate::none;
    default:
      return Candidate::none;
  }
}

// Tries NAME.COM, NAME.EXE and NAME.BAT in one directory ("" for the current one).
Candidate TryDirectory(const std::string& directory, const std::string& name,
                       const std::vector<std::string>& words, const char* fileArgument, Search& search) {
  for (const char* extension : kCandidateExtensions) {
    std::string pattern;
    if (!directory.empty()) {
      pattern.append(directory);
      pattern.push_back('/');
    }
    pattern.append(name);
    pattern.append(extension);
    host::FileName found;
    if (!host::FindFile(pattern.c_str(), true, &found)) continue;
    bool batch = std::strcmp(extension, ".BAT") == 0;
    std::vector<std::string> argv;
    if (batch) argv.push_back(kShell);
    argv.push_back(found.chars);
    argv.insert(argv.end(), words.begin(), words.end());
    if (fileArgument != nullptr) argv.push_back(SafeFileArgument(fileArgument));
    std::vector<char*> vector = ArgumentVector(argv);
    if (host::IsDosProgram(found.chars)) {
      const Candidate dos = TryDosProgram(found.chars, vector.data() + (batch ? 1 : 0), words, fileArgument, search);
      if (dos != Candidate::none) return dos;
      continue;
    }
    // A program that cannot be executed is passed over without handing it the terminal.
    if (!batch && !host::ExecutableFile(found.chars)) continue;
    host::ChildStatus status = console::RunChild(batch ? kShell : found.chars, vector.data());
    if (status.outcome != host::ChildOutcome::notStarted) return Candidate::started;
  }
  return Candidate::none;
}

host::ChildStatus NotStarted() { return host::ChildStatus{}; }

host::ChildStatus Exited(int code) {
  host::ChildStatus status;
  status.outcome = host::ChildOutcome::exited;
  status.exitCode = code;
  return status;
}

}  // namespace

host::ChildStatus RunCommand(const text::FixedText& commandLine, const char* fileArgument, DosToolNote& note) {
  note = DosToolNote{};
  text::FixedText expanded = text::ExpandText(commandLine, text::TildeRule::resolved);
  // The interpreter's argument text holds at most 128 characters: the command is cut so.
  text::FixedText argumentText;
  text::AssignText(argumentText, kCommandPrefix);
  text::AppendText(expanded, argumentText);
  std::string script = argumentText.chars + std::strlen(kCommandPrefix);
  host::FileName tool;
  std::vector<std::string> toolWords;
  if (host::FindDosTool(script.c_str(), tool, toolWords)) {
    switch (ToolInDosBox(tool.chars, toolWords, fileArgument, note.line)) {
      case DosRun::ran:
        return Exited(0);
      case DosRun::stopped: {
        host::ChildStatus status;
        status.outcome = host::ChildOutcome::killedBySignal;
        status.signalNumber = SIGINT;
        return status;
      }
      case DosRun::noDosBox:
        note.withReport = true;
        return NotStarted();
      default:
        return NotStarted();
    }
  }
  std::vector<std::string> argv = {"sh", "-c", script};
  if (fileArgument != nullptr) {
    argv[2] += " \"$1\"";
    argv.push_back("sh");
    argv.push_back(SafeFileArgument(fileArgument));
  }
  std::vector<char*> vector = ArgumentVector(argv);
  return console::RunChild(kShell, vector.data());
}

bool RunProgram(const text::FixedText& commandLine, const char* fileArgument) {
  text::FixedText expanded = text::ExpandText(commandLine, text::TildeRule::resolved);
  const char* cursor = expanded.chars;
  while (IsBlank(*cursor)) ++cursor;
  const char* nameStart = cursor;
  while (*cursor != '\0' && !IsBlank(*cursor) && *cursor != '/') ++cursor;
  std::string name(nameStart, cursor);
  std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  std::vector<std::string> words;
  while (*cursor != '\0') {
    while (IsBlank(*cursor)) ++cursor;
    const char* wordStart = cursor;
    while (*cursor != '\0' && !IsBlank(*cursor)) ++cursor;
    if (cursor > wordStart) words.emplace_back(wordStart, cursor);
  }

  Search search;
  if (!name.empty()) {
    Candidate candidate = TryDirectory("", name, words, fileArgument, search);
    if (candidate != Candidate::none) return candidate == Candidate::started;
    const char* path = text::FindEnvironment("PATH");
    if (path == nullptr) {
      console::WritePlain("Path not found.\r\n");
    } else {
      std::string directory;
      while (host::NextPathDirectory(path, directory)) {
        candidate = TryDirectory(directory, name, words, fileArgument, search);
        if (candidate != Candidate::none) return candidate == Candidate::started;
      }
    }
  }
  console::WritePlain("Unable to run ");
  console::WriteName(name.c_str());
  console::WritePlain("\r\n");
  if (search.dosWithoutDosBox) {
    console::WriteName(NoDosBoxLine(search.dosProgram.c_str()).c_str());
    console::WritePlain("\r\n");
  }
  return false;
}

}  // namespace front
