// The file list's paging keys and the mouse wheel in a directory of 300 names, as a user sees
// them: where the highlight stands, which names the lines show, the arrows in the border. The
// checks hold whatever order the list shows the names in.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "harness/harness.h"
#include "kestro.h"

namespace {

constexpr int kLines = 5;
constexpr int kFirstLineRow = 12;
constexpr int kLastLineRow = kFirstLineRow + kLines - 1;
constexpr int kNameColumn = 12;
constexpr int kNameWidth = 8;  // "f000.txt"
constexpr int kBorderColumn = kNameColumn + kNameWidth;
constexpr int kSelectedBackground = 6;  // brown

// The editor command writes the name it is given into picked.out: the test sees what was picked.
constexpr char kRecordingConfiguration[] = "echo >picked.out\r\nTed\r\nList\r\n";

// What the list shows: the name on each line, top first, and the highlighted line's row.
struct ListView {
  std::vector<std::string> names;
  int highlightedRow = 0;  // 0 when no line or more than one is highlighted
  bool operator==(const ListView&) const = default;
};

ListView Shown(const e2e::Session& session) {
  ListView view;
  for (int row = kFirstLineRow; row <= kLastLineRow; ++row) {
    view.names.push_back(session.TextAt(kNameColumn, row, kNameWidth));
    if (session.Cell(kNameColumn, row).bg != kSelectedBackground) continue;
    view.highlightedRow = view.highlightedRow == 0 ? row : -1;
  }
  if (view.highlightedRow < 0) view.highlightedRow = 0;
  return view;
}

std::string Describe(const ListView& view) {
  std::string out = "highlight on row " + std::to_string(view.highlightedRow) + ":";
  for (const std::string& name : view.names) out += " [" + name + "]";
  return out;
}

std::vector<std::string> Slice(const std::vector<std::string>& names, int from, int to) {
  return std::vector<std::string>(names.begin() + from, names.begin() + to);
}

bool Disjoint(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  return std::none_of(a.begin(), a.end(), [&](const std::string& name) {
    return std::find(b.begin(), b.end(), name) != b.end();
  });
}

struct Kestro : e2e::KestroSession {
  Kestro() : KestroSession(kRecordingConfiguration, e2e::ThreeHundredTextNames()) {}

  void OpenList() {
    ASSERT_NO_FATAL_FAILURE(Start());
    session.SendText("2");
    ASSERT_TRUE(session.WaitFor([&] { return Shown(session).highlightedRow == kFirstLineRow; }, e2e::kLongWaitMs))
        << session.ScreenText();
    ASSERT_TRUE(session.WaitForInputHandled(100, e2e::kLongWaitMs));
  }

  // Sends the bytes, each step of which changes the list, and waits until it changed and came
  // to rest; what it shows then.
  ListView After(const std::string& bytes) {
    const ListView before = Shown(session);
    session.SendBytes(bytes);
    EXPECT_TRUE(session.WaitFor([&] { return !(Shown(session) == before); }, e2e::kLongWaitMs)) << session.ScreenText();
    EXPECT_TRUE(session.WaitForInputHandled(100, e2e::kLongWaitMs));
    return Shown(session);
  }

