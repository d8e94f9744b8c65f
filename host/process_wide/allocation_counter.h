// Counts the memory blocks allocated anywhere in the process: through
// operator new, and through the C library's malloc, calloc, realloc and
// the aligned allocators. On Linux the program defines those functions
// (modules bind to a program's own, which is linked with exported
// symbols); under AddressSanitizer, which owns them, the sanitizer's
// allocation hooks count instead. On Windows a module carries its own C
// runtime, and its calls are redirected here by WatchModule.
// It can also make the next non-throwing allocation fail.
#pragma once

#include <cstddef>

namespace allocation_counter {

// Allocations since the last Reset.
std::size_t Count();
// Blocks allocated and not yet freed, since the process started.
long Live();
void Reset();
// The `nth` next `new (std::nothrow)` (1 = the very next) returns null.
// Where a module allocates through its own C library calls (Windows), the
// `nth` next allocation of a watched module fails instead.
void FailNothrowAllocation(int nth);

// Counts the allocations of a module that does not use this program's
// allocation functions: on Windows a DLL carries its own C++ runtime, so
// its calls to the C library's malloc, calloc, realloc and free are
// redirected here; elsewhere this does nothing.
void WatchModule(void* library);
// Blocks that watched modules allocated through the C library and have not
// freed (Windows; 0 elsewhere).
long WatchedLive();

}  // namespace allocation_counter
