// Kestro's benchmarks. Every figure is measured beside its reference in the same rounds (the
// order of the programs changes from round to round), as the median of the kept rounds after
// warm-up rounds, and printed as one row of a Markdown table: Kestro's value, the reference's,
// their ratio, the target and whether it is met. Each section is a file of its own; this one
// reads the options, runs the sections and prints the report. Progress goes to stderr.
//
// Usage: kestro_bench --kestro PATH --reference PATH --reference-shared PATH --work DIR
//                     --reference-terminfo PATH --reference-locale PATH
//                     --reference-answer PATH [--dialog PATH] [--whiptail PATH]
//                     [--strace PATH] [--time PATH] [--runs N] [--only SECTION,...]
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "directory_bench.h"
#include "sections.h"

namespace {

using bench::Options;
using bench::Report;
using bench::Row;

// A met target whose figure is above this share of its limit is named as close.
constexpr double kCloseShare = 0.95;

std::string Amount(double value, const std::string& unit) {
  return bench::Format(unit == "ms" ? "%.2f" : "%.0f", value) + " " + unit;
}

void PrintReport(const Report& report) {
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
    std::string over;
    if (row.limit > 0 && row.value > row.limit) {
      over = ", over its limit of " + Amount(row.limit, row.unit) + " by " +
             Amount(row.value - row.limit, row.unit) +
             bench::Format(" (%.1f%%)", 100 * (row.value / row.limit - 1));
    }
    std::printf("- %s: %s (target %s%s)%s%s\n", row.measure.c_str(), row.kestro.c_str(),
                row.target.c_str(),
                row.reference == "—" ? "" : (", reference " + row.reference).c_str(),
                over.c_str(), row.why.empty() ? "." : (". " + row.why).c_str());
  }
  if (!anyMissed) std::printf("None.\n");
  if (!report.failures.empty()) {
    std::printf("\n### Measures that did not happen\n\n");
    for (const std::string& failure : report.failures) std::printf("- %s\n", failure.c_str());
  }
  bool anyClose = false;
  for (const Row& row : report.rows) {
    if (row.met != "yes" || row.limit <= 0 || row.value <= kCloseShare * row.limit) continue;
    if (!anyClose)
      std::printf("\n### Met, but within %.0f%% of the limit\n\n", 100 * (1 - kCloseShare));
    anyClose = true;
    std::printf("- %s: %s, %.0f%% of its limit of %s.\n", row.measure.c_str(),
                row.kestro.c_str(), 100 * row.value / row.limit,
                Amount(row.limit, row.unit).c_str());
  }
  std::printf("\n### How it was measured\n\n");
  std::printf(
      "- Every program runs on a pseudo-terminal of its own (80x25, TERM=xterm-256color and a "
      "UTF-8 locale unless a row names another environment) driven by the benchmark's own "
      "driver, which stamps every read() of output with the monotonic clock. A screen is "
      "complete at the last read of a burst of output that is followed by %d ms of silence. "
      "Rounds run every program or loop of a section once, in an order that changes from "
      "round to round (the first moves on by one, the stride between neighbours changes), and "
      "warm-up rounds are dropped.\n",
      bench::kQuietMs);
  for (const std::string& note : report.notes) std::printf("- %s\n", note.c_str());
}

// The options that take a path or a word, by their names; `path` marks the paths.
struct NamedOption {
  const char* name;
  std::string Options::*value;
  bool path;
};

constexpr NamedOption kNamedOptions[] = {
    {"--kestro", &Options::kestro, true},
    {"--reference", &Options::reference, true},
    {"--reference-shared", &Options::referenceShared, true},
    {"--reference-terminfo", &Options::referenceTerminfo, true},
    {"--reference-locale", &Options::referenceLocale, true},
    {"--reference-answer", &Options::referenceAnswer, true},
    {"--dialog", &Options::dialog, true},
    {"--whiptail", &Options::whiptail, true},
    {"--strace", &Options::strace, true},
    {"--time", &Options::timeTool, true},
    {"--work", &Options::work, true},
    {"--only", &Options::only, false},
};

