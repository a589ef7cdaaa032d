// The allocation-failure end for C library calls, through the program's new-handler.
#include "host/memory.h"

#include <cstdlib>
#include <new>

namespace host {

void AllocationFailed() {
  if (std::new_handler handler = std::get_new_handler()) handler();
  // No handler, or one that returned: nothing sensible can follow.
  std::abort();
}

}  // namespace host
