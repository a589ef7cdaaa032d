// Kestro's benchmarks. Every figure is measured beside its reference in the same run (the rounds
// alternate between them), as the median of the kept runs after warm-up runs, and printed as one
// row of a Markdown table: Kestro's value, the reference's, their ratio, the target and whether
// it is met. Progress goes to stderr.
//
// Usage: kestro_bench --kestro PATH --reference PATH --reference-shared PATH --work DIR
//                     --reference-terminfo PATH --reference-locale PATH
//                     --reference-answer PATH [--dialog PATH] [--strace PATH] [--time PATH]
//                     [--runs N] [--only SECTION,...]
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "directory_bench.h"
#include "ptydrive.h"
#include "write_trace.h"

namespace {

using bench::Burst;
using bench::PtySession;

// Silence that ends a burst of output. Kestro's first frame and its menu items are three clock
// ticks (about 165 ms) apart, so this separates them and still closes a burst quickly.
constexpr int kQuietMs = 50;
constexpr int kLongWaitMs = 10000;
constexpr int kIdleMs = 10000;
constexpr std::size_t kBigDirectoryFiles = 100000;
constexpr long long kMemoryTargetKiB = 2048;
constexpr long long kFrameTargetBytes = 3072;
constexpr long long kMoveTargetBytes = 64;
// A colour in 256 or direct colour takes up to 19 bytes of SGR where the palette takes 2 or 3.
constexpr long long kWideColourMoveTargetBytes = 128;
// A met target whose figure is above this share of its limit is named as close.
constexpr double kCloseShare = 0.95;
// Each whole session under the time tool gives one figure. They run after many sessions of the
// same programs, so the caches are warm without a warm-up run.
constexpr int kSessionPeakRuns = 5;

// The texts that show a screen is there. The renderer sends a run of blanks as a cursor move, so
// each is one word of the screen.
constexpr char kMenuMarker[] = "-eXit";       // the mask menu's last item
constexpr char kTitleMarker[] = "Kestro";     // the main screen's title
constexpr char kListMarker[] = "vorlix.cnf";  // a name in the small directory's list
constexpr char kPromptMarker[] = "menu----";  // the end of the row-25 prompt
constexpr char kDialogMarker[] = "Cancel";    // dialog's last button
constexpr char kVersionMarker[] = "kestro ";  // the line of kestro --version

struct Options {
  std::string kestro;
  std::string reference;          // the floor, its C++ runtime linked statically as Kestro's is
  std::string referenceShared;    // the same program on the shared C++ runtime
  std::string referenceTerminfo;  // the floor that also reads the terminfo entry
  std::string referenceLocale;    // the floor that reads terminfo and sets the locale too
  std::string referenceAnswer;    // the floor that answers a key with a frame
  std::string dialog;
  std::string strace;
  std::string timeTool;
  std::string work;
  int runs = 9;
  int warmUps = 2;
  // Comma-separated names of the sections to run (start, modes, escape, tool, session, idle,
  // directory, keys, list); empty runs them all. The byte counts always run: the floor draws
  // the screen they capture.
  std::string only;
};

bool Runs(const Options& options, const char* section) {
  if (options.only.empty()) return true;
  const std::string list = "," + options.only + ",";
  return list.find("," + std::string(section) + ",") != std::string::npos;
}

struct Row {
  std::string measure;
  std::string kestro;
  std::string reference;
  std::string ratio;
  std::string target;
  std::string met;   // "yes", "no" or "—" for a figure without a target
  std::string why;   // said under the table when the target is missed
  double share = 0;  // the figure over the limit its target sets; 0 where there is none
};

struct Report {
  std::vector<Row> rows;
  std::vector<std::string> notes;
};

// The directories the sessions run in.
struct Fixture {
  std::string small;   // vorlix.cnf and four files
  std::string big;     // vorlix.cnf and kBigDirectoryFiles - 1 files
  std::string varied;  // vorlix.cnf and kVariedFiles names that differ in every letter
  std::string screen;  // Kestro's complete main screen, as the floor draws it
  std::string traceLog;
};

// What the traced sessions found: bytes and write() calls per step.
struct WriteCounts {
  bool traced = false;  // from a system-call trace; otherwise the bytes read from the pty
  bench::WriteTally firstFrame;
  bench::WriteTally menuItems;
  bench::WriteTally highlightMove;
  bench::WriteTally lineMove;
  bench::WriteTally dialogScreen;
  bench::WriteTally dialogMove;
  bool dialogOk = false;
};

// Records how near the last row's figure is to the limit of its target.
void Share(Report& report, double value, double limit) {
  if (limit > 0) report.rows.back().share = value / limit;
}

// Starts are cheap and spread widely (single runs of the same program differ by half on a
// shared machine): nine times the usual number of runs. dialog's lone ESC costs its full
// second each time. The in-process search is cheap too.
int StartRuns(const Options& options) { return 9 * options.runs; }
int DialogEscapeRuns(const Options& options) { return options.runs < 5 ? options.runs : 5; }
int SearchRuns(const Options& options) { return options.runs + 2; }

void Progress(const char* text) { std::fprintf(stderr, "bench: %s\n", text); }

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string Ms(double value) { return Format("%.2f ms", value); }
std::string Ratio(double value, double reference) {
  return reference > 0 ? Format("%.2fx", value / reference) : "—";
}
std::string YesNo(bool met) { return met ? "yes" : "no"; }
std::string KiB(long long value) { return std::to_string(value) + " KiB"; }
double NsToMs(std::int64_t ns) { return static_cast<double>(ns) / 1e6; }

std::string Writes(const bench::WriteTally& tally, bool traced) {
  if (!traced) return std::to_string(tally.bytes) + " B (read side)";
  return std::to_string(tally.bytes) + " B in " + std::to_string(tally.calls) +
         (tally.calls == 1 ? " write" : " writes");
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

bool Contains(const PtySession& session, const char* text, std::size_t offset) {
  return session.output.find(text, offset) != std::string::npos;
}

// Reads until the program has been quiet for a while.
void Settle(PtySession& session) {
  while (!session.closed && bench::ReadFor(session, kQuietMs) > 0) {
  }
}

bench::SpawnOptions KestroIn(const Options& options, const std::string& directory) {
  bench::SpawnOptions spawn;
  spawn.argv = {options.kestro};
  spawn.workdir = directory;
  return spawn;
}

// dialog's menu with the nine masks of Kestro's.
bench::SpawnOptions DialogMenu(const Options& options, const std::string& directory) {
  bench::SpawnOptions spawn;
  spawn.argv = {options.dialog,
                "--menu",
                "Kestro",
                "20",
                "50",
                "9",
                "1",
                "(*.DIR",
                "2",
                "(*.TXT",
                "3",
                "(*.)",
                "4",
                "(*.SLT",
                "5",
                "(Branovex.*)",
                "6",
                "(*.MSG",
                "7",
                "(*.DOC",
                "8",
                "(*.*)",
                "X",
                "-eXit"};
  spawn.workdir = directory;
  return spawn;
}

bench::SpawnOptions Floor(const std::string& program, const Fixture& fixture) {
  bench::SpawnOptions spawn;
  spawn.argv = {program, fixture.screen};
  spawn.workdir = fixture.small;
  return spawn;
}

bench::SpawnOptions Traced(const Options& options, const std::string& log,
                           bench::SpawnOptions spawn) {
  std::vector<std::string> argv = {options.strace,       "-ttt", "-xx", "-s", "1048576", "-e",
                                   "trace=write,writev", "-o",   log,   "--"};
  argv.insert(argv.end(), spawn.argv.begin(), spawn.argv.end());
  spawn.argv = argv;
  return spawn;
}

bool WaitMenuReady(PtySession& session) {
  const bool ready = bench::ReadUntilContains(session, kMenuMarker, 0, kLongWaitMs);
  Settle(session);
  return ready;
}

// The names of the directory the list's moves are measured in. Neighbours in list order share
// their first letter at most (and ".txt"), so a scroll rewrites nearly every cell of every name
// in view, as in a directory of unrelated names. The index's two letters keep the list order.
constexpr int kVariedFiles = 40;

std::string VariedName(int index) {
  std::string name;
  name += static_cast<char>('a' + index / 26);
  name += static_cast<char>('a' + index % 26);
  for (int k = 0; k < 8; ++k) name += static_cast<char>('a' + (index + 3 * k) % 26);
  return name + ".txt";
}

bool MakeFixture(const Options& options, Fixture& fixture) {
  fixture.small = options.work + "/small";
  fixture.big = options.work + "/big";
  fixture.screen = options.work + "/main-screen.bin";
  fixture.traceLog = options.work + "/trace.log";
  fixture.varied = options.work + "/varied";
  if (mkdir(fixture.small.c_str(), 0755) != 0 || mkdir(fixture.big.c_str(), 0755) != 0 ||
      mkdir(fixture.varied.c_str(), 0755) != 0) {
    return false;
  }
  // The tool reads a line from the terminal, so it waits until the driver sends Enter. The shell
  // gets the picked name as $1, which the ":" takes and ignores.
  const std::string configuration = "read x;:\r\nread x;:\r\nread x;:\r\n";
  // No name holds "G", "DOC" or "SLT", which would ask which tool to use first.
  for (const char* name : {"alpha.txt", "beta.txt", "china.txt", "delta.msg"}) {
    if (!WriteFile(fixture.small + "/" + name, "text\r\n")) return false;
  }
  for (int i = 0; i < kVariedFiles; ++i) {
    if (!WriteFile(fixture.varied + "/" + VariedName(i), "text\r\n")) return false;
  }
  return WriteFile(fixture.small + "/vorlix.cnf", configuration) &&
         WriteFile(fixture.big + "/vorlix.cnf", configuration) &&
         WriteFile(fixture.varied + "/vorlix.cnf", configuration);
}

// Kestro's start in a session of its own: the first frame, the menu items after the pause, and
// one highlight move in the mask menu (Right), each a burst with the clock read around it.
struct Opening {
  bool spawned = false;
  bool ok = false;
  Burst frame, items, highlight;
  std::int64_t startUs = 0, frameUs = 0, itemsUs = 0, highlightUs = 0, highlightEndUs = 0;
};

Opening OpenAndMoveHighlight(const bench::SpawnOptions& spawn, PtySession& session) {
  Opening opening;
  opening.startUs = bench::RealtimeUs();
  if (!bench::Spawn(spawn, session)) return opening;
  opening.spawned = true;
  opening.frame = bench::ReadBurst(session, kQuietMs, kLongWaitMs);
  opening.frameUs = bench::RealtimeUs();
  opening.items = bench::ReadBurst(session, kQuietMs, kLongWaitMs);
  opening.itemsUs = bench::RealtimeUs();
  opening.highlightUs = bench::RealtimeUs();
  bench::Send(session, bench::RightKey(session));
  opening.highlight = bench::ReadBurst(session, kQuietMs, kLongWaitMs);
  opening.highlightEndUs = bench::RealtimeUs();
  opening.ok = opening.frame.ok && opening.items.ok && opening.highlight.ok;
  return opening;
}

// Ends a session; ending a traced program ends the tracer, with its log complete.
void EndSession(PtySession& session, bool traced) {
  if (traced) {
    const pid_t child = bench::FindChild(session.pid);
    if (child > 0) kill(child, SIGKILL);
    bench::WaitExit(session, kLongWaitMs);
  }
  bench::Stop(session);
}

// The traced sessions: Kestro's first frame, menu items, a highlight move in the mask menu and
// a line move in the file list; dialog's screen and highlight move. Without a tracer the bytes
// come from the pty, where the terminal has turned each LF into CR LF. Either way Kestro's
// complete main screen is kept for the floor.
WriteCounts CountWrites(const Options& options, const Fixture& fixture) {
  WriteCounts counts;
  counts.traced = !options.strace.empty();
  bench::SpawnOptions spawn = KestroIn(options, fixture.small);
  // The 16 palette colours, as dialog uses them; the other colour modes are counted apart.
  spawn.env = {"TERM=xterm"};
  if (counts.traced) spawn = Traced(options, fixture.traceLog, spawn);

  PtySession session;
  const Opening opening = OpenAndMoveHighlight(spawn, session);
  if (!opening.spawned) return counts;
  const Burst& frame = opening.frame;
  const Burst& items = opening.items;
  const Burst& highlight = opening.highlight;

  bench::Send(session, "8");
  bench::ReadUntilContains(session, kListMarker, highlight.offset + highlight.bytes, kLongWaitMs);
  Settle(session);
  const std::int64_t lineUs = bench::RealtimeUs();
  bench::Send(session, bench::DownKey(session));
  const Burst line = bench::ReadBurst(session, kQuietMs, kLongWaitMs);
  const std::int64_t lineEndUs = bench::RealtimeUs();

  EndSession(session, counts.traced);

  if (counts.traced) {
    std::vector<bench::WriteCall> calls;
    if (!bench::ReadWriteCalls(fixture.traceLog, calls)) counts.traced = false;
    counts.firstFrame = bench::TallyWrites(calls, opening.startUs, opening.frameUs);
    counts.menuItems = bench::TallyWrites(calls, opening.frameUs, opening.itemsUs);
    counts.highlightMove = bench::TallyWrites(calls, opening.highlightUs, opening.highlightEndUs);
    counts.lineMove = bench::TallyWrites(calls, lineUs, lineEndUs);
  }
  if (!counts.traced) {
    const auto fromPty = [&session](const Burst& burst) {
      bench::WriteTally tally;
      tally.bytes = static_cast<long long>(burst.bytes);
      tally.calls = burst.reads;
      tally.data = session.output.substr(burst.offset, burst.bytes);
      return tally;
    };
    counts.firstFrame = fromPty(frame);
    counts.menuItems = fromPty(items);
    counts.highlightMove = fromPty(highlight);
    counts.lineMove = fromPty(line);
  }
  WriteFile(fixture.screen, counts.firstFrame.data + counts.menuItems.data);

  if (options.dialog.empty()) return counts;
  spawn = DialogMenu(options, fixture.small);
  if (counts.traced) spawn = Traced(options, fixture.traceLog, spawn);
  PtySession dialog;
  const std::int64_t dialogStartUs = bench::RealtimeUs();
  if (!bench::Spawn(spawn, dialog)) return counts;
  const Burst screen = bench::ReadBurst(dialog, kQuietMs, kLongWaitMs);
  const std::int64_t screenUs = bench::RealtimeUs();
  bench::Send(dialog, bench::DownKey(dialog));
  const Burst move = bench::ReadBurst(dialog, kQuietMs, kLongWaitMs);
  const std::int64_t moveUs = bench::RealtimeUs();
  bench::Send(dialog, "\r");
  bench::WaitExit(dialog, kLongWaitMs);
  bench::Stop(dialog);
  counts.dialogOk = screen.ok && move.ok && Contains(dialog, kDialogMarker, 0);
  if (counts.traced) {
    std::vector<bench::WriteCall> calls;
    bench::ReadWriteCalls(fixture.traceLog, calls);
    counts.dialogScreen = bench::TallyWrites(calls, dialogStartUs, screenUs);
    counts.dialogMove = bench::TallyWrites(calls, screenUs, moveUs);
  } else {
    counts.dialogScreen.bytes = static_cast<long long>(screen.bytes);
    counts.dialogMove.bytes = static_cast<long long>(move.bytes);
  }
  return counts;
}

// A colour mode and the environment that selects it.
struct ColourModeCase {
  const char* name;
  std::vector<std::string> env;
  long long moveTargetBytes;
};

const ColourModeCase kColourModes[] = {
    {"256 colours (TERM=xterm-256color)", {"TERM=xterm-256color"}, kWideColourMoveTargetBytes},
    {"direct colour (COLORTERM=truecolor)", {"COLORTERM=truecolor"}, kWideColourMoveTargetBytes},
    {"monochrome (NO_COLOR=1)", {"NO_COLOR=1"}, kMoveTargetBytes},
};

struct ModeWrites {
  bool ok = false;
  bool traced = false;
  bench::WriteTally firstFrame;
  bench::WriteTally highlightMove;
};

// Kestro's first frame and one highlight move in the mask menu (Right), in one colour mode.
ModeWrites CountModeWrites(const Options& options, const Fixture& fixture,
                           const ColourModeCase& mode) {
  ModeWrites counts;
  counts.traced = !options.strace.empty();
  bench::SpawnOptions spawn = KestroIn(options, fixture.small);
  spawn.env = mode.env;
  if (counts.traced) spawn = Traced(options, fixture.traceLog, spawn);
  PtySession session;
  const Opening opening = OpenAndMoveHighlight(spawn, session);
  if (!opening.spawned) return counts;
  counts.ok = opening.ok;
  EndSession(session, counts.traced);
  if (counts.traced) {
    std::vector<bench::WriteCall> calls;
    if (bench::ReadWriteCalls(fixture.traceLog, calls)) {
      counts.firstFrame = bench::TallyWrites(calls, opening.startUs, opening.frameUs);
      counts.highlightMove = bench::TallyWrites(calls, opening.highlightUs, opening.highlightEndUs);
      return counts;
    }
    counts.traced = false;
  }
  counts.firstFrame.bytes = static_cast<long long>(opening.frame.bytes);
  counts.firstFrame.calls = opening.frame.reads;
  counts.highlightMove.bytes = static_cast<long long>(opening.highlight.bytes);
  counts.highlightMove.calls = opening.highlight.reads;
  return counts;
}

// First-frame bytes and bytes of a highlight move in the colour modes besides the 16 colours
// (whose rows come from the traced session above), each in one write.
void MeasureColourModes(const Options& options, const Fixture& fixture, Report& report) {
  Progress("bytes in each colour mode");
  for (const ColourModeCase& mode : kColourModes) {
    const ModeWrites counts = CountModeWrites(options, fixture, mode);
    const std::string why =
        counts.ok ? "" : "The session did not show its screen and its move in time.";
    report.rows.push_back({std::string("First frame in ") + mode.name + ": bytes and write() calls",
                           Writes(counts.firstFrame, counts.traced), "—", "—",
                           "≤ 3 KiB in one write",
                           YesNo(counts.ok && counts.firstFrame.bytes <= kFrameTargetBytes &&
                                 counts.firstFrame.calls == 1),
                           why});
    Share(report, static_cast<double>(counts.firstFrame.bytes), kFrameTargetBytes);
    report.rows.push_back(
        {std::string("One highlight move in the mask menu (Right) in ") + mode.name,
         Writes(counts.highlightMove, counts.traced), "—", "—",
         "≤ " + std::to_string(mode.moveTargetBytes) + " B in one write",
         YesNo(counts.ok && counts.highlightMove.bytes <= mode.moveTargetBytes &&
               counts.highlightMove.calls == 1),
         why});
    Share(report, static_cast<double>(counts.highlightMove.bytes),
          static_cast<double>(mode.moveTargetBytes));
  }
  report.notes.push_back(
      "Colour modes: the 16 colours are the rows of the traced session (TERM=xterm); each other "
      "mode is one session of its own in the small directory, started with the "
      "environment its row names; the first frame is the first burst of output, the move the "
      "burst after one Right key in the mask menu" +
      std::string(options.strace.empty() ? ", counted on the pty's side."
                                         : ", counted from a system-call trace of write()."));
}

// One start of a program: to the end of the first burst of output, for Kestro also to the end
// of the second (the menu items), and its memory once the screen is complete.
struct StartRun {
  bool ok = false;  // the expected screen came
  double firstMs = 0;
  double secondMs = 0;
  bench::ProcSample memory;
};

StartRun TimeStart(const bench::SpawnOptions& spawn, const char* marker, bool secondBurst,
                   bool ends = false) {
  StartRun run;
  PtySession session;
  if (!bench::Spawn(spawn, session)) return run;
  const Burst first = bench::ReadBurst(session, kQuietMs, kLongWaitMs);
  run.ok = first.ok;
  run.firstMs = NsToMs(first.lastNs - session.startNs);
  if (secondBurst) {
    const Burst second = bench::ReadBurst(session, kQuietMs, kLongWaitMs);
    run.ok = run.ok && second.ok && Contains(session, kTitleMarker, first.offset) &&
             session.output.find(marker, first.offset) >= second.offset &&
             Contains(session, marker, second.offset);
    run.secondMs = NsToMs(second.lastNs - session.startNs);
  } else {
    run.ok = run.ok && Contains(session, marker, first.offset);
  }
  // A program that ends by itself after its output leaves no memory to sample.
  if (!ends) {
    run.memory = bench::SampleProcess(session.pid);
    run.ok = run.ok && run.memory.ok;
  }
  bench::Stop(session);
  return run;
}

// The medians of the memory samples, each field on its own.
struct MemoryMedians {
  double hwmKiB = 0;
  double anonKiB = 0;
  double fileKiB = 0;
};

MemoryMedians MedianMemory(const std::vector<bench::ProcSample>& samples) {
  std::vector<double> hwm, anon, file;
  for (const bench::ProcSample& sample : samples) {
    hwm.push_back(static_cast<double>(sample.hwmKiB));
    anon.push_back(static_cast<double>(sample.anonKiB));
    file.push_back(static_cast<double>(sample.fileKiB));
  }
  return MemoryMedians{bench::Median(hwm), bench::Median(anon), bench::Median(file)};
}

std::string MemoryText(const MemoryMedians& memory) {
  return KiB(static_cast<long long>(memory.hwmKiB)) + " (private " +
         std::to_string(static_cast<long long>(memory.anonKiB)) + ", files " +
         std::to_string(static_cast<long long>(memory.fileKiB)) + ")";
}

// How far single rounds stray: the quartiles of each round's own ratio of Kestro's start to the
// floor's, since one start differs from the next by as much as half on a shared machine.
std::string RoundSpread(const std::vector<double>& kestro, const std::vector<double>& floor) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < kestro.size() && i < floor.size(); ++i) {
    if (floor[i] > 0) ratios.push_back(kestro[i] / floor[i]);
  }
  if (ratios.size() < 4) return "";
  std::sort(ratios.begin(), ratios.end());
  const std::size_t quarter = ratios.size() / 4;
  return "The middle half of the " + std::to_string(ratios.size()) +
         " rounds' own ratios lay between " + Format("%.2fx", ratios[quarter]) + " and " +
         Format("%.2fx", ratios[ratios.size() - 1 - quarter]) + ".";
}

