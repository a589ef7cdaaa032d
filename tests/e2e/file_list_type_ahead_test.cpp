// Type-ahead in the file list, as a user sees it: a printable key moves the highlight to the next
// name that begins with the letters typed so far, the view following it; letters typed within a
// second of each other add up, a later one starts anew.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/harness.h"
#include "kestro.h"

namespace {

constexpr int kLines = 5;
constexpr int kLastLineRow = e2e::kListFirstRow + kLines - 1;
// Longer than type-ahead's one second between letters: the next letter starts anew.
constexpr int kPauseMs = 1300;

// The editor command writes the name it is given into picked.out: the test sees what was picked.
constexpr char kRecordingConfiguration[] = "echo >picked.out\r\nTed\r\nList\r\n";

// Twelve names in the order the list shows them (case folded); the first five are in view.
const std::vector<std::string> kNames = {"apple.txt",  "Apricot.txt", "avocado.txt", "banana.txt",
                                         "Blueberry.txt", "cherry.txt", "damson.txt", "elder.txt",
                                         "kiwi.txt",   "lemon.txt",   "lime.txt",    "melon.txt"};

struct Highlight {
  std::string name;  // "" when no line or more than one is highlighted
  int row = 0;
  std::string top;  // the name on the top line
};

Highlight Shown(const e2e::Session& session) {
  Highlight shown;
  const std::vector<std::string> lines = e2e::ListLines(session, kLines);
  shown.top = lines[0];
  int found = 0;
  for (int line = 0; line < kLines; ++line) {
    if (session.Cell(e2e::kListColumn, e2e::kListFirstRow + line).bg != e2e::kHighlightBg) continue;
    ++found;
    shown.name = lines[static_cast<std::size_t>(line)];
    shown.row = e2e::kListFirstRow + line;
  }
  if (found != 1) shown = Highlight{"", 0, shown.top};
  return shown;
}

struct Kestro : e2e::KestroSession {
  Kestro() : KestroSession(kRecordingConfiguration, kNames) {}

  void OpenList() {
    ASSERT_NO_FATAL_FAILURE(Start());
    int lines = 0;
    ASSERT_TRUE(e2e::OpenList(session, "2", &lines));
    ASSERT_EQ(lines, kLines);
    ASSERT_TRUE(session.WaitForQuiet(100, e2e::kLongWaitMs));
  }

  // Types the text in one write and waits for the highlight to reach the name; what the list
  // shows then.
  Highlight Type(const std::string& text, const std::string& name) {
    session.SendText(text);
    const bool reached = session.WaitFor([&] { return Shown(session).name == name; }, e2e::kLongWaitMs);
    EXPECT_TRUE(reached) << "typed \"" << text << "\", expected " << name << ":\n" << session.ScreenText();
    EXPECT_TRUE(session.WaitForInputHandled(100, e2e::kLongWaitMs));
    return Shown(session);
  }

  // Lets type-ahead's second run out, so that the next letter starts a new search.
  void Pause() { session.Pump(kPauseMs); }

  std::string Picked() {
    if (!session.WaitForText(1, 25, e2e::kRow25Prompt, e2e::kLongWaitMs)) return "";
    std::string name = dir.Read("picked.out");
    if (!name.empty() && name.back() == '\n') name.pop_back();
    if (name.rfind("./", 0) == 0) name.erase(0, 2);
    return name;
  }
};

TEST(FileListTypeAhead, LettersMoveTheHighlightToTheNextNameThatBeginsWithThem) {
  Kestro kestro;
  ASSERT_NO_FATAL_FAILURE(kestro.OpenList());
  ASSERT_EQ(Shown(kestro.session).name, "apple.txt");

  // A letter: the next name that begins with it, in view, where it stands.
  Highlight shown = kestro.Type("b", "banana.txt");
  EXPECT_EQ(shown.row, e2e::kListFirstRow + 3);
  EXPECT_EQ(shown.top, "apple.txt");

  // The same letter after a pause, typed in capitals: on to the next name, whatever its case.
  kestro.Pause();
  shown = kestro.Type("B", "Blueberry.txt");
  EXPECT_EQ(shown.row, kLastLineRow);

  // Two letters typed together: a name out of view, which the view scrolls to as for Down, to
  // the bottom line.
  kestro.Pause();
  shown = kestro.Type("me", "melon.txt");
  EXPECT_EQ(shown.row, kLastLineRow);
  EXPECT_EQ(shown.top, "elder.txt");

  // Round from the last name to the first: the view scrolls up, the name on the top line.
  kestro.Pause();
  shown = kestro.Type("a", "apple.txt");
  EXPECT_EQ(shown.row, e2e::kListFirstRow);
  EXPECT_EQ(shown.top, "apple.txt");

  // A letter that begins no name moves nothing: the Down after it in the same write steps from
  // apple.txt.
  kestro.Pause();
  shown = kestro.Type(std::string("z").append(e2e::KeySequence(e2e::Key::Down)), "Apricot.txt");
  EXPECT_EQ(shown.row, e2e::kListFirstRow + 1);
  e2e::Session& session = kestro.session;
  session.SendKey(e2e::Key::Up);
  ASSERT_TRUE(session.WaitFor([&] { return Shown(session).name == "apple.txt"; }, e2e::kLongWaitMs));

  // Lower-case letters find a capitalised name; "ap" from apple.txt: the "a" goes on to the next
  // a-name, and the "p" that follows keeps it.
  kestro.Pause();
  kestro.Type("ap", "Apricot.txt");

  // "li" together reach lime.txt; an "e" after a pause starts anew (no name begins "lie").
  kestro.Pause();
  kestro.Type("li", "lime.txt");
  kestro.Pause();
  shown = kestro.Type("e", "elder.txt");
  EXPECT_EQ(shown.top, "damson.txt");  // in view since lime.txt came to the bottom line
  EXPECT_EQ(shown.row, e2e::kListFirstRow + 1);

  // Enter opens the name reached.
  session.SendKey(e2e::Key::Enter);
  EXPECT_EQ(kestro.Picked(), "elder.txt") << session.ScreenText();
}

// Letters typed within the second of each other add up however they come: one key a write.
TEST(FileListTypeAhead, LettersTypedOneByOneWithinASecondAddUp) {
  Kestro kestro;
  ASSERT_NO_FATAL_FAILURE(kestro.OpenList());
  e2e::Session& session = kestro.session;
  session.SendText("l");
  kestro.Type("i", "lime.txt");
  // ESC still cancels the list.
  session.SendKey(e2e::Key::Esc);
  EXPECT_TRUE(session.WaitFor([&] { return session.ScreenContains(e2e::kEmptyPick); }, e2e::kLongWaitMs))
      << session.ScreenText();
  EXPECT_FALSE(kestro.dir.Exists("picked.out"));
}

}  // namespace
