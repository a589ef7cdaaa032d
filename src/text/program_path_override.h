// The program's path for %0 given outright instead of found: for code that runs without the
// start-up, the tests and the fuzz targets.
#pragma once

namespace text {

// %0 expands to a copy of this path from now on (null: to nothing), and the finder the start-up
// handed in is dropped.
void SetProgramPath(const char* path);

}  // namespace text
