#include "host/key_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "host/cp437.h"
#include "stretched_replies.h"

namespace {

using host::Clock;
using host::InputEvent;
using host::InputKind;
using namespace std::chrono_literals;
using namespace std::string_literals;
using test_support::StretchedReply;

// An hour past the clock's epoch, so that a real time in these tests differs from a
// value-initialised time_point.
const Clock::time_point kStart = Clock::time_point{} + 1h;

// Leaves kind at its default, so the expected lists hold only while a freshly made InputEvent is a
// key event.
InputEvent Key(std::uint16_t key) {
  InputEvent event;
  event.key = key;
  return event;
}

// Leaves the key field alone; Describe does not print it for a mouse event, so it plays no part in
// a comparison.
InputEvent Mouse(InputKind kind, int button, int column, int row) {
  InputEvent event;
  event.kind = kind;
  event.button = button;
  event.column = column;
  event.row = row;
  return event;
}

// The button comes first here, whereas Press in input_queue_test.cpp takes the column and row
// first. The button is what remains once modifier bits are taken off: the SGR code 30 is 16 + 8 +
// 4 + 2 and is expected as button 2. The wheel comes as presses of 64 and 65.
InputEvent Press(int button, int column, int row) {
  return Mouse(InputKind::mousePress, button, column, row);
}

// An X10 release does not say which button went up: '#' is 35, less 32 gives 3. Such a release is
// expected as button 0, while an SGR release keeps its own button number.
InputEvent Release(int button, int column, int row) {
  return Mouse(InputKind::mouseRelease, button, column, row);
}

// Events as text, so that a failure shows both lists readably.
std::vector<std::string> Describe(const std::vector<InputEvent>& events) {
  std::vector<std::string> lines;
  for (const InputEvent& e : events) {
    char line[64];
    switch (e.kind) {
      case InputKind::key:
        std::snprintf(line, sizeof line, "key %04X", e.key);
        break;
      case InputKind::mousePress:
      case InputKind::mouseRelease:
        std::snprintf(line, sizeof line, "%s %d at %d,%d",
                      e.kind == InputKind::mousePress ? "press" : "release", e.button, e.column,
                      e.row);
        break;
      case InputKind::colourAnswer:
        std::snprintf(line, sizeof line, "colour answer%s%s", e.colours256 ? " 256" : "",
                      e.directColour ? " direct" : "");
        break;
      case InputKind::deviceAttributes:
        std::snprintf(line, sizeof line, "device attributes");
        break;
      case InputKind::cursorReport:
        std::snprintf(line, sizeof line, "cursor at %d,%d", e.row, e.column);
        break;
    }
    lines.emplace_back(line);
  }
  return lines;
}

// For inputs that fit the decoder's free room as a whole. The ASSERT needs a function returning
// void and leaves only this one: the calling test is marked failed but runs on. Tests that expect
// a partial or refused feed call FeedBytes themselves.
void Feed(host::KeyDecoder& decoder, std::string_view bytes, Clock::time_point now) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  ASSERT_EQ(host::FeedBytes(decoder, data, bytes.size(), now), bytes.size());
}

// Keys and mouse reports go to events; the terminal's answers to answers, when given (they are
// tested on their own).
void Drain(host::KeyDecoder& decoder, Clock::time_point now, std::vector<InputEvent>& events,
           std::vector<InputEvent>* answers = nullptr) {
  InputEvent event;
  for (int guard = 0; guard < 10000 && host::NextInput(decoder, now, event); ++guard) {
    if (!host::IsTerminalAnswer(event)) {
      events.push_back(event);
    } else if (answers != nullptr) {
      answers->push_back(event);
    }
  }
}

// The bytes arrive in one read; at the end the timeout settles whatever is left.
std::vector<InputEvent> DecodeAtOnce(std::string_view bytes) {
  host::KeyDecoder decoder;
  std::vector<InputEvent> events;
  Feed(decoder, bytes, kStart);
  // At the time of the feed only what is already certain comes out. For a single ESC this drain
  // gives nothing, and the next one, at the deadline, gives Key(27).
  Drain(decoder, kStart, events);
  Drain(decoder, kStart + host::kLoneEscTimeout, events);
  return events;
}

// The bytes arrive one at a time, well within the timeout of each other, with a read after each.
std::vector<InputEvent> DecodeByteByByte(std::string_view bytes) {
  host::KeyDecoder decoder;
  std::vector<InputEvent> events;
  Clock::time_point now = kStart;
  for (const char byte : bytes) {
    // The time moves with each byte, so the final drain has to count its timeout from the last
    // byte and not from kStart.
    now += 1ms;
    Feed(decoder, std::string_view(&byte, 1), now);
    // Draining after every byte shows the decoder each prefix of a sequence. For ESC [ A the first
    // two drains must give nothing and the third gives Up.
    Drain(decoder, now, events);
  }
  Drain(decoder, now + host::kLoneEscTimeout, events);
  return events;
}

// One input and the events it must give. For example, the X10 report ESC [ M followed by space,
// '*' and '%' carries 32, 42 and 37; less 32 each, that is button 0, column 10, row 5, hence
// Press(0, 10, 5).
struct DecodeCase {
  const char* name;
  // A std::string and not a char pointer, so that an input can hold a NUL; such an entry needs the
  // s suffix, as a plain literal would be cut at the NUL.
  std::string bytes;
  std::vector<InputEvent> expected;
};

