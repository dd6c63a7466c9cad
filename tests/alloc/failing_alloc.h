// SPDX-License-Identifier: MIT
// A heap that fails on request: the test program provides malloc, calloc,
// realloc and free itself (over the C library's), so that every allocation
// of the libraries, JsonCpp and the C++ runtime included, can be made to
// fail, and counts the blocks that are live.
#ifndef ZEB_TESTS_ALLOC_FAILING_ALLOC_H
#define ZEB_TESTS_ALLOC_FAILING_ALLOC_H

namespace zebtest {

// From now on on this thread, allocation number `n` (0 is the next one)
// fails; with `persistent`, every allocation after it fails as well.
void FailAllocation(long n, bool persistent = false);
// Ends the failing; true when an allocation was made to fail since
// FailAllocation.
bool StopFailing();
// Heap blocks live in the process.
long LiveBlocks();

}  // namespace zebtest

#endif  // ZEB_TESTS_ALLOC_FAILING_ALLOC_H
