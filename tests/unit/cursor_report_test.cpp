// The cursor position report found in input bytes, whole or in pieces, among keys.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/cursor_report.h"

namespace {

struct ReportCase {
  const char* what;
  std::string bytes;
  std::vector<std::pair<int, int>> reports;  // row, column of each report found
};

TEST(CursorReport, FoundWholeAmongOtherBytesAndNotInLookAlikes) {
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
    host::CursorReportScan scan;
    std::vector<std::pair<int, int>> found;
    for (unsigned char byte : c.bytes) {
      if (host::ScanCursorReport(scan, byte)) found.emplace_back(scan.row, scan.column);
    }
    EXPECT_EQ(found, c.reports) << c.what;
  }
}

TEST(CursorReport, SplitAcrossReadsAtEveryByte) {
  const std::string report = "\x1b[17;3R";
  for (std::size_t split = 1; split < report.size(); ++split) {
    host::CursorReportScan scan;
    int found = 0;
    for (const std::string& piece : {report.substr(0, split), report.substr(split)}) {
      for (unsigned char byte : piece) found += host::ScanCursorReport(scan, byte) ? 1 : 0;
    }
    EXPECT_EQ(found, 1) << split;
    EXPECT_EQ(scan.row, 17);
    EXPECT_EQ(scan.column, 3);
  }
}

}  // namespace
