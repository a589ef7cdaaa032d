// Start-up and memory at the first screen: Kestro, the floors that each add one part of what
// Kestro does before its first frame, Kestro with --version, and dialog, in shared rounds.
#include <string>

#include "sections.h"

namespace bench {

namespace {

// A program's share of the start-up against the floor: its median over the rounds, said as
// more or less time than the floor's, with the middle half of the rounds, so that a share
// smaller than the rounds' own spread reads as that and not as a negative cost.
std::string ShareText(const std::vector<double>& share) {
  const Spread spread = SpreadOf(share);
  const double size = spread.median < 0 ? -spread.median : spread.median;
  std::string text = Ms(size);
  text += spread.median < 0 ? " less than the floor (" : " longer than the floor (";
  text += SpreadText(spread, "%.2f ms");
  text += ")";
  return text;
}

// One start of a program: to the end of the first burst of output, for Kestro also to the start
// and the end of the second (the menu items), and its memory once the screen is complete.
struct StartRun {
  bool ok = false;  // the expected screen came
  double firstMs = 0;
  double secondStartMs = 0;
  double secondMs = 0;
  ProcSample memory;
};

StartRun TimeStart(const SpawnOptions& spawn, const char* marker, bool secondBurst, bool ends) {
  StartRun run;
  PtySession session;
  if (!Spawn(spawn, session)) return run;
  const Burst first = ReadBurst(session, kQuietMs, kLongWaitMs);
  run.ok = first.ok;
  run.firstMs = NsToMs(first.lastNs - session.startNs);
  if (secondBurst) {
    const Burst second = ReadBurst(session, kQuietMs, kLongWaitMs);
    run.ok = run.ok && second.ok && Contains(session, kTitleMarker, first.offset) &&
             session.output.find(marker, first.offset) >= second.offset &&
             Contains(session, marker, second.offset);
    run.secondStartMs = NsToMs(second.firstNs - session.startNs);
    run.secondMs = NsToMs(second.lastNs - session.startNs);
  } else {
    run.ok = run.ok && Contains(session, marker, first.offset);
  }
  // A program that ends by itself after its output leaves no memory to sample.
  if (!ends) {
    run.memory = SampleProcess(session.pid);
    run.ok = run.ok && run.memory.ok;
  }
  Stop(session);
  return run;
}

// What one program's starts gave, round by round.
struct StartFigures {
  std::vector<double> firstMs, secondStartMs, secondMs;
  std::vector<ProcSample> memory;
};

struct StartStep {
  SpawnOptions spawn;
  const char* marker;
  bool secondBurst;  // Kestro: its menu items after the first frame
  bool ends;         // ends by itself after its output
  StartFigures* figures;
};

double MedianOf(const std::vector<double>& a) { return Median(a); }

// Every program's starts, each once a round in an order that changes from round to round.
struct StartRounds {
  StartFigures kestro, floor, shared, terminfo, locale, version, dialog;
  RoundPlan plan;
  std::size_t programs = 0;
  std::string failed;  // the first program whose start did not show its screen
};

void RunStarts(const Options& options, const Fixture& fixture, StartRounds& rounds) {
  // Kestro's whole binary loaded and started, answering one line without touching the terminal:
  // what its size and its libraries cost before any work of its own.
  SpawnOptions versionSpawn = KestroIn(options, fixture.small);
  versionSpawn.argv.push_back("--version");
  struct Named {
    StartStep step;
    const char* name;
  };
  std::vector<Named> steps = {
      {{KestroIn(options, fixture.small), kMenuMarker, true, false, &rounds.kestro}, "Kestro"},
      {{Floor(options.reference, fixture), kMenuMarker, false, false, &rounds.floor}, "the floor"},
      {{Floor(options.referenceShared, fixture), kMenuMarker, false, false, &rounds.shared},
       "the floor on the shared C++ runtime"},
      {{Floor(options.referenceTerminfo, fixture), kMenuMarker, false, false, &rounds.terminfo},
       "the floor with terminfo"},
      {{Floor(options.referenceLocale, fixture), kMenuMarker, false, false, &rounds.locale},
       "the floor with terminfo and locale"},
      {{versionSpawn, kVersionMarker, false, true, &rounds.version}, "Kestro with --version"},
  };
  if (!options.dialog.empty()) {
    steps.push_back(
        {{MaskMenu(options.dialog, fixture.small), kDialogMarker, false, false, &rounds.dialog}, "dialog"});
  }
  // Starts are cheap and spread widely (single runs of the same program differ by half on a
  // shared machine): nine times the usual number of rounds.
  rounds.plan = RoundPlan{options.warmUps, 9 * options.runs};
  rounds.programs = steps.size();
  RunRounds(rounds.plan, steps.size(), [&](std::size_t index, int, bool kept) {
    const StartStep& step = steps[index].step;
    const StartRun run = TimeStart(step.spawn, step.marker, step.secondBurst, step.ends);
    if (!run.ok && rounds.failed.empty()) rounds.failed = steps[index].name;
    if (!kept) return;
    step.figures->firstMs.push_back(run.firstMs);
    step.figures->secondStartMs.push_back(run.secondStartMs);
    step.figures->secondMs.push_back(run.secondMs);
    step.figures->memory.push_back(run.memory);
  });
}

// Where the gap to the floor goes, from each round's own differences (all programs of a round
// run back to back): the floor that also reads the terminfo entry with Kestro's own reader takes
// its share; Kestro's own binary started for --version takes the share of its size and its
// libraries; what is left is Kestro's own work up to its first frame.
std::string StartAttribution(const StartRounds& r) {
  const std::vector<double> gap = PairedDifferences(r.kestro.firstMs, r.floor.firstMs);
  const std::vector<double> terminfoShare = PairedDifferences(r.terminfo.firstMs, r.floor.firstMs);
  const std::vector<double> loadShare = PairedDifferences(r.version.firstMs, r.floor.firstMs);
  const std::vector<double> rest =
      PairedDifferences(PairedDifferences(r.kestro.firstMs, r.terminfo.firstMs), loadShare);
  const std::vector<double> localeShare = PairedDifferences(r.locale.firstMs, r.terminfo.firstMs);
  const Spread gapSpread = SpreadOf(gap);
  return "From each round's own differences (medians over " + std::to_string(gap.size()) +
         " rounds, which need not add up exactly): Kestro's first frame came " + Ms(gapSpread.median) +
         " after the floor's (" + SpreadText(gapSpread, "%.2f ms") + "); the floor with terminfo " +
         "took " + ShareText(terminfoShare) + " (finding and reading the terminfo entry), " +
         "Kestro with --version " + ShareText(loadShare) + " (starting its larger binary with its " +
         "libraries), and what is left, " + Ms(Median(rest)) +
         ", is Kestro's own work up to its first frame. Kestro reads the locale after its first " +
         "frame, in the pause before the menu items: read before the screen with Kestro's own " +
         "reader, it costs " + ShareText(localeShare) + " (the floor with terminfo and locale " +
         "against the floor with terminfo). The rounds' own ratios of Kestro to the floor: " +
         SpreadText(SpreadOf(PairedRatios(r.kestro.firstMs, r.floor.firstMs)), "%.2fx") + ".";
}

// The pause in each round: from the end of the first frame to the first byte of the items.
std::string PauseText(const StartRounds& r) {
  const std::vector<double> pauses = PairedDifferences(r.kestro.secondStartMs, r.kestro.firstMs);
  return "The described pause is part of it: the main screen waits three clock ticks after its "
         "first frame before it draws the menu items; in each round the items' first byte came " +
         Ms(Median(pauses)) + " (median) after the end of the first frame. Without the pause " +
         "Kestro's menu was ready at " + Ms(Median(PairedDifferences(r.kestro.secondMs, pauses))) +
         " (each round's own figure less its pause).";
}

void AddStartTimeRows(const StartRounds& r, Report& report) {
  const double frameMs = MedianOf(r.kestro.firstMs);
  const double readyMs = MedianOf(r.kestro.secondMs);
  const double floorMs = MedianOf(r.floor.firstMs);
  const double terminfoMs = MedianOf(r.terminfo.firstMs);
  const double localeMs = MedianOf(r.locale.firstMs);
  const double versionMs = MedianOf(r.version.firstMs);
  const double dialogMs = MedianOf(r.dialog.firstMs);
  const std::string attribution = StartAttribution(r);
  const std::string pause = PauseText(r);
  report.notes.push_back("Start-up shares: " + attribution);
  report.rows.push_back({"Start to first frame (main screen without the menu items)", Ms(frameMs),
                         Ms(floorMs) + " (floor)", Ratio(frameMs, floorMs), "≤ 1.1x floor",
                         YesNo(frameMs <= 1.1 * floorMs), attribution});
  Limit(report, frameMs, 1.1 * floorMs, "ms");
  report.rows.push_back({"Start to menu ready (the nine items drawn, after the pause)",
                         Ms(readyMs), Ms(floorMs) + " (floor: the complete screen at once)",
                         Ratio(readyMs, floorMs), "≤ 1.5x floor", YesNo(readyMs <= 1.5 * floorMs),
                         pause});
  Limit(report, readyMs, 1.5 * floorMs, "ms");
  if (!r.dialog.firstMs.empty()) {
    report.rows.push_back({"Start to menu ready (the nine items drawn, after the pause)",
                           Ms(readyMs), Ms(dialogMs) + " (dialog's complete menu)",
                           Ratio(readyMs, dialogMs), "≤ 0.5x dialog",
                           YesNo(readyMs <= 0.5 * dialogMs), pause});
    Limit(report, readyMs, 0.5 * dialogMs, "ms");
  }
  report.rows.push_back({"Start to first frame against the floor with terminfo", Ms(frameMs),
                         Ms(terminfoMs) + " (floor + terminfo reader)", Ratio(frameMs, terminfoMs),
                         "—", "—", ""});
  report.rows.push_back(
      {"Start to first frame against the floor with terminfo and locale (read before the screen)",
       Ms(frameMs), Ms(localeMs) + " (floor + Kestro's terminfo and locale readers)",
       Ratio(frameMs, localeMs), "—", "—", ""});
  report.rows.push_back(
      {"Kestro started with --version (one line, no terminal work) against the floor",
       Ms(versionMs), Ms(floorMs) + " (floor)", Ratio(versionMs, floorMs), "—", "—", ""});
  const double sharedMs = MedianOf(r.shared.firstMs);
  report.rows.push_back({"Floor start-up, shared C++ runtime against static (not Kestro)",
                         Ms(sharedMs) + " (shared)", Ms(floorMs) + " (static)",
                         Ratio(sharedMs, floorMs), "—", "—", ""});
}

void AddStartMemoryRows(const StartRounds& r, Report& report) {
  const MemoryMedians kestroPeak = MedianMemory(r.kestro.memory);
  const MemoryMedians floorPeak = MedianMemory(r.floor.memory);
  const MemoryMedians terminfoPeak = MedianMemory(r.terminfo.memory);
  const MemoryMedians dialogPeak = MedianMemory(r.dialog.memory);
  const std::string sharedPages =
      "Kestro's private memory is " + Format("%.0f KiB", kestroPeak.anonKiB) +
      "; the rest is pages of mapped files, the shared C library foremost, which every process "
      "using it shares: the floor that only reads terminfo already has " +
      Format("%.0f KiB", terminfoPeak.hwmKiB) + ".";
  report.rows.push_back({"Peak resident memory (VmHWM, KiB) at the main menu",
                         MemoryText(kestroPeak),
                         r.dialog.memory.empty() ? "—" : MemoryText(dialogPeak) + " (dialog)",
                         Ratio(kestroPeak.hwmKiB, dialogPeak.hwmKiB), "≤ 2 MiB",
                         YesNo(kestroPeak.hwmKiB <= kMemoryTargetKiB), sharedPages});
  Limit(report, kestroPeak.hwmKiB, kMemoryTargetKiB, "KiB");
  report.rows.push_back({"Peak resident memory (VmHWM, KiB) of the floors (not Kestro)",
                         MemoryText(floorPeak) + " (floor)",
                         MemoryText(terminfoPeak) + " (floor + terminfo reader)", "—", "—", "—",
                         ""});
}

std::string StartNote(const StartRounds& r, const Options& options) {
  return "Start-up: " + std::to_string(r.plan.kept) + " rounds after " +
         std::to_string(r.plan.warmUps) + ", medians; every round starts each of the " +
         std::to_string(r.programs) +
         " programs once (Kestro, the floor, the floor on the shared C++ runtime, the floor with "
         "terminfo, the floor with terminfo and locale, Kestro with --version" +
         (options.dialog.empty() ? "" : ", dialog") +
         "), in an order that changes from round to round. Start is taken just before "
         "posix_spawn(); a screen is complete at the last read of a burst of output that is "
         "followed by " + std::to_string(kQuietMs) + " ms of silence: Kestro's first frame, its "
         "menu items (the next burst), the floor's single write, and dialog's menu, which it draws "
         "in one burst of many writes. The floor is a minimal C++ program that writes Kestro's "
         "complete main screen, as captured in this run, with one write() and blocks in read(), "
         "linked with the static C++ runtime as Kestro is.";
}

}  // namespace

void MeasureStart(const Options& options, const Fixture& fixture, Report& report) {
  Progress("start-up and memory at the first screen");
  StartRounds rounds;
  RunStarts(options, fixture, rounds);
  const std::size_t firstRow = report.rows.size();
  AddStartTimeRows(rounds, report);
  AddStartMemoryRows(rounds, report);
  report.notes.push_back(StartNote(rounds, options));
  if (!rounds.failed.empty()) {
    NotMeasuredSince(report, firstRow, "a start of " + rounds.failed + " did not show its screen");
  }
}

}  // namespace bench
