// The cursor position report's grammar: ESC (or the 8-bit CSI), "[", digits, ";", digits, "R".
#include "host/cursor_report.h"

namespace host {
namespace {

enum State : int { kOutside = 0, kEscape, kRow, kColumn };

constexpr unsigned char kEsc = 0x1b;
constexpr unsigned char kCsi8 = 0x9b;
// A position beyond any terminal's: the report is no report.
constexpr int kLargestPosition = 100000;

bool AddDigit(int& value, unsigned char byte) {
  value = value * 10 + (byte - '0');
  return value <= kLargestPosition;
}

}  // namespace

bool ScanCursorReport(CursorReportScan& scan, unsigned char byte) {
  const bool digit = byte >= '0' && byte <= '9';
  switch (scan.state) {
    case kEscape:
      if (byte == '[') {
        scan.state = kRow;
        scan.row = 0;
        return false;
      }
      break;
    case kRow:
      if (digit && AddDigit(scan.row, byte)) return false;
      if (byte == ';' && scan.row > 0) {
        scan.state = kColumn;
        scan.column = 0;
        return false;
      }
      break;
    case kColumn:
      if (digit && AddDigit(scan.column, byte)) return false;
      if (byte == 'R' && scan.column > 0) {
        scan.state = kOutside;
        return true;
      }
      break;
    default:
      break;
  }
  // Any other byte ends what was begun; an ESC or CSI may begin the next report.
  scan.state = kOutside;
  if (byte == kEsc) scan.state = kEscape;
  if (byte == kCsi8) {
    scan.state = kRow;
    scan.row = 0;
  }
  return false;
}

}  // namespace host
