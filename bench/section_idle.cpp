// Idle: Kestro's sessions at the main menu, in the file list and at the row-25 prompt, with the
// floor and dialog at their screens, all watched together over one window.
#include <string>

#include "sections.h"

namespace bench {

namespace {

// The window in milliseconds. Only the closing note derives its seconds from this value; the
// progress line and the row labels spell out 10 s as text, so a new length has to be written there
// too.
constexpr int kIdleMs = 10000;

}  // namespace

// Brings the sessions to their screens one after another, then samples them all around a single
// shared wait. A failed step only clears ok: the rows are still built, and NotMeasuredSince gets
// the index of the first of them at the end.
void MeasureIdle(const Options& options, const Fixture& fixture, Report& report) {
  Progress("idle (one 10 s window for all sessions)");
  PtySession menu, list, prompt, floor, dialog;
  bool ok = Spawn(KestroIn(options, fixture.small), menu) && WaitMenuReady(menu);

  // The running ok stands last, so an earlier failure does not short-circuit this start.
  ok = Spawn(KestroIn(options, fixture.small), list) && WaitMenuReady(list) && ok;
  // Taken before the key is sent, so the search for the marker begins at output that follows the
  // key.
  std::size_t mark = list.output.size();
  Send(list, "8");
  ok = ReadUntilContains(list, kListMarker, mark, kLongWaitMs) && ok;
  Settle(list);

  // Enter on the list's first name starts the tool; Kestro waits for it to end.
  ok = Spawn(KestroIn(options, fixture.small), prompt) && WaitMenuReady(prompt) && ok;
  mark = prompt.output.size();
  Send(prompt, "8");
  ok = ReadUntilContains(prompt, kListMarker, mark, kLongWaitMs) && ok;
  Settle(prompt);
  Send(prompt, "\r");
  pid_t tool = -1;
  // Gives the child up to 500 reads of 10 ms, about 5 s, to appear, and keeps draining the
  // terminal meanwhile.
  for (int tries = 0; tries < 500 && tool < 0; ++tries) {
    ReadFor(prompt, 10);
    tool = FindChild(prompt.pid);
  }
  Settle(prompt);
  ok = tool > 0 && ok;
  mark = prompt.output.size();
  Send(prompt, "\r");  // the Enter the tool's read waits for
  ok = ReadUntilContains(prompt, kPromptMarker, mark, kLongWaitMs) && ok;
  Settle(prompt);

  ok = Spawn(Floor(options.reference, fixture), floor) &&
       ReadUntilContains(floor, kMenuMarker, 0, kLongWaitMs) && ok;
  Settle(floor);
  // A missing or failed dialog leaves ok alone; it only drops the dialog's figures.
  const bool haveDialog = !options.dialog.empty() &&
                          Spawn(MaskMenu(options.dialog, fixture.small), dialog) &&
                          ReadUntilContains(dialog, kDialogMarker, 0, kLongWaitMs);
  if (haveDialog) Settle(dialog);

  // The order matters: indexes 0 to 2 match places below, 3 is the floor and 4 the dialog, which
  // goes last so that its absence shifts nothing.
  std::vector<PtySession*> sessions = {&menu, &list, &prompt, &floor};
  if (haveDialog) sessions.push_back(&dialog);
  std::vector<ProcSample> before, after;
  // Sampled once every session has settled, so start-up work stays out of the differences.
  for (PtySession* session : sessions) before.push_back(SampleProcess(session->pid));
  std::vector<std::size_t> bytes;
  WatchIdle(sessions, kIdleMs, bytes);
  for (PtySession* session : sessions) after.push_back(SampleProcess(session->pid));
  for (std::size_t i = 0; i < sessions.size(); ++i) ok = ok && before[i].ok && after[i].ok;
  // Stopping comes after the second samples, which need the processes alive.
  for (PtySession* session : sessions) Stop(*session);
  const std::size_t firstRow = report.rows.size();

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
    // Both conditions must hold: 0 wake-ups with 0.4 ms passes, 1 wake-up with 0.4 ms does not.
    report.rows.push_back({places[i], idleText(i), references, "—", "0 wake-ups, < 1 ms CPU",
                           YesNo(wakeUps(i) == 0 && cpuMs(i) < 1.0),
                           std::to_string(wakeUps(i)) + " wake-ups and " +
                               Format("%.3f ms", cpuMs(i)) + " on a CPU in the window."});
    Limit(report, cpuMs(i), 1.0, "ms CPU");
  }
  report.notes.push_back(
      "Idle: every session sits at its screen for one shared " + std::to_string(kIdleMs / 1000) +
      " s window; wake-ups are the growth of voluntary and involuntary context switches "
      "(/proc/PID/status), CPU the growth of the time on a CPU (/proc/PID/schedstat). The tool "
      "Kestro runs for the row-25 prompt reads a line from the terminal; Enter ends it.");
  if (!ok) NotMeasuredSince(report, firstRow, "an idle session did not reach its screen");
}

}  // namespace bench
