// The user's own tools, for the commands that a first run cannot take from the DOS programs of
// the directory: the editor and pager the environment names, or else the first found on PATH.
#pragma once

#include "text/fixed_text.h"

namespace front {

// Each gives true and the tool's command, held so that it runs as it stands: the text expansion
// of a command (its '%' and '~') gives back the value as it was found. A value that holds a
// control character, or that is longer than a configuration line keeps, is passed over.
// The text editor: VISUAL, else EDITOR (each as written, when set and not blank), else the first
// of sensible-editor, editor, nano and vi on PATH.
bool FindUserEditor(text::FixedText& command);
// The viewer: PAGER, else the first of sensible-pager, pager, less and more on PATH.
bool FindUserPager(text::FixedText& command);
// The ANSI editor: durdraw on PATH.
bool FindUserAnsiEditor(text::FixedText& command);

// The form of a command that text expansion turns back into the command itself ('~' and '%'
// escaped by a tilde); false when it would be longer than `limit` characters.
bool EscapeForExpansion(const text::FixedText& command, std::size_t limit, text::FixedText& escaped);

}  // namespace front
