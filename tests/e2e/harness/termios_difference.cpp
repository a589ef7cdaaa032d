// TermiosDifference: names every terminal setting that differs between two termios records.
#include "harness/harness.h"

#include <cstdio>

namespace e2e {

namespace {

// Compares two termios records and builds a text report with one line per difference, so two equal
// records give an empty string. TermiosDifference passes each of the four flag words to
// CompareFlags with its table of named masks, then checks the listed control characters and the
// line speeds. All steps append to one string, so the report's order is fixed by the order of the
// calls and of the table entries.
struct FlagName {
  tcflag_t mask;  // one bit, or a multi-bit field compared as a whole
  const char* name;
};

constexpr FlagName kInputFlags[] = {
    {IGNBRK, "IGNBRK"}, {BRKINT, "BRKINT"}, {IGNPAR, "IGNPAR"}, {PARMRK, "PARMRK"},
    {INPCK, "INPCK"},   {ISTRIP, "ISTRIP"}, {INLCR, "INLCR"},   {IGNCR, "IGNCR"},
    {ICRNL, "ICRNL"},   {IUCLC, "IUCLC"},   {IXON, "IXON"},     {IXANY, "IXANY"},
    {IXOFF, "IXOFF"},   {IMAXBEL, "IMAXBEL"}, {IUTF8, "IUTF8"},
};
// The entries ending in DLY can cover several bits, and such a field is printed as a hex value,
// since on or off could not tell its settings apart.
constexpr FlagName kOutputFlags[] = {
    {OPOST, "OPOST"},   {OLCUC, "OLCUC"},   {ONLCR, "ONLCR"},   {OCRNL, "OCRNL"},
    {ONOCR, "ONOCR"},   {ONLRET, "ONLRET"}, {OFILL, "OFILL"},   {OFDEL, "OFDEL"},
    {NLDLY, "NLDLY"},   {CRDLY, "CRDLY"},   {TABDLY, "TABDLY"}, {BSDLY, "BSDLY"},
    {VTDLY, "VTDLY"},   {FFDLY, "FFDLY"},
};
constexpr FlagName kControlFlags[] = {
    {CSIZE, "CSIZE"},   {CSTOPB, "CSTOPB"}, {CREAD, "CREAD"},   {PARENB, "PARENB"},
    {PARODD, "PARODD"}, {HUPCL, "HUPCL"},   {CLOCAL, "CLOCAL"}, {CRTSCTS, "CRTSCTS"},
    {CBAUD | CBAUDEX, "CBAUD"},
};
constexpr FlagName kLocalFlags[] = {
    {ISIG, "ISIG"},       {ICANON, "ICANON"},   {XCASE, "XCASE"},   {ECHO, "ECHO"},
    {ECHOE, "ECHOE"},     {ECHOK, "ECHOK"},     {ECHONL, "ECHONL"}, {NOFLSH, "NOFLSH"},
    {TOSTOP, "TOSTOP"},   {ECHOCTL, "ECHOCTL"}, {ECHOPRT, "ECHOPRT"}, {ECHOKE, "ECHOKE"},
    {FLUSHO, "FLUSHO"},   {PENDIN, "PENDIN"},   {IEXTEN, "IEXTEN"}, {EXTPROC, "EXTPROC"},
};

struct ControlChar {
  int index;
  const char* name;
};
constexpr ControlChar kControlChars[] = {
    {VINTR, "VINTR"},   {VQUIT, "VQUIT"},     {VERASE, "VERASE"},     {VKILL, "VKILL"},
    {VEOF, "VEOF"},     {VTIME, "VTIME"},     {VMIN, "VMIN"},         {VSWTC, "VSWTC"},
    {VSTART, "VSTART"}, {VSTOP, "VSTOP"},     {VSUSP, "VSUSP"},       {VEOL, "VEOL"},
    {VREPRINT, "VREPRINT"}, {VDISCARD, "VDISCARD"}, {VWERASE, "VWERASE"}, {VLNEXT, "VLNEXT"},
    {VEOL2, "VEOL2"},
};

// The largest 64-bit value needs 19 bytes here: "0x", 16 digits and the terminating zero.
std::string Hex(unsigned long value) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%lx", value);
  return text;
}

template <std::size_t N>
void CompareFlags(const char* field, tcflag_t before, tcflag_t after, const FlagName (&names)[N],
                  std::string& out) {
  // Collects every bit the table names, so that the check after the loop can find changes in the
  // rest.
  tcflag_t known = 0;
  for (const FlagName& flag : names) {
    known |= flag.mask;
    tcflag_t a = before & flag.mask, b = after & flag.mask;
    if (a == b) continue;
    out += std::string(field) + " " + flag.name + ": ";
    // Clearing the lowest set bit leaves zero only for a one-bit mask: 0x8 & 0x7 is 0, but 0x1800
    // & 0x17ff is 0x1000.
    bool singleBit = (flag.mask & (flag.mask - 1)) == 0;
    if (singleBit) {
      out += std::string(a ? "on" : "off") + " -> " + (b ? "on" : "off");
    } else {
      out += Hex(a) + " -> " + Hex(b);
    }
    out += "\n";
  }
  // A changed bit without a table entry still gives a line, so no difference in a flag word is
  // lost.
  if ((before & ~known) != (after & ~known)) {
    out += std::string(field) + " other bits: " + Hex(before & ~known) + " -> " + Hex(after & ~known) + "\n";
  }
}

}  // namespace

std::string TermiosDifference(const termios& before, const termios& after) {
  std::string out;
  CompareFlags("c_iflag", before.c_iflag, after.c_iflag, kInputFlags, out);
  CompareFlags("c_oflag", before.c_oflag, after.c_oflag, kOutputFlags, out);
  CompareFlags("c_cflag", before.c_cflag, after.c_cflag, kControlFlags, out);
  CompareFlags("c_lflag", before.c_lflag, after.c_lflag, kLocalFlags, out);
  for (const ControlChar& cc : kControlChars) {
    unsigned a = before.c_cc[cc.index], b = after.c_cc[cc.index];
    if (a != b) out += std::string("c_cc ") + cc.name + ": " + std::to_string(a) + " -> " + std::to_string(b) + "\n";
  }
  // The values are printed as the two functions return them, input speed before output speed.
  if (cfgetispeed(&before) != cfgetispeed(&after) || cfgetospeed(&before) != cfgetospeed(&after)) {
    out += "speed: " + std::to_string(cfgetispeed(&before)) + "/" + std::to_string(cfgetospeed(&before)) +
           " -> " + std::to_string(cfgetispeed(&after)) + "/" + std::to_string(cfgetospeed(&after)) + "\n";
  }
  return out;
}

}  // namespace e2e