// Every program is started in a directory of its own: a path relative to the benchmark's own
// directory is made absolute, and one that names no program ends the benchmark with the reason.
bool MakeProgramsAbsolute(Options& options) {
  for (const NamedOption& option : kNamedOptions) {
    std::string& path = options.*option.value;
    if (!option.path || path.empty()) continue;
    char* resolved = realpath(path.c_str(), nullptr);
    const bool isWork = option.value == &Options::work;
    if (resolved == nullptr || (!isWork && access(resolved, X_OK) != 0)) {
      std::fprintf(stderr, "kestro_bench: %s %s: %s\n", option.name, path.c_str(),
                   resolved == nullptr ? "no such file" : "not a program that can be run");
      std::free(resolved);
      return false;
    }
    path = resolved;
    std::free(resolved);
  }
  return true;
}

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const std::string value = argv[i + 1];
    bool known = false;
    for (const NamedOption& option : kNamedOptions) {
      if (name != option.name) continue;
      options.*option.value = value;
      known = true;
    }
    if (name == "--runs") {
      options.runs = std::atoi(value.c_str());
      known = true;
    }
    if (!known) return false;
  }
  if (options.runs < 5) options.runs = 5;
  return MakeProgramsAbsolute(options) && !options.kestro.empty() && !options.reference.empty() &&
         !options.referenceShared.empty() && !options.referenceTerminfo.empty() &&
         !options.referenceLocale.empty() && !options.referenceAnswer.empty() &&
         !options.work.empty();
}

// The search and the keys need the directory of 100,000 files, made once for both.
void MeasureBigDirectory(const Options& options, const bench::Fixture& fixture,
                         Report& report) {
  if (!bench::Runs(options, "directory") && !bench::Runs(options, "keys") &&
      !bench::Runs(options, "listmemory"))
    return;
  bench::Progress("creating the 100,000-file directory");
  // vorlix.cnf is the directory's 100,000th file.
  if (!bench::MakeFiles(fixture.big, bench::kBigDirectoryFiles - 1)) {
    report.notes.push_back("The 100,000-file directory could not be made; no directory figures.");
  } else {
    if (bench::Runs(options, "directory")) bench::MeasureSearch(options, fixture, report);
    if (bench::Runs(options, "keys")) bench::MeasureKeys(options, fixture, report);
    if (bench::Runs(options, "listmemory"))
      bench::MeasureListMemory(options, fixture.big, "100,000 names", report);
  }
  bench::RemoveFiles(fixture.big, bench::kBigDirectoryFiles - 1);
}

// The list's memory once more in a directory ten times as large.
void MeasureHugeDirectory(const Options& options, Report& report) {
  if (!bench::Runs(options, "listmemory")) return;
  bench::Progress("creating the 1,000,000-file directory");
  const std::string huge = options.work + "/huge";
  const std::size_t files = 10 * bench::kBigDirectoryFiles - 1;
  if (mkdir(huge.c_str(), 0755) != 0 ||
      !bench::WriteFile(huge + "/vorlix.cnf", "read x;:\r\nread x;:\r\nread x;:\r\n") ||
      !bench::MakeFiles(huge, files)) {
    report.notes.push_back("The 1,000,000-file directory could not be made; no figures for it.");
  } else {
    bench::MeasureListMemory(options, huge, "1,000,000 names", report);
  }
  bench::RemoveFiles(huge, files);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (argc % 2 == 0 || !ParseOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: kestro_bench --kestro PATH --reference PATH --reference-shared PATH "
                 "--reference-terminfo PATH --reference-locale PATH --reference-answer PATH "
                 "--work DIR [--dialog PATH] [--whiptail PATH] [--strace PATH] [--time PATH] "
                 "[--runs N] [--only SECTION,...]\n");
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  bench::Fixture fixture;
  if (!bench::MakeFixture(options, fixture)) {
    std::fprintf(stderr, "kestro_bench: cannot set up %s\n", options.work.c_str());
    return 1;
  }
  Report report;
  bench::Progress("bytes and write() calls");
  const bench::WriteCounts counts = bench::CountWrites(options, fixture);
  if (bench::Runs(options, "start")) bench::MeasureStart(options, fixture, report);
  bench::ReportWrites(counts, options, report);
  if (bench::Runs(options, "modes")) bench::MeasureColourModes(options, fixture, report);
  if (bench::Runs(options, "screens")) bench::MeasureScreens(options, fixture, report);
  if (bench::Runs(options, "escape")) bench::MeasureEscape(options, fixture, report);
  if (bench::Runs(options, "tool")) bench::MeasureChildMemory(options, fixture, report);
  if (bench::Runs(options, "session")) bench::MeasureSessionPeak(options, fixture, report);
  if (bench::Runs(options, "idle")) bench::MeasureIdle(options, fixture, report);
  MeasureBigDirectory(options, fixture, report);
  MeasureHugeDirectory(options, report);
  if (bench::Runs(options, "list")) bench::MeasureListMoves(options, fixture, report);
  if (bench::Runs(options, "sessions")) {
    bench::MeasureScrollSteps(options, fixture, report);
    bench::MeasureScriptedSessions(options, fixture, report);
  }
  if (bench::Runs(options, "dosbox")) bench::MeasureDosBoxCompile(options, report);
  PrintReport(report);
  if (!report.failures.empty()) {
    for (const std::string& failure : report.failures) {
      std::fprintf(stderr, "kestro_bench: not measured: %s\n", failure.c_str());
    }
    return 1;
  }
  return 0;
}
