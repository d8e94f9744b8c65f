// Counts the allocations made through operator new anywhere in the process
// (the modules bind to the test program's operator new), and can make the
// next non-throwing allocation fail.
#pragma once

#include <cstddef>

namespace allocation_counter {

// Allocations since the last Reset.
std::size_t Count();
void Reset();
// The `nth` next `new (std::nothrow)` (1 = the very next) returns null.
void FailNothrowAllocation(int nth);

}  // namespace allocation_counter
