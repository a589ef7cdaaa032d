// Sessions beside whiptail and dialog: the scroll step of a list of names of random lengths, and
// a scripted session's total bytes (main screen, open list, 10 moves, PgDn, ESC, exit) with its
// time on a 9600 baud line, in each colour mode. The peers show the same names as a menu of
// their own with as many lines in view, started from a shell as a script would start them.
#include <algorithm>
#include <set>
#include <string>

#include "sections.h"

namespace bench {

namespace {

constexpr long long kScrollTargetBytes = 160;
constexpr int kScrollSteps = 7;
constexpr int kSessionMoves = 10;
// A key that may leave the screen as it is gets this long for an answer.
constexpr int kMaybeQuietMs = 400;
// One byte on an asynchronous line: a start bit, eight data bits and a stop bit.
constexpr double kBaud = 9600;
constexpr double kBitsPerByte = 10;
// The end of the prompt the main screen shows after ESC in the list.
constexpr char kListPromptMarker[] = "Menu---";

enum class Program { kestro, whiptail, dialog };

const char* NameOf(Program program) {
  switch (program) {
    case Program::kestro:
      return "Kestro";
    case Program::whiptail:
      return "whiptail";
    default:
      return "dialog";
  }
}

struct Mode {
  const char* name;
  std::vector<std::string> env;
  bool pageDown = true;  // the terminal has a PgDn key (a VT100 has none)
};

const Mode kScrollModes[] = {
    {"16 colours, TERM=xterm", {"TERM=xterm"}},
    {"256 colours, TERM=xterm-256color", {"TERM=xterm-256color"}},
    {"monochrome, NO_COLOR=1 TERM=vt100", {"NO_COLOR=1", "TERM=vt100"}},
};

const Mode kSessionModes[] = {
    {"16 colours, TERM=xterm", {"TERM=xterm"}},
    {"256 colours, TERM=xterm-256color", {"TERM=xterm-256color"}},
    {"direct colour, COLORTERM=truecolor", {"COLORTERM=truecolor"}},
    {"monochrome, NO_COLOR=1 TERM=vt100, no PgDn", {"NO_COLOR=1", "TERM=vt100"}, false},
};

std::vector<Program> Programs(const Options& options) {
  std::vector<Program> programs = {Program::kestro};
  if (!options.whiptail.empty()) programs.push_back(Program::whiptail);
  if (!options.dialog.empty()) programs.push_back(Program::dialog);
  return programs;
}

const std::string& PathOf(const Options& options, Program program) {
  return program == Program::whiptail ? options.whiptail : options.dialog;
}

// The peer's menu of the list's names, tags only, with the list's lines in view.
std::vector<std::string> ListMenu(const Options& options, Program program,
                                  const Fixture& fixture) {
  std::vector<std::string> argv = {PathOf(options, program), "--output-fd", "3",
                                   program == Program::whiptail ? "--noitem" : "--no-items",
                                   "--menu", "Files", std::to_string(kListViewRows + 8), "50",
                                   std::to_string(kListViewRows)};
  for (const std::string& name : fixture.randomNames) {
    argv.push_back(name);
    if (program == Program::whiptail) argv.push_back("");  // the item, not shown
  }
  return argv;
}

// A shell that runs the peer as a script would: its menu of masks, the list, the menu again.
// The chosen tags go to a descriptor of their own, away from the terminal.
SpawnOptions PeerSession(const Options& options, Program program, const Fixture& fixture,
                         bool listOnly) {
  SpawnOptions masks = MaskMenu(PathOf(options, program), fixture.random);
  // whiptail would take the exit item's leading '-' for an option of its own.
  if (program == Program::whiptail) masks.argv.back() = " " + masks.argv.back();
  const std::vector<std::string> list = ListMenu(options, program, fixture);
  const auto quoted = [](const std::vector<std::string>& words, std::size_t from) {
    std::string line;
    for (std::size_t i = from; i < words.size(); ++i) line += " '" + words[i] + "'";
    return line;
  };
  const std::string menu =
      "'" + masks.argv[0] + "' --output-fd 3" + quoted(masks.argv, 1) + " 3>/dev/null";
  const std::string files = quoted(list, 0) + " 3>/dev/null";
  SpawnOptions spawn;
  spawn.workdir = fixture.random;
  spawn.argv = {"/bin/sh", "-c",
                listOnly ? "exec" + files : menu + ";" + files + ";" + menu};
  return spawn;
}

SpawnOptions StartOf(const Options& options, Program program, const Fixture& fixture,
                     const Mode& mode, bool listOnly) {
  SpawnOptions spawn = program == Program::kestro
                           ? KestroIn(options, fixture.random)
                           : PeerSession(options, program, fixture, listOnly);
  spawn.env = mode.env;
  return spawn;
}

// The longest of the names from `from` up to `to`: a text no other part of the screen holds.
const std::string& LongestOf(const Fixture& fixture, int from, int to) {
  const std::string* longest = &fixture.randomNames[static_cast<std::size_t>(from)];
  for (int i = from; i < to; ++i) {
    const std::string& name = fixture.randomNames[static_cast<std::size_t>(i)];
    if (name.size() > longest->size()) longest = &name;
  }
  return *longest;
}

// Brings the session to its list, its first name highlighted.
bool OpenList(Program program, const Fixture& fixture, PtySession& session) {
  const std::string& first = LongestOf(fixture, 0, kListViewRows);
  if (program == Program::kestro) {
    if (!WaitMenuReady(session)) return false;
    const std::size_t mark = session.output.size();
    Send(session, "8");
    const bool shown = ReadUntilContains(session, first, mark, kLongWaitMs);
    Settle(session);
    return shown;
  }
  // The peers' list: its text, then its buttons (dialog sets each tag's first letter apart).
  const std::size_t mark = session.output.size();
  const bool shown = ReadUntilContains(session, "Files", mark, kLongWaitMs) &&
                     ReadUntilContains(session, kDialogMarker, mark, kLongWaitMs);
  Settle(session);
  return shown;
}

// The bytes of a scroll step and what they did: the rows the cursor was placed on, and whether
// the terminal was asked to scroll (a scroll region, or lines inserted or deleted).
struct StepBytes {
  std::vector<double> bytes;
  std::vector<double> rows;
  bool scrolledByTerminal = false;
  bool ok = false;
};

bool AsksTerminalToScroll(const std::string& bytes) {
  for (std::size_t at = bytes.find("\x1b["); at != std::string::npos;
       at = bytes.find("\x1b[", at + 2)) {
    std::size_t end = at + 2;
    while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';'))
      ++end;
    if (end < bytes.size() && (bytes[end] == 'r' || bytes[end] == 'L' || bytes[end] == 'M' ||
                               bytes[end] == 'S' || bytes[end] == 'T') &&
        end > at + 2) {
      return true;
    }
  }
  return false;
}

