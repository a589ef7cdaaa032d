// Finding the terminal's cursor position report (CSI row ; column R, the answer to DSR 6) in
// the input bytes as they come, a byte at a time, so that a report split across reads is
// found too. Pure: the bytes go on to the key decoder as well, which drops the report.
#pragma once

namespace host {

struct CursorReportScan {
  int state = 0;  // how far into a report the last bytes went
  int row = 0;
  int column = 0;
};

// Takes one input byte; true when it ended a report, whose row and column are then in the scan.
bool ScanCursorReport(CursorReportScan& scan, unsigned char byte);

}  // namespace host