// A trailing 'z' shows that decoding goes on after a sequence that gives nothing.
const DecodeCase kDecodeCases[] = {
    // Single bytes.
    {"printable ASCII", "aZ0~ ", {Key('a'), Key('Z'), Key('0'), Key('~'), Key(' ')}},
    {"CR", "\r", {Key(13)}},
    {"LF", "\n", {Key(13)}},
    {"CR LF is one Enter", "\r\n", {Key(13)}},
    {"CR LF LF", "\r\n\n", {Key(13), Key(13)}},
    {"CR CR", "\r\r", {Key(13), Key(13)}},
    {"LF CR", "\n\r", {Key(13), Key(13)}},
    {"LF not right after the CR", "\rx\n", {Key(13), Key('x'), Key(13)}},
    {"Tab", "\t", {Key(9)}},
    {"DEL and BS are Backspace", "\x7f\x08", {Key(8), Key(8)}},
    {"Ctrl letters", "\x01\x03\x1a", {Key(1), Key(3), Key(26)}},
    {"other C0 controls", "\x1c\x1d\x1e\x1f", {Key(28), Key(29), Key(30), Key(31)}},
    {"NUL gives nothing", "\0z"s, {Key('z')}},

    // ESC and what follows it directly.
    {"lone ESC", "\x1b", {Key(27)}},
    {"ESC ESC", "\x1b\x1b", {Key(27), Key(27)}},
    {"ESC before a sequence", "\x1b\x1b[A", {Key(27), Key(host::kKeyUp)}},
    {"ESC Tab", "\x1b\t", {Key(host::kKeyShiftTab)}},
    {"Alt letter", "\x1bxz", {Key('z')}},
    {"Alt Enter", "\x1b\r", {}},

    // Keys from the sequence table.
    {"arrows CSI", "\x1b[A\x1b[B\x1b[C\x1b[D",
     {Key(host::kKeyUp), Key(host::kKeyDown), Key(host::kKeyRight), Key(host::kKeyLeft)}},
    {"arrows SS3", "\x1bOA\x1bOB\x1bOC\x1bOD",
     {Key(host::kKeyUp), Key(host::kKeyDown), Key(host::kKeyRight), Key(host::kKeyLeft)}},
    {"arrows with modifiers", "\x1b[1;2A\x1b[1;5B\x1b[1;3C\x1b[1;10D",
     {Key(host::kKeyUp), Key(host::kKeyDown), Key(host::kKeyRight), Key(host::kKeyLeft)}},
    {"rxvt modified arrows", "\x1b[a\x1bOd", {Key(host::kKeyUp), Key(host::kKeyLeft)}},
    {"Home", "\x1b[H\x1bOH\x1b[1~\x1b[7~\x1b[1;5H",
     {Key(host::kKeyHome), Key(host::kKeyHome), Key(host::kKeyHome), Key(host::kKeyHome),
      Key(host::kKeyHome)}},
    {"End", "\x1b[F\x1bOF\x1b[4~\x1b[8~\x1b[1;2F",
     {Key(host::kKeyEnd), Key(host::kKeyEnd), Key(host::kKeyEnd), Key(host::kKeyEnd),
      Key(host::kKeyEnd)}},
    {"Shift-Tab CSI Z", "\x1b[Z", {Key(host::kKeyShiftTab)}},
    {"keypad Enter", "\x1bOM", {Key(13)}},
    {"editing keys", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
     {Key(host::kKeyInsert), Key(host::kKeyDelete), Key(host::kKeyPageUp),
      Key(host::kKeyPageDown)}},
    {"editing keys with modifiers", "\x1b[3;5~\x1b[6;2~",
     {Key(host::kKeyDelete), Key(host::kKeyPageDown)}},
    {"F1-F4 SS3", "\x1bOP\x1bOQ\x1bOR\x1bOS",
     {Key(host::kKeyF1), Key(host::kKeyF2), Key(host::kKeyF3), Key(host::kKeyF4)}},
    {"F1-F4 CSI ~", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~",
     {Key(host::kKeyF1), Key(host::kKeyF2), Key(host::kKeyF3), Key(host::kKeyF4)}},
    // A modified F3 (CSI 1;<m>R) is a cursor position report too, and is taken as that.
    {"F1, F2 and F4 with modifiers", "\x1b[1;2P\x1b[1;5Q\x1b[1;6S",
     {Key(host::kKeyF1), Key(host::kKeyF2), Key(host::kKeyF4)}},
    {"F3 as CSI R", "\x1b[R", {Key(host::kKeyF3)}},
    {"SS3 with a modifier digit", "\x1bO2P\x1bO5A", {Key(host::kKeyF1), Key(host::kKeyUp)}},
    {"F5-F12", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
     {Key(host::kKeyF5), Key(host::kKeyF6), Key(host::kKeyF7), Key(host::kKeyF8),
      Key(host::kKeyF9), Key(host::kKeyF10), Key(host::kKeyF11), Key(host::kKeyF12)}},
    {"F5-F12 with modifiers", "\x1b[15;2~\x1b[24;5~", {Key(host::kKeyF5), Key(host::kKeyF12)}},
    {"Linux console F1-F5", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
     {Key(host::kKeyF1), Key(host::kKeyF2), Key(host::kKeyF3), Key(host::kKeyF4),
      Key(host::kKeyF5)}},
    {"keys among characters keep their order", "a\x1b[Ab\x1bOPc",
     {Key('a'), Key(host::kKeyUp), Key('b'), Key(host::kKeyF1), Key('c')}},

    // Complete sequences that name no key: consumed whole.
    {"unknown CSI ~ number", "\x1b[99~z", {Key('z')}},
    {"gap in the function key numbers", "\x1b[16~\x1b[22~z", {Key('z')}},
    {"device attributes reply", "\x1b[?1;2cz", {Key('z')}},
    {"focus report", "\x1b[Iz", {Key('z')}},
    {"count before a cursor letter", "\x1b[2Az", {Key('z')}},
    {"CSI with intermediates", "\x1b[1$y\x1b[2$~\x1b[ Az", {Key('z')}},
    {"bracketed paste marker", "\x1b[200~z", {Key('z')}},
    {"modifyOtherKeys and CSI u", "\x1b[27;5;13~\x1b[97;5uz", {Key('z')}},
    {"very long parameter", "\x1b[1234567890123~z", {Key('z')}},
    {"unknown SS3", "\x1bOX\x1bOjz", {Key('z')}},
    {"unknown Linux console letter", "\x1b[[Zz", {Key('z')}},

    // Malformed sequences: dropped up to the byte that does not fit, which is decoded itself.
    {"CR inside CSI", "\x1b[12\rz", {Key(13), Key('z')}},
    {"ESC inside CSI", "\x1b[1;\x1b[A", {Key(host::kKeyUp)}},
    {"DEL inside CSI", "\x1b[\x7f", {Key(8)}},
    {"UTF-8 inside CSI", "\x1b[1\xC3\xA9", {Key(0x82)}},
    {"CR inside SS3", "\x1bO\r", {Key(13)}},
    {"ESC after the Linux console's bracket", "\x1b[[\x1b[B", {Key(host::kKeyDown)}},

    // OSC, DCS, APC, PM and SOS strings: dropped whole, whatever they hold.
    {"OSC colour report ended by BEL", "\x1b]11;rgb:0000/0000/0000\az", {Key('z')}},
    {"OSC ended by ST", "\x1b]10;rgb:ffff/ffff/ffff\x1b\\z", {Key('z')}},
    {"DCS version reply", "\x1bP>|xterm(388)\x1b\\z", {Key('z')}},
    {"DCS setting reply", "\x1bP1$r0;1m\x1b\\z", {Key('z')}},
    {"BEL ends only an OSC", "\x1bPab\acd\x1b\\z", {Key('z')}},
    {"APC, PM and SOS", "\x1b_Gi=1;OK\x1b\\\x1b^note\x1b\\\x1bXtext\x1b\\z", {Key('z')}},
    {"empty strings", "\x1b]\a\x1bP\x1b\\z", {Key('z')}},
    {"controls and keys inside a string", "\x1b]52;c;YQ==\r\n\x7f\t\az", {Key('z')}},
    {"UTF-8 in a string, 0x9C among it", "\x1b]2;\xC4\x9C\xC3\xA9\az", {Key('z')}},
    {"ESC ends a string unfinished", "\x1b]11;rgb:00\x1b[Az", {Key(host::kKeyUp), Key('z')}},
    {"keys right after strings", "\x1b]11;x\a\x1b[A\x1bP1\x1b\\\r",
     {Key(host::kKeyUp), Key(13)}},
    {"CR LF around a string", "\r\x1b]0;t\a\n", {Key(13), Key(13)}},
    {"unfinished string at the end", "a\x1b]11;rgb:0000", {Key('a')}},

    // Other terminal replies.
    {"cursor position reports", "\x1b[24;80R\x1b[1;1R\x1b[1;5R\x1b[5Rz", {Key('z')}},
    {"device attributes replies", "\x1b[?1;2c\x1b[>0;276;0c\x1b[?62;22c\x1b[1;2c\x1b[6cz",
     {Key('z')}},
    {"mode and window reports", "\x1b[?2004;2$y\x1b[8;25;80t\x1b[?1;2;0Sz", {Key('z')}},

    // SGR mouse reports.
    {"SGR left press and release", "\x1b[<0;10;5M\x1b[<0;10;5m",
     {Press(0, 10, 5), Release(0, 10, 5)}},
    {"SGR middle and right", "\x1b[<1;1;1M\x1b[<2;80;25m", {Press(1, 1, 1), Release(2, 80, 25)}},
    {"SGR modifier bits ignored", "\x1b[<4;1;1M\x1b[<16;1;1m\x1b[<30;2;3M",
     {Press(0, 1, 1), Release(0, 1, 1), Press(2, 2, 3)}},
    {"SGR wheel", "\x1b[<64;10;5M\x1b[<65;10;5M", {Press(64, 10, 5), Press(65, 10, 5)}},
    {"SGR beyond the X10 limit", "\x1b[<0;300;240M", {Press(0, 300, 240)}},
    {"SGR motion", "\x1b[<32;12;7M\x1b[<35;1;1Mz", {Key('z')}},
    {"SGR wheel release, horizontal wheel, extra button",
     "\x1b[<64;1;1m\x1b[<66;1;1M\x1b[<128;1;1Mz", {Key('z')}},
    {"SGR malformed fields", "\x1b[<0;1M\x1b[<0;1;2;3M\x1b[<0;;1M\x1b[<0:1;1;1M\x1b[<0;0;5Mz",
     {Key('z')}},

    // X10 mouse reports: three raw bytes, each value + 32.
    {"X10 press and release", "\x1b[M *%\x1b[M#*%", {Press(0, 10, 5), Release(0, 10, 5)}},
    {"X10 right button and wheel", "\x1b[M\"!!\x1b[Ma!!", {Press(2, 1, 1), Press(65, 1, 1)}},
    {"X10 modifier bits", "\x1b[M0!!\x1b[M3!!", {Press(0, 1, 1), Release(0, 1, 1)}},
    {"X10 raw bytes above 0x7F are not UTF-8", "\x1b[M \xff\xfe", {Press(0, 223, 222)}},
    {"X10 motion and a coordinate below 1", "\x1b[M@!!\x1b[M  !z", {Key('z')}},

    // UTF-8 input.
    {"e acute", "\xC3\xA9", {Key(0x82)}},
    {"box drawing", "\xE2\x94\x80\xE2\x95\x94", {Key(0xC4), Key(0xC9)}},
    {"Latin-1 and Greek", "\xC3\x9F\xCE\xB1\xC2\xA0", {Key(0xE1), Key(0xE0), Key(0xFF)}},
    {"characters without a byte", "\xE2\x82\xAC\xE4\xB8\xAD\xF0\x9F\x98\x80z", {Key('z')}},
    {"stray continuation bytes", "\x80\xBFz", {Key('z')}},
    {"bytes UTF-8 never uses", "\xC0\xC1\xF5\xFFz", {Key('z')}},
    {"lead byte followed by ASCII", "\xC3z\xE2\x94z", {Key('z'), Key('z')}},
    {"overlong forms", "\xC0\xAF\xE0\x80\xAF\xF0\x80\x80\xAFz", {Key('z')}},
    {"surrogate", "\xED\xA0\x80z", {Key('z')}},
    {"beyond U+10FFFF", "\xF4\x90\x80\x80z", {Key('z')}},
    {"unfinished character at the end", "a\xE2\x94", {Key('a')}},
};