void MeasureStart(const Options& options, const Fixture& fixture, Report& report) {
  Progress("start-up and memory at the first screen");
  std::vector<double> kestroFrame, kestroReady, floor, floorShared, floorTerminfo, floorLocale,
      kestroVersion, dialog;
  std::vector<bench::ProcSample> kestroMemory, floorMemory, terminfoMemory, dialogMemory;
  bool ok = true;
  const int runs = StartRuns(options);
  // Kestro's whole binary loaded and started, answering one line without touching the terminal:
  // what its size and its libraries cost before any work of its own.
  bench::SpawnOptions version = KestroIn(options, fixture.small);
  version.argv.push_back("--version");
  // One step for each program: what it runs and where its figures go (null: not kept). Each
  // round starts one step later than the round before, so that every program follows every
  // other equally often: a start pays a little for the end of the program before it, and more
  // after a large one such as dialog.
  struct StartStep {
    bench::SpawnOptions spawn;
    const char* marker;
    bool secondBurst;  // Kestro: its menu items after the first frame
    bool ends;         // ends by itself after its output
    std::vector<double>* firstMs;
    std::vector<double>* secondMs;
    std::vector<bench::ProcSample>* memory;
  };
  std::vector<StartStep> steps = {
      {KestroIn(options, fixture.small), kMenuMarker, true, false, &kestroFrame, &kestroReady,
       &kestroMemory},
      {Floor(options.reference, fixture), kMenuMarker, false, false, &floor, nullptr,
       &floorMemory},
      {Floor(options.referenceShared, fixture), kMenuMarker, false, false, &floorShared, nullptr,
       nullptr},
      {Floor(options.referenceTerminfo, fixture), kMenuMarker, false, false, &floorTerminfo,
       nullptr, &terminfoMemory},
      {Floor(options.referenceLocale, fixture), kMenuMarker, false, false, &floorLocale, nullptr,
       nullptr},
      {version, kVersionMarker, false, true, &kestroVersion, nullptr, nullptr},
  };
  if (!options.dialog.empty()) {
    steps.push_back({DialogMenu(options, fixture.small), kDialogMarker, false, false, &dialog,
                     nullptr, &dialogMemory});
  }
  for (int round = 0; round < options.warmUps + runs; ++round) {
    const bool kept = round >= options.warmUps;
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const StartStep& step = steps[(i + static_cast<std::size_t>(round)) % steps.size()];
      const StartRun run = TimeStart(step.spawn, step.marker, step.secondBurst, step.ends);
      ok = ok && run.ok;
      if (!kept) continue;
      step.firstMs->push_back(run.firstMs);
      if (step.secondMs != nullptr) step.secondMs->push_back(run.secondMs);
      if (step.memory != nullptr) step.memory->push_back(run.memory);
    }
  }
  if (!ok)
    report.notes.push_back(
        "A start-up run did not show the expected screen; its figures are doubtful.");
  const double frameMs = bench::Median(kestroFrame);
  const double readyMs = bench::Median(kestroReady);
  const double floorMs = bench::Median(floor);
  const double terminfoMs = bench::Median(floorTerminfo);
  const double dialogMs = bench::Median(dialog);
  const double localeMs = bench::Median(floorLocale);
  const std::string pause = "The menu items came " + Ms(readyMs - frameMs) +
                            " after the first frame: the pause of three clock ticks the main " +
                            "screen waits before it draws them.";
  // Where the gap to the floor goes: the floor that also reads the terminfo entry with Kestro's
  // own reader, as Kestro must before its first frame to learn the colours, takes its share;
  // Kestro's own binary started for --version takes the share of its size and its libraries;
  // what is left is Kestro's own work up to its first frame. Kestro reads the locale after the
  // first frame, so the floor that sets it before its screen shows what that would cost.
  const double versionMs = bench::Median(kestroVersion);
  const double loadMs = versionMs - floorMs;
  const std::string terminfoShare =
      "Of the " + Ms(frameMs - floorMs) + " over the floor, " + Ms(terminfoMs - floorMs) +
      " went to finding and reading the terminfo entry (the floor with terminfo), " + Ms(loadMs) +
      " to starting Kestro's larger binary with its libraries (kestro --version, which ends "
      "after one line, against the floor); the rest, " + Ms(frameMs - terminfoMs - loadMs) +
      ", is Kestro's own work up to its first frame. Kestro reads the locale after its first "
      "frame, in the pause before the menu items: set before the screen, it would cost " +
      Ms(localeMs - terminfoMs) + " more (the floor with terminfo and locale, " +
      Ratio(localeMs, floorMs) + " of the floor). " + RoundSpread(kestroFrame, floor);
  report.rows.push_back({"Start to first frame (main screen without the menu items)", Ms(frameMs),
                         Ms(floorMs) + " (floor)", Ratio(frameMs, floorMs), "≤ 1.2x floor",
                         YesNo(frameMs <= 1.2 * floorMs), terminfoShare});
  Share(report, frameMs, 1.2 * floorMs);
  report.rows.push_back({"Start to menu ready (the nine items drawn)", Ms(readyMs),
                         Ms(floorMs) + " (floor)", Ratio(readyMs, floorMs), "≤ 1.5x floor",
                         YesNo(readyMs <= 1.5 * floorMs), pause});
  Share(report, readyMs, 1.5 * floorMs);
  if (!dialog.empty()) {
    report.rows.push_back({"Start to first frame", Ms(frameMs), Ms(dialogMs) + " (dialog)",
                           Ratio(frameMs, dialogMs), "≤ 0.5x dialog",
                           YesNo(frameMs <= 0.5 * dialogMs), terminfoShare});
    Share(report, frameMs, 0.5 * dialogMs);
    report.rows.push_back({"Start to menu ready", Ms(readyMs), Ms(dialogMs) + " (dialog)",
                           Ratio(readyMs, dialogMs), "≤ 0.5x dialog",
                           YesNo(readyMs <= 0.5 * dialogMs), pause});
    Share(report, readyMs, 0.5 * dialogMs);
  }
  report.rows.push_back({"Start to first frame against the floor with terminfo", Ms(frameMs),
                         Ms(terminfoMs) + " (floor + terminfo reader)", Ratio(frameMs, terminfoMs), "—",
                         "—", ""});
  report.rows.push_back({"Start to first frame against the floor with terminfo and locale (set before the screen)",
                         Ms(frameMs),
                         Ms(localeMs) + " (floor + terminfo reader + setlocale, nl_langinfo)",
                         Ratio(frameMs, localeMs), "—", "—", ""});
  report.rows.push_back({"Kestro started with --version (one line, no terminal work) against the floor",
                         Ms(versionMs), Ms(floorMs) + " (floor)", Ratio(versionMs, floorMs), "—",
                         "—", ""});
  const double sharedMs = bench::Median(floorShared);
  report.rows.push_back({"Floor start-up, shared C++ runtime against static (not Kestro)",
                         Ms(sharedMs) + " (shared)", Ms(floorMs) + " (static)",
                         Ratio(sharedMs, floorMs), "—", "—", ""});

  const MemoryMedians kestro = MedianMemory(kestroMemory);
  const MemoryMedians floorPeak = MedianMemory(floorMemory);
  const MemoryMedians terminfoPeak = MedianMemory(terminfoMemory);
  const MemoryMedians dialogPeak = MedianMemory(dialogMemory);
  const std::string sharedPages =
      "Kestro's private memory is " + Format("%.0f KiB", kestro.anonKiB) +
      "; the rest is pages of mapped files, the shared C library foremost, which every process "
      "using it shares: the floor that only reads terminfo already has " +
      Format("%.0f KiB", terminfoPeak.hwmKiB) + ".";
  report.rows.push_back({"Peak resident memory (VmHWM, KiB) at the main menu", MemoryText(kestro),
                         dialogMemory.empty() ? "—" : MemoryText(dialogPeak) + " (dialog)",
                         Ratio(kestro.hwmKiB, dialogPeak.hwmKiB), "≤ 2 MiB",
                         YesNo(kestro.hwmKiB <= kMemoryTargetKiB), sharedPages});
  Share(report, kestro.hwmKiB, kMemoryTargetKiB);
  report.rows.push_back({"Peak resident memory (VmHWM, KiB) of the floors (not Kestro)",
                         MemoryText(floorPeak) + " (floor)",
                         MemoryText(terminfoPeak) + " (floor + terminfo reader)", "—", "—", "—", ""});
}

