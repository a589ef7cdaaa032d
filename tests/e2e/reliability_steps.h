// The older name of the end-to-end helpers' header, with every helper also reachable as
// reliability::, the namespace the reliability and bad-input steps had.
#pragma once

#include "kestro.h"

namespace reliability {

using namespace e2e;

inline bool MainScreenWaiting(const Session& session) { return MainScreenShown(session); }

}  // namespace reliability