// The same bytes repeated to make a sequence as long as asked.
// Feeds the bytes as the terminal layer does: what fits, then the events out, then the rest;
// at the end the timeout settles whatever is left.
std::vector<InputEvent> DecodeInReads(std::string_view bytes, std::size_t piece) {
  host::KeyDecoder decoder;
  std::vector<InputEvent> events;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t count = std::min(piece, bytes.size() - done);
    // Moves on by what was taken, not by what was offered, so bytes refused by a full buffer are
    // offered again on the next pass. The loop relies on the drain below to make room. If all is
    // taken, 1001 bytes in pieces of 512 go in as 512 and then 489.
    done += host::FeedBytes(decoder, data + done, count, kStart);
    // The time stays at kStart throughout, so no deadline can pass between two reads, however many
    // there are.
    Drain(decoder, kStart, events);
  }
  Drain(decoder, kStart + host::kLoneEscTimeout, events);
  return events;
}

// Sequences longer than any key, in the shapes of the terminal's replies, and the 8-bit forms
// of the introducers: each gives nothing, and the key after it still counts.
std::vector<DecodeCase> LongAndC1Cases() {
  std::vector<DecodeCase> cases = {
      // A sequence shorter than kLongSequence bytes, its final byte counted, is looked up as
      // usual; one of kLongSequence bytes or more gives nothing.
      {"63-byte cursor sequence", StretchedReply("\x1b[", "1;", "1A", 63) + "z",
       {Key(host::kKeyUp), Key('z')}},
      {"64-byte cursor sequence", StretchedReply("\x1b[", "1;", "1A", 64) + "z", {Key('z')}},
      {"63-byte SS3", StretchedReply("\x1bO", "1", "P", 63) + "z", {Key(host::kKeyF1), Key('z')}},
      {"64-byte SS3", StretchedReply("\x1bO", "1", "P", 64) + "z", {Key('z')}},
      {"65-byte cursor sequence", StretchedReply("\x1b[", "1;", "1A", 65) + "z", {Key('z')}},
      {"long cursor sequence ending in x", StretchedReply("\x1b[", "1;", "1x", 602) + "z",
       {Key('z')}},
      {"long SS3", StretchedReply("\x1bO", "1", "P", 100) + "z", {Key('z')}},
      {"long sequence with intermediates", StretchedReply("\x1b[1", "$ ", "y", 300) + "z",
       {Key('z')}},
      {"long sequence broken by CR", StretchedReply("\x1b[", "1;", "1", 200) + "\r",
       {Key(13)}},
      {"long sequence broken by ESC", StretchedReply("\x1b[", "1;", "1", 200) + "\x1b[A",
       {Key(host::kKeyUp)}},
      {"long sequence broken by UTF-8", StretchedReply("\x1b[", "1;", "1", 200) + "\xC3\xA9",
       {Key(0x82)}},
      {"parameter after an intermediate", "\x1b[1$1yz", {Key('z')}},
      {"key after a long sequence", StretchedReply("\x1b[<", "0;", "M", 900) + "\x1b[B",
       {Key(host::kKeyDown)}},

      // The 8-bit introducers, raw and as UTF-8.
      {"8-bit CSI keys", "\x9b" "A\xc2\x9b" "B\x9b" "1;5C", {Key(host::kKeyUp),
       Key(host::kKeyDown), Key(host::kKeyRight)}},
      {"8-bit SS3 keys", "\x8fP\xc2\x8f" "A", {Key(host::kKeyF1), Key(host::kKeyUp)}},
      {"8-bit CSI replies", "\x9b" "24;80R\xc2\x9b?1;2c\x9b?2004;2$yz", {Key('z')}},
      {"8-bit SGR mouse", "\x9b<0;10;5M", {Press(0, 10, 5)}},
      {"8-bit X10 mouse", "\x9bM *%", {Press(0, 10, 5)}},
      {"8-bit OSC ended by 8-bit ST", "\x9d" "11;rgb:0000/0000/0000\x9cz", {Key('z')}},
      {"8-bit OSC ended by BEL", "\x9d" "10;rgb:ffff/ffff/ffff\az", {Key('z')}},
      {"UTF-8 OSC ended by UTF-8 ST", "\xc2\x9d" "11;rgb:0000\xc2\x9cz", {Key('z')}},
      {"UTF-8 OSC ended by ST", "\xc2\x9d" "11;\xc3\xa9\x1b\\z", {Key('z')}},
      {"8-bit DCS, PM, APC and SOS", "\x90" "1$r0m\x9c\x9enote\x9c\x9fGi=1\x9c\x98text\x9cz",
       {Key('z')}},
      {"UTF-8 DCS", "\xc2\x90>|xterm(388)\xc2\x9cz", {Key('z')}},
      {"raw 8-bit ST inside a 7-bit string", "\x1b]2;\xc4\x9c\x9c\xc3\xa9\az", {Key('z')}},
      {"UTF-8 ST ends a 7-bit string", "\x1b]2;ab\xc2\x9cz", {Key('z')}},
      {"long 8-bit CSI", StretchedReply("\x9b", "1;", "1R", 2000) + "z", {Key('z')}},
      {"long UTF-8 CSI", StretchedReply("\xc2\x9b?", "1;", "c", 510) + "z", {Key('z')}},
      {"continuation bytes of a broken character", "\xE0\x9b" "Az\xF4\x9d\x80\x80y",
       {Key('A'), Key('z'), Key('y')}},
      {"other C1 controls give nothing", "\x85\xc2\x85\x9cz", {Key('z')}},
  };
  // The replies of the attack, at the lengths around the old buffer's and far beyond it.
  for (const test_support::ReplyShape& shape : test_support::kReplyShapes) {
    for (const std::size_t length : {509u, 510u, 2000u}) {
      cases.push_back({shape.name,
                       StretchedReply(shape.head, shape.repeated, shape.tail, length) + "z",
                       {Key('z')}});
    }
  }
  return cases;
}

