// The start of a child in a process group of its own.
#include "host/spawn_set_up.h"

namespace host {

bool PrepareOwnGroupSpawn(const sigset_t& defaults, posix_spawnattr_t& attributes,
                          posix_spawn_file_actions_t& actions) {
  if (posix_spawnattr_init(&attributes) != 0) return false;
  if (posix_spawn_file_actions_init(&actions) != 0) {
    // The attributes already exist at this point, and the caller destroys nothing after false.
    posix_spawnattr_destroy(&attributes);
    return false;
  }
  sigset_t noneBlocked;
  sigemptyset(&noneBlocked);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &noneBlocked);
  // Zero makes the child's own process id its group id.
  posix_spawnattr_setpgroup(&attributes, 0);
  // The values set above count only with their flags; without them the child would inherit this
  // program's group, blocked signals and ignored signals.
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  return true;
}

}  // namespace host
