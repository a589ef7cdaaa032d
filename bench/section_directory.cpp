// Directory: the file list's search timed in-process beside loops over the same directory.
#include <string>

#include "directory_bench.h"
#include "sections.h"

namespace bench {

// One TimeDirectorySearch call supplies all the figures; the rest of the function sets them
// against their bounds and turns them into rows, limits and a note. The times therefore come from
// the same rounds, which is what makes their ratios and differences meaningful.
void MeasureSearch(const Options& options, const Fixture& fixture, Report& report) {
  Progress("directory search");
  // The in-process search is cheap: two more rounds than the usual.
  const int runs = options.runs + 2;
  const DirectoryTimes times = TimeDirectorySearch(fixture.big, options.warmUps, runs);
  const std::string readdirText = Ms(times.readdirMs) + " (readdir loop)";
  // Speed alone does not pass: the search must also return exactly 250 names. With a matching loop
  // of 40 ms the bound is 50 ms, so 48 ms and 250 names pass, while 48 ms and 249 names do not.
  const bool allMet = times.allMs <= 1.25 * times.matchingMs && times.allCount == 250;
  report.rows.push_back(
      {"Search \"*.*\" in 100,000 files (sorted, the first 250 kept)",
       Ms(times.allMs) + ", " + std::to_string(times.allCount) + " names",
       Ms(times.matchingMs) + " (readdir loop that keeps the first " +
           std::to_string(times.keptCount) + " names of the same order" +
           (times.sameNames ? ", the same names" : ", other names than the search: a fault") + ")",
       Ratio(times.allMs, times.matchingMs), "≤ 1.25x that loop", YesNo(allMet),
       Format("The search took %.2f ms more than the loop", times.allMs - times.matchingMs) +
           " (medians of the same rounds)."});
  // Limit gets the time and its bound; the count of names enters through allMet above.
  Limit(report, times.allMs, 1.25 * times.matchingMs, "ms");
  // With no match nothing is kept or sorted, so the plain readdir loop is the yardstick here, not
  // the matching one. A readdir loop of 20 ms allows 25 ms, and a single name found turns the
  // answer to no.
  report.rows.push_back({"Search \"*.slt\" in 100,000 files (no match: the full scan)",
                         Ms(times.noneMs) + ", " + std::to_string(times.noneCount) + " names",
                         readdirText, Ratio(times.noneMs, times.readdirMs), "≤ 1.25x readdir",
                         YesNo(times.noneMs <= 1.25 * times.readdirMs && times.noneCount == 0),
                         Format("The search took %.2f ms more than the plain loop, which tests "
                                "no mask and no type",
                                times.noneMs - times.readdirMs) +
                             "."});
  Limit(report, times.noneMs, 1.25 * times.readdirMs, "ms");
  // This row is there for comparison: it has no target, no verdict and no Limit call.
  report.rows.push_back({"std::filesystem loop over the same directory (not Kestro)",
                         Ms(times.filesystemMs), readdirText,
                         Ratio(times.filesystemMs, times.readdirMs), "—", "—", ""});
  // The text takes the local runs, not options.runs, so the two extra rounds are counted in what
  // the reader is told.
  report.notes.push_back(
      "Directory: the search is timed in-process (the program's own search code), with a warm "
      "directory cache, " + std::to_string(options.warmUps) + " warm-up and " +
      std::to_string(runs) + " kept rounds, medians; each round reads the " +
      std::to_string(times.entries) + " entries five times back to back, in an order that " +
      "changes from round to round: a plain readdir loop (" + Ms(times.readdirMs) + "), a " +
      "readdir loop that skips hidden names, tests \"*.*\" and the entry type as the search " +
      "does and keeps the first " + std::to_string(times.keptCount) + " names of the list " +
      "order in a heap, sorted at the end (" + Ms(times.matchingMs) + "), the \"*.*\" search, " +
      "which keeps the first 250 of the same order (" + Ms(times.allMs) + "), the \"*.slt\" " +
      "search (" + Ms(times.noneMs) + ") and a std::filesystem loop (" +
      Ms(times.filesystemMs) + ").");
}

}  // namespace bench
