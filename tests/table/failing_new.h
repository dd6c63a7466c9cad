// SPDX-License-Identifier: MIT
// Lets a test make the next nothrow array allocation of its thread fail.
#ifndef ZEB_TESTS_TABLE_FAILING_NEW_H
#define ZEB_TESTS_TABLE_FAILING_NEW_H

namespace zebtest {

// The next `new (std::nothrow) T[n]` on the calling thread gives null.
void FailNextArrayNew();

}  // namespace zebtest

#endif  // ZEB_TESTS_TABLE_FAILING_NEW_H
