// Bytes and write() calls: Kestro's opening in 16 colours from one traced session beside
// dialog's menu, and the same opening in the other colour modes and terminal types.
#include <cstddef>
#include <string>

#include "sections.h"

namespace bench {

namespace {

// A colour in 256 or direct colour takes up to 19 bytes of SGR where the palette takes 2 or 3.
constexpr long long kWideColourMoveTargetBytes = 128;
// The complete main screen without colours: what its cells need once the blank ends of rows go
// out as an erase to end of line.
constexpr long long kMonochromeScreenTargetBytes = 1536;

// A burst's bytes as the terminal received them (the pty's side, after the terminal's own
// output conversion); its write() calls from the trace where there is one, else its reads.
WriteTally Tally(const std::vector<WriteCall>& calls, bool traced, std::int64_t fromUs,
                 std::int64_t toUs, const PtySession& session, const Burst& burst) {
  WriteTally tally = FromPty(session, burst);
  if (traced) tally.calls = TallyWrites(calls, fromUs, toUs).calls;
  return tally;
}

// How a screen's bytes were spent on blanks: the bytes in runs of at least eight blanks sent as
// characters, and the erases to end of line.
struct BlankUse {
  long long blankRunBytes = 0;
  long long erases = 0;
};

BlankUse CountBlankUse(const std::string& bytes) {
  BlankUse use;
  std::size_t run = 0;
  for (std::size_t i = 0; i <= bytes.size(); ++i) {
    if (i < bytes.size() && bytes[i] == ' ') {
      ++run;
      continue;
    }
    if (run >= 8) use.blankRunBytes += static_cast<long long>(run);
    run = 0;
  }
  for (std::size_t at = bytes.find("\x1b[K"); at != std::string::npos;
       at = bytes.find("\x1b[K", at + 1)) {
    ++use.erases;
  }
  for (std::size_t at = bytes.find("\x1b[0K"); at != std::string::npos;
       at = bytes.find("\x1b[0K", at + 1)) {
    ++use.erases;
  }
  return use;
}

// The reason a count of bytes and write() calls missed "at most N B in one write".
std::string WritesWhy(const WriteTally& tally, long long limit, bool ok, bool oneWrite) {
  if (!ok) return "The session did not show its screen and its move in time.";
  std::string why;
  if (tally.bytes > limit) {
    const BlankUse use = CountBlankUse(tally.data);
    why = std::to_string(use.blankRunBytes) + " B of it are runs of eight or more blanks sent " +
          "as characters, beside " + std::to_string(use.erases) + " erases to end of line.";
  }
  if (oneWrite && tally.calls > 1) {
    why += (why.empty() ? "" : " ") + std::string("It went out in ") +
           std::to_string(tally.calls) + " write() calls.";
  }
  return why;
}

void AddWritesRow(Report& report, const std::string& measure, const WriteTally& tally,
                  bool traced, const std::string& reference, const std::string& ratio,
                  long long limit, bool ok, bool oneWrite = true) {
  const std::string size = limit % 1024 == 0 ? std::to_string(limit / 1024) + " KiB"
                                             : std::to_string(limit) + " B";
  report.rows.push_back({measure, Writes(tally, traced), reference, ratio,
                         "≤ " + size + (oneWrite ? " in one write" : ""),
                         YesNo(ok && tally.bytes <= limit && (!oneWrite || tally.calls == 1)),
                         WritesWhy(tally, limit, ok, oneWrite)});
  Limit(report, static_cast<double>(tally.bytes), static_cast<double>(limit), "B");
  if (!ok) NotMeasured(report, "the session did not show its screen and its move in time");
}

WriteTally Joined(const WriteTally& a, const WriteTally& b) {
  WriteTally joined;
  joined.bytes = a.bytes + b.bytes;
  joined.calls = a.calls + b.calls;
  joined.data = a.data + b.data;
  return joined;
}

}  // namespace

// Kestro's first frame, menu items, a highlight move in the mask menu and a line move in the
// file list; dialog's screen and highlight move. The bytes are counted on the pty's side, as the
// terminal receives them; the tracer counts the write() calls. Kestro's complete main screen is
// kept for the floor as Kestro wrote it (as the pty gave it without a tracer).
WriteCounts CountWrites(const Options& options, const Fixture& fixture) {
  WriteCounts counts;
  counts.traced = !options.strace.empty();
  SpawnOptions spawn = KestroIn(options, fixture.small);
  // The 16 palette colours, as dialog uses them; the other colour modes are counted apart.
  spawn.env = {"TERM=xterm"};
  if (counts.traced) spawn = Traced(options, fixture.traceLog, spawn);

  PtySession session;
  const Opening opening = OpenAndMoveHighlight(spawn, session);
  if (!opening.spawned) return counts;
  const Burst& highlight = opening.highlight;
  Send(session, "8");
  ReadUntilContains(session, kListMarker, highlight.offset + highlight.bytes, kLongWaitMs);
  Settle(session);
  const std::int64_t lineUs = RealtimeUs();
  Send(session, DownKey(session));
  const Burst line = ReadBurst(session, kQuietMs, kLongWaitMs);
  const std::int64_t lineEndUs = RealtimeUs();
  EndSession(session, counts.traced);
  counts.ok = opening.ok && line.ok && Contains(session, kListMarker, highlight.offset);

  std::vector<WriteCall> calls;
  if (counts.traced && !ReadWriteCalls(fixture.traceLog, calls)) counts.traced = false;
  const bool traced = counts.traced;
  counts.firstFrame =
      Tally(calls, traced, opening.frameStartUs, opening.frameUs, session, opening.frame);
  counts.menuItems =
      Tally(calls, traced, opening.frameUs, opening.itemsUs, session, opening.items);
  counts.highlightMove = Tally(calls, traced, opening.highlightUs, opening.highlightEndUs,
                               session, opening.highlight);
  counts.lineMove = Tally(calls, traced, lineUs, lineEndUs, session, line);
  WriteFile(fixture.screen, traced ? TallyWrites(calls, opening.frameStartUs, opening.itemsUs).data
                                   : counts.firstFrame.data + counts.menuItems.data);

  if (options.dialog.empty()) return counts;
  spawn = MaskMenu(options.dialog, fixture.small);
  if (traced) spawn = Traced(options, fixture.traceLog, spawn);
  PtySession dialog;
  const std::int64_t dialogStartUs = RealtimeUs();
  if (!Spawn(spawn, dialog)) return counts;
  const Burst screen = ReadBurst(dialog, kQuietMs, kLongWaitMs);
  const std::int64_t screenUs = RealtimeUs();
  Send(dialog, DownKey(dialog));
  const Burst move = ReadBurst(dialog, kQuietMs, kLongWaitMs);
  const std::int64_t moveUs = RealtimeUs();
  Send(dialog, "\r");
  WaitExit(dialog, kLongWaitMs);
  Stop(dialog);
  counts.dialogOk = screen.ok && move.ok && Contains(dialog, kDialogMarker, 0);
  std::vector<WriteCall> dialogCalls;
  if (traced) ReadWriteCalls(fixture.traceLog, dialogCalls);
  counts.dialogScreen = Tally(dialogCalls, traced, dialogStartUs, screenUs, dialog, screen);
  counts.dialogMove = Tally(dialogCalls, traced, screenUs, moveUs, dialog, move);
  return counts;
}

void ReportWrites(const WriteCounts& counts, const Options& options, Report& report) {
  const bool traced = counts.traced;
  const bool dialogShown = !options.dialog.empty() && counts.dialogOk;
  const auto against = [&](const WriteTally& dialog, const char* what) {
    return dialogShown ? Writes(dialog, traced) + " (dialog" + what + ")" : std::string("—");
  };
  const auto ratio = [&](const WriteTally& kestro, const WriteTally& dialog) {
    return dialogShown ? Ratio(static_cast<double>(kestro.bytes), static_cast<double>(dialog.bytes))
                       : std::string("—");
  };
  const bool ok = counts.ok;
  AddWritesRow(report, "First frame (16 colours, the main screen without the menu items)",
               counts.firstFrame, traced, "—", "—", kFrameTargetBytes, ok);
  // Inside it, the line feeds that scroll the shell's lines into the scrollback come first.
  const std::size_t step = counts.firstFrame.data.find_first_not_of("\r\n");
  const std::size_t stepBytes = step == std::string::npos ? counts.firstFrame.data.size() : step;
  report.rows.push_back({"Of it, the scrollback step (the line feeds that keep the shell's lines, 25 rows)",
                         std::to_string(stepBytes) + " B", "—", "—", "—", "—", ""});
  AddWritesRow(report, "Menu items after the pause (16 colours)", counts.menuItems, traced, "—",
               "—", kFrameTargetBytes, ok);
  // Part of the complete main screen below, which carries the target.
  if (ok) {
    report.rows.back().target = "—";
    report.rows.back().met = "—";
    report.rows.back().limit = 0;
  }
  // dialog draws its whole menu at once: held against Kestro's whole main screen, items and all.
  const WriteTally screen = Joined(counts.firstFrame, counts.menuItems);
  AddWritesRow(report, "Complete main screen (16 colours: first frame and menu items)", screen,
               traced, against(counts.dialogScreen, "'s complete menu"),
               ratio(screen, counts.dialogScreen), kFrameTargetBytes, ok, false);
  AddWritesRow(report, "One highlight move in the mask menu (Right, 16 colours)",
               counts.highlightMove, traced,
               against(counts.dialogMove, ", Down"),
               ratio(counts.highlightMove, counts.dialogMove), kMoveTargetBytes, ok);
  AddWritesRow(report, "One line move in the file list (Down, 16 colours)", counts.lineMove,
               traced, "—", "—", kMoveTargetBytes, ok);
  report.notes.push_back(
      std::string(traced ? "Bytes are counted as the terminal receives them (the pty's side); "
                           "write() calls come from a system-call trace of write() and "
                           "writev(), split into steps by the driver's realtime stamps; the "
                           "trace runs are separate from the timed runs."
                         : "No system-call tracer was found: bytes are counted on the pty's "
                           "side and reads stand in for write() calls.") +
      " The complete main screen is the first frame and the menu items, which Kestro sends " +
      std::to_string(counts.firstFrame.bytes) + " B and " +
      std::to_string(counts.menuItems.bytes) +
      " B apart, three clock ticks after each other; dialog draws its menu in one burst.");
}

namespace {

// A colour mode or terminal type and the environment that selects it.
struct ColourModeCase {
  const char* name;
  std::vector<std::string> env;
  long long moveTargetBytes;
  long long screenTargetBytes;
};

const ColourModeCase kColourModes[] = {
    {"256 colours (TERM=xterm-256color)", {"TERM=xterm-256color"}, kWideColourMoveTargetBytes,
     kFrameTargetBytes},
    {"direct colour (COLORTERM=truecolor)", {"COLORTERM=truecolor"}, kWideColourMoveTargetBytes,
     kFrameTargetBytes},
    {"monochrome (NO_COLOR=1)", {"NO_COLOR=1"}, kMoveTargetBytes, kMonochromeScreenTargetBytes},
    {"monochrome (NO_COLOR=1, TERM=vt100)", {"NO_COLOR=1", "TERM=vt100"}, kMoveTargetBytes,
     kMonochromeScreenTargetBytes},
    {"16 colours under GNU screen (TERM=screen)", {"TERM=screen"}, kMoveTargetBytes,
     kFrameTargetBytes},
};

struct ModeWrites {
  bool ok = false;
  bool traced = false;
  WriteTally firstFrame;
  WriteTally menuItems;
  WriteTally highlightMove;
};

ModeWrites CountModeWrites(const Options& options, const Fixture& fixture,
                           const ColourModeCase& mode) {
  ModeWrites counts;
  counts.traced = !options.strace.empty();
  SpawnOptions spawn = KestroIn(options, fixture.small);
  spawn.env = mode.env;
  if (counts.traced) spawn = Traced(options, fixture.traceLog, spawn);
  PtySession session;
  const Opening opening = OpenAndMoveHighlight(spawn, session);
  if (!opening.spawned) return counts;
  counts.ok = opening.ok;
  EndSession(session, counts.traced);
  std::vector<WriteCall> calls;
  if (counts.traced && !ReadWriteCalls(fixture.traceLog, calls)) counts.traced = false;
  counts.firstFrame =
      Tally(calls, counts.traced, opening.frameStartUs, opening.frameUs, session, opening.frame);
  counts.menuItems =
      Tally(calls, counts.traced, opening.frameUs, opening.itemsUs, session, opening.items);
  counts.highlightMove = Tally(calls, counts.traced, opening.highlightUs,
                               opening.highlightEndUs, session, opening.highlight);
  return counts;
}

}  // namespace

void MeasureColourModes(const Options& options, const Fixture& fixture, Report& report) {
  Progress("bytes in each colour mode");
  for (const ColourModeCase& mode : kColourModes) {
    const ModeWrites counts = CountModeWrites(options, fixture, mode);
    AddWritesRow(report, std::string("First frame in ") + mode.name, counts.firstFrame,
                 counts.traced, "—", "—", kFrameTargetBytes, counts.ok);
    const WriteTally screen = Joined(counts.firstFrame, counts.menuItems);
    AddWritesRow(report,
                 std::string("Complete main screen (first frame and menu items) in ") + mode.name,
                 screen, counts.traced, "—", "—", mode.screenTargetBytes, counts.ok, false);
    AddWritesRow(report, std::string("One highlight move in the mask menu (Right) in ") + mode.name,
                 counts.highlightMove, counts.traced, "—", "—", mode.moveTargetBytes, counts.ok);
  }
  report.notes.push_back(
      "Colour modes: the 16 colours are the rows of the traced session (TERM=xterm); each other "
      "mode is one session of its own in the small directory, started with the environment its "
      "row names (TERM=xterm-256color where the row names none); the first frame is the first "
      "burst of output, the complete main screen that and the menu items after the pause, the "
      "move the burst after one Right key in the mask menu" +
      std::string(options.strace.empty() ? ", counted on the pty's side."
                                         : ", counted on the pty's side, the write() calls "
                                           "from a system-call trace."));
}

}  // namespace bench
