// RunCommand and RunProgram. The tool command is the user's and the shell reads it; the picked
// file's name never passes through the shell or through text expansion.

#include "front/run_command.h"

#include <cstring>
#include <string>
#include <vector>

#include "console/handover.h"
#include "console/screen.h"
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

enum class Candidate { none, started };

// Tries NAME.COM, NAME.EXE and NAME.BAT in one directory ("" for the current one).
Candidate TryDirectory(const std::string& directory, const std::string& name,
                       const std::vector<std::string>& words, const char* fileArgument) {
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
    host::ChildStatus status = console::RunChild(batch ? kShell : found.chars, vector.data());
    if (status.outcome != host::ChildOutcome::notStarted) return Candidate::started;
  }
  return Candidate::none;
}

}  // namespace

host::ChildStatus RunCommand(const text::FixedText& commandLine, const char* fileArgument) {
  text::FixedText expanded = text::ExpandText(commandLine, text::TildeRule::resolved);
  // The interpreter's argument text holds at most 128 characters: the command is cut so.
  text::FixedText argumentText;
  text::AssignText(argumentText, kCommandPrefix);
  text::AppendText(expanded, argumentText);
  std::string script = argumentText.chars + std::strlen(kCommandPrefix);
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

  if (!name.empty()) {
    if (TryDirectory("", name, words, fileArgument) == Candidate::started) return true;
    const char* path = text::FindEnvironment("PATH");
    if (path == nullptr) {
      console::WritePlain("Path not found.\r\n");
    } else {
      std::string directory;
      while (host::NextPathDirectory(path, directory)) {
        if (TryDirectory(directory, name, words, fileArgument) == Candidate::started) return true;
      }
    }
  }
  console::WritePlain("Unable to run ");
  console::WriteVerbatim(name.c_str());
  console::WritePlain("\r\n");
  return false;
}

}  // namespace front