// Despite the name, some cases do expect a key or a mouse event from the sequence itself, such as
// the 64-byte cursor sequence and the 8-bit CSI keys. DecodeAtOnce is left out because its Feed
// insists that the buffer take the whole input at once.
TEST(KeyDecoder, LongAndC1SequencesGiveNothing) {
  for (const DecodeCase& c : LongAndC1Cases()) {
    SCOPED_TRACE(c.name + (" (" + std::to_string(c.bytes.size())) + " bytes)");
    EXPECT_EQ(Describe(DecodeByteByByte(c.bytes)), Describe(c.expected)) << "byte by byte";
    // Reads of 7 bytes cut the sequences at odd places, while the larger ones hand over long
    // stretches at a time.
    for (const std::size_t piece : {7u, 256u, 512u}) {
      EXPECT_EQ(Describe(DecodeInReads(c.bytes, piece)), Describe(c.expected)) << piece;
    }
  }
}

// The attack's own input: 100,000 bytes of one reply, read as the terminal layer reads them,
// never fill the buffer and type nothing.
TEST(KeyDecoder, HundredThousandByteSequenceIsSkipped) {
  // Appended piece by piece: GCC 12 at -O2 takes the chain of operator+ for an overlapping copy
  // (a false -Wrestrict).
  std::string input = "a";
  input.append(StretchedReply("\x1b[", "1;", "1x", 100000));
  input.push_back('b');
  input.append(StretchedReply("\x9b<", "0;", "1M", 100000));
  input.push_back('\r');
  host::KeyDecoder decoder;
  std::vector<InputEvent> events;
  const auto* data = reinterpret_cast<const unsigned char*>(input.data());
  std::size_t done = 0;
  while (done < input.size()) {
    const std::size_t piece = std::min<std::size_t>(256, input.size() - done);
    ASSERT_EQ(host::FeedBytes(decoder, data + done, piece, kStart), piece);
    done += piece;
    Drain(decoder, kStart, events);
    ASSERT_LT(decoder.length, host::kLongSequence);
  }
  EXPECT_EQ(Describe(events), Describe({Key('a'), Key('b'), Key(13)}));
  Clock::time_point deadline;
  EXPECT_FALSE(host::PendingDeadline(decoder, deadline));
}

