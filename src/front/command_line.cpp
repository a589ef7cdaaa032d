// -h or --help, and --version, answer on standard output and end with 0 whatever the terminal; a
// terminal the screen cannot work on gets one line on standard error and exit code 1.
#include "front/command_line.h"

#include <cstring>

#include "console/screen_check.h"
#include "host/write_all.h"

namespace front {

namespace {

constexpr int kStandardOutput = 1;
constexpr int kStandardError = 2;

constexpr const char kUsage[] =
    "Usage: kestro [-h | --help | --version] [word...]\n"
    "\n"
    "A full-screen browser for the files of a Branovex script package. Start it in\n"
    "the package's directory: it lists the files by mask and opens the one picked in\n"
    "the text editor, the ANSI editor or the viewer that vorlix.cnf names.\n"
    "\n"
    "  -h, --help  show this usage and exit\n"
    "  --version   show the version and exit\n"
    "\n"
    "Other words are not options: the tool commands can name them as %1 to %9.\n"
    "Kestro needs a terminal that can address the cursor on standard input and\n"
    "output; it exits with 1 without one. See kestro(1).\n";

constexpr const char kVersion[] = "kestro " KESTRO_VERSION "\n";

bool WriteLine(int fd, const char* line) { return host::WriteAll(fd, line, std::strlen(line)) == 0; }

CommandLineEnd EndWith(int fd, const char* line, int exitCode) {
  // A usage or version that cannot be written is a failed request, as for any tool.
  return {true, WriteLine(fd, line) ? exitCode : 1};
}

const char* RefusalLine(console::ScreenCheck check) {
  switch (check) {
    case console::ScreenCheck::fine: break;
    case console::ScreenCheck::inputNotTerminal:
      return "kestro: standard input is not a terminal; Kestro reads its keys from one\n";
    case console::ScreenCheck::outputNotTerminal:
      return "kestro: standard output is not a terminal; Kestro draws its screen on one\n";
    case console::ScreenCheck::noCursorAddressing:
      return "kestro: the terminal cannot address the cursor (TERM=dumb, or no cup in terminfo)\n";
  }
  return nullptr;
}

}  // namespace

CommandLineEnd HandleCommandLine(int argc, char** argv) {
  const char* first = argc > 1 && argv != nullptr ? argv[1] : nullptr;
  if (first != nullptr && (std::strcmp(first, "--help") == 0 || std::strcmp(first, "-h") == 0)) {
    return EndWith(kStandardOutput, kUsage, 0);
  }
  if (first != nullptr && std::strcmp(first, "--version") == 0) {
    return EndWith(kStandardOutput, kVersion, 0);
  }
  if (const char* refusal = RefusalLine(console::CheckScreen())) {
    WriteLine(kStandardError, refusal);
    return {true, 1};
  }
  return {};
}

}  // namespace front
