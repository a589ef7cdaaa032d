// The sections of the benchmarks, each a file of its own. Each adds its rows and the notes on
// how it measured them to the report.
#pragma once

#include "bench_common.h"

namespace bench {

// What the traced session found: bytes and write() calls per step of Kestro's opening in 16
// colours, and of dialog's menu.
struct WriteCounts {
  bool traced = false;  // from a system-call trace; otherwise the bytes read from the pty
  bool ok = false;      // Kestro started and showed its screen, its move and its list
  WriteTally firstFrame;
  WriteTally menuItems;
  WriteTally highlightMove;
  WriteTally lineMove;
  WriteTally dialogScreen;
  WriteTally dialogMove;
  bool dialogOk = false;
};

// Bytes: the traced session, which also keeps Kestro's complete main screen for the floor.
WriteCounts CountWrites(const Options& options, const Fixture& fixture);
void ReportWrites(const WriteCounts& counts, const Options& options, Report& report);
// The first frame, the complete main screen and a highlight move in the other colour modes
// and terminal types.
void MeasureColourModes(const Options& options, const Fixture& fixture, Report& report);

// The first screen on a terminal that answers the colour questions and one that answers
// nothing, on TERM=linux, in LANG=C and a locale not installed, and at four sizes against a
// floor of the same bytes.
void MeasureScreens(const Options& options, const Fixture& fixture, Report& report);

// Start-up and memory at the first screen, against the floors and dialog.
void MeasureStart(const Options& options, const Fixture& fixture, Report& report);

// Keys: the lone ESC, and keys to screens in Kestro and its floor.
void MeasureEscape(const Options& options, const Fixture& fixture, Report& report);
void MeasureKeys(const Options& options, const Fixture& fixture, Report& report);

// Idle: the sessions at their screens over one shared window.
void MeasureIdle(const Options& options, const Fixture& fixture, Report& report);

// Memory: Kestro's while its tool runs, and the peak of whole sessions.
void MeasureChildMemory(const Options& options, const Fixture& fixture, Report& report);
void MeasureSessionPeak(const Options& options, const Fixture& fixture, Report& report);
// Peak memory with the "*.*" list of the directory open, whose first name is f000000.txt, in
// every colour mode and in a UTF-8 and the C locale.
void MeasureListMemory(const Options& options, const std::string& directory, const char* label,
                       Report& report);

// Directory: the search in-process against loops over the same directory (the large one,
// which must exist).
void MeasureSearch(const Options& options, const Fixture& fixture, Report& report);

// Sessions: the file list's moves and scroll steps beside whiptail's and dialog's lists, and
// the scripted session's total bytes in each colour mode.
void MeasureListMoves(const Options& options, const Fixture& fixture, Report& report);
void MeasureScrollSteps(const Options& options, const Fixture& fixture, Report& report);
void MeasureScriptedSessions(const Options& options, const Fixture& fixture, Report& report);

// The compile through DOSBox against DOSBox alone running the same program.
void MeasureDosBoxCompile(const Options& options, Report& report);

}  // namespace bench