// Kestro's own peak memory while the tool it started waits for Enter.
void MeasureChildMemory(const Options& options, const Fixture& fixture, Report& report) {
  Progress("memory while the tool runs");
  std::vector<bench::ProcSample> samples;
  std::vector<double> toolKiB, growthKiB;
  bool ok = true;
  for (int run = 0; run < 1 + options.runs; ++run) {
    const bool kept = run >= 1;
    PtySession session;
    bool reached =
        bench::Spawn(KestroIn(options, fixture.small), session) && WaitMenuReady(session);
    const bench::ProcSample atMenu = bench::SampleProcess(session.pid);
    const std::size_t mark = session.output.size();
    bench::Send(session, "8");
    reached = reached && bench::ReadUntilContains(session, kListMarker, mark, kLongWaitMs);
    Settle(session);
    bench::Send(session, "\r");
    pid_t tool = -1;
    for (int tries = 0; reached && tries < 500 && tool < 0; ++tries) {
      bench::ReadFor(session, 10);
      tool = bench::FindChild(session.pid);
    }
    Settle(session);
    const bench::ProcSample sample = bench::SampleProcess(session.pid);
    const bench::ProcSample toolSample = bench::SampleProcess(tool);
    reached = reached && tool > 0 && sample.ok;
    if (reached && kept) {
      samples.push_back(sample);
      growthKiB.push_back(static_cast<double>(sample.anonKiB - atMenu.anonKiB));
    }
    if (toolSample.ok && kept) toolKiB.push_back(static_cast<double>(toolSample.hwmKiB));
    ok = ok && reached;
    bench::Stop(session);
    if (tool > 0) kill(tool, SIGKILL);
  }
  if (!ok)
    report.notes.push_back(
        "A run with the tool did not reach it; the memory figure while it runs is doubtful.");
  const MemoryMedians kestro = MedianMemory(samples);
  const double growth = bench::Median(growthKiB);
  std::string why = "Kestro's private memory is " + Format("%.0f KiB", kestro.anonKiB) +
                    Format(", %.0f KiB more than at the main menu of the same session", growth);
  // The list's 250 name slots of 256 bytes are zero-filled whatever the list holds, and the
  // heap keeps them once the list is closed: growth of about that size is theirs.
  if (growth >= 56) {
    why +=
        ": about the 64,000 bytes of the file list's 250 zero-filled name slots of 256 bytes, "
        "which the heap keeps after the list is closed";
  }
  why += ". The rest is pages of the shared libraries, as at the main menu.";
  report.rows.push_back(
      {"Peak resident memory (VmHWM, KiB) while the tool runs", MemoryText(kestro),
       Format("%.0f KiB (the tool's shell, not counted)", bench::Median(toolKiB)), "—", "≤ 2 MiB",
       YesNo(!samples.empty() && kestro.hwmKiB <= kMemoryTargetKiB), why});
  Share(report, kestro.hwmKiB, kMemoryTargetKiB);
}

