// The families of terminals the program knows by the name in TERM, and what each takes without
// harm: one table, read by the resets sent at every end and by the choice of the colour
// questions asked before the first frame.
#pragma once

namespace host {

// The family's name (or its beginning) in TERM, and what is known of it.
struct TerminalFamily {
  const char* name;
  // Skips a whole control sequence it does not know (by ECMA-48: its intermediate and private
  // bytes up to its final byte). One that took the first byte after ESC or CSI for the final
  // one, as the Linux console does, would print the rest as a stray letter.
  bool skipsUnknownSequences;
  // Answers the colour questions (XTGETTCAP, DECRQSS, primary device attributes) or ignores
  // them, never printing them.
  bool answersColourQuestions;
};

// The family whose name begins the terminal's name; null when none does, or term is null.
const TerminalFamily* FindTerminalFamily(const char* term);

}  // namespace host
