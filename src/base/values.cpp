// SPDX-License-Identifier: MIT
// Bit masks and unsigned arrays: a count and a heap block of 32-bit words.
#include "JXBase.h"

#include <cstdlib>
#include <cstring>

namespace {

// Replaces the block of `count` words at *words by a fresh, zeroed one of
// `wanted` words. On allocation failure nothing changes.
bool Resize(u32** words, u32* count, u64 wanted) {
    // Keeps the count exact when it is narrowed to 32 bits below.
    if (wanted > 0xFFFFFFFFu) return false;
    // Zero words are held as a null pointer, not as an empty allocation.
    u32* fresh = nullptr;
    if (wanted > 0) {
        fresh = static_cast<u32*>(std::calloc(static_cast<size_t>(wanted), sizeof(u32)));
        if (fresh == nullptr) return false;
    }
    std::free(*words);
    *words = fresh;
    *count = static_cast<u32>(wanted);
    return true;
}

// Null and 0 are left behind, so a second release does nothing and the record can be filled again.
void Release(u32** words, u32* count) {
    std::free(*words);
    *words = nullptr;
    *count = 0;
}

bool Duplicate(u32** dstWords, u32* dstCount, const u32* srcWords, u32 srcCount) {
    if (*dstWords == srcWords && *dstCount == srcCount) return true;  // copy onto itself
    u32* fresh = nullptr;
    if (srcCount > 0) {
        fresh = static_cast<u32*>(std::calloc(srcCount, sizeof(u32)));
        if (fresh == nullptr) return false;
        // A count without words is copied as zeros, which matches how Same reads such a record.
        if (srcWords != nullptr) std::memcpy(fresh, srcWords, srcCount * sizeof(u32));
    }
    // The old block goes only once the new one is ready, so a failed copy leaves the target as it
    // was.
    std::free(*dstWords);
    *dstWords = fresh;
    *dstCount = srcCount;
    return true;
}

bool Same(const u32* a, u32 na, const u32* b, u32 nb) {
    if (na != nb) return false;
    // Two empty records are equal whatever their pointers hold.
    if (na == 0 || a == b) return true;
    // At most one pointer is null here, since two nulls matched above. Three missing words thus
    // equal {0, 0, 0} but not {0, 1, 0}.
    if (a == nullptr || b == nullptr) {
        // An inconsistent record (count without words) reads as all-zero words.
        const u32* words = a ? a : b;
        for (u32 i = 0; i < na; ++i)
            if (words[i] != 0) return false;
        return true;
    }
    return std::memcmp(a, b, na * sizeof(u32)) == 0;
}

}  // namespace

extern "C" {

int JXMASK_Init(JXMASK* mask, u32 bits) {
    if (mask == nullptr) return 0;
    // Rounds up to whole words: 33 bits give (33 + 31) / 32 = 2 and 0 bits give none. Adding in 64
    // bits avoids a wrap near the u32 limit.
    return Resize(&mask->mask, &mask->num, (static_cast<u64>(bits) + 31) / 32) ? 1 : 0;
}

int JXMASK_Clear(JXMASK* mask) {
    if (mask == nullptr) return 0;
    Release(&mask->mask, &mask->num);
    return 1;
}

int JXMASK_Copy(JXMASK* dst, const JXMASK* src) {
    if (dst == nullptr || src == nullptr) return 0;
    if (dst == src) return 1;
    return Duplicate(&dst->mask, &dst->num, src->mask, src->num) ? 1 : 0;
}

int JXMASK_Equals(const JXMASK* a, const JXMASK* b) {
    if (a == b) return 1;
    if (a == nullptr || b == nullptr) return 0;
    return Same(a->mask, a->num, b->mask, b->num) ? 1 : 0;
}

int JXARRAY_UINT_Init(JXARRAY_UINT* array, u32 count) {
    if (array == nullptr) return 0;
    // The count is in words here, not in bits as for JXMASK_Init.
    return Resize(&array->val, &array->num, count) ? 1 : 0;
}

int JXARRAY_UINT_Clear(JXARRAY_UINT* array) {
    if (array == nullptr) return 0;
    Release(&array->val, &array->num);
    return 1;
}

int JXARRAY_UINT_Copy(JXARRAY_UINT* dst, const JXARRAY_UINT* src) {
    if (dst == nullptr || src == nullptr) return 0;
    if (dst == src) return 1;
    return Duplicate(&dst->val, &dst->num, src->val, src->num) ? 1 : 0;
}

int JXARRAY_UINT_Equals(const JXARRAY_UINT* a, const JXARRAY_UINT* b) {
    if (a == b) return 1;
    if (a == nullptr || b == nullptr) return 0;
    return Same(a->val, a->num, b->val, b->num) ? 1 : 0;
}

}  // extern "C"