void ReportWrites(const WriteCounts& counts, const Options& options, Report& report) {
  const bool traced = counts.traced;
  const bench::WriteTally& frame = counts.firstFrame;
  const bool dialogShown = !options.dialog.empty() && counts.dialogOk;
  report.rows.push_back(
      {"First frame (16 colours): bytes and write() calls", Writes(frame, traced),
       dialogShown ? Writes(counts.dialogScreen, traced) + " (dialog)" : "—",
       dialogShown
           ? Ratio(static_cast<double>(frame.bytes), static_cast<double>(counts.dialogScreen.bytes))
           : "—",
       "≤ 3 KiB in one write", YesNo(frame.bytes <= kFrameTargetBytes && frame.calls == 1), ""});
  Share(report, static_cast<double>(frame.bytes), kFrameTargetBytes);
  const bench::WriteTally& items = counts.menuItems;
  report.rows.push_back({"Menu items after the pause: bytes and write() calls",
                         Writes(items, traced), "—", "—", "—", "—", ""});
  const bench::WriteTally& move = counts.highlightMove;
  report.rows.push_back(
      {"One highlight move in the mask menu (Right, 16 colours)", Writes(move, traced),
       dialogShown ? Writes(counts.dialogMove, traced) + " (dialog, Down)" : "—",
       dialogShown
           ? Ratio(static_cast<double>(move.bytes), static_cast<double>(counts.dialogMove.bytes))
           : "—",
       "≤ 64 B in one write", YesNo(move.bytes <= kMoveTargetBytes && move.calls == 1), ""});
  Share(report, static_cast<double>(move.bytes), kMoveTargetBytes);
  const bench::WriteTally& line = counts.lineMove;
  report.rows.push_back({"One line move in the file list (Down, 16 colours)", Writes(line, traced), "—", "—",
                         "≤ 64 B in one write",
                         YesNo(line.bytes <= kMoveTargetBytes && line.calls == 1), ""});
  Share(report, static_cast<double>(line.bytes), kMoveTargetBytes);
}