double RowsPlaced(const std::string& bytes) {
  std::set<int> rows;
  for (std::size_t at = bytes.find("\x1b["); at != std::string::npos;
       at = bytes.find("\x1b[", at + 2)) {
    std::size_t end = at + 2;
    int row = 0;
    while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9')
      row = row * 10 + (bytes[end++] - '0');
    while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';'))
      ++end;
    if (end < bytes.size() && (bytes[end] == 'H' || bytes[end] == 'f')) rows.insert(row);
  }
  return static_cast<double>(rows.size());
}

// One session in the list: the Down keys that move inside the view, then the ones that scroll
// it, each scroll's answer kept.
void RunScrollSteps(const SpawnOptions& spawn, Program program, const Fixture& fixture,
                    StepBytes& steps, bool kept) {
  PtySession session;
  bool ok = Spawn(spawn, session) && OpenList(program, fixture, session);
  for (int move = 0; ok && move < kListViewRows - 1 + kScrollSteps; ++move) {
    Send(session, DownKey(session));
    const Burst answer = ReadBurst(session, kQuietMs, kLongWaitMs);
    ok = answer.ok;
    if (move < kListViewRows - 1 || !kept) continue;
    const std::string bytes = session.output.substr(answer.offset, answer.bytes);
    steps.bytes.push_back(static_cast<double>(answer.bytes));
    steps.rows.push_back(RowsPlaced(bytes));
    steps.scrolledByTerminal = steps.scrolledByTerminal || AsksTerminalToScroll(bytes);
  }
  // The scrolls brought in names below the first view: one of them at least came whole but
  // for its first letter (dialog sets that apart; a program that sends only the cells that
  // change may split the others).
  bool cameIn = false;
  for (int i = kListViewRows; i < kListViewRows + kScrollSteps; ++i) {
    const std::string& name = fixture.randomNames[static_cast<std::size_t>(i)];
    cameIn = cameIn ||
             (name.size() >= 5 && session.output.find(name.substr(1)) != std::string::npos);
  }
  ok = ok && cameIn;
  steps.ok = steps.ok && ok;
  Stop(session);
}