  std::string Picked() {
    if (!session.WaitForText(1, 25, e2e::kRow25Prompt, e2e::kLongWaitMs)) return "";
    std::string name = dir.Read("picked.out");
    if (!name.empty() && name.back() == '\n') name.pop_back();
    // The tool gets the name as ./name.
    if (name.rfind("./", 0) == 0) name.erase(0, 2);
    return name;
  }
};

std::string Keys(e2e::Key key, int times = 1) {
  std::string bytes;
  for (int i = 0; i < times; ++i) bytes += e2e::KeySequence(key);
  return bytes;
}

std::string Wheel(bool down, int notches) {
  std::string bytes;
  // xterm's SGR report of a wheel notch over the list: button 64 up, 65 down, no release.
  for (int i = 0; i < notches; ++i) bytes += std::string("\x1b[<") + (down ? "65" : "64") + ";14;13M";
  return bytes;
}

void ExpectArrows(const e2e::Session& session) {
  EXPECT_EQ(e2e::CellChar(session.Cell(kBorderColumn, kFirstLineRow)), U'↑');
  for (int row = kFirstLineRow + 1; row < kLastLineRow; ++row) {
    EXPECT_EQ(e2e::CellChar(session.Cell(kBorderColumn, row)), U'▒') << "row " << row;
  }
  EXPECT_EQ(e2e::CellChar(session.Cell(kBorderColumn, kLastLineRow)), U'↓');
}

TEST(FileListKeys, PageDownPageUpHomeAndEndMoveByAListHeightAndToTheEnds) {
  Kestro kestro;
  ASSERT_NO_FATAL_FAILURE(kestro.OpenList());
  e2e::Session& session = kestro.session;
  const ListView first = Shown(session);

  // PgDn: five names on, so the view scrolls by one and the highlight is on the last line.
  const ListView down = kestro.After(Keys(e2e::Key::PageDown));
  EXPECT_EQ(down.highlightedRow, kLastLineRow) << Describe(down);
  EXPECT_EQ(Slice(down.names, 0, 4), Slice(first.names, 1, 5)) << Describe(down);
  ExpectArrows(session);

  // Another PgDn: five names further, none of them shown before.
  const ListView downAgain = kestro.After(Keys(e2e::Key::PageDown));
  EXPECT_EQ(downAgain.highlightedRow, kLastLineRow) << Describe(downAgain);
  EXPECT_TRUE(Disjoint(downAgain.names, down.names)) << Describe(downAgain);

  // PgUp: five names back, one above the view, which comes to the top line.
  const ListView up = kestro.After(Keys(e2e::Key::PageUp));
  EXPECT_EQ(up.highlightedRow, kFirstLineRow) << Describe(up);
  EXPECT_EQ(Slice(up.names, 1, 5), Slice(downAgain.names, 0, 4)) << Describe(up);
  EXPECT_EQ(up.names[0], down.names[4]);

  // Home: the first name, where the list began.
  const ListView home = kestro.After(Keys(e2e::Key::Home));
  EXPECT_EQ(home, first) << Describe(home);

  // 49 PgDn reach the 246th name on the last line, and the Up after them the 245th one line
  // higher. End then scrolls the view by four: to the 250th name, the last one kept.
  const ListView paged = kestro.After(Keys(e2e::Key::PageDown, 49) + Keys(e2e::Key::Up));
  EXPECT_EQ(paged.highlightedRow, kLastLineRow - 1) << Describe(paged);
  const ListView end = kestro.After(Keys(e2e::Key::End));
  EXPECT_EQ(end.highlightedRow, kLastLineRow) << Describe(end);
  EXPECT_EQ(end.names[0], paged.names[4]) << Describe(end);
  EXPECT_TRUE(Disjoint(end.names, first.names)) << Describe(end);
  ExpectArrows(session);
  // Nothing lies beyond it: the keys change nothing, and the Up after them only moves the
  // highlight.
  const ListView beyond =
      kestro.After(Keys(e2e::Key::PageDown) + Keys(e2e::Key::Down) + Keys(e2e::Key::End) + Keys(e2e::Key::Up));
  EXPECT_EQ(beyond.names, end.names) << Describe(beyond);
  EXPECT_EQ(beyond.highlightedRow, kLastLineRow - 1) << Describe(beyond);
  const ListView last = kestro.After(Keys(e2e::Key::End));
  EXPECT_EQ(last, end) << Describe(last);

  session.SendKey(e2e::Key::Enter);
  EXPECT_EQ(kestro.Picked(), end.names[4]) << session.ScreenText();
}

TEST(FileListKeys, TheWheelMovesOneLineANotchAndNeverPicks) {
  Kestro kestro;
  ASSERT_NO_FATAL_FAILURE(kestro.OpenList());
  e2e::Session& session = kestro.session;
  const ListView first = Shown(session);

  const ListView threeDown = kestro.After(Wheel(true, 3));
  EXPECT_EQ(threeDown.names, first.names) << Describe(threeDown);
  EXPECT_EQ(threeDown.highlightedRow, kFirstLineRow + 3) << Describe(threeDown);

  // Past the last line the view scrolls, as with Down.
  const ListView scrolled = kestro.After(Wheel(true, 2));
  EXPECT_EQ(scrolled.highlightedRow, kLastLineRow) << Describe(scrolled);
  EXPECT_EQ(Slice(scrolled.names, 0, 4), Slice(first.names, 1, 5)) << Describe(scrolled);

  const ListView back = kestro.After(Wheel(false, 1));
  EXPECT_EQ(back.names, scrolled.names) << Describe(back);
  EXPECT_EQ(back.highlightedRow, kLastLineRow - 1) << Describe(back);
  // No notch picked anything: the list is still open and no tool ran.
  EXPECT_EQ(e2e::CellChar(session.Cell(kNameColumn - 1, kFirstLineRow - 1)), U'┌');
  EXPECT_FALSE(kestro.dir.Exists("picked.out"));

  session.SendKey(e2e::Key::Enter);
  EXPECT_EQ(kestro.Picked(), back.names[3]) << session.ScreenText();
}

}  // namespace