// From a lone ESC to the first byte the program sends back.
void MeasureEscape(const Options& options, const Fixture& fixture, Report& report) {
  Progress("lone ESC");
  PtySession kestro;
  std::vector<double> kestroMs, dialogMs;
  bool ok = bench::Spawn(KestroIn(options, fixture.small), kestro) && WaitMenuReady(kestro);
  const int warmUps = 1;
  const int dialogRuns = DialogEscapeRuns(options);
  for (int round = 0; ok && round < warmUps + options.runs; ++round) {
    const bool kept = round >= warmUps;
    const std::int64_t sent = bench::Send(kestro, "\x1b");
    const Burst answer = bench::ReadBurst(kestro, kQuietMs, kLongWaitMs);
    ok = answer.ok;
    if (kept) kestroMs.push_back(NsToMs(answer.firstNs - sent));
    // The menu comes back after the main screen's pause; the next ESC goes to it.
    ok = ok && bench::ReadUntilContains(kestro, kMenuMarker, answer.offset, kLongWaitMs);
    Settle(kestro);

    if (options.dialog.empty() || round >= warmUps + dialogRuns) continue;
    PtySession dialog;
    if (bench::Spawn(DialogMenu(options, fixture.small), dialog) &&
        bench::ReadUntilContains(dialog, kDialogMarker, 0, kLongWaitMs)) {
      Settle(dialog);
      const std::int64_t dialogSent = bench::Send(dialog, "\x1b");
      const Burst dialogAnswer = bench::ReadBurst(dialog, kQuietMs, kLongWaitMs);
      if (kept && dialogAnswer.ok) dialogMs.push_back(NsToMs(dialogAnswer.firstNs - dialogSent));
    }
    bench::Stop(dialog);
  }
  bench::Stop(kestro);
  if (!ok)
    report.notes.push_back(
        "The lone-ESC runs did not all see Kestro answer; its figure is doubtful.");
  const double escMs = bench::Median(kestroMs);
  const double dialogEscMs = bench::Median(dialogMs);
  report.rows.push_back({"Lone ESC at the mask menu until Kestro acts", Ms(escMs),
                         dialogMs.empty() ? "—" : Ms(dialogEscMs) + " (dialog)",
                         Ratio(escMs, dialogEscMs), "< 60 ms", YesNo(escMs < 60), ""});
  Share(report, escMs, 60);
}

// Three Kestro sessions brought to the main menu, the file list and the row-25 prompt, and the
// floor and dialog at their screens, watched together over one idle window.
void MeasureIdle(const Options& options, const Fixture& fixture, Report& report) {
  Progress("idle (one 10 s window for all sessions)");
  PtySession menu, list, prompt, floor, dialog;
  bool ok = bench::Spawn(KestroIn(options, fixture.small), menu) && WaitMenuReady(menu);

  ok = bench::Spawn(KestroIn(options, fixture.small), list) && WaitMenuReady(list) && ok;
  std::size_t mark = list.output.size();
  bench::Send(list, "8");
  ok = bench::ReadUntilContains(list, kListMarker, mark, kLongWaitMs) && ok;
  Settle(list);

  // Enter on the list's first name starts the tool; Kestro waits for it to end.
  ok = bench::Spawn(KestroIn(options, fixture.small), prompt) && WaitMenuReady(prompt) && ok;
  mark = prompt.output.size();
  bench::Send(prompt, "8");
  ok = bench::ReadUntilContains(prompt, kListMarker, mark, kLongWaitMs) && ok;
  Settle(prompt);
  bench::Send(prompt, "\r");
  pid_t tool = -1;
  for (int tries = 0; tries < 500 && tool < 0; ++tries) {
    bench::ReadFor(prompt, 10);
    tool = bench::FindChild(prompt.pid);
  }
  Settle(prompt);
  ok = tool > 0 && ok;
  mark = prompt.output.size();
  bench::Send(prompt, "\r");  // the Enter the tool's read waits for
  ok = bench::ReadUntilContains(prompt, kPromptMarker, mark, kLongWaitMs) && ok;
  Settle(prompt);

  ok = bench::Spawn(Floor(options.reference, fixture), floor) &&
       bench::ReadUntilContains(floor, kMenuMarker, 0, kLongWaitMs) && ok;
  Settle(floor);
  const bool haveDialog = !options.dialog.empty() &&
                          bench::Spawn(DialogMenu(options, fixture.small), dialog) &&
                          bench::ReadUntilContains(dialog, kDialogMarker, 0, kLongWaitMs);
  if (haveDialog) Settle(dialog);

  std::vector<PtySession*> sessions = {&menu, &list, &prompt, &floor};
  if (haveDialog) sessions.push_back(&dialog);
  std::vector<bench::ProcSample> before, after;
  for (PtySession* session : sessions) before.push_back(bench::SampleProcess(session->pid));
  std::vector<std::size_t> bytes;
  bench::WatchIdle(sessions, kIdleMs, bytes);
  for (PtySession* session : sessions) after.push_back(bench::SampleProcess(session->pid));
  for (std::size_t i = 0; i < sessions.size(); ++i) ok = ok && before[i].ok && after[i].ok;
  for (PtySession* session : sessions) bench::Stop(*session);
  if (!ok)
    report.notes.push_back(
        "An idle session did not reach its screen; the idle figures are doubtful.");

  const auto wakeUps = [&](std::size_t i) { return after[i].switches - before[i].switches; };
  const auto cpuMs = [&](std::size_t i) { return NsToMs(after[i].cpuNs - before[i].cpuNs); };
  const auto idleText = [&](std::size_t i) {
    std::string text = std::to_string(wakeUps(i)) + " wake-ups, " + Format("%.3f ms CPU", cpuMs(i));
    if (bytes[i] > 0) text += ", " + std::to_string(bytes[i]) + " B sent";
    return text;
  };
  std::string references = idleText(3) + " (floor)";
  if (haveDialog) references += "; " + idleText(4) + " (dialog)";
  const char* const places[] = {"Idle 10 s at the main menu", "Idle 10 s in the file list",
                                "Idle 10 s at the row-25 prompt"};
  for (std::size_t i = 0; i < 3; ++i) {
    report.rows.push_back({places[i], idleText(i), references, "—", "0 wake-ups, < 1 ms CPU",
                           YesNo(wakeUps(i) == 0 && cpuMs(i) < 1.0), ""});
  }
}

