/*
 * Feeds terminal input that holds replies to colour queries through the key decoder and checks
 * which colours they report and that none of their bytes turn into keys. Each table entry is set
 * between the keys a and b and decoded twice by a fresh decoder, once in one read and once byte by
 * byte. The events drained after each read are split into a string of keys and a summary of the
 * answers, which are compared with the entry at the end.
 */
#include "host/terminal_answers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/key_decoder.h"

namespace {

using namespace std::chrono_literals;

// Time is made up and passed in, so the results do not depend on how fast the test runs.
const host::Clock::time_point kStart = host::Clock::time_point{} + 1h;

struct AnswerCase {
  const char* name;
  std::string input;  // terminal input with the answer in it
  // Expected result. The capability values are hex of their ASCII digits: 323536 is "256", and
  // 3136373737323136 is "16777216", which sets both flags.
  bool colours256;
  bool directColour;
};

// The answers as they arrive among keys; the keys around them still count.
const AnswerCase kAnswerCases[] = {
    {"Co of 256", "\x1bP1+r436f=323536\x1b\\", true, false},
    {"Co in upper-case hex", "\x1bP1+r436F=323536\x1b\\", true, false},
    {"Co of 8", "\x1bP1+r436f=38\x1b\\", false, false},
    {"Co of 88", "\x1bP1+r436f=3838\x1b\\", false, false},
    {"Co of 16777216", "\x1bP1+r436f=3136373737323136\x1b\\", true, true},
    {"RGB with a value", "\x1bP1+r524742=38\x1b\\", false, true},
    {"RGB as a boolean", "\x1bP1+r524742\x1b\\", false, true},
    {"two capabilities in one answer", "\x1bP1+r436f=323536;524742=38\x1b\\", true, true},
    {"unknown capability", "\x1bP0+r524742\x1b\\", false, false},
    {"other capability", "\x1bP1+r546e=787465726d\x1b\\", false, false},
    {"broken hex", "\x1bP1+r436=323536\x1b\\\x1bP1+r436f=3g\x1b\\", false, false},
    {"SGR state with the colour, xterm's form", "\x1bP1$r0;48:2::1:2:3m\x1b\\", false, true},
    {"SGR state with the colour, colon form", "\x1bP1$r48:2:1:2:3m\x1b\\", false, true},
    {"SGR state with the colour, semicolon form", "\x1bP1$r0;48;2;1;2;3m\x1b\\", false, true},
    {"SGR state with a colour space id", "\x1bP1$r48:2:0:1:2:3m\x1b\\", false, true},
    {"SGR state mapped to a palette colour", "\x1bP1$r0;48:5:16m\x1b\\", false, false},
    {"SGR state with another colour", "\x1bP1$r48:2::3:2:1m\x1b\\", false, false},
    {"SGR state of a foreground", "\x1bP1$r38:2::1:2:3m\x1b\\", false, false},
    {"SGR state refused", "\x1bP0$r\x1b\\", false, false},
    {"8-bit answer", "\x90" "1+r436f=323536\x9c", true, false},
    {"UTF-8 encoded answer", "\xc2\x90" "1$r48:2:1:2:3m\xc2\x9c", false, true},
    {"answer in an OSC is no answer", "\x1b]1+r436f=323536\x1b\\", false, false},
    {"answer cut off by an ESC", "\x1bP1+r436f=323536\x1b[A", false, false},
    {"answer longer than any asked for", "\x1bP1+r436f=323536;" + std::string(200, '4') + "\x1b\\",
     false, false},
};

// A character key as itself, an extended key as '^'.
char KeyName(const host::InputEvent& event) {
  return event.key > 0xFF ? '^' : static_cast<char>(event.key);
}

// What the colour answers among the input said, and how many came.
struct Answered {
  bool colours256 = false;
  bool directColour = false;
  int count = 0;
};

void Take(const host::InputEvent& event, std::string& keys, Answered& answer) {
  if (event.kind != host::InputKind::colourAnswer) {
    keys += KeyName(event);
    return;
  }
  // Flags are only ever added, so a later answer cannot hide what an earlier one reported.
  answer.colours256 = answer.colours256 || event.colours256;
  answer.directColour = answer.directColour || event.directColour;
  ++answer.count;
}

TEST(TerminalAnswers, NotedFromTheInputInOneReadAndByteByByte) {
  for (const AnswerCase& c : kAnswerCases) {
    SCOPED_TRACE(c.name);
    const std::string input = "a" + c.input + "b";
    for (const bool byteByByte : {false, true}) {
      host::KeyDecoder decoder;
      std::string keys;
      Answered answer;
      host::Clock::time_point now = kStart;
      const auto* data = reinterpret_cast<const unsigned char*>(input.data());
      // Either step divides the size exactly, so the last read ends at the end of the input.
      const std::size_t step = byteByByte ? 1 : input.size();
      for (std::size_t done = 0; done < input.size(); done += step) {
        now += 1ms;
        ASSERT_EQ(host::FeedBytes(decoder, data + done, step, now), step);
        host::InputEvent event;
        while (host::NextInput(decoder, now, event)) Take(event, keys, answer);
      }
      host::InputEvent event;
      // Asks again with the lone-ESC timeout added, so that input held back in wait of more bytes
      // would show up too.
      while (host::NextInput(decoder, now + host::kLoneEscTimeout, event)) {
        Take(event, keys, answer);
      }
      // Here the ESC that breaks off the answer also begins an arrow key, which must still arrive,
      // as '^'.
      const bool cutOff = c.input.find("\x1b[A") != std::string::npos;
      EXPECT_EQ(keys, cutOff ? "a^b" : "ab")
          << (byteByByte ? "byte by byte" : "one read");
      EXPECT_EQ(answer.colours256, c.colours256);
      EXPECT_EQ(answer.directColour, c.directColour);
      // Two capabilities in one reply still make one event; an entry that expects neither flag
      // must give no event at all.
      EXPECT_EQ(answer.count, c.colours256 || c.directColour ? 1 : 0);
    }
  }
}

}  // namespace
