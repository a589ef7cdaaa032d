// What every section of the benchmarks shares: the options, the directories the sessions run
// in, the table's rows, and the ways of starting Kestro and its references on a pty.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ptydrive.h"
#include "rounds.h"
#include "write_trace.h"

namespace bench {

// Silence that ends a burst of output. Kestro's first frame and its menu items are three clock
// ticks (about 165 ms) apart, so this separates them and still closes a burst quickly.
constexpr int kQuietMs = 50;
constexpr int kLongWaitMs = 10000;
constexpr long long kMemoryTargetKiB = 2048;
constexpr long long kFrameTargetBytes = 3072;
constexpr long long kMoveTargetBytes = 64;

// The texts that show a screen is there. The renderer sends a run of blanks as a cursor move, so
// each is one word of the screen.
constexpr char kMenuMarker[] = "-eXit";       // the mask menu's last item
constexpr char kTitleMarker[] = "Kestro";     // the main screen's title
constexpr char kListMarker[] = "vorlix.cnf";  // a name in the small directory's list
constexpr char kPromptMarker[] = "menu----";  // the end of the row-25 prompt
constexpr char kDialogMarker[] = "Cancel";    // dialog's and whiptail's last button
constexpr char kVersionMarker[] = "kestro ";  // the line of kestro --version

struct Options {
  std::string kestro;
  std::string reference;          // the floor, its C++ runtime linked statically as Kestro's is
  std::string referenceShared;    // the same program on the shared C++ runtime
  std::string referenceTerminfo;  // the floor that also reads the terminfo entry
  std::string referenceLocale;    // the floor that reads terminfo and the locale too
  std::string referenceAnswer;    // the floor that answers a key with a frame
  std::string dialog;
  std::string whiptail;
  std::string strace;
  std::string timeTool;
  std::string work;
  int runs = 9;
  int warmUps = 2;
  // Comma-separated names of the sections to run (start, modes, screens, escape, tool, session, idle,
  // directory, keys, listmemory, list, sessions, dosbox); empty runs them all. The byte counts always run: the
  // floor draws the screen they capture.
  std::string only;
};

bool Runs(const Options& options, const char* section);

struct Row {
  std::string measure;
  std::string kestro;
  std::string reference;
  std::string ratio;
  std::string target;
  std::string met;  // "yes", "no" or "—" for a figure without a target
  std::string why;  // said under the table when the target is missed
  // The figure and the limit its target sets, in `unit`: how near a met target is, and by how
  // much a missed one is over. A limit of 0: none to compare with.
  double value = 0;
  double limit = 0;
  std::string unit = "";
};

struct Report {
  std::vector<Row> rows;
  std::vector<std::string> notes;
  // Measures that did not happen (a program that did not start or never drew): the benchmark
  // names them and fails.
  std::vector<std::string> failures;
};

// Sets the figure and the limit of the last row.
void Limit(Report& report, double value, double limit, const char* unit);
// The last row's measure did not happen: its target is not met, the reason is said under the
// table, and the benchmark fails.
void NotMeasured(Report& report, const std::string& why);
// The same for every row from `firstRow` on (the rows of a section whose runs failed).
void NotMeasuredSince(Report& report, std::size_t firstRow, const std::string& why);

// The directories the sessions run in and the files the floors draw from.
struct Fixture {
  std::string small;    // vorlix.cnf and four files
  std::string big;      // vorlix.cnf and kBigDirectoryFiles - 1 files
  std::string similar;  // vorlix.cnf and names of one length that differ in every letter
  std::string random;   // vorlix.cnf and names of random lengths
  std::vector<std::string> randomNames;  // the latter's names, all of them, in list order
  std::string screen;   // Kestro's complete main screen, as the floor draws it
  std::string traceLog;
};

constexpr std::size_t kBigDirectoryFiles = 100000;
// The "*.*" list shows this many names at 80x25: Down moves inside the view this many times less
// one, and each Down after that scrolls the list by a line.
constexpr int kListViewRows = 8;
constexpr int kSimilarFiles = 40;
constexpr int kRandomFiles = 60;

bool MakeFixture(const Options& options, Fixture& fixture);
// The name at `index` of the directory of similar names, in list order.
std::string SimilarName(int index);

void Progress(const char* text);
std::string Format(const char* format, double value);
std::string Ms(double value);
std::string Ratio(double value, double reference);
std::string YesNo(bool met);
std::string KiB(long long value);
double NsToMs(std::int64_t ns);
// "N B in M writes", or "N B (read side)" where no tracer counted them.
std::string Writes(const WriteTally& tally, bool traced);
bool WriteFile(const std::string& path, const std::string& bytes);
bool Contains(const PtySession& session, const char* text, std::size_t offset);

// Reads until the program has been quiet for a while.
void Settle(PtySession& session);
bool WaitMenuReady(PtySession& session);
// Ends a session; ending a traced program ends the tracer, with its log complete.
void EndSession(PtySession& session, bool traced);

SpawnOptions KestroIn(const Options& options, const std::string& directory);
// dialog's menu with the nine masks of Kestro's (whiptail's, given whiptail's path).
SpawnOptions MaskMenu(const std::string& program, const std::string& directory);
// The floor that draws Kestro's main screen.
SpawnOptions Floor(const std::string& program, const Fixture& fixture);
// The program under the system-call tracer, which logs its write() calls.
SpawnOptions Traced(const Options& options, const std::string& log, SpawnOptions spawn);

// Kestro's start in a session of its own: the first frame, the menu items after the pause, and
// one highlight move in the mask menu (Right), each a burst with the realtime clock read around.
struct Opening {
  bool spawned = false;
  bool ok = false;
  Burst questions;  // the colour questions asked before the first frame, when asked
  Burst frame, items, highlight;
  std::int64_t startUs = 0, frameUs = 0, itemsUs = 0, highlightUs = 0, highlightEndUs = 0;
  std::int64_t frameStartUs = 0;  // after the questions, where they were asked; else startUs
};

// Whether a burst is the colour questions alone: terminal strings ended by the device
// attributes request, with no cell of the screen.
bool OnlyQuestions(const std::string& bytes);

Opening OpenAndMoveHighlight(const SpawnOptions& spawn, PtySession& session);

// A burst's bytes as the pty gave them, for rows counted without a tracer.
WriteTally FromPty(const PtySession& session, const Burst& burst);

// The medians of memory samples, each field on its own.
struct MemoryMedians {
  double hwmKiB = 0;
  double anonKiB = 0;
  double fileKiB = 0;
};

MemoryMedians MedianMemory(const std::vector<ProcSample>& samples);
std::string MemoryText(const MemoryMedians& memory);

}  // namespace bench
