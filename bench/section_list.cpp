// The file list's moves inside its view and the ones that scroll it, in a directory of names of
// one length that differ in every letter: bytes from one traced session, times from untraced
// sessions.
#include <signal.h>

#include <string>

#include "sections.h"

namespace bench {

namespace {

constexpr int kScrollMoves = 7;

// One session in the "*.*" list of the directory of similar names: the Down keys that move
// inside the view, then the ones that scroll, each answer's bytes and time. With a log, traced.
struct ListMoves {
  bool ok = false;
  bool traced = false;
  std::vector<double> inViewMs, scrollMs;
  std::vector<WriteTally> inView, scroll;
};

ListMoves RunListMoves(const Options& options, const Fixture& fixture, const std::string& log) {
  ListMoves moves;
  SpawnOptions spawn = KestroIn(options, fixture.similar);
  spawn.env = {"TERM=xterm"};  // the 16 colours, as the other line-move row
  moves.traced = !log.empty();
  if (moves.traced) spawn = Traced(options, log, spawn);
  PtySession session;
  bool ok = Spawn(spawn, session) && WaitMenuReady(session);
  const std::size_t mark = session.output.size();
  if (ok) Send(session, "8");
  ok = ok && ReadUntilContains(session, SimilarName(0), mark, kLongWaitMs);
  Settle(session);
  std::vector<std::int64_t> stampsUs;
  for (int move = 0; ok && move < kListViewRows - 1 + kScrollMoves; ++move) {
    const bool scrolls = move >= kListViewRows - 1;
    // A scrolling move brings in the name below the view, never shown before it: all of it
    // but the first letter and ".txt", which the name it replaces shares.
    const std::string incoming = SimilarName(move + 1).substr(1, 9);
    if (scrolls) ok = session.output.find(incoming) == std::string::npos;
    stampsUs.push_back(RealtimeUs());
    const std::int64_t sent = Send(session, DownKey(session));
    const Burst answer = ReadBurst(session, kQuietMs, kLongWaitMs);
    stampsUs.push_back(RealtimeUs());
    ok = ok && answer.ok;
    if (scrolls) ok = ok && session.output.find(incoming, answer.offset) != std::string::npos;
    (scrolls ? moves.scrollMs : moves.inViewMs).push_back(NsToMs(answer.lastNs - sent));
    WriteTally tally;
    tally.bytes = static_cast<long long>(answer.bytes);
    tally.calls = answer.reads;
    (scrolls ? moves.scroll : moves.inView).push_back(tally);
  }
  if (moves.traced) {
    const pid_t traced = FindChild(session.pid);
    if (traced > 0) kill(traced, SIGKILL);
    WaitExit(session, kLongWaitMs);
  }
  Stop(session);
  moves.ok = ok;
  if (!moves.traced || !ok) return moves;
  std::vector<WriteCall> calls;
  if (!ReadWriteCalls(log, calls)) {
    moves.traced = false;
    return moves;
  }
  moves.inView.clear();
  moves.scroll.clear();
  for (std::size_t i = 0; i + 1 < stampsUs.size(); i += 2) {
    const bool scrolls = static_cast<int>(i / 2) >= kListViewRows - 1;
    (scrolls ? moves.scroll : moves.inView)
        .push_back(TallyWrites(calls, stampsUs[i], stampsUs[i + 1]));
  }
  return moves;
}

// Median bytes of the moves, and the most write() calls one of them took.
std::string MovesText(const std::vector<WriteTally>& tallies, bool traced,
                      double& bytes, std::size_t& calls) {
  std::vector<double> values;
  calls = 0;
  for (const WriteTally& tally : tallies) {
    values.push_back(static_cast<double>(tally.bytes));
    if (tally.calls > calls) calls = tally.calls;
  }
  bytes = Median(values);
  return Format("%.0f B", bytes) + (traced ? ", at most " : " (read side), at most ") +
         std::to_string(calls) + (traced ? " write" : " read") + (calls == 1 ? "" : "s");
}

}  // namespace

// The list's moves inside its view beside the ones that scroll it: bytes from one traced
// session, times from untraced sessions.
void MeasureListMoves(const Options& options, const Fixture& fixture, Report& report) {
  Progress("list moves inside the view and scrolling ones");
  const ListMoves bytes =
      RunListMoves(options, fixture, options.strace.empty() ? "" : fixture.traceLog);
  std::vector<double> inViewMs, scrollMs;
  bool ok = bytes.ok;
  const RoundPlan plan{1, (options.runs + 1) / 2};
  RunRounds(plan, 1, [&](std::size_t, int, bool kept) {
    const ListMoves timed = RunListMoves(options, fixture, "");
    ok = ok && timed.ok;
    if (!kept) return;
    inViewMs.insert(inViewMs.end(), timed.inViewMs.begin(), timed.inViewMs.end());
    scrollMs.insert(scrollMs.end(), timed.scrollMs.begin(), timed.scrollMs.end());
  });
  const std::size_t firstRow = report.rows.size();
  double inViewBytes = 0, scrollBytes = 0;
  std::size_t inViewCalls = 0, scrollCalls = 0;
  const std::string inViewText = MovesText(bytes.inView, bytes.traced, inViewBytes, inViewCalls);
  const std::string scrollText = MovesText(bytes.scroll, bytes.traced, scrollBytes, scrollCalls);
  const double inViewMedianMs = Median(inViewMs);
  const double scrollMedianMs = Median(scrollMs);
  report.rows.push_back({"One line move that scrolls the file list (Down below the view, 16 "
                         "colours, names of one length): bytes",
                         scrollText, inViewText + " (a move inside the view)",
                         Ratio(scrollBytes, inViewBytes), "one write",
                         YesNo(ok && scrollCalls == 1),
                         ok ? "A scroll took " + std::to_string(scrollCalls) + " writes."
                            : "The session did not see every scroll bring in its name."});
  report.rows.push_back({"One line move that scrolls the file list: key to screen",
                         Ms(scrollMedianMs), Ms(inViewMedianMs) + " (a move inside the view)",
                         Ratio(scrollMedianMs, inViewMedianMs), "—", "—", ""});
  report.notes.push_back(
      "List moves: in the \"*.*\" list of a directory of " + std::to_string(kSimilarFiles) +
      " names that differ from their neighbours in all but the first letter and \".txt\" (" +
      std::to_string(kListViewRows) + " names in view), " + std::to_string(kListViewRows - 1) +
      " Down keys that move inside the view, then " + std::to_string(kScrollMoves) +
      " that each scroll the list by one name (each checked to bring in the next name); bytes " +
      "are the medians of one " + (bytes.traced ? "traced" : "untraced") + " session, times " +
      "the medians over " + std::to_string(plan.kept) + " sessions after 1 (" +
      std::to_string(inViewMs.size()) + " moves inside the view, " +
      std::to_string(scrollMs.size()) + " scrolls), from just before the key's write to the " +
      "last read of its answer.");
  if (!ok) NotMeasuredSince(report, firstRow, "a list-move session did not see its moves or its scrolls");
}

}  // namespace bench
