// The shared parts of the benchmarks: fixtures, formatting and the ways programs are started.
#include "bench_common.h"

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>

#include "host/directory.h"

namespace bench {

// Builds the test directories, fills in report rows, and describes and drives the terminal
// sessions that the measuring sections run. MakeFixture has to succeed first, since the session
// builders take their directories from its Fixture. A builder returns a SpawnOptions, which Traced
// can wrap, and OpenAndMoveHighlight spawns it and reads its output burst by burst into the
// session's one output string, where bursts are found again by offset. The row helpers work on the
// last row of the Report, so a section appends its row before calling them.
bool Runs(const Options& options, const char* section) {
  if (options.only.empty()) return true;
  const std::string list = "," + options.only + ",";
  return list.find("," + std::string(section) + ",") != std::string::npos;
}

void Limit(Report& report, double value, double limit, const char* unit) {
  report.rows.back().value = value;
  report.rows.back().limit = limit;
  report.rows.back().unit = unit;
}

void NotMeasured(Report& report, const std::string& why) {
  Row& row = report.rows.back();
  // A row without a target gets one here, because the missed-targets list prints the target of
  // each row whose met is "no".
  if (row.met == "—" && row.target == "—") row.target = "(a figure)";
  row.met = "no";
  // With a limit of 0 the printed report adds no "over its limit" text for a figure that was never
  // taken.
  row.limit = 0;
  row.why = "Not measured: " + why;
  report.failures.push_back(row.measure + ": " + why);
}

void NotMeasuredSince(Report& report, std::size_t firstRow, const std::string& why) {
  // NotMeasured changes only the last row, so the rows are copied out, cut off and put back one at
  // a time, each being last when it is marked. firstRow may equal the row count, and then nothing
  // is marked.
  std::vector<Row> rows(report.rows.begin() + static_cast<std::ptrdiff_t>(firstRow), report.rows.end());
  report.rows.resize(firstRow);
  for (Row& row : rows) {
    report.rows.push_back(row);
    NotMeasured(report, why);
  }
}

// Neighbours in list order share their first letter at most (and ".txt"), so a scroll rewrites
// nearly every cell of every name in view. The index's two letters keep the list order.
std::string SimilarName(int index) {
  std::string name;
  name += static_cast<char>('a' + index / 26);
  name += static_cast<char>('a' + index % 26);
  // Index 0 gives "aaadgjmpsv.txt" and index 27 gives "bbbehknqtw.txt". The first letter stays
  // within a to z for indexes below 676.
  for (int k = 0; k < 8; ++k) name += static_cast<char>('a' + (index + 3 * k) % 26);
  return name + ".txt";
}

namespace {

// Names of one to 24 letters and an extension of none to three, from a fixed seed, so that
// every run lists the same names.
std::vector<std::string> RandomNames(int count) {
  std::uint32_t seed = 20261225;
  const auto next = [&seed](std::uint32_t below) {
    seed = seed * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after short periods, so they are shifted out before
    // the remainder is taken.
    return (seed >> 8) % below;
  };
  std::set<std::string> names;
  while (names.size() < static_cast<std::size_t>(count)) {
    std::string name;
    const std::uint32_t length = 1 + next(24);
    for (std::uint32_t i = 0; i < length; ++i) name += static_cast<char>('a' + next(26));
    const std::uint32_t extension = next(4);
    if (extension > 0) name += '.';
    for (std::uint32_t i = 0; i < extension; ++i) name += static_cast<char>('a' + next(26));
    // A duplicate or the configuration's own name adds nothing to the set, and the loop draws
    // again until count distinct names are there. MakeFixture adds vorlix.cnf itself.
    if (name != "vorlix.cnf") names.insert(name);
  }
  return {names.begin(), names.end()};
}

}  // namespace

bool MakeFixture(const Options& options, Fixture& fixture) {
  fixture.small = options.work + "/small";
  fixture.big = options.work + "/big";
  fixture.similar = options.work + "/similar";
  fixture.random = options.work + "/random";
  fixture.screen = options.work + "/main-screen.bin";
  fixture.traceLog = options.work + "/trace.log";
  for (const std::string* directory :
       {&fixture.small, &fixture.big, &fixture.similar, &fixture.random}) {
    // mkdir also fails on a directory that exists, so the work directory must not hold any of the
    // four from an earlier run.
    if (mkdir(directory->c_str(), 0755) != 0) return false;
  }
  // The tool reads a line from the terminal, so it waits until the driver sends Enter. The shell
  // gets the picked name as $1, which the ":" takes and ignores.
  const std::string configuration = "read x;:\r\nread x;:\r\nread x;:\r\n";
  // No name holds "G", "DOC" or "SLT", which would ask which tool to use first.
  for (const char* name : {"alpha.txt", "beta.txt", "china.txt", "delta.msg"}) {
    if (!WriteFile(fixture.small + "/" + name, "text\r\n")) return false;
  }
  for (int i = 0; i < kSimilarFiles; ++i) {
    if (!WriteFile(fixture.similar + "/" + SimilarName(i), "text\r\n")) return false;
  }
  fixture.randomNames = RandomNames(kRandomFiles);
  for (const std::string& name : fixture.randomNames) {
    if (!WriteFile(fixture.random + "/" + name, "text\r\n")) return false;
  }
  fixture.randomNames.push_back("vorlix.cnf");
  // The set returned its names in byte order. They are sorted again with the list's own
  // comparison, so that an index here is a position in the list.
  std::sort(fixture.randomNames.begin(), fixture.randomNames.end(),
            [](const std::string& a, const std::string& b) {
              return host::CompareListOrder(a.c_str(), b.c_str()) < 0;
            });
  for (const std::string* directory :
       {&fixture.small, &fixture.big, &fixture.similar, &fixture.random}) {
    if (!WriteFile(*directory + "/vorlix.cnf", configuration)) return false;
  }
  return true;
}

void Progress(const char* text) { std::fprintf(stderr, "bench: %s\n", text); }

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string Ms(double value) { return Format("%.2f ms", value); }

std::string Ratio(double value, double reference) {
  // A reference of zero or less has no ratio and shows a dash instead of a division by zero.
  return reference > 0 ? Format("%.2fx", value / reference) : "—";
}

std::string YesNo(bool met) { return met ? "yes" : "no"; }
std::string KiB(long long value) { return std::to_string(value) + " KiB"; }
double NsToMs(std::int64_t ns) { return static_cast<double>(ns) / 1e6; }

std::string Writes(const WriteTally& tally, bool traced) {
  // Without a tracer, calls holds the number of reads on the pty (see FromPty), which says nothing
  // about writes, so it is left out.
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

void Settle(PtySession& session) {
  while (!session.closed && ReadFor(session, kQuietMs) > 0) {
  }
}

bool WaitMenuReady(PtySession& session) {
  const bool ready = ReadUntilContains(session, kMenuMarker, 0, kLongWaitMs);
  // Output is drained even when the marker never came; the result still tells only whether it was
  // seen.
  Settle(session);
  return ready;
}

void EndSession(PtySession& session, bool traced) {
  if (traced) {
    // The session's own process is the tracer here, and the measured program is its child. Killing
    // the child lets the tracer finish its log and exit by itself before Stop.
    const pid_t child = FindChild(session.pid);
    // The test matters: kill() with 0 signals the benchmark's own process group, and with -1 every
    // process it may signal.
    if (child > 0) kill(child, SIGKILL);
    WaitExit(session, kLongWaitMs);
  }
  Stop(session);
}

SpawnOptions KestroIn(const Options& options, const std::string& directory) {
  SpawnOptions spawn;
  spawn.argv = {options.kestro};
  spawn.workdir = directory;
  return spawn;
}

SpawnOptions MaskMenu(const std::string& program, const std::string& directory) {
  SpawnOptions spawn;
  // The numbers after the text are height, width and menu height, followed by nine pairs of tag
  // and item. "-eXit" stays last because WaitMenuReady takes it as the sign of a complete menu.
  spawn.argv = {program, "--menu", "Kestro", "20",     "50",           "9",      "1", "(*.DIR",
                "2",     "(*.TXT", "3",      "(*.)",   "4",            "(*.SLT", "5",
                "(Branovex.*)",    "6",      "(*.MSG", "7",            "(*.DOC", "8",
                "(*.*)", "X",      "-eXit"};
  spawn.workdir = directory;
  return spawn;
}

SpawnOptions Floor(const std::string& program, const Fixture& fixture) {
  SpawnOptions spawn;
  spawn.argv = {program, fixture.screen};
  spawn.workdir = fixture.small;
  return spawn;
}

SpawnOptions Traced(const Options& options, const std::string& log, SpawnOptions spawn) {
  // -ttt stamps each call with the time since the epoch, -xx prints strings in hex, and -s raises
  // the length at which they are cut. The "--" keeps the program's own arguments from being read
  // as the tracer's.
  std::vector<std::string> argv = {options.strace,       "-ttt", "-xx", "-s", "1048576", "-e",
                                   "trace=write,writev", "-o",   log,   "--"};
  argv.insert(argv.end(), spawn.argv.begin(), spawn.argv.end());
  spawn.argv = argv;
  return spawn;
}

bool OnlyQuestions(const std::string& bytes) {
  constexpr char kDeviceAttributes[] = "\x1b[c";
  const std::size_t tail = sizeof kDeviceAttributes - 1;
  // The size is tested first, as the subtraction would wrap for fewer than three bytes. An 'H'
  // ends a cursor-position sequence, so its presence means that drawing has begun.
  return bytes.size() >= tail && bytes.compare(bytes.size() - tail, tail, kDeviceAttributes) == 0 &&
         bytes.find('H') == std::string::npos;
}

Opening OpenAndMoveHighlight(const SpawnOptions& spawn, PtySession& session) {
  Opening opening;
  opening.startUs = RealtimeUs();
  opening.frameStartUs = opening.startUs;
  if (!Spawn(spawn, session)) return opening;
  opening.spawned = true;
  opening.frame = ReadBurst(session, kQuietMs, kLongWaitMs);
  // On a terminal Kestro asks for its colours, the questions go out first in a write of their
  // own, and the frame follows when the answers came or the wait for them ran out.
  if (opening.frame.ok && OnlyQuestions(session.output.substr(opening.frame.offset, opening.frame.bytes))) {
    opening.questions = opening.frame;
    opening.frameStartUs = RealtimeUs();
    opening.frame = ReadBurst(session, kQuietMs, kLongWaitMs);
  }
  opening.frameUs = RealtimeUs();
  opening.items = ReadBurst(session, kQuietMs, kLongWaitMs);
  opening.itemsUs = RealtimeUs();
  // Read before the key is sent, so the span up to highlightEndUs covers the whole move.
  opening.highlightUs = RealtimeUs();
  Send(session, RightKey(session));
  opening.highlight = ReadBurst(session, kQuietMs, kLongWaitMs);
  opening.highlightEndUs = RealtimeUs();
  opening.ok = opening.frame.ok && opening.items.ok && opening.highlight.ok;
  return opening;
}

WriteTally FromPty(const PtySession& session, const Burst& burst) {
  WriteTally tally;
  tally.bytes = static_cast<long long>(burst.bytes);
  tally.calls = burst.reads;
  tally.data = session.output.substr(burst.offset, burst.bytes);
  return tally;
}

MemoryMedians MedianMemory(const std::vector<ProcSample>& samples) {
  std::vector<double> hwm, anon, file;
  for (const ProcSample& sample : samples) {
    hwm.push_back(static_cast<double>(sample.hwmKiB));
    anon.push_back(static_cast<double>(sample.anonKiB));
    file.push_back(static_cast<double>(sample.fileKiB));
  }
  // Each median is taken alone, so the three may come from different samples: peaks 10, 20, 30
  // with private sizes 5, 1, 3 give 20 and 3.
  return MemoryMedians{Median(hwm), Median(anon), Median(file)};
}

std::string MemoryText(const MemoryMedians& memory) {
  // The casts drop the fraction, so 1843.5 is shown as 1843.
  return KiB(static_cast<long long>(memory.hwmKiB)) + " (private " +
         std::to_string(static_cast<long long>(memory.anonKiB)) + ", files " +
         std::to_string(static_cast<long long>(memory.fileKiB)) + ")";
}

}  // namespace bench