std::string StepText(const StepBytes& steps) {
  return Format("%.0f B", Median(steps.bytes));
}

}  // namespace

void MeasureScrollSteps(const Options& options, const Fixture& fixture, Report& report) {
  Progress("scroll steps beside whiptail and dialog");
  const std::vector<Program> programs = Programs(options);
  const std::size_t modes = std::size(kScrollModes);
  std::vector<StepBytes> figures(programs.size() * modes);
  for (StepBytes& steps : figures) steps.ok = true;
  const RoundPlan plan{1, std::max(3, options.runs / 3)};
  RunRounds(plan, figures.size(), [&](std::size_t step, int, bool kept) {
    const Program program = programs[step % programs.size()];
    const Mode& mode = kScrollModes[step / programs.size()];
    RunScrollSteps(StartOf(options, program, fixture, mode, true), program, fixture,
                   figures[step], kept);
  });
  for (std::size_t m = 0; m < modes; ++m) {
    const StepBytes& kestro = figures[m * programs.size()];
    std::string peers;
    double smallest = 0;
    for (std::size_t p = 1; p < programs.size(); ++p) {
      const StepBytes& peer = figures[m * programs.size() + p];
      if (!peers.empty()) peers += "; ";
      peers += StepText(peer);
      peers += " (";
      peers += NameOf(programs[p]);
      peers += ")";
      const double bytes = Median(peer.bytes);
      if (smallest == 0 || bytes < smallest) smallest = bytes;
    }
    const double bytes = Median(kestro.bytes);
    const bool targeted = m == 0;
    const std::string why =
        !kestro.ok ? std::string("A session did not see its list scroll.")
                   : Format("A step placed the cursor on %.0f rows", Median(kestro.rows)) +
                         (kestro.scrolledByTerminal
                              ? " and asked the terminal to scroll."
                              : " and never asked the terminal to scroll (no scroll region, "
                                "no lines inserted or deleted): every line of the view went "
                                "out again.");
    report.rows.push_back(
        {std::string("One scroll step of the file list, names of random lengths (") +
             kScrollModes[m].name + ")",
         StepText(kestro), peers.empty() ? "—" : peers, Ratio(bytes, smallest),
         targeted ? "≤ " + std::to_string(kScrollTargetBytes) + " B" : "—",
         targeted ? YesNo(kestro.ok && bytes <= kScrollTargetBytes) : "—", why});
    if (targeted) Limit(report, bytes, kScrollTargetBytes, "B");
    if (!kestro.ok) NotMeasured(report, "a session did not see its list scroll");
  }
  report.notes.push_back(
      "Scroll steps: the \"*.*\" list of " + std::to_string(fixture.randomNames.size()) +
      " names of one to 24 letters and an extension of none to three (a fixed seed), " +
      std::to_string(kListViewRows) + " in view; whiptail and dialog show the same names as a " +
      "menu of tags with as many lines in view. In each session " +
      std::to_string(kListViewRows - 1) + " Down keys move inside the view, then " +
      std::to_string(kScrollSteps) + " each scroll the list by one name; the figure is the " +
      "median of the scrolling answers' bytes, counted as the terminal receives them (the " +
      "pty's side), over " + std::to_string(plan.kept) + " rounds after 1, each running every " +
      "program in every mode in an order that changes from round to round. The ratio is " +
      "against the smaller of the peers.");
}

namespace {

// One scripted session from the start to the program's end; its bytes as the terminal
// receives them.
struct SessionRun {
  bool ok = false;
  double bytes = 0;
};

SessionRun RunScriptedSession(const SpawnOptions& spawn, Program program,
                              const Fixture& fixture, const Mode& mode) {
  SessionRun run;
  PtySession session;
  if (!Spawn(spawn, session)) return run;
  bool ok = true;
  if (program != Program::kestro) {
    // The menu of masks, then item 8 picked.
    ok = ReadUntilContains(session, kDialogMarker, 0, kLongWaitMs);
    Settle(session);
    Send(session, "8");
    ReadBurst(session, kQuietMs, kMaybeQuietMs);
    Send(session, "\r");
  }
  ok = ok && OpenList(program, fixture, session);
  for (int move = 0; ok && move < kSessionMoves; ++move) {
    Send(session, DownKey(session));
    ok = ReadBurst(session, kQuietMs, kLongWaitMs).ok;
  }
  // PgDn may leave the list as it is.
  if (mode.pageDown) {
    Send(session, "\x1b[6~");
    ReadBurst(session, kQuietMs, kMaybeQuietMs);
  }
  std::size_t mark = session.output.size();
  Send(session, "\x1b");
  if (program == Program::kestro) {
    // ESC leaves the list for the prompt on row 23; a key there brings the main screen back.
    ok = ok && ReadUntilContains(session, kListPromptMarker, mark, kLongWaitMs);
    Settle(session);
    mark = session.output.size();
    Send(session, " ");
  }
  ok = ok && ReadUntilContains(session, program == Program::kestro ? kMenuMarker : kDialogMarker,
                               mark, kLongWaitMs);
  Settle(session);
  Send(session, program == Program::kestro ? "x" : "\x1b");
  ok = ok && WaitExit(session, kLongWaitMs);
  run.ok = ok;
  run.bytes = static_cast<double>(session.output.size());
  Stop(session);
  return run;
}

std::string SessionText(double bytes) {
  return Format("%.0f B", bytes) + Format(" (%.2f s at 9600 baud)", bytes * kBitsPerByte / kBaud);
}

}  // namespace

