// The compile through DOSBox: key C at the compile offer until the note stands below what the
// example package's DOS compiler printed, against DOSBox alone running the same program with the
// same configuration and command line; and the compile's wall time.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>

#include "host/dosbox.h"
#include "sections.h"

namespace bench {
namespace {

constexpr char kOfferMarker[] = "Compile--Yes";  // the compile offer's first item
constexpr char kNoteMarker[] = "messages,";      // a word of the compile note
constexpr char kListedSource[] = "MENU.SLT";
constexpr double kTargetRatio = 1.1;

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The package: the compiler, its source, and a text editor that ends at once.
bool MakeCompilePackage(const std::string& directory) {
  const std::string compiler = ReadWhole(std::string(KESTRO_EXAMPLES_DIR) + "/CS.EXE");
  return !compiler.empty() && (mkdir(directory.c_str(), 0755) == 0 || errno == EEXIST) &&
         WriteFile(directory + "/CS.EXE", compiler) &&
         WriteFile(directory + "/MENU.SLT", "script\r\n") &&
         WriteFile(directory + "/vorlix.cnf", "true\r\ntrue\r\ntrue\r\n");
}

// Key C at the offer to the last read of the note's burst, in a fresh session.
bool TimeCompile(const Options& options, const std::string& directory, double& ms) {
  PtySession session;
  bool ok = Spawn(KestroIn(options, directory), session) && WaitMenuReady(session);
  if (ok) {
    Send(session, "4");
    ok = ReadUntilContains(session, kListedSource, 0, kLongWaitMs);
    Settle(session);
  }
  std::size_t offset = session.output.size();
  if (ok) {
    Send(session, "\r");
    ok = ReadUntilContains(session, kOfferMarker, offset, kLongWaitMs);
    Settle(session);
  }
  offset = session.output.size();
  if (ok) {
    const std::int64_t sent = Send(session, "c");
    ok = ReadUntilContains(session, kNoteMarker, offset, 4 * kLongWaitMs);
    if (ok) ms = NsToMs(session.chunks.back().ns - sent);
  }
  Stop(session);
  unlink((directory + "/MENU.SLC").c_str());
  return ok;
}

// DOSBox alone: the same private directory, configuration and command line, from its start to
// its end.
bool TimeDosBoxAlone(const std::string& directory, double& ms) {
  std::vector<std::string> command;
  if (!host::FindDosBox(command)) return false;
  char saved[4096];
  if (getcwd(saved, sizeof saved) == nullptr || chdir(directory.c_str()) != 0) return false;
  host::DosBoxRequest request;
  request.window = host::DosBoxWindow::hidden;
  request.program = "CS.EXE";
  request.file = kListedSource;
  const bool made = host::MakeDosBoxDirectory(request.window, "", request.directory);
  const bool back = chdir(saved) == 0;
  if (!made || !back) return false;
  SpawnOptions spawn;
  spawn.argv = command;
  for (const std::string& argument : host::DosBoxArguments(request)) spawn.argv.push_back(argument);
  spawn.workdir = directory;
  spawn.env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
  PtySession session;
  bool ok = Spawn(spawn, session) && WaitExit(session, 4 * kLongWaitMs);
  const std::int64_t endNs = NowNs();
  if (ok) ms = NsToMs(endNs - session.startNs);
  Stop(session);
  ok = ok && ReadWhole(directory + "/MENU.SLC") == "script\r\n";
  host::RemoveDosBoxDirectory(request.directory);
  unlink((directory + "/MENU.SLC").c_str());
  return ok;
}

}  // namespace

void MeasureDosBoxCompile(const Options& options, Report& report) {
  Progress("the compile through DOSBox");
  std::vector<std::string> command;
  if (!host::FindDosBox(command)) {
    report.notes.push_back("DOSBox is not installed: no figures for the compile through it.");
    return;
  }
  const std::string directory = options.work + "/dosbox";
  if (!MakeCompilePackage(directory)) {
    report.notes.push_back("The compile package could not be made; no figures for DOSBox.");
    return;
  }
  std::vector<double> kestroMs, aloneMs;
  bool ok = true;
  const RoundPlan plan{1, options.runs};
  RunRounds(plan, 2, [&](std::size_t step, int, bool kept) {
    double ms = 0;
    const bool done = step == 0 ? TimeCompile(options, directory, ms) : TimeDosBoxAlone(directory, ms);
    ok = ok && done;
    if (done && kept) (step == 0 ? kestroMs : aloneMs).push_back(ms);
  });
  if (!ok) report.notes.push_back("Not every compile round through DOSBox ended as it should.");
  const double kestro = Median(kestroMs);
  const double alone = Median(aloneMs);
  const double ratio = alone > 0 ? kestro / alone : 0;
  report.rows.push_back({"Key C to the compile note, CS.EXE through DOSBox", Ms(kestro),
                         Ms(alone) + " (DOSBox alone)", Ratio(kestro, alone), "≤ 1.1x",
                         YesNo(ratio > 0 && ratio <= kTargetRatio),
                         "The spread: " + SpreadText(SpreadOf(kestroMs), "%.0f ms") + "."});
  Limit(report, ratio, kTargetRatio, "x");
  report.rows.push_back({"The compile's wall time (DOSBox's start to its end)", Ms(alone), "—", "—", "—",
                         "—", ""});
  report.notes.push_back(
      "The compile: the example package's CS.EXE (an MZ executable) on MENU.SLT, from key C at "
      "the compile offer to the last read of the note's burst, in a fresh session each round; "
      "DOSBox alone runs the same program with the same configuration and command line in a "
      "private directory made the same way, from its start to its end, in rounds that alternate "
      "with Kestro's (" + std::to_string(kestroMs.size()) + " kept rounds of each).");
}

}  // namespace bench
