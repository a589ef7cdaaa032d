// The setup help: what vorlix.cnf holds and how to write it. Its short form, after
// self-configuration found no text editor, ends the program after row 20.

#include "console/keyboard.h"
#include "console/screen.h"
#include "front/app_state.h"
#include "front/configuration.h"
#include "front/printed_line.h"
#include "front/program.h"

namespace front {
namespace {

// One line of the help screen, placed by its own screen position, so gaps in the row numbers (2 to
// 4, 8, 14, 18) stay blank.
struct HelpRow {
  int row;
  int column;
  const char* text;  // with colour tags; a tilde makes the next character ordinary
};

// Keep the rows ascending: the short form stops at the first row past kLastShortFormRow, so a
// lower row listed after that one would be lost there.
constexpr HelpRow kHelpRows[] = {
    {1, 10, "<bright cyan>------ Kestro Setup and Setup Help----------------"},
    {5, 5, " The file VORLIX.CNF must be in directory with KESTRO.EXE and"},
    {6, 5, " the files to be edited or viewed.  File is a simple 3-line ASCII"},
    {7, 5, " file. Ted.Com or any ASCII-able W.Processor can create it."},
    {9, 5, " Line#    Syntax            Example 1                Example 2"},
    {10, 5, " ***** **************   **********************    ****************"},
    {11, 5, " 1     Text processor    C:\\Telix\\Ted.Com         Ted"},
    {12, 5, " 2     Ansi Editor       C:\\Telix\\Anspaint.Com    C:\\Ut\\TheDraw"},
    {13, 5, " 3     Text Viewer       C:\\Telix\\List            C:\\Util\\List"},
    {15, 5, " Note: If all files are in default directory, no drive and directory"},
    {16, 5, "       need be included;ie,~\"Ted~\" in Example 2. This approach"},
    {17, 5, "       may be messiest, but is probably simplest & most trouble-free."},
    {19, 5, " The file VORLIX.TXT is included as example. Copy it to VORLIX.CNF and"},
    {20, 5, " edit it to suit your configuration or start from scratch."},
    {21, 5, "<bright red>--------Press any key to see program menu but realize that"},
    {22, 5, "<bright red>--------without proper CNF file KESTRO may fail or Lockup."},
    {23, 2, "<bright cyan><blink> If Ted, List,TheDraw(r) or AnsPaint in dir, all/part self-configuring<normal>."},
};

// A screen row, not an index: row 20 is the 14th entry. Rows 21 to 23 lead on to the menu, which
// the short form never reaches.
constexpr int kLastShortFormRow = 20;

}  // namespace

void SetupHelpScreen() {
  console::ClearScreen(console::kBrightGreen, console::kBlack);
  for (const HelpRow& line : kHelpRows) {
    // Tested before printing, so row 20 still shows and row 21 ends the program, with no prompt or
    // wait for a key.
    if (line.row > kLastShortFormRow && appState.setupHelpForced == kFlagSet) EndProgram(0);
    // The column goes first here, though the table holds the row first.
    PrintLine(line.column, line.row, line.text);
  }
  console::MoveCursor(10, 24);
  console::WriteText("Press any key (except escape) to see menu or more info.");
  console::WaitKey();
  // Asked only after WaitKey, so it concerns the key that answered the prompt; any other key
  // returns to the caller.
  if (console::EscPressed()) EndProgram(0);
}

}  // namespace front
