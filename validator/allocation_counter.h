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
void FailNothrowAllocation(int nth);

}  // namespace allocation_counter