// The maximum resident set of a whole session, as the time tool reports it from the kernel.
long long SessionPeakKiB(const Options& options, bench::SpawnOptions spawn, const char* marker,
                         const char* quitKeys) {
  const std::string output = options.work + "/peak.txt";
  std::vector<std::string> argv = {options.timeTool, "-f", "%M", "-o", output};
  argv.insert(argv.end(), spawn.argv.begin(), spawn.argv.end());
  spawn.argv = argv;
  PtySession session;
  if (!bench::Spawn(spawn, session)) return -1;
  if (!bench::ReadUntilContains(session, marker, 0, kLongWaitMs)) {
    bench::Stop(session);
    return -1;
  }
  Settle(session);
  bench::Send(session, quitKeys);
  const bool ended = bench::WaitExit(session, kLongWaitMs);
  bench::Stop(session);
  std::ifstream file(output);
  long long kib = -1;
  if (!ended || !(file >> kib)) return -1;
  return kib;
}

void MeasureSessionPeak(const Options& options, const Fixture& fixture, Report& report) {
  if (options.timeTool.empty()) return;
  Progress("peak memory of whole sessions");
  std::vector<double> kestro, dialog;
  for (int run = 0; run < kSessionPeakRuns; ++run) {
    const long long kestroKiB =
        SessionPeakKiB(options, KestroIn(options, fixture.small), kMenuMarker, "x");
    if (kestroKiB > 0) kestro.push_back(static_cast<double>(kestroKiB));
    if (options.dialog.empty()) continue;
    const long long dialogKiB =
        SessionPeakKiB(options, DialogMenu(options, fixture.small), kDialogMarker, "\r");
    if (dialogKiB > 0) dialog.push_back(static_cast<double>(dialogKiB));
  }
  if (kestro.empty()) return;
  const double kestroKiB = bench::Median(kestro);
  const double dialogKiB = bench::Median(dialog);
  report.rows.push_back(
      {"Peak resident memory of a whole session (start, menu, quit; time -f %M)",
       KiB(static_cast<long long>(kestroKiB)),
       dialog.empty() ? "—" : KiB(static_cast<long long>(dialogKiB)) + " (dialog)",
       Ratio(kestroKiB, dialogKiB), "≤ 2 MiB", YesNo(kestroKiB <= kMemoryTargetKiB), ""});
  Share(report, kestroKiB, kMemoryTargetKiB);
}

// One key in the mask menu and the answer to it, in a fresh session: from just before the key is
// written to the last read of the burst that answers it. Kestro and its floor are timed alike.
struct KeyRun {
  bool ok = false;
  double ms = 0;
  std::string answer;  // the answer's bytes as the pty gave them
  bench::ProcSample memory;
};

KeyRun TimeKey(const bench::SpawnOptions& spawn, const char* key) {
  KeyRun run;
  PtySession session;
  bool ok = bench::Spawn(spawn, session) && WaitMenuReady(session);
  if (ok) {
    const std::int64_t sent = bench::Send(session, key);
    const Burst answer = bench::ReadBurst(session, kQuietMs, kLongWaitMs);
    run.ok = answer.ok;
    run.ms = NsToMs(answer.lastNs - sent);
    run.answer = session.output.substr(answer.offset, answer.bytes);
    run.memory = bench::SampleProcess(session.pid);
    run.ok = run.ok && run.memory.ok;
  }
  bench::Stop(session);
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
  std::vector<bench::ProcSample> memory;
  std::size_t answerBytes = 0;
  std::string answerFile;
};

// The floor that answers a key with the bytes of Kestro's answer, after its directory pass.
bench::SpawnOptions AnswerFloor(const Options& options, const Fixture& fixture,
                                const KeyCase& key) {
  bench::SpawnOptions spawn;
  const std::string& directory = key.big ? fixture.big : fixture.small;
  spawn.argv = {options.referenceAnswer, fixture.screen, key.answerFile, ".", key.mask};
  spawn.workdir = directory;
  return spawn;
}

// Kestro's answers to keys 8 and 4 in both directories against the floor that does the same
// work the same way: the key through the pty, one pass over the directory, a frame of the same
// bytes in one write. Kestro and the floor alternate within every round.
void MeasureKeys(const Options& options, const Fixture& fixture, Report& report) {
  Progress("keys to screens in Kestro and the floor");
  std::vector<KeyCase> cases = {
      {"8", "*.*", true, "Key 8 to the \"*.*\" list drawn, 100,000 files", {}, {}, {}, 0, ""},
      {"8", "*.*", false, "Key 8 to the \"*.*\" list drawn, 5 files", {}, {}, {}, 0, ""},
      {"4", "*.slt", true, "Key 4 to the \"*.SLT\" answer (no match), 100,000 files", {}, {}, {}, 0, ""},
      {"4", "*.slt", false, "Key 4 to the \"*.SLT\" answer (no match), 5 files", {}, {}, {}, 0, ""},
  };
  bool ok = true;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    cases[i].answerFile = options.work + "/answer-" + std::to_string(i) + ".bin";
  }
  for (int round = 0; round < 1 + options.runs; ++round) {
    const bool kept = round >= 1;
    for (KeyCase& key : cases) {
      const KeyRun kestro = TimeKey(KestroIn(options, key.big ? fixture.big : fixture.small),
                                    key.key);
      ok = ok && kestro.ok;
      // The floor answers with the bytes of Kestro's first answer, the warm-up's.
      if (round == 0) {
        key.answerBytes = kestro.answer.size();
        ok = WriteFile(key.answerFile, kestro.answer) && ok;
      }
      const KeyRun floor = TimeKey(AnswerFloor(options, fixture, key), key.key);
      ok = ok && floor.ok;
      if (!kept) continue;
      key.kestroMs.push_back(kestro.ms);
      key.floorMs.push_back(floor.ms);
      key.memory.push_back(kestro.memory);
    }
  }
  if (!ok)
    report.notes.push_back("A key run in Kestro or its floor got no answer; those figures are doubtful.");
  for (const KeyCase& key : cases) {
    const double kestroMs = bench::Median(key.kestroMs);
    const double floorMs = bench::Median(key.floorMs);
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
                           YesNo(!key.memory.empty() && memory.hwmKiB <= kMemoryTargetKiB), ""});
    Share(report, memory.hwmKiB, kMemoryTargetKiB);
  }
  report.notes.push_back(
      "Keys: " + std::to_string(options.runs) + " kept rounds after 1, medians; in each round " +
      "every case runs a fresh Kestro and then a fresh floor, each brought to the main menu, " +
      "and times one key from just before its write to the last read of the answer's burst. " +
      "The floor is a minimal program linked as Kestro is; it answers the key with one pass of " +
      "readdir() over the directory that skips hidden names, tests the item's mask and the " +
      "entry type and copies the first 250 matching names (unsorted), then writes the bytes " +
      "Kestro's answer arrived as in the warm-up round, in one write.");
}

// The "*.*" list shows this many names at 80x25: Down moves inside the view this many times less
// one, and each Down after that scrolls the list by a line.
constexpr int kListViewRows = 8;
constexpr int kScrollMoves = 7;

// One session in the "*.*" list of the directory of varied names: the Down keys that move
// inside the view, then the ones that scroll, each answer's bytes and time. With a log, traced.
struct ListMoves {
  bool ok = false;
  bool traced = false;
  std::vector<double> inViewMs, scrollMs;
  std::vector<bench::WriteTally> inView, scroll;
};

