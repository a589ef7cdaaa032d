// Keys: the lone ESC at the mask menu, and keys of the mask menu to their screens in Kestro and
// in the floor that does the same work the simplest way.
#include <string>

#include "sections.h"

namespace bench {

void MeasureEscape(const Options& options, const Fixture& fixture, Report& report) {
  Progress("lone ESC");
  PtySession kestro;
  std::vector<double> kestroMs, dialogMs;
  bool ok = Spawn(KestroIn(options, fixture.small), kestro) && WaitMenuReady(kestro);
  // dialog's lone ESC costs its full second each time: fewer of its rounds.
  const int dialogRounds = options.runs < 5 ? options.runs : 5;
  const RoundPlan plan{1, options.runs};
  const std::size_t steps = options.dialog.empty() ? 1 : 2;
  RunRounds(plan, steps, [&](std::size_t step, int round, bool kept) {
    if (step == 0) {
      if (!ok) return;
      const std::int64_t sent = Send(kestro, "\x1b");
      const Burst answer = ReadBurst(kestro, kQuietMs, kLongWaitMs);
      ok = answer.ok;
      if (kept) kestroMs.push_back(NsToMs(answer.firstNs - sent));
      // The menu comes back after the main screen's pause; the next ESC goes to it.
      ok = ok && ReadUntilContains(kestro, kMenuMarker, answer.offset, kLongWaitMs);
      Settle(kestro);
      return;
    }
    if (round >= plan.warmUps + dialogRounds) return;
    PtySession dialog;
    if (Spawn(MaskMenu(options.dialog, fixture.small), dialog) &&
        ReadUntilContains(dialog, kDialogMarker, 0, kLongWaitMs)) {
      Settle(dialog);
      const std::int64_t sent = Send(dialog, "\x1b");
      const Burst answer = ReadBurst(dialog, kQuietMs, kLongWaitMs);
      if (kept && answer.ok) dialogMs.push_back(NsToMs(answer.firstNs - sent));
    }
    Stop(dialog);
  });
  Stop(kestro);
  const std::size_t firstRow = report.rows.size();
  const double escMs = Median(kestroMs);
  const double dialogEscMs = Median(dialogMs);
  report.rows.push_back({"Lone ESC at the mask menu until Kestro acts", Ms(escMs),
                         dialogMs.empty() ? "—" : Ms(dialogEscMs) + " (dialog)",
                         Ratio(escMs, dialogEscMs), "< 60 ms", YesNo(escMs < 60),
                         "The spread: " + SpreadText(SpreadOf(kestroMs), "%.2f ms") + "."});
  Limit(report, escMs, 60, "ms");
  report.notes.push_back(
      "The lone ESC is one 0x1b byte with nothing after it; the figure is the time to the "
      "program's first answering byte, " + std::to_string(kestroMs.size()) + " rounds after 1 (" +
      std::to_string(dialogMs.size()) + " of dialog's, which runs with its default ESC delay), "
      "Kestro and dialog taking turns to go first.");
  if (!ok) NotMeasuredSince(report, firstRow, "a lone-ESC run did not see Kestro answer");
}

namespace {

// One key in the mask menu and the answer to it, in a fresh session: from just before the key is
// written to the last read of the burst that answers it. Kestro and its floor are timed alike.
struct KeyRun {
  bool ok = false;
  double ms = 0;
  std::string answer;  // the answer's bytes as the pty gave them
  ProcSample memory;
};

KeyRun TimeKey(const SpawnOptions& spawn, const char* key) {
  KeyRun run;
  PtySession session;
  if (Spawn(spawn, session) && WaitMenuReady(session)) {
    const std::int64_t sent = Send(session, key);
    const Burst answer = ReadBurst(session, kQuietMs, kLongWaitMs);
    run.ms = NsToMs(answer.lastNs - sent);
    run.answer = session.output.substr(answer.offset, answer.bytes);
    run.memory = SampleProcess(session.pid);
    run.ok = answer.ok && run.memory.ok;
  }
  Stop(session);
  return run;
}

// A key of the mask menu in one directory, and what Kestro's answer and its floor's hold.
struct KeyCase {
  const char* key;
  const char* mask;  // the item's mask, which the floor's directory pass tests
  bool big;
  const char* measure;
  std::vector<double> kestroMs;
  std::vector<double> floorMs;
  std::vector<ProcSample> memory;
  std::string answerFile;
  std::size_t answerBytes = 0;
};

// The floor that answers a key with the bytes of Kestro's answer, after its directory pass.
SpawnOptions AnswerFloor(const Options& options, const Fixture& fixture, const KeyCase& key) {
  SpawnOptions spawn;
  spawn.argv = {options.referenceAnswer, fixture.screen, key.answerFile, ".", key.mask};
  spawn.workdir = key.big ? fixture.big : fixture.small;
  return spawn;
}

}  // namespace

// Kestro's answers to keys 8 and 4 in both directories against the floor that does the same
// work the same way: the key through the pty, one pass over the directory, a frame of the same
// bytes in one write.
void MeasureKeys(const Options& options, const Fixture& fixture, Report& report) {
  Progress("keys to screens in Kestro and the floor");
  std::vector<KeyCase> cases = {
      {"8", "*.*", true, "Key 8 to the \"*.*\" list drawn, 100,000 files", {}, {}, {}, "", 0},
      {"8", "*.*", false, "Key 8 to the \"*.*\" list drawn, 5 files", {}, {}, {}, "", 0},
      {"4", "*.slt", true, "Key 4 to the \"*.SLT\" answer (no match), 100,000 files", {}, {}, {},
       "", 0},
      {"4", "*.slt", false, "Key 4 to the \"*.SLT\" answer (no match), 5 files", {}, {}, {}, "",
       0},
  };
  bool ok = true;
  // The floor answers with the bytes of Kestro's answer, taken from one session beforehand.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    KeyCase& key = cases[i];
    key.answerFile = options.work + "/answer-" + std::to_string(i) + ".bin";
    const KeyRun kestro =
        TimeKey(KestroIn(options, key.big ? fixture.big : fixture.small), key.key);
    key.answerBytes = kestro.answer.size();
    ok = kestro.ok && WriteFile(key.answerFile, kestro.answer) && ok;
  }
  // Every case twice, Kestro and the floor, in an order that changes from round to round.
  const RoundPlan plan{1, options.runs};
  RunRounds(plan, 2 * cases.size(), [&](std::size_t step, int, bool kept) {
    KeyCase& key = cases[step / 2];
    const bool isKestro = step % 2 == 0;
    const KeyRun run =
        TimeKey(isKestro ? KestroIn(options, key.big ? fixture.big : fixture.small)
                         : AnswerFloor(options, fixture, key),
                key.key);
    ok = ok && run.ok;
    if (!kept) return;
    (isKestro ? key.kestroMs : key.floorMs).push_back(run.ms);
    if (isKestro) key.memory.push_back(run.memory);
  });
  const std::size_t firstRow = report.rows.size();
  for (const KeyCase& key : cases) {
    const double kestroMs = Median(key.kestroMs);
    const double floorMs = Median(key.floorMs);
    report.rows.push_back({std::string(key.measure) + " (whole program)", Ms(kestroMs),
                           Ms(floorMs) + " (floor: " + std::to_string(key.answerBytes) +
                               " B answer after its directory pass)",
                           Ratio(kestroMs, floorMs), "—", "—", ""});
  }
  for (const KeyCase& key : cases) {
    if (!key.big) continue;
    const MemoryMedians memory = MedianMemory(key.memory);
    report.rows.push_back({std::string("Peak resident memory (VmHWM, KiB) after ") + key.measure,
                           MemoryText(memory), "—", "—", "≤ 2 MiB",
                           YesNo(!key.memory.empty() && memory.hwmKiB <= kMemoryTargetKiB),
                           "Of the resident pages at the end, " +
                               Format("%.0f KiB", memory.anonKiB) + " are private and " +
                               Format("%.0f KiB", memory.fileKiB) + " are pages of mapped files."});
    Limit(report, memory.hwmKiB, kMemoryTargetKiB, "KiB");
  }
  report.notes.push_back(
      "Keys: " + std::to_string(plan.kept) + " rounds after " + std::to_string(plan.warmUps) +
      ", medians; each round runs every case in a fresh Kestro and in a fresh floor, in an " +
      "order that changes from round to round, each brought to the main menu, and times one " +
      "key from just before its write to the last read of the answer's burst. The floor is a " +
      "minimal program linked as Kestro is; it answers the key with one pass of readdir() over " +
      "the directory that skips hidden names, tests the item's mask and the entry type and " +
      "copies the first 250 matching names (unsorted), then writes the bytes of Kestro's " +
      "answer, taken from one session before the rounds, in one write.");
  if (!ok) NotMeasuredSince(report, firstRow, "a key run in Kestro or its floor got no answer");
}

}  // namespace bench