// A long sequence that stops coming is given up after the quiet of an unfinished sequence; a
// pause shorter than that is no end of it.
TEST(KeyDecoder, UnfinishedLongSequenceIsGivenUpAfterTheTimeout) {
  host::KeyDecoder decoder;
  InputEvent event;
  Clock::time_point deadline;
  Feed(decoder, StretchedReply("\x1b[", "1;", "1", 300), kStart);
  EXPECT_FALSE(host::NextInput(decoder, kStart, event));
  ASSERT_TRUE(host::PendingDeadline(decoder, deadline));
  EXPECT_EQ(deadline, kStart + host::kUnfinishedSequenceTimeout);
  Feed(decoder, "1;1", kStart + 200ms);
  EXPECT_FALSE(host::NextInput(decoder, kStart + 400ms, event));
  ASSERT_TRUE(host::PendingDeadline(decoder, deadline));
  EXPECT_EQ(deadline, kStart + 200ms + host::kUnfinishedSequenceTimeout);
  EXPECT_FALSE(host::NextInput(decoder, deadline, event));
  EXPECT_FALSE(host::PendingDeadline(decoder, deadline));
  std::vector<InputEvent> events;
  Feed(decoder, "1A", kStart + 2s);
  Drain(decoder, kStart + 2s, events);
  EXPECT_EQ(Describe(events), Describe({Key('1'), Key('A')}));
}

// The whole input is in the buffer before the first event is taken, so the decoder must stop at
// the right byte and leave the rest for the next call.
TEST(KeyDecoder, DecodesBytesReadAtOnce) {
  for (const DecodeCase& c : kDecodeCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Describe(DecodeAtOnce(c.bytes)), Describe(c.expected));
  }
}

// Here state has to outlast a read. For CR LF the Enter is already out when the LF arrives, and
// the decoder must still know that a CR came just before in order to drop it.
TEST(KeyDecoder, DecodesBytesArrivingOneAtATime) {
  for (const DecodeCase& c : kDecodeCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Describe(DecodeByteByByte(c.bytes)), Describe(c.expected));
  }
}