ListMoves RunListMoves(const Options& options, const Fixture& fixture, const std::string& log) {
  ListMoves moves;
  bench::SpawnOptions spawn = KestroIn(options, fixture.varied);
  spawn.env = {"TERM=xterm"};  // the 16 colours, as the other line-move row
  moves.traced = !log.empty();
  if (moves.traced) spawn = Traced(options, log, spawn);
  PtySession session;
  bool ok = bench::Spawn(spawn, session) && WaitMenuReady(session);
  const std::size_t mark = session.output.size();
  if (ok) bench::Send(session, "8");
  ok = ok && bench::ReadUntilContains(session, VariedName(0), mark, kLongWaitMs);
  Settle(session);
  std::vector<std::int64_t> stampsUs;
  for (int move = 0; ok && move < kListViewRows - 1 + kScrollMoves; ++move) {
    const bool scrolls = move >= kListViewRows - 1;
    // A scrolling move brings in the name below the view, never shown before it: all of it
    // but the first letter and ".txt", which the name it replaces shares.
    const std::string incoming = VariedName(move + 1).substr(1, 9);
    if (scrolls) ok = session.output.find(incoming) == std::string::npos;
    stampsUs.push_back(bench::RealtimeUs());
    const std::int64_t sent = bench::Send(session, bench::DownKey(session));
    const Burst answer = bench::ReadBurst(session, kQuietMs, kLongWaitMs);
    stampsUs.push_back(bench::RealtimeUs());
    ok = ok && answer.ok;
    if (scrolls) ok = ok && session.output.find(incoming, answer.offset) != std::string::npos;
    (scrolls ? moves.scrollMs : moves.inViewMs).push_back(NsToMs(answer.lastNs - sent));
    bench::WriteTally tally;
    tally.bytes = static_cast<long long>(answer.bytes);
    tally.calls = answer.reads;
    (scrolls ? moves.scroll : moves.inView).push_back(tally);
  }
  if (moves.traced) {
    const pid_t traced = bench::FindChild(session.pid);
    if (traced > 0) kill(traced, SIGKILL);
    bench::WaitExit(session, kLongWaitMs);
  }
  bench::Stop(session);
  moves.ok = ok;
  if (!moves.traced || !ok) return moves;
  std::vector<bench::WriteCall> calls;
  if (!bench::ReadWriteCalls(log, calls)) {
    moves.traced = false;
    return moves;
  }
  moves.inView.clear();
  moves.scroll.clear();
  for (std::size_t i = 0; i + 1 < stampsUs.size(); i += 2) {
    const bool scrolls = static_cast<int>(i / 2) >= kListViewRows - 1;
    (scrolls ? moves.scroll : moves.inView)
        .push_back(bench::TallyWrites(calls, stampsUs[i], stampsUs[i + 1]));
  }
  return moves;
}

// Median bytes of the moves, and the most write() calls one of them took.
std::string MovesText(const std::vector<bench::WriteTally>& tallies, bool traced,
                      double& bytes, std::size_t& calls) {
  std::vector<double> values;
  calls = 0;
  for (const bench::WriteTally& tally : tallies) {
    values.push_back(static_cast<double>(tally.bytes));
    if (tally.calls > calls) calls = tally.calls;
  }
  bytes = bench::Median(values);
  return Format("%.0f B", bytes) + (traced ? ", at most " : " (read side), at most ") +
         std::to_string(calls) + (traced ? " write" : " read") + (calls == 1 ? "" : "s");
}

// The list's moves inside its view beside the ones that scroll it: bytes from one traced
// session, times from untraced sessions.
void MeasureListMoves(const Options& options, const Fixture& fixture, Report& report) {
  Progress("list moves inside the view and scrolling ones");
  const ListMoves bytes =
      RunListMoves(options, fixture, options.strace.empty() ? "" : fixture.traceLog);
  std::vector<double> inViewMs, scrollMs;
  bool ok = bytes.ok;
  const int sessions = 1 + (options.runs + 1) / 2;
  for (int run = 0; run < sessions; ++run) {
    const ListMoves timed = RunListMoves(options, fixture, "");
    ok = ok && timed.ok;
    if (run == 0) continue;
    inViewMs.insert(inViewMs.end(), timed.inViewMs.begin(), timed.inViewMs.end());
    scrollMs.insert(scrollMs.end(), timed.scrollMs.begin(), timed.scrollMs.end());
  }
  if (!ok)
    report.notes.push_back(
        "A list-move session did not see its moves or its scrolls; those figures are doubtful.");
  double inViewBytes = 0, scrollBytes = 0;
  std::size_t inViewCalls = 0, scrollCalls = 0;
  const std::string inViewText = MovesText(bytes.inView, bytes.traced, inViewBytes, inViewCalls);
  const std::string scrollText = MovesText(bytes.scroll, bytes.traced, scrollBytes, scrollCalls);
  const double inViewMedianMs = bench::Median(inViewMs);
  const double scrollMedianMs = bench::Median(scrollMs);
  report.rows.push_back({"One line move that scrolls the file list (Down below the view, 16 "
                         "colours): bytes",
                         scrollText, inViewText + " (a move inside the view)",
                         Ratio(scrollBytes, inViewBytes), "one write",
                         YesNo(ok && scrollCalls == 1), ""});
  report.rows.push_back({"One line move that scrolls the file list: key to screen",
                         Ms(scrollMedianMs), Ms(inViewMedianMs) + " (a move inside the view)",
                         Ratio(scrollMedianMs, inViewMedianMs), "—", "—", ""});
  report.notes.push_back(
      "List moves: in the \"*.*\" list of a directory of " + std::to_string(kVariedFiles) +
      " names that differ from their neighbours in all but the first letter and \".txt\" (" +
      std::to_string(kListViewRows) + " names in view), " + std::to_string(kListViewRows - 1) +
      " Down keys that move inside the view, then " + std::to_string(kScrollMoves) +
      " that each scroll the list by one name (each checked to bring in the next name); bytes " +
      "are the medians of one " + (bytes.traced ? "traced" : "untraced") + " session, times " +
      "the medians over " + std::to_string(sessions - 1) + " sessions after 1 (" +
      std::to_string(inViewMs.size()) + " moves inside the view, " +
      std::to_string(scrollMs.size()) + " scrolls), from just before the key's write to the " +
      "last read of its answer.");
}

// The list's directory search in-process beside loops over the same directory.
void MeasureSearch(const Options& options, const Fixture& fixture, Report& report) {
  Progress("directory search");
  const bench::DirectoryTimes times =
      bench::TimeDirectorySearch(fixture.big, options.warmUps, SearchRuns(options));
  const std::string readdirText = Ms(times.readdirMs) + " (readdir loop)";
  report.rows.push_back({"Search \"*.*\" in 100,000 files (sorted, the first 250 kept)",
                         Ms(times.allMs) + ", " + std::to_string(times.allCount) + " names",
                         Ms(times.matchingMs) + " (readdir loop that matches and keeps " +
                             std::to_string(times.keptCount) + " names)",
                         Ratio(times.allMs, times.matchingMs), "≤ 1.25x that loop",
                         YesNo(times.allMs <= 1.25 * times.matchingMs && times.allCount == 250),
                         ""});
  Share(report, times.allMs, 1.25 * times.matchingMs);
  report.notes.push_back(
      "Directory rounds: " + std::to_string(options.warmUps) + " warm-up and " +
      std::to_string(SearchRuns(options)) + " kept, medians; each round reads the " +
      std::to_string(times.entries) + " entries five times back to back: a plain readdir loop (" +
      Ms(times.readdirMs) + "), a readdir loop that skips hidden names, tests \"*.*\" and the " +
      "entry type as the search does and copies the first " + std::to_string(times.keptCount) +
      " names it meets (" + Ms(times.matchingMs) + "), the sorted \"*.*\" search, which reads " +
      "the whole directory too and keeps the first 250 of its order (" + Ms(times.allMs) +
      "), the \"*.slt\" search (" + Ms(times.noneMs) + ") and a std::filesystem loop (" +
      Ms(times.filesystemMs) + ").");
  report.rows.push_back({"Search \"*.slt\" in 100,000 files (no match: the full scan)",
                         Ms(times.noneMs) + ", " + std::to_string(times.noneCount) + " names",
                         readdirText, Ratio(times.noneMs, times.readdirMs), "≤ 1.25x readdir",
                         YesNo(times.noneMs <= 1.25 * times.readdirMs && times.noneCount == 0),
                         ""});
  Share(report, times.noneMs, 1.25 * times.readdirMs);
  report.rows.push_back({"std::filesystem loop over the same directory (not Kestro)",
                         Ms(times.filesystemMs), readdirText,
                         Ratio(times.filesystemMs, times.readdirMs), "—", "—", ""});
}

