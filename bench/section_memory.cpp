// Memory: Kestro's own peak while the tool it started runs, and the peak of whole sessions as
// the time tool reports it from the kernel.
#include <signal.h>

#include <fstream>
#include <string>

#include "sections.h"

namespace bench {

// Kestro's own peak memory while the tool it started waits for Enter.
void MeasureChildMemory(const Options& options, const Fixture& fixture, Report& report) {
  Progress("memory while the tool runs");
  std::vector<ProcSample> samples;
  std::vector<double> toolKiB, growthKiB;
  bool ok = true;
  for (int run = 0; run < 1 + options.runs; ++run) {
    const bool kept = run >= 1;
    PtySession session;
    bool reached =
        Spawn(KestroIn(options, fixture.small), session) && WaitMenuReady(session);
    const ProcSample atMenu = SampleProcess(session.pid);
    const std::size_t mark = session.output.size();
    Send(session, "8");
    reached = reached && ReadUntilContains(session, kListMarker, mark, kLongWaitMs);
    Settle(session);
    Send(session, "\r");
    pid_t tool = -1;
    for (int tries = 0; reached && tries < 500 && tool < 0; ++tries) {
      ReadFor(session, 10);
      tool = FindChild(session.pid);
    }
    Settle(session);
    const ProcSample sample = SampleProcess(session.pid);
    const ProcSample toolSample = SampleProcess(tool);
    reached = reached && tool > 0 && sample.ok;
    if (reached && kept) {
      samples.push_back(sample);
      growthKiB.push_back(static_cast<double>(sample.anonKiB - atMenu.anonKiB));
    }
    if (toolSample.ok && kept) toolKiB.push_back(static_cast<double>(toolSample.hwmKiB));
    ok = ok && reached;
    Stop(session);
    if (tool > 0) kill(tool, SIGKILL);
  }
  const MemoryMedians kestro = MedianMemory(samples);
  const double growth = Median(growthKiB);
  std::string why = "Kestro's private memory is " + Format("%.0f KiB", kestro.anonKiB) +
                    Format(", %.0f KiB more than at the main menu of the same session", growth);
  // The list reserves room for its 250 names at once; only the pages its names are written to
  // become resident, and it is freed when the list closes, before the tool starts.
  why += ". The file list of the small directory's 5 names reserved room for 250 names of 256 "
         "bytes, of which only the pages its names were written to became resident; it was "
         "freed when the list closed, before the tool started. The rest, " +
         Format("%.0f KiB", kestro.fileKiB) + ", is pages of mapped files.";
  report.rows.push_back(
      {"Peak resident memory (VmHWM, KiB) while the tool runs", MemoryText(kestro),
       Format("%.0f KiB (the tool's shell, not counted)", Median(toolKiB)), "—", "≤ 2 MiB",
       YesNo(!samples.empty() && kestro.hwmKiB <= kMemoryTargetKiB), why});
  Limit(report, kestro.hwmKiB, kMemoryTargetKiB, "KiB");
  if (!ok || samples.empty()) NotMeasured(report, "a run with the tool did not reach it");
}

namespace {

// The maximum resident set of a whole session, as the time tool reports it from the kernel.
long long SessionPeakKiB(const Options& options, SpawnOptions spawn, const char* marker,
                         const char* quitKeys) {
  const std::string output = options.work + "/peak.txt";
  std::vector<std::string> argv = {options.timeTool, "-f", "%M", "-o", output};
  argv.insert(argv.end(), spawn.argv.begin(), spawn.argv.end());
  spawn.argv = argv;
  PtySession session;
  if (!Spawn(spawn, session)) return -1;
  if (!ReadUntilContains(session, marker, 0, kLongWaitMs)) {
    Stop(session);
    return -1;
  }
  Settle(session);
  Send(session, quitKeys);
  const bool ended = WaitExit(session, kLongWaitMs);
  Stop(session);
  std::ifstream file(output);
  long long kib = -1;
  if (!ended || !(file >> kib)) return -1;
  return kib;
}

}  // namespace

void MeasureSessionPeak(const Options& options, const Fixture& fixture, Report& report) {
  if (options.timeTool.empty()) return;
  Progress("peak memory of whole sessions");
  std::vector<double> kestro, dialog;
  // Each whole session gives one figure. They run after many sessions of the same programs, so
  // the caches are warm without a warm-up round.
  const RoundPlan plan{0, 5};
  RunRounds(plan, options.dialog.empty() ? 1 : 2, [&](std::size_t step, int, bool) {
    if (step == 0) {
      const long long kib =
          SessionPeakKiB(options, KestroIn(options, fixture.small), kMenuMarker, "x");
      if (kib > 0) kestro.push_back(static_cast<double>(kib));
      return;
    }
    const long long kib =
        SessionPeakKiB(options, MaskMenu(options.dialog, fixture.small), kDialogMarker, "\r");
    if (kib > 0) dialog.push_back(static_cast<double>(kib));
  });
  if (kestro.empty()) return;
  const double kestroKiB = Median(kestro);
  const double dialogKiB = Median(dialog);
  report.rows.push_back(
      {"Peak resident memory of a whole session (start, menu, quit; time -f %M)",
       KiB(static_cast<long long>(kestroKiB)),
       dialog.empty() ? "—" : KiB(static_cast<long long>(dialogKiB)) + " (dialog)",
       Ratio(kestroKiB, dialogKiB), "≤ 2 MiB", YesNo(kestroKiB <= kMemoryTargetKiB),
       "The spread: " + SpreadText(SpreadOf(kestro), "%.0f KiB") + "."});
  Limit(report, kestroKiB, kMemoryTargetKiB, "KiB");
  report.notes.push_back(
      "Memory is Kestro's own VmHWM, sampled from /proc while the session is at its screen; the "
      "tool it runs is a process of its own and is not counted. Memory while the tool runs: " +
      std::to_string(options.runs) + " sessions after 1, medians. The whole-session peak is what "
      "the time tool reports for " + std::to_string(kestro.size()) + " sessions of each program " +
      "(start, main menu, quit), Kestro and dialog taking turns to go first.");
}

}  // namespace bench
