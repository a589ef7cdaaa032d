// Draws one console scenario on the real terminal and waits for a key, so that end-to-end tests
// can check what the console sends for behaviour the program itself cannot show on demand.
//   console_driver colours | glyphs | scroll | delay

#include <cstring>
#include <string>

#include "console/keyboard.h"
#include "console/render.h"
#include "console/screen.h"
#include "front/program.h"

namespace {

void Colours() {
  console::ClearScreen(console::kLightGrey, console::kBlack);
  // Row 1 + background, column 1 + foreground: the letter A + foreground; blinking from row 11.
  for (int blink = 0; blink < 2; ++blink) {
    for (int background = 0; background < 8; ++background) {
      for (int foreground = 0; foreground < 16; ++foreground) {
        console::MoveCursor(foreground + 1, background + 1 + blink * 10);
        console::PutCharacter(static_cast<std::uint8_t>('A' + foreground),
                              console::MakeAttribute(foreground, background, blink != 0));
      }
    }
  }
}

void Glyphs() {
  console::ClearScreen(console::kLightGrey, console::kBlack);
  for (int byte = 0; byte < 256; ++byte) {
    console::MoveCursor(byte % 32 + 1, byte / 32 + 1);
    console::PutCharacter(static_cast<std::uint8_t>(byte), console::kPlainAttribute);
  }
}

void Scroll() {
  console::ClearScreen(console::kBrightWhite, console::kBlue);
  console::MoveCursor(1, 1);
  console::WriteText("top line");
  console::MoveCursor(1, 25);
  console::WriteText("first");
  console::WritePlain("\r\n");
  console::WriteText("second");
}

void Delay() {
  console::ClearScreen(console::kBrightWhite, console::kBlue);
  console::WriteText("waiting");
  console::Flush();
  console::DelayTicks(182);
  console::MoveCursor(1, 2);
  console::WriteText(console::KeyWaiting() ? "key waiting" : "time up");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  console::DetectScreen();
  console::InitConsole();
  if (std::strcmp(argv[1], "colours") == 0) Colours();
  if (std::strcmp(argv[1], "glyphs") == 0) Glyphs();
  if (std::strcmp(argv[1], "scroll") == 0) Scroll();
  if (std::strcmp(argv[1], "delay") == 0) Delay();
  console::MoveCursor(60, 1);
  console::WriteText("ready");
  console::HideCursor();
  int key = console::WaitKey();
  console::MoveCursor(60, 1);
  console::WriteText("key ");
  console::WriteText(text::LiteralText(std::to_string(key).c_str()));
  console::RestoreCursor();
  front::EndProgram(0);
}