TEST(KeyDecoder, LoneEscWaitsForTheTimeout) {
  host::KeyDecoder decoder;
  InputEvent event;
  Clock::time_point deadline;
  Feed(decoder, "\x1b", kStart);
  // One millisecond short of the deadline the ESC may still be the start of a sequence, so it must
  // not come out yet.
  EXPECT_FALSE(host::NextInput(decoder, kStart + host::kLoneEscTimeout - 1ms, event));
  ASSERT_TRUE(host::PendingDeadline(decoder, deadline));
  EXPECT_EQ(deadline, kStart + host::kLoneEscTimeout);

  // The deadline itself counts as passed. A caller that sleeps until exactly this time gets the
  // key on its next call.
  ASSERT_TRUE(host::NextInput(decoder, deadline, event));
  EXPECT_EQ(Describe({event}), Describe({Key(27)}));
  EXPECT_FALSE(host::PendingDeadline(decoder, deadline));
  // The ESC comes out once; a second call at the same time finds nothing.
  EXPECT_FALSE(host::NextInput(decoder, deadline, event));
}

TEST(KeyDecoder, EachByteMovesTheDeadline) {
  host::KeyDecoder decoder;
  InputEvent event;
  Clock::time_point deadline;
  Feed(decoder, "\x1b", kStart);
  EXPECT_FALSE(host::NextInput(decoder, kStart + 10ms, event));
  Feed(decoder, "[", kStart + 20ms);
  // Later than ESC's own deadline, but the '[' came in time; the CSI it began waits longer.
  EXPECT_FALSE(host::NextInput(decoder, kStart + 35ms, event));
  ASSERT_TRUE(host::PendingDeadline(decoder, deadline));
  EXPECT_EQ(deadline, kStart + 20ms + host::kUnfinishedSequenceTimeout);

  Feed(decoder, "A", kStart + 145ms);
  ASSERT_TRUE(host::NextInput(decoder, kStart + 145ms, event));
  EXPECT_EQ(Describe({event}), Describe({Key(host::kKeyUp)}));
  EXPECT_FALSE(host::NextInput(decoder, kStart + 100ms, event));
}

TEST(KeyDecoder, UnfinishedSequenceIsDroppedAtTheDeadline) {
  host::KeyDecoder decoder;
  InputEvent event;
  Clock::time_point deadline;
  Feed(decoder, "\x1b[1;", kStart);
  EXPECT_FALSE(host::NextInput(decoder, kStart + host::kUnfinishedSequenceTimeout - 1ms, event));
  EXPECT_EQ(decoder.length, 4u);
  EXPECT_FALSE(host::NextInput(decoder, kStart + host::kUnfinishedSequenceTimeout, event));
  EXPECT_FALSE(host::PendingDeadline(decoder, deadline));
  EXPECT_EQ(decoder.length, 0u);
}

// A character typed or pasted whose code page 437 glyph is a control code's (the note of CR, the
// arrow of ESC, the circles of TAB and LF, the house of DEL) is no control and gives no key; the
// real control bytes around it still are.
TEST(KeyDecoder, ControlGlyphsAreNoControls) {
  for (int byte = 1; byte < 0x80; ++byte) {
    if (byte >= 0x20 && byte != 0x7F) continue;
    char glyph[4];
    const std::size_t length = host::Cp437ToUtf8(static_cast<unsigned char>(byte), glyph);
    SCOPED_TRACE(byte);
    const std::string bytes = std::string(glyph, length) + "z\r" + std::string(glyph, length);
    EXPECT_EQ(Describe(DecodeAtOnce(bytes)), Describe({Key('z'), Key(host::kKeyEnter)}));
    EXPECT_EQ(Describe(DecodeByteByByte(bytes)), Describe({Key('z'), Key(host::kKeyEnter)}));
  }
}

// Answers and reports split by a pause far past the lone ESC's quiet: each part after the pause
// is still the answer's, none of it a key, and the key after it counts.
TEST(KeyDecoder, AnswerSplitByAPauseGivesNoKey) {
  struct Case {
    const char* name;
    std::string first;
    const char* rest;
    std::vector<InputEvent> expected;
  };
  const Case cases[] = {
      {"XTGETTCAP answer", "\x1bP1+r436F", "=323536\x1b\\z", {Key('z')}},
      {"DECRQSS answer before its ST", "\x1bP1$r0;48:2::1:2:3m\x1b", "\\z", {Key('z')}},
      {"OSC colour report", "\x1b]11;rgb:00", "00/0000/0000\az", {Key('z')}},
      {"OSC after its first byte", "\x1b]1", "0;rgb:ffff/ffff/ffff\x1b\\z", {Key('z')}},
      {"8-bit APC", "\x9f" "G", "i=1\x9cz", {Key('z')}},
      {"SGR mouse report", "\x1b[<0;1", "2;5M", {Press(0, 12, 5)}},
      {"SGR mouse report after CSI", "\x1b[", "<0;12;5Mz", {Press(0, 12, 5), Key('z')}},
      {"device attributes answer", "\x1b[?6", "4;1;2c3", {Key('3')}},
      {"cursor position report", "\x1b[24;", "80Rz", {Key('z')}},
      {"long sequence", StretchedReply("\x1b[", "1;", "", 100), "1;1Az", {Key('z')}},
  };
  for (const Case& c : cases) {
    for (const auto pause : {100ms, 900ms}) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(pause.count()) + " ms");
      host::KeyDecoder decoder;
      std::vector<InputEvent> events;
      Feed(decoder, c.first, kStart);
      Drain(decoder, kStart, events);
      Drain(decoder, kStart + pause, events);
      Feed(decoder, c.rest, kStart + pause);
      Drain(decoder, kStart + pause, events);
      Drain(decoder, kStart + pause + host::kUnfinishedSequenceTimeout, events);
      EXPECT_EQ(Describe(events), Describe(c.expected));
    }
  }
}

