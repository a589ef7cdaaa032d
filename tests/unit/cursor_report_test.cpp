// The cursor position report as the key decoder gives it: whole or in pieces, among keys, and
// nothing for what only looks like one.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "host/key_decoder.h"

namespace {

using namespace std::chrono_literals;

// Time reaches the decoder as an argument, so the tests count on from this fixed instant and need
// no sleeping or real clock.
const host::Clock::time_point kStart = host::Clock::time_point{} + 1h;

struct ReportCase {
  // Printed when the case fails, since the raw bytes would be hard to read in a message.
  const char* what;
  std::string bytes;
  std::vector<std::pair<int, int>> reports;  // row, column of each report found
};

// Feeds the pieces one after another, a millisecond apart, and gives the reports found.
std::vector<std::pair<int, int>> ReportsIn(const std::vector<std::string>& pieces) {
  // A new decoder for each call, so an unfinished sequence from one case cannot leak into the
  // next.
  host::KeyDecoder decoder;
  std::vector<std::pair<int, int>> found;
  host::Clock::time_point now = kStart;
  host::InputEvent event;
  for (const std::string& piece : pieces) {
    now += 1ms;
    const auto* data = reinterpret_cast<const unsigned char*>(piece.data());
    EXPECT_EQ(host::FeedBytes(decoder, data, piece.size(), now), piece.size());
    // Draining after each piece lets a report come out as soon as its last byte is in. Events of
    // other kinds are taken and dropped.
    while (host::NextInput(decoder, now, event)) {
      if (event.kind == host::InputKind::cursorReport) found.emplace_back(event.row, event.column);
    }
  }
  // Asking again at the timeout makes the decoder settle a tail it still holds, so a late false
  // report would be caught too.
  while (host::NextInput(decoder, now + host::kUnfinishedSequenceTimeout, event)) {
    if (event.kind == host::InputKind::cursorReport) found.emplace_back(event.row, event.column);
  }
  return found;
}

TEST(CursorReport, FoundWholeAmongOtherBytesAndNotInLookAlikes) {
  // The 8-bit CSI literal is split in two because a hex escape would otherwise take in the digits
  // 24 that follow.
  const ReportCase cases[] = {
      {"a report", "\x1b[9;1R", {{9, 1}}},
      {"a report by the 8-bit CSI", "\x9b" "24;80R", {{24, 80}}},
      {"keys around it", "ab\x1b[12;34Rcd", {{12, 34}}},
      {"two reports", "\x1b[1;1R\x1b[25;1R", {{1, 1}, {25, 1}}},
      {"an arrow before it", "\x1b[A\x1b[3;4R", {{3, 4}}},
      {"an ESC that starts it again", "\x1b[5\x1b[6;7R", {{6, 7}}},
      {"no column", "\x1b[9R", {}},
      {"no row", "\x1b[;9R", {}},
      {"a private marker", "\x1b[?9;1R", {}},
      {"another final byte", "\x1b[9;1H", {}},
      {"a third parameter", "\x1b[9;1;2R", {}},
      {"an SS3 F3", "\x1bOR", {}},
      {"a position too large to be one", "\x1b[9999999;1R", {}},
  };
  for (const ReportCase& c : cases) {
    EXPECT_EQ(ReportsIn({c.bytes}), c.reports) << c.what;
  }
}

TEST(CursorReport, SplitAcrossReadsAtEveryByte) {
  const std::string report = "\x1b[17;3R";
  const std::vector<std::pair<int, int>> expected = {{17, 3}};
  // The report has 7 bytes, so the splits run from 1, a lone ESC, to 6, where the final R comes
  // alone a millisecond later.
  for (std::size_t split = 1; split < report.size(); ++split) {
    EXPECT_EQ(ReportsIn({report.substr(0, split), report.substr(split)}), expected) << split;
  }
}

}  // namespace
