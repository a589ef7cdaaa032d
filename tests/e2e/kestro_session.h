// The older name of the end-to-end helpers' header: KestroSession and ExpectTerminalRestored.
#pragma once

#include "kestro.h"
