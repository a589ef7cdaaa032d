// The program's entry and its ends: start-up, the main loop, the closing screen, EndProgram.
#pragma once

#include "text/fixed_text.h"

namespace front {

int ProgramEntry(int argc, char** argv);

// Ends the process with the exit code; the last screen stays as it is.
[[noreturn]] void EndProgram(int exitCode);

// The closing notice on bright white and blue, then the end with exit code 0.
[[noreturn]] void ClosingScreen();

// Copies a stored scrambled text, zero byte included, into plain text.
void UnscrambleText(text::FixedText& destination, const unsigned char* scrambled);

// Ends the program with the allocation-error message and exit code 8.
[[noreturn]] void AllocationFailure();

}  // namespace front