void MeasureScriptedSessions(const Options& options, const Fixture& fixture, Report& report) {
  Progress("scripted sessions beside whiptail and dialog");
  const std::vector<Program> programs = Programs(options);
  const std::size_t modes = std::size(kSessionModes);
  std::vector<std::vector<double>> bytes(programs.size() * modes);
  std::set<std::string> failed;
  const RoundPlan plan{0, 3};
  RunRounds(plan, bytes.size(), [&](std::size_t step, int, bool) {
    const Program program = programs[step % programs.size()];
    const Mode& mode = kSessionModes[step / programs.size()];
    const SessionRun run =
        RunScriptedSession(StartOf(options, program, fixture, mode, false), program, fixture,
                           mode);
    if (!run.ok) failed.insert(std::string(NameOf(program)) + " (" + mode.name + ")");
    if (run.ok) bytes[step].push_back(run.bytes);
  });
  for (const std::string& which : failed)
    report.notes.push_back("A scripted session of " + which +
                           " did not reach every screen or did not end in time; only the "
                           "sessions that completed are counted.");
  for (std::size_t m = 0; m < modes; ++m) {
    const double kestro = Median(bytes[m * programs.size()]);
    std::string peers;
    double smallest = 0;
    for (std::size_t p = 1; p < programs.size(); ++p) {
      const std::vector<double>& runs = bytes[m * programs.size() + p];
      const double peer = Median(runs);
      if (!peers.empty()) peers += "; ";
      peers += runs.empty() ? std::string("no session completed") : SessionText(peer);
      peers += " (";
      peers += NameOf(programs[p]);
      peers += ")";
      if (!runs.empty() && (smallest == 0 || peer < smallest)) smallest = peer;
    }
    const bool kestroRan = !bytes[m * programs.size()].empty();
    report.rows.push_back({std::string("Scripted session, total bytes (") +
                               kSessionModes[m].name + ")",
                           kestroRan ? SessionText(kestro) : "no session completed", peers.empty() ? "—" : peers,
                           Ratio(kestro, smallest), "—", "—", ""});
    if (failed.count(std::string(NameOf(Program::kestro)) + " (" + kSessionModes[m].name + ")") != 0) {
      NotMeasured(report, "a scripted session of Kestro did not reach every screen or did not end in time");
    }
  }
  report.notes.push_back(
      "Scripted sessions: Kestro from its start in the directory of names of random lengths: "
      "the main screen, key 8 to the \"*.*\" list, " + std::to_string(kSessionMoves) +
      " Down keys, PgDn, ESC, a blank at the prompt that follows, which brings back the main "
      "screen, and x to the end. whiptail and dialog as a "
      "shell script runs them: the menu of the nine masks, 8 and Enter, the menu of the same " +
      "names with " + std::to_string(kListViewRows) + " lines in view, " +
      std::to_string(kSessionMoves) + " Down keys, PgDn, ESC, the menu of masks again and ESC. "
      "Under TERM=vt100, whose keyboard has no PgDn key (the peers would read its xterm sequence as ESC and a few letters), PgDn is left out for all three. The peers do not read NO_COLOR or COLORTERM: under TERM=vt100 they draw without colour "
      "as Kestro does, under COLORTERM=truecolor at 256 colours. Bytes are everything the "
      "terminal received (the pty's side) from the start to the end of the last program, "
      "medians of " + std::to_string(plan.kept) + " rounds, every program in every mode in an "
      "order that changes from round to round; the time is those bytes at 10 bits a byte on a "
      "9600 baud line.");
}

}  // namespace bench
