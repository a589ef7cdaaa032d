// Memory with the file list open: Kestro's peak resident set once the "*.*" list of a large
// directory is drawn, in every colour mode and in a UTF-8 and the C locale, and where the
// resident pages are: private, or pages of which mapped files.
#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "sections.h"

namespace bench {

namespace {

// A label for the report and the environment entries that select the case. Colour modes and
// locales share this type, so that one session can take the entries of one of each.
struct ModeCase {
  const char* name;
  std::vector<std::string> env;
};

const ModeCase kModes[] = {
    {"16 colours", {"TERM=xterm"}},
    {"256 colours", {"TERM=xterm-256color"}},
    {"direct colour", {"COLORTERM=truecolor"}},
    {"monochrome", {"NO_COLOR=1"}},
};

// The first case adds no variables, so its sessions keep the locale they get without an override.
const ModeCase kLocales[] = {
    {"UTF-8 locale (C.UTF-8)", {}},
    {"C locale", {"LANG=C", "LC_ALL=C"}},
};

// The resident KiB of each mapped file by its name, from /proc/PID/smaps, and of the locale's
// files (its categories and character set converters) together.
struct Residency {
  // Keyed by the name without its directory, so files of the same name in different directories
  // are added together.
  std::map<std::string, long long> byName;
  // A separate sum of sizes that byName holds as well; adding the two would count the locale's
  // files twice.
  long long localeKiB = 0;
};

// Reads smaps as blocks: a header line sets the current file, and the Rss line after it is
// credited to that file. If smaps cannot be opened, the loop never runs and the result is empty.
Residency FileResidency(pid_t pid) {
  Residency files;
  bool locale = false;
  std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
  std::string line, path;
  while (std::getline(smaps, line)) {
    if (line.empty()) continue;
    if (line.compare(0, 4, "Rss:") == 0) {
      // The conversion skips the padding and stops at the unit, so "Rss:     120 kB" gives 120.
      const long long kib = std::atoll(line.c_str() + 4);
      // The path is empty for anonymous memory and for entries such as [heap], which are therefore
      // left out.
      if (!path.empty()) files.byName[path] += kib;
      if (locale) files.localeKiB += kib;
      continue;
    }
    // A mapping's header: address range, permissions, offset, device, inode, path.
    if (line.find('-') < line.find(' ') && line.find(':') > line.find(' ')) {
      // The earlier header fields hold no slash, so the first one starts the path. Detail lines
      // such as "Size: 4 kB" do not get here, as their colon comes before the first space.
      const std::size_t slash = line.find('/');
      path = slash == std::string::npos ? "" : line.substr(slash);
      // Has to be tested before the path is cut to its last part:
      // "/usr/lib/locale/C.utf8/LC_CTYPE" becomes "LC_CTYPE", which no longer shows the directory.
      locale = path.find("/locale/") != std::string::npos ||
               path.find("/gconv/") != std::string::npos;
      const std::size_t cut = path.rfind('/');
      if (cut != std::string::npos) path = path.substr(cut + 1);
    }
  }
  return files;
}

// The figures of one colour mode in one locale, gathered over the rounds.
struct ListMemory {
  std::vector<ProcSample> samples;
  Residency files;  // of the last session
  bool ok = true;
};

// Runs one fresh session and adds its figures to memory. Warm-up rounds leave samples and files as
// they were, but a failure in one still clears memory.ok.
void OpenListAndSample(const Options& options, const std::string& directory,
                       const ModeCase& mode, const ModeCase& locale, ListMemory& memory,
                       bool kept) {
  SpawnOptions spawn = KestroIn(options, directory);
  // The mode's entries replace the whole list in spawn.env; the locale's are appended to them.
  spawn.env = mode.env;
  spawn.env.insert(spawn.env.end(), locale.env.begin(), locale.env.end());
  PtySession session;
  bool ok = Spawn(spawn, session) && WaitMenuReady(session);
  const std::size_t mark = session.output.size();
  if (ok) Send(session, "8");
  // The list's first name, the directory's first in list order.
  ok = ok && ReadUntilContains(session, "f000000.txt", mark, kLongWaitMs);
  Settle(session);
  // This sample and the smaps reading below both need the process alive, so Stop comes last.
  const ProcSample sample = SampleProcess(session.pid);
  ok = ok && sample.ok;
  if (ok && kept) {
    memory.samples.push_back(sample);
    memory.files = FileResidency(session.pid);
  }
  memory.ok = memory.ok && ok;
  Stop(session);
}

std::string LargestFiles(const Residency& files) {
  std::vector<std::pair<long long, std::string>> sorted;
  // The size goes first in the pair so that sorting orders by it; names only break ties.
  for (const auto& [name, kib] : files.byName) sorted.push_back({kib, name});
  // Sorting through reverse iterators puts the largest first.
  std::sort(sorted.rbegin(), sorted.rend());
  std::string text;
  for (std::size_t i = 0; i < sorted.size() && i < 4; ++i) {
    text += (i == 0 ? "" : ", ") + sorted[i].second + " " + std::to_string(sorted[i].first) +
            " KiB";
  }
  return text + "; the locale's files " + std::to_string(files.localeKiB) + " KiB in all";
}

}  // namespace

void MeasureListMemory(const Options& options, const std::string& directory,
                       const char* label, Report& report) {
  Progress("memory with the list open");
  const std::size_t modes = std::size(kModes);
  // One flat table, locale by locale. With 4 modes and 2 locales it has 8 entries, and step 6 is
  // mode 6 % 4 = 2, direct colour, in locale 6 / 4 = 1, the C locale.
  std::vector<ListMemory> figures(modes * std::size(kLocales));
  const RoundPlan plan{1, 3};
  RunRounds(plan, figures.size(), [&](std::size_t step, int, bool kept) {
    OpenListAndSample(options, directory, kModes[step % modes], kLocales[step / modes],
                      figures[step], kept);
  });
  // Each locale gets one row, judged by its worst colour mode, with the medians of all modes
  // listed beside it.
  for (std::size_t l = 0; l < std::size(kLocales); ++l) {
    std::string each;
    double worst = 0;
    std::size_t worstMode = 0;
    bool ok = true;
    for (std::size_t m = 0; m < modes; ++m) {
      const ListMemory& memory = figures[l * modes + m];
      const MemoryMedians medians = MedianMemory(memory.samples);
      // Without a kept sample there is no median to judge, so an empty set counts as a failure
      // too.
      ok = ok && memory.ok && !memory.samples.empty();
      if (m != 0) each += ", ";
      each += kModes[m].name;
      each += " " + Format("%.0f", medians.hwmKiB);
      // The strict comparison keeps the earlier mode on a tie, and worstMode stays 0 if no median
      // is above zero.
      if (medians.hwmKiB > worst) {
        worst = medians.hwmKiB;
        worstMode = m;
      }
    }
    const ListMemory& worstCase = figures[l * modes + worstMode];
    const MemoryMedians worstMedians = MedianMemory(worstCase.samples);
    const std::string why =
        !ok ? std::string("A session did not show its list.")
            : "In " + std::string(kModes[worstMode].name) + ", " +
                  Format("%.0f KiB", worstMedians.anonKiB) + " of the resident pages were " +
                  "private and " + Format("%.0f KiB", worstMedians.fileKiB) + " pages of " +
                  "mapped files, the largest " + LargestFiles(worstCase.files) + ".";
    report.rows.push_back({std::string("Peak resident memory (VmHWM) with the \"*.*\" list of ") +
                               label + " open, " + kLocales[l].name +
                               ", the largest of the colour modes",
                           KiB(static_cast<long long>(worst)) + " (" + each + ")", "—", "—",
                           "≤ 2 MiB", YesNo(ok && worst <= kMemoryTargetKiB), why});
    Limit(report, worst, kMemoryTargetKiB, "KiB");
    if (!ok) NotMeasured(report, "a session did not show its list");
  }
  report.notes.push_back(
      std::string("Memory with the list open (") + label + "): a fresh Kestro in each colour " +
      "mode and locale, key 8 and the list drawn, then VmHWM from /proc/PID/status and each " +
      "mapped file's resident pages from /proc/PID/smaps; medians of " +
      std::to_string(plan.kept) + " rounds after " + std::to_string(plan.warmUps) +
      ", every case once a round in an order that changes from round to round.");
}

}  // namespace bench