void MeasureDirectory(const Options& options, const Fixture& fixture, Report& report) {
  Progress("creating the 100,000-file directory");
  // vorlix.cnf is the directory's 100,000th file.
  if (!bench::MakeFiles(fixture.big, kBigDirectoryFiles - 1)) {
    report.notes.push_back("The 100,000-file directory could not be made; no directory figures.");
    bench::RemoveFiles(fixture.big, kBigDirectoryFiles - 1);
    return;
  }
  if (Runs(options, "directory")) MeasureSearch(options, fixture, report);
  if (Runs(options, "keys")) MeasureKeys(options, fixture, report);
  if (Runs(options, "list")) MeasureListMoves(options, fixture, report);
  bench::RemoveFiles(fixture.big, kBigDirectoryFiles - 1);
}

void PrintReport(const Options& options, const WriteCounts& counts, const Report& report) {
  std::printf("| Measure | Kestro | Reference | Ratio | Target | Met |\n");
  std::printf("| --- | --- | --- | --- | --- | --- |\n");
  for (const Row& row : report.rows) {
    std::printf("| %s | %s | %s | %s | %s | %s |\n", row.measure.c_str(), row.kestro.c_str(),
                row.reference.c_str(), row.ratio.c_str(), row.target.c_str(), row.met.c_str());
  }
  std::printf("\n### Targets missed\n\n");
  bool anyMissed = false;
  for (const Row& row : report.rows) {
    if (row.met != "no") continue;
    anyMissed = true;
    std::printf("- %s: %s against %s (target %s).%s%s\n", row.measure.c_str(), row.kestro.c_str(),
                row.reference.c_str(), row.target.c_str(), row.why.empty() ? "" : " ",
                row.why.c_str());
  }
  if (!anyMissed) std::printf("None.\n");
  bool anyClose = false;
  for (const Row& row : report.rows) {
    if (row.met != "yes" || row.share <= kCloseShare) continue;
    if (!anyClose)
      std::printf("\n### Met, but within %.0f%% of the limit\n\n", 100 * (1 - kCloseShare));
    anyClose = true;
    std::printf(
        "- %s: %s, %.0f%% of the limit its target sets; the spread between runs can "
        "tip it either way.%s%s\n",
        row.measure.c_str(), row.kestro.c_str(), 100 * row.share, row.why.empty() ? "" : " ",
        row.why.c_str());
  }
  std::printf("\n### How it was measured\n\n");
  std::printf(
      "- Medians of the runs kept after warm-up runs: start-up and memory at the first "
      "screen %d (after %d), bytes one traced run each, lone ESC %d (after 1; dialog %d, "
      "after 1), memory while the tool runs %d (after 1), whole-session peak %d, "
      "directory search %d (after %d), key answers %d (after 1). Each round runs "
      "Kestro and its references one after another, so they share the machine's state.\n",
      StartRuns(options), options.warmUps, options.runs, DialogEscapeRuns(options), options.runs,
      kSessionPeakRuns, SearchRuns(options), options.warmUps, options.runs);
  std::printf(
      "- Every program runs on a pseudo-terminal of its own (80x25, TERM=xterm-256color, but "
      "TERM=xterm for Kestro's byte counts in 16 colours and the environment a colour-mode "
      "row names) "
      "driven by the benchmark's own driver, which stamps every read() of output with the "
      "monotonic clock. Start is taken just before posix_spawn(); a screen is complete at the "
      "last read of a burst of output that is followed by %d ms of silence. That holds "
      "for all programs alike: Kestro's first frame, its menu items (the next burst), "
      "the floor's single write, and dialog's menu, which it draws in one burst of many "
      "writes.\n",
      kQuietMs);
  std::printf(
      "- The floor is a minimal C++ program that writes Kestro's complete main screen "
      "(%lld bytes, captured in this run) with one write() and blocks in read(), linked "
      "with the static C++ runtime as Kestro is. Each start-up round also runs the floor "
      "that first reads the terminfo entry with Kestro's reader, the one that then also sets "
      "the locale, and Kestro itself with --version (timed to its one line, after which it "
      "ends): each adds one part of what Kestro does before its first frame.\n",
      counts.firstFrame.bytes + counts.menuItems.bytes);
  std::printf(
      "- %s\n",
      counts.traced
          ? "Bytes and write() calls come from a system-call trace of write() and writev(), "
            "split into steps by the driver's realtime stamps; the trace runs are separate "
            "from the timed runs."
          : "No system-call tracer was found: bytes are counted on the pty's side (each LF "
            "arrives as CR LF) and reads stand in for write() calls.");
  std::printf(
      "- The lone ESC is one 0x1b byte with nothing after it; the figure is the time to "
      "the program's first answering byte. dialog runs with its default ESC delay.\n");
  std::printf(
      "- Idle: every session sits at its screen for one shared %d s window; wake-ups are "
      "the growth of voluntary and involuntary context switches (/proc/PID/status), CPU "
      "the growth of the time on a CPU (/proc/PID/schedstat). The tool Kestro runs for "
      "the row-25 prompt reads a line from the terminal; Enter ends it.\n",
      kIdleMs / 1000);
  std::printf(
      "- Memory is Kestro's own VmHWM; the tool it runs is a process of its own and is "
      "not counted.\n");
  std::printf(
      "- The directory search is timed in-process (the program's own search code), with "
      "a warm directory cache, against loops over the same directory in the same rounds.\n");
  for (const std::string& note : report.notes) std::printf("- %s\n", note.c_str());
}

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const std::string value = argv[i + 1];
    if (name == "--kestro")
      options.kestro = value;
    else if (name == "--reference")
      options.reference = value;
    else if (name == "--reference-shared")
      options.referenceShared = value;
    else if (name == "--reference-terminfo")
      options.referenceTerminfo = value;
    else if (name == "--reference-locale")
      options.referenceLocale = value;
    else if (name == "--reference-answer")
      options.referenceAnswer = value;
    else if (name == "--dialog")
      options.dialog = value;
    else if (name == "--strace")
      options.strace = value;
    else if (name == "--time")
      options.timeTool = value;
    else if (name == "--work")
      options.work = value;
    else if (name == "--only")
      options.only = value;
    else if (name == "--runs")
      options.runs = std::atoi(value.c_str());
    else
      return false;
  }
  if (options.runs < 5) options.runs = 5;
  return !options.kestro.empty() && !options.reference.empty() &&
         !options.referenceShared.empty() && !options.referenceTerminfo.empty() &&
         !options.referenceLocale.empty() && !options.referenceAnswer.empty() &&
         !options.work.empty();
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (argc % 2 == 0 || !ParseOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: kestro_bench --kestro PATH --reference PATH --reference-shared PATH "
                 "--reference-terminfo PATH --reference-locale PATH --reference-answer PATH --work DIR [--dialog PATH] [--strace PATH] "
                 "[--time PATH] [--runs N] [--only SECTION,...]\n");
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  Fixture fixture;
  if (!MakeFixture(options, fixture)) {
    std::fprintf(stderr, "kestro_bench: cannot set up %s\n", options.work.c_str());
    return 1;
  }
  Report report;
  Progress("bytes and write() calls");
  const WriteCounts counts = CountWrites(options, fixture);
  if (Runs(options, "start")) MeasureStart(options, fixture, report);
  ReportWrites(counts, options, report);
  if (Runs(options, "modes")) MeasureColourModes(options, fixture, report);
  if (Runs(options, "escape")) MeasureEscape(options, fixture, report);
  if (Runs(options, "tool")) MeasureChildMemory(options, fixture, report);
  if (Runs(options, "session")) MeasureSessionPeak(options, fixture, report);
  if (Runs(options, "idle")) MeasureIdle(options, fixture, report);
  if (Runs(options, "directory") || Runs(options, "keys") || Runs(options, "list"))
    MeasureDirectory(options, fixture, report);
  PrintReport(options, counts, report);
  return 0;
}
