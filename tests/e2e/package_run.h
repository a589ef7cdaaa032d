// The older name of the end-to-end helpers' header: Package, WaitMainScreen, PickFile and the
// row-25 prompt.
#pragma once

#include "kestro.h"