// A lone ESC and the fragments of a key or a character settle after the lone ESC's quiet, a CSI
// that has begun after the longer one; a string waits for its terminator and has no deadline.
TEST(KeyDecoder, PendingDeadlineOnlyForAnUnfinishedSequence) {
  enum Pending { none, loneEsc, csi };
  struct Case {
    const char* bytes;
    Pending pending;
  };
  const Case cases[] = {
      {"", none},          {"a", none},          {"\x1b[A", none}, {"a\x1b", loneEsc},
      {"\x1b[", csi},      {"\x1bO", loneEsc},   {"\x1b[[", csi},  {"\x1b[M !", csi},
      {"\x1b[<0;1", csi},  {"\xE2\x94", loneEsc}, {"\xE2z", none},
      {"\x1b]11;", none},   {"\x1b]", loneEsc},   {"\x1bPx\x1b", none},
      {"\x1bX", loneEsc},   {"\x1bP\x1b", loneEsc}, {"\x9d", loneEsc},
      {"\x1b]0;t\a", none}, {"\x1b_x\x1b\\", none}, {"\x1b^x\x1bz", none},
      {"\x9b", csi},       {"\x9b" "1;", csi},   {"\xc2", loneEsc}, {"\xc2\x9b", csi},
      {"\x9d" "1", none},   {"\x9dx\x9c", none},  {"\x1b]x\xc2", none}, {"\x9b" "A", none},
      {"\x1b]0;t\a\x1b[1", csi}, {"\x1bPx\x1b[", csi},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    host::KeyDecoder decoder;
    Feed(decoder, c.bytes, kStart);
    Clock::time_point deadline;
    EXPECT_EQ(host::PendingDeadline(decoder, deadline), c.pending != none);
    if (c.pending == loneEsc) {
      EXPECT_EQ(deadline, kStart + host::kLoneEscTimeout);
    } else if (c.pending == csi) {
      EXPECT_EQ(deadline, kStart + host::kUnfinishedSequenceTimeout);
    }
  }
}

// A clipboard reply far longer than the buffer, read as the terminal layer reads it: the
// buffer never fills, and nothing of it is typed.
TEST(KeyDecoder, LongStringIsDroppedPastTheBuffer) {
  // Seven bytes of introducer, 102,400 of content and two of terminator. With the 'a' and the 'z'
  // around it the input is 102,411 bytes, which the loop feeds in 401 reads.
  const std::string reply = "\x1b]52;c;" + std::string(100 * 1024, 'Q') + "\x1b\\";
  const std::string input = "a" + reply + "z";
  host::KeyDecoder decoder;
  std::vector<InputEvent> events;
  const auto* data = reinterpret_cast<const unsigned char*>(input.data());
  std::size_t done = 0;
  while (done < input.size()) {
    const std::size_t piece = std::min<std::size_t>(256, input.size() - done);
    const std::size_t taken = host::FeedBytes(decoder, data + done, piece, kStart);
    ASSERT_EQ(taken, piece);
    done += taken;
    Drain(decoder, kStart, events);
    // Content is thrown away as it is read. The one byte allowed for is one that may begin the
    // terminator, such as an ESC whose backslash has not arrived yet.
    ASSERT_LE(decoder.length, 1u);
  }
  EXPECT_EQ(Describe(events), Describe({Key('a'), Key('z')}));
  // Since the content is not kept, an empty buffer does not show that a string is over; inString
  // does.
  EXPECT_FALSE(decoder.inString);
}

// A string ends at its terminator alone: after any pause the bytes that come are still its own,
// an ESC at the end of a read may still start its ST, and the keys after the string count.
TEST(KeyDecoder, StringEndsOnlyAtItsTerminator) {
  host::KeyDecoder decoder;
  InputEvent event;
  Clock::time_point deadline;
  Feed(decoder, "\x1b]11;rgb:00", kStart);
  EXPECT_FALSE(host::NextInput(decoder, kStart, event));
  EXPECT_EQ(decoder.length, 0u);
  EXPECT_FALSE(host::PendingDeadline(decoder, deadline));

  Feed(decoder, "q\x1b", kStart + 5s);
  EXPECT_FALSE(host::NextInput(decoder, kStart + 60s, event));
  EXPECT_TRUE(decoder.inString);
  EXPECT_FALSE(host::PendingDeadline(decoder, deadline));

  std::vector<InputEvent> events;
  Feed(decoder, "\\z\x1b[A", kStart + 70s);
  Drain(decoder, kStart + 70s, events);
  EXPECT_FALSE(decoder.inString);
  EXPECT_EQ(Describe(events), Describe({Key('z'), Key(host::kKeyUp)}));
}

// Alt-X, Alt-P, Alt-], Alt-^ and Alt-_ send what opens a string (ESC X and so on): with nothing
// after the introducer for the lone ESC's quiet it was the key, not a string, and the keys after
// it count; an ESC typed after it is the ESC key.
TEST(KeyDecoder, AnIntroducerAloneIsGivenUpAfterTheQuiet) {
  for (const char* introducer : {"\x1bX", "\x1bP", "\x1b]", "\x1b^", "\x1b_"}) {
    SCOPED_TRACE(introducer);
    host::KeyDecoder decoder;
    std::vector<InputEvent> events;
    Feed(decoder, introducer, kStart);
    Drain(decoder, kStart + host::kLoneEscTimeout - 1ms, events);
    EXPECT_TRUE(decoder.inString);
    Drain(decoder, kStart + host::kLoneEscTimeout, events);
    EXPECT_FALSE(decoder.inString);
    Feed(decoder, "1", kStart + 1s);
    Drain(decoder, kStart + 1s, events);
    EXPECT_EQ(Describe(events), Describe({Key('1')}));

    host::KeyDecoder escAfter;
    events.clear();
    Feed(escAfter, introducer, kStart);
    Feed(escAfter, "\x1b", kStart + 10ms);
    Drain(escAfter, kStart + 10ms + host::kLoneEscTimeout, events);
    Drain(escAfter, kStart + 10ms + 2 * host::kLoneEscTimeout, events);
    EXPECT_EQ(Describe(events), Describe({Key(host::kKeyEsc)}));
  }
}

