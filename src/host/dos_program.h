// What a DOS program is (a .COM, .EXE or .BAT file that is no Linux executable) and the names a
// DOS program can be given (8.3, as DOS shows them).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/directory.h"

namespace host {

// The bytes of a file's start that tell a Linux executable from a DOS program.
constexpr std::size_t kProgramHeadBytes = 4;

// From a file's name and its first bytes (count of them read): the name ends in .COM, .EXE or
// .BAT in any case, and the file starts neither with an ELF header nor with "#!". An empty
// file of such a name is a DOS program too (DOS runs an empty .COM or .BAT).
bool LooksLikeDosProgram(const char* name, const unsigned char* head, std::size_t count);

// The same for the file at path: false when it is no regular file or cannot be read.
bool IsDosProgram(const char* path);

// The longest DOS name and the room it takes with its zero byte.
constexpr std::size_t kDosNameSize = 13;

// The name as DOS shows it, upper-cased, when it fits DOS's rules: one to eight characters, or
// those and a dot and one to three more, of the letters, digits and the marks DOS allows in a
// name. False for any other name (a long one, a blank, a second dot, a character that DOS's
// command line reads as a redirection, a pipe, a switch or a variable, a byte above 127).
bool DosName(const char* name, char (&dosName)[kDosNameSize]);

// The DOS tool a tool command names: its first word a plain name (no "/", no shell syntax) that
// no program on PATH answers to, while the current directory holds that file, or NAME.COM,
// NAME.EXE or NAME.BAT (any case, in that order), as a DOS program. `tool` gets the file's
// name as it is on disk, `words` the command's other words. False for any other command.
bool FindDosTool(const char* command, FileName& tool, std::vector<std::string>& words);

}  // namespace host
