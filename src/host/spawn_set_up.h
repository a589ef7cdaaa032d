// The start of a child in a process group of its own, shared by the tools' jobs and DOSBox.
#pragma once

#include <signal.h>
#include <spawn.h>

namespace host {

// Readies the attributes and file actions of a posix_spawn: the signals in `defaults` back to
// their default actions, none blocked, a process group of the child's own. False when either
// cannot be had; nothing is left to destroy then.
bool PrepareOwnGroupSpawn(const sigset_t& defaults, posix_spawnattr_t& attributes,
                          posix_spawn_file_actions_t& actions);

}  // namespace host
