// Counts the allocations made through operator new anywhere in the process
// (modules bind to the operator new of a program linked with exported
// symbols), and can make the next non-throwing allocation fail.
#pragma once

#include <cstddef>

namespace allocation_counter {

// Allocations since the last Reset.
std::size_t Count();
// Blocks allocated through operator new and not yet freed, since the
// process started.
long Live();
void Reset();
// The `nth` next `new (std::nothrow)` (1 = the very next) returns null.
// Where a module allocates through its own C library calls (Windows), the
// `nth` next allocation of a watched module fails instead.
void FailNothrowAllocation(int nth);

// Counts the allocations of a module that does not use this program's
// operator new. On Windows a DLL carries its own C++ runtime, so its calls
// to the C library's malloc, calloc, realloc and free are redirected here;
// elsewhere modules bind to this program's operator new and this does
// nothing.
void WatchModule(void* library);
// Blocks that watched modules allocated through the C library and have not
// freed (Windows; 0 elsewhere).
long WatchedLive();

}  // namespace allocation_counter
