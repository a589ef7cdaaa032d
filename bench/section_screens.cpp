// The first screen on other terminals and at other sizes: a terminal that answers the colour
// questions and one that answers nothing, TERM=linux, LANG=C, a LANG whose locale is not
// installed, and the first frame at four sizes against a floor that writes the same bytes.
#include <string>
#include <string_view>

#include "sections.h"

namespace bench {

namespace {

// One start until the main screen is complete (the menu's last item there and then a quiet
// terminal), the terminal answering each question as it comes where it answers.
struct ScreenRun {
  bool ok = false;
  long long bytes = 0;       // everything the terminal received until the screen was complete
  double completeMs = 0;     // start to the last byte of the complete screen
  double firstFrameMs = 0;   // start to the end of the burst that brought the title
  int answers = 0;           // questions answered
};

// What the answering terminal says it shows: 256 colours, or direct colour besides.
enum class Shows { nothing, colours256, direct };

// What an xterm answers to a capability asked by XTGETTCAP (the name in hexadecimal): 256
// colours for Co and colors, 8/8/8 for RGB where it shows direct colour; 0+r for a name it lacks.
std::string CapabilityAnswer(const std::string& hexName, Shows shows) {
  std::string value;
  if (hexName == "436f" || hexName == "636f6c6f7273") value = "323536";
  if (hexName == "524742" && shows == Shows::direct) value = "382F382F38";
  if (value.empty()) return "\x1bP0+r" + hexName + "\x1b\\";
  return "\x1bP1+r" + hexName + "=" + value + "\x1b\\";
}

// The answer to the question that starts at `at`, and where the question ends; empty when no
// question this terminal answers starts there (`end` npos: one has begun but not ended yet).
std::string AnswerAt(const std::string& output, std::size_t at, std::size_t& end, Shows shows) {
  const auto starts = [&](const char* text) { return output.compare(at, std::string(text).size(), text) == 0; };
  if (starts("\x1bP+q")) {
    const std::size_t close = output.find("\x1b\\", at);
    if (close == std::string::npos) {
      end = std::string::npos;  // the rest has not come yet
      return "";
    }
    end = close + 2;
    std::string answer;
    std::string names = output.substr(at + 4, close - at - 4);
    for (std::size_t from = 0; from <= names.size();) {
      const std::size_t semicolon = names.find(';', from);
      answer += CapabilityAnswer(names.substr(from, semicolon - from), shows);
      if (semicolon == std::string::npos) break;
      from = semicolon + 1;
    }
    return answer;
  }
  if (starts("\x1bP$qm\x1b\\")) {
    end = at + 7;
    // A terminal without direct colour drops the colour it was given.
    return shows == Shows::direct ? "\x1bP1$r0;48:2::1:2:3m\x1b\\" : "\x1bP1$r0m\x1b\\";
  }
  for (const char* attributes : {"\x1b[c", "\x1b[0c"}) {
    if (starts(attributes)) {
      end = at + std::string(attributes).size();
      return "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
    }
  }
  return "";
}

// Answers every question that arrived since `scanned`, in order, as an xterm would.
void AnswerQuestions(PtySession& session, std::size_t& scanned, int& answered, Shows shows) {
  for (std::size_t at = session.output.find('\x1b', scanned); at != std::string::npos;
       at = session.output.find('\x1b', at + 1)) {
    std::size_t end = 0;
    const std::string answer = AnswerAt(session.output, at, end, shows);
    if (answer.empty()) {
      // A question cut off at the end of what came so far is read again with the rest.
      if (end == std::string::npos || session.output.size() - at < 8) {
        scanned = at;
        return;
      }
      scanned = at + 1;
      continue;
    }
    Send(session, answer);
    ++answered;
    scanned = end;
    at = end - 1;
  }
  scanned = session.output.size();
}

ScreenRun RunToCompleteScreen(const SpawnOptions& spawn, Shows answers) {
  ScreenRun run;
  PtySession session;
  if (!Spawn(spawn, session)) return run;
  const std::int64_t deadline = session.startNs + static_cast<std::int64_t>(kLongWaitMs) * 1000000;
  std::size_t scanned = 0;
  while (!session.closed && NowNs() < deadline) {
    ReadFor(session, 1);
    if (answers != Shows::nothing) AnswerQuestions(session, scanned, run.answers, answers);
    if (session.chunks.empty()) continue;
    const std::int64_t lastNs = session.chunks.back().ns;
    if (Contains(session, kMenuMarker, 0) && NowNs() - lastNs >= kQuietMs * 1000000LL) {
      run.ok = true;
      break;
    }
  }
  // The end of the title's burst: the last read before the first quiet gap after the title.
  const bool titleSeen = Contains(session, kTitleMarker, 0);
  if (titleSeen) {
    std::size_t received = 0;
    std::size_t titleAt = session.output.find(kTitleMarker);
    std::int64_t end = 0;
    for (const Chunk& chunk : session.chunks) {
      received += chunk.bytes;
      if (received <= titleAt) continue;
      if (end != 0 && chunk.ns - end >= kQuietMs * 1000000LL) break;
      end = chunk.ns;
    }
    run.firstFrameMs = NsToMs(end - session.startNs);
  }
  if (run.ok) {
    run.bytes = static_cast<long long>(session.output.size());
    run.completeMs = NsToMs(session.chunks.back().ns - session.startNs);
  }
  run.ok = run.ok && titleSeen;
  Stop(session);
  return run;
}

// A terminal type or locale and the environment that selects it.
struct ScreenCase {
  const char* name;
  std::vector<std::string> env;
  Shows answers;
  // The case it is held against (its own index for none): the same colours asked for nothing.
  std::size_t likeFor;
};

// Each answering terminal is held against the terminal type that gives the same colours without
// a question, so that the bytes compare like with like.
const ScreenCase kScreenCases[] = {
    {"TERM=xterm-256color (asks nothing)", {"TERM=xterm-256color"}, Shows::nothing, 0},
    {"TERM=xterm on a terminal that answers it shows 256 colours", {"TERM=xterm"}, Shows::colours256, 0},
    {"TERM=xterm-256color with COLORTERM=truecolor (asks nothing)",
     {"TERM=xterm-256color", "COLORTERM=truecolor"}, Shows::nothing, 2},
    {"TERM=xterm on a terminal that answers it shows direct colour", {"TERM=xterm"}, Shows::direct, 2},
    {"TERM=xterm on a terminal that answers nothing", {"TERM=xterm"}, Shows::nothing, 0},
    {"TERM=linux", {"TERM=linux"}, Shows::nothing, 0},
    {"LANG=C", {"LANG=C", "LC_ALL=", "LC_CTYPE="}, Shows::nothing, 0},
    {"a LANG whose locale is not installed (xx_YY.UTF-8)", {"LANG=xx_YY.UTF-8", "LC_ALL=", "LC_CTYPE="},
     Shows::nothing, 0},
};

struct ScreenFigures {
  std::vector<double> bytes, completeMs, firstFrameMs;
  int answers = 0;
  bool failed = false;
};

std::string ReferenceText(const ScreenFigures& like, const ScreenCase& likeCase) {
  return Format("%.0f B, ", Median(like.bytes)) + Ms(Median(like.completeMs)) + " (" +
         std::string(likeCase.name, std::string_view(likeCase.name).find(" (")) + ")";
}

// The answering terminal's first complete screen, held against the same colours asked for
// nothing: within 5 % of its bytes.
void AddAnsweringRow(const ScreenCase& screenCase, const ScreenFigures& f, const ScreenFigures& like,
                     Report& report) {
  const double bytes = Median(f.bytes);
  const double likeBytes = Median(like.bytes);
  const ScreenCase& likeCase = kScreenCases[screenCase.likeFor];
  report.rows.push_back({std::string("First complete main screen, ") + screenCase.name,
                         Format("%.0f B, ", bytes) + Ms(Median(f.completeMs)), ReferenceText(like, likeCase),
                         Ratio(bytes, likeBytes), "≤ 1.05x the bytes of the same colours asked for nothing",
                         YesNo(bytes <= 1.05 * likeBytes),
                         std::to_string(f.answers) + " questions answered in the last run; the " +
                             "bytes include the questions."});
  Limit(report, bytes, 1.05 * likeBytes, "B");
  if (f.answers == 0 && !f.failed) NotMeasured(report, "Kestro asked the answering terminal nothing it answers");
}

void AddScreenRows(const std::vector<ScreenFigures>& figures, Report& report) {
  const ScreenFigures& plain = figures[0];
  const double plainBytes = Median(plain.bytes);
  const double plainFrameMs = Median(plain.firstFrameMs);
  for (std::size_t i = 1; i < figures.size(); ++i) {
    const ScreenCase& screenCase = kScreenCases[i];
    const ScreenFigures& f = figures[i];
    const ScreenFigures& like = figures[screenCase.likeFor];
    const double bytes = Median(f.bytes);
    const std::string figure = Format("%.0f B, ", bytes) + Ms(Median(f.completeMs));
    const std::size_t firstRow = report.rows.size();
    if (screenCase.answers != Shows::nothing) {
      AddAnsweringRow(screenCase, f, like, report);
    } else if (screenCase.likeFor == i) {
      continue;  // a reference of its own, shown in the rows held against it
    } else {
      if (std::string_view(screenCase.name).find("answers nothing") != std::string_view::npos) {
        const double frameMs = Median(f.firstFrameMs);
        report.rows.push_back({std::string("Start to first frame, ") + screenCase.name, Ms(frameMs),
                               Ms(plainFrameMs) + " (TERM=xterm-256color, which asks nothing)",
                               Ratio(frameMs, plainFrameMs), "—", "—",
                               "What the wait for answers that never come costs: the first frame " +
                                   std::string("goes out when the program's bound ends.")});
      }
      report.rows.push_back({std::string("Complete main screen, ") + screenCase.name, figure,
                             ReferenceText(like, kScreenCases[screenCase.likeFor]), Ratio(bytes, plainBytes),
                             "—", "—", ""});
    }
    if (f.failed || like.failed) {
      NotMeasuredSince(report, firstRow, "a start did not show the complete main screen");
    }
  }
}

// The first frame at a size against the floor that writes the same bytes at the same size.
struct SizeCase {
  int columns, rows;
  std::string screenFile;
  std::vector<double> kestroMs, floorMs;
  long long bytes = 0;
  bool failed = false;
};

// The first frame's bytes as Kestro wrote them at the size (as the pty gave them without a
// tracer), for the floor to write.
bool CaptureFirstFrame(const Options& options, const Fixture& fixture, SizeCase& size) {
  SpawnOptions spawn = KestroIn(options, fixture.small);
  spawn.columns = size.columns;
  spawn.rows = size.rows;
  const bool traced = !options.strace.empty();
  if (traced) spawn = Traced(options, fixture.traceLog, spawn);
  PtySession session;
  const std::int64_t startUs = RealtimeUs();
  if (!Spawn(spawn, session)) return false;
  const Burst frame = ReadBurst(session, kQuietMs, kLongWaitMs);
  const std::int64_t frameUs = RealtimeUs();
  const bool ok = frame.ok && Contains(session, kTitleMarker, frame.offset);
  EndSession(session, traced);
  std::vector<WriteCall> calls;
  std::string bytes = session.output.substr(frame.offset, frame.bytes);
  if (traced && ReadWriteCalls(fixture.traceLog, calls)) bytes = TallyWrites(calls, startUs, frameUs).data;
  size.bytes = static_cast<long long>(frame.bytes);
  return ok && !bytes.empty() && WriteFile(size.screenFile, bytes);
}

// Start to the end of the first burst, which must hold the title.
bool TimeFirstBurst(const SpawnOptions& spawn, double& ms) {
  PtySession session;
  if (!Spawn(spawn, session)) return false;
  const Burst first = ReadBurst(session, kQuietMs, kLongWaitMs);
  ms = NsToMs(first.lastNs - session.startNs);
  const bool ok = first.ok && Contains(session, kTitleMarker, first.offset);
  Stop(session);
  return ok;
}

void MeasureSizes(const Options& options, const Fixture& fixture, Report& report) {
  std::vector<SizeCase> sizes = {{80, 24, "", {}, {}}, {120, 40, "", {}, {}}, {200, 60, "", {}, {}},
                                 {300, 100, "", {}, {}}};
  for (SizeCase& size : sizes) {
    size.screenFile = options.work + "/first-frame-" + std::to_string(size.columns) + "x" +
                      std::to_string(size.rows) + ".bin";
    size.failed = !CaptureFirstFrame(options, fixture, size);
  }
  const RoundPlan plan{options.warmUps, 3 * options.runs};
  RunRounds(plan, 2 * sizes.size(), [&](std::size_t step, int, bool kept) {
    SizeCase& size = sizes[step / 2];
    if (size.failed) return;
    const bool isKestro = step % 2 == 0;
    SpawnOptions spawn = isKestro ? KestroIn(options, fixture.small) : Floor(options.reference, fixture);
    if (!isKestro) spawn.argv = {options.reference, size.screenFile};
    spawn.columns = size.columns;
    spawn.rows = size.rows;
    double ms = 0;
    if (!TimeFirstBurst(spawn, ms)) size.failed = true;
    if (kept) (isKestro ? size.kestroMs : size.floorMs).push_back(ms);
  });
  for (const SizeCase& size : sizes) {
    const double kestroMs = Median(size.kestroMs);
    const double floorMs = Median(size.floorMs);
    const std::string at = std::to_string(size.columns) + "x" + std::to_string(size.rows);
    report.rows.push_back({"Start to first frame at " + at + " (" + std::to_string(size.bytes) + " B)",
                           Ms(kestroMs), Ms(floorMs) + " (floor writing the same bytes)",
                           Ratio(kestroMs, floorMs), "≤ 1.2x floor", YesNo(kestroMs <= 1.2 * floorMs),
                           "The rounds' own ratios: " +
                               SpreadText(SpreadOf(PairedRatios(size.kestroMs, size.floorMs)), "%.2fx") + "."});
    Limit(report, kestroMs, 1.2 * floorMs, "ms");
    if (size.failed) NotMeasured(report, "a start at " + at + " did not show its first frame");
  }
  report.notes.push_back(
      "Sizes: Kestro's first frame at each size is captured once (as written, from the trace "
      "where there is one) and written by the floor at the same size; then " +
      std::to_string(plan.kept) + " rounds after " + std::to_string(plan.warmUps) +
      " time both to the end of their first burst, medians.");
}

}  // namespace

void MeasureScreens(const Options& options, const Fixture& fixture, Report& report) {
  Progress("the first screen on other terminals, locales and sizes");
  std::vector<ScreenFigures> figures(std::size(kScreenCases));
  const RoundPlan plan{1, options.runs};
  RunRounds(plan, figures.size(), [&](std::size_t step, int, bool kept) {
    const ScreenCase& screenCase = kScreenCases[step];
    SpawnOptions spawn = KestroIn(options, fixture.small);
    spawn.env = screenCase.env;
    const ScreenRun run = RunToCompleteScreen(spawn, screenCase.answers);
    ScreenFigures& f = figures[step];
    if (!run.ok) f.failed = true;
    if (!kept || !run.ok) return;
    f.bytes.push_back(static_cast<double>(run.bytes));
    f.completeMs.push_back(run.completeMs);
    f.firstFrameMs.push_back(run.firstFrameMs);
    f.answers = run.answers;
  });
  AddScreenRows(figures, report);
  report.notes.push_back(
      "Other terminals: each case starts Kestro in the small directory with the environment its "
      "row names, " + std::to_string(plan.kept) + " rounds after " + std::to_string(plan.warmUps) +
      ", medians. The screen is complete once the menu's last item is there and the terminal has "
      "been quiet for " + std::to_string(kQuietMs) + " ms; its bytes are everything the terminal "
      "received until then (the pty's side). The answering terminal answers as an xterm does, "
      "each question in order as soon as the driver reads it: XTGETTCAP Co 256, RGB 8/8/8 where it "
      "shows direct colour (else not known), DECRQSS of SGR with the probe colour kept where it "
      "shows direct colour (else dropped), and the device attributes; each is held against the "
      "terminal type that gives the same colours without a question.");
  MeasureSizes(options, fixture, report);
}

}  // namespace bench
