// The ways the process ends: EndProgram for every ordinary end, and the allocation failure.

#include "console/handover.h"
#include "front/program.h"

namespace front {

void EndProgram(int exitCode) { console::CloseAndExit(exitCode); }

void AllocationFailure() {
  // Nothing may be allocated any more: the message is a constant.
  console::CloseWithMessage("Memory allocation error: Kestro cannot continue", 8);
}

}  // namespace front