// An ESC that starts anything but ST ends the string unfinished, as in the terminal's own
// parser, and is decoded itself.
TEST(KeyDecoder, EscapeInsideAStringEndsIt) {
  host::KeyDecoder decoder;
  std::vector<InputEvent> events;
  Feed(decoder, "\x1bPq", kStart);
  Drain(decoder, kStart + 10s, events);
  Feed(decoder, "\x1b[Bz", kStart + 10s);
  Drain(decoder, kStart + 10s, events);
  EXPECT_FALSE(decoder.inString);
  EXPECT_EQ(Describe(events), Describe({Key(host::kKeyDown), Key('z')}));
}

// Each primary device attributes answer is an answer of its own, whatever its parameters, and
// gives no key.
TEST(KeyDecoder, DeviceAttributesAnswersAreCounted) {
  host::KeyDecoder decoder;
  std::vector<InputEvent> events;
  std::vector<InputEvent> answers;
  Feed(decoder, "\x1b[?1;2ca\x9b?64;1;22c\x1b[?6cb\x1b[>1;2c", kStart);
  Drain(decoder, kStart, events, &answers);
  const auto deviceAttributes = [](const InputEvent& e) {
    return e.kind == InputKind::deviceAttributes;
  };
  EXPECT_EQ(std::count_if(answers.begin(), answers.end(), deviceAttributes), 3);
  EXPECT_EQ(answers.size(), 3u);
  EXPECT_EQ(Describe(events), Describe({Key('a'), Key('b')}));
}

// The terminal's answers come out as events of their own, in their place among the keys.
TEST(KeyDecoder, AnswersComeInTheirPlaceAmongTheKeys) {
  const std::string input =
      "a\x1bP1+r436f=323536\x1b\\b\x1b[12;34Rc\x1b[?62;22cd\x1bP1+r524742\x1b\\";
  for (const bool byteByByte : {false, true}) {
    host::KeyDecoder decoder;
    std::vector<InputEvent> events;
    Clock::time_point now = kStart;
    const std::size_t step = byteByByte ? 1 : input.size();
    for (std::size_t done = 0; done < input.size(); done += step) {
      now += 1ms;
      Feed(decoder, std::string_view(input).substr(done, step), now);
      InputEvent event;
      while (host::NextInput(decoder, now, event)) events.push_back(event);
    }
    InputEvent colours256;
    colours256.kind = InputKind::colourAnswer;
    colours256.colours256 = true;
    InputEvent direct;
    direct.kind = InputKind::colourAnswer;
    direct.directColour = true;
    InputEvent cursor;
    cursor.kind = InputKind::cursorReport;
    cursor.row = 12;
    cursor.column = 34;
    InputEvent attributes;
    attributes.kind = InputKind::deviceAttributes;
    EXPECT_EQ(Describe(events), Describe({Key('a'), colours256, Key('b'), cursor, Key('c'),
                                          attributes, Key('d'), direct}))
        << (byteByByte ? "byte by byte" : "one read");
  }
}

TEST(KeyDecoder, FullBufferTakesNoMoreBytes) {
  host::KeyDecoder decoder;
  // Fills the buffer to the last byte, with an ESC at the end that cannot be decided yet.
  const std::string input = std::string(host::kDecoderCapacity - 1, 'a') + "\x1b";
  Feed(decoder, input, kStart);
  const auto* more = reinterpret_cast<const unsigned char*>("bc");
  // A full buffer takes nothing and says so with 0; the caller still owns the bytes and has to
  // offer them again.
  EXPECT_EQ(host::FeedBytes(decoder, more, 2, kStart + 25ms), 0u);

  std::vector<InputEvent> events;
  Drain(decoder, kStart + 25ms, events);
  // Every 'a' comes out but the ESC is still waiting, so the 25 ms used here must stay below
  // kLoneEscTimeout.
  EXPECT_EQ(events.size(), host::kDecoderCapacity - 1);
  // The refused feed did not count as a byte: ESC's deadline still runs from the start.
  Drain(decoder, kStart + host::kLoneEscTimeout, events);
  ASSERT_EQ(events.size(), host::kDecoderCapacity);
  EXPECT_EQ(events.back().key, host::kKeyEsc);

  // The same two bytes now fit. The ESC has already been taken as a key, so 'b' stands alone;
  // directly behind a waiting ESC it would count as an Alt letter and give nothing.
  EXPECT_EQ(host::FeedBytes(decoder, more, 2, kStart + 40ms), 2u);
  // Emptied so that the last comparison sees only the keys of the second feed.
  events.clear();
  Drain(decoder, kStart + 40ms, events);
  EXPECT_EQ(Describe(events), Describe({Key('b'), Key('c')}));
}

TEST(KeyDecoder, FeedTakesOnlyTheFreeRoom) {
  host::KeyDecoder decoder;
  // 88 bytes more than the buffer can hold, so that the first feed must be cut short.
  const std::string input(host::kDecoderCapacity + 88, 'x');
  const auto* data = reinterpret_cast<const unsigned char*>(input.data());
  const std::size_t taken = host::FeedBytes(decoder, data, input.size(), kStart);
  EXPECT_EQ(taken, host::kDecoderCapacity);

  std::vector<InputEvent> events;
  Drain(decoder, kStart, events);
  // Goes on from the first byte not taken. Once drained, the buffer has room for the remaining 88.
  EXPECT_EQ(host::FeedBytes(decoder, data + taken, input.size() - taken, kStart), 88u);
  Drain(decoder, kStart, events);
  // All the bytes are alike, so the count is enough to show that none was lost or decoded twice
  // across the two feeds.
  EXPECT_EQ(events.size(), input.size());
}

}  // namespace
