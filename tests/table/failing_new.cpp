// SPDX-License-Identifier: MIT
// Replaces the array forms of the global allocation functions for the test
// program, so that a test can make one nothrow array allocation fail (the
// table's change marks). All array forms go to malloc/free together, so the
// sanitizers see matching pairs; the scalar forms are left alone.
#include <cstdlib>
#include <new>

#include "table/failing_new.h"

namespace {
thread_local bool t_failNext = false;
}

namespace zebtest {
void FailNextArrayNew() { t_failNext = true; }
}  // namespace zebtest

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    if (t_failNext) {
        t_failNext = false;
        return nullptr;
    }
    return std::malloc(size != 0 ? size : 1);
}

void* operator new[](std::size_t size) {
    void* p = std::malloc(size != 0 ? size : 1);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
