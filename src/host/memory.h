// The one end for memory that cannot be had where no `new` failed: a system call or a C library
// call that reports ENOMEM goes the same way as a failed allocation.
#pragma once

namespace host {

// Calls the installed new-handler (the program's allocation-error end), which does not return.
[[noreturn]] void AllocationFailed();

}  // namespace host
