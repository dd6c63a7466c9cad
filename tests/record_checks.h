// SPDX-License-Identifier: MIT
// Checks shared by the record tests: the null and same-pointer edges of the
// usual C functions, deep copies and comparisons of every text, each text on
// its own, and the written forms of an exchanger after a read or a reset.
#ifndef ZEB_TESTS_RECORD_CHECKS_H
#define ZEB_TESTS_RECORD_CHECKS_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "JXBase.h"
#include "support.h"

namespace zebtest {

// The compact JSON an exchanger X writes after reading `in` into a zeroed record.
template <class X>
std::string ReadThenWrite(const char* in) {
    X x;
    Json::Value j = Parse(in);
    x.Exchange(j, 1, nullptr);
    Json::Value out;
    x.Exchange(out, 0, nullptr);
    return Compact(out);
}

// The compact JSON an exchanger X writes after a reset without a default record.
template <class X>
std::string ResetThenWrite() {
    X x;
    Json::Value j;
    x.Exchange(j, 3, nullptr);
    x.Exchange(j, 0, nullptr);
    return Compact(j);
}

template <class REC>
struct LifeCycle {
    bool (*alloc)(REC**);
    bool (*free)(REC**);
    bool (*clear)(REC*);
    bool (*copy)(REC*, const REC*);
    bool (*equals)(const REC*, const REC*);
};

// The usual five C functions of record REC.
#define ZEB_LIFECYCLE(REC) \
    zebtest::LifeCycle<REC> { REC##_Alloc, REC##_Free, REC##_Clear, REC##_Copy, REC##_Equals }

// One text of a record, reached through the record.
template <class REC>
struct TextSlot {
    const char* name;
    char*& (*get)(REC&);
};

// False for null arguments, true for a pointer to null and for the same
// pointer (two nulls included).
template <class REC>
void ExpectNullEdges(const LifeCycle<REC>& f) {
    REC* rec = nullptr;
    ASSERT_TRUE(f.alloc(&rec));
    ASSERT_NE(nullptr, rec);
    REC* none = nullptr;
    const struct {
        const char* call;
        bool got;
        bool want;
    } rows[] = {
        {"Alloc(null)", f.alloc(nullptr), false},
        {"Free(null)", f.free(nullptr), false},
        {"Free(&null)", f.free(&none), true},
        {"Clear(null)", f.clear(nullptr), false},
        {"Copy(null, null)", f.copy(nullptr, nullptr), true},
        {"Copy(rec, null)", f.copy(rec, nullptr), false},
        {"Copy(null, rec)", f.copy(nullptr, rec), false},
        {"Copy(rec, rec)", f.copy(rec, rec), true},
        {"Equals(null, null)", f.equals(nullptr, nullptr), true},
        {"Equals(rec, null)", f.equals(rec, nullptr), false},
        {"Equals(null, rec)", f.equals(nullptr, rec), false},
        {"Equals(rec, rec)", f.equals(rec, rec), true},
    };
    for (const auto& row : rows) EXPECT_EQ(row.want, row.got) << row.call;
    EXPECT_EQ(nullptr, none);
    EXPECT_TRUE(f.free(&rec));
    EXPECT_EQ(nullptr, rec);
}

// Every text is copied into a block of its own, survives the source being
// cleared, and makes two records differ when it alone differs. A copy onto
// itself changes nothing; clearing frees every text.
template <class REC>
void ExpectDeepTexts(const LifeCycle<REC>& f, const std::vector<TextSlot<REC>>& slots) {
    REC a = {};
    for (const auto& slot : slots) CJXString::Clone(&slot.get(a), (std::string(slot.name) + "-text").c_str(), 0);

    std::vector<const char*> before;
    for (const auto& slot : slots) before.push_back(slot.get(a));
    EXPECT_TRUE(f.copy(&a, &a));
    for (std::size_t i = 0; i < slots.size(); ++i) EXPECT_EQ(before[i], slots[i].get(a)) << slots[i].name;

    REC b = {};
    ASSERT_TRUE(f.copy(&b, &a));
    EXPECT_TRUE(f.equals(&a, &b));
    for (const auto& slot : slots) EXPECT_NE(slot.get(a), slot.get(b)) << slot.name;

    for (const auto& slot : slots) {
        REC c = {};
        ASSERT_TRUE(f.copy(&c, &a));
        CJXString::Clone(&slot.get(c), "changed", 0);
        EXPECT_FALSE(f.equals(&a, &c)) << slot.name;
        EXPECT_FALSE(f.equals(&c, &a)) << slot.name;
        CJXString::Clone(&slot.get(c), nullptr, 0);  // no text and "" are the same
        CJXString::Clone(&slot.get(a), "", 0);
        EXPECT_TRUE(f.equals(&a, &c)) << slot.name;
        f.copy(&a, &b);
        f.clear(&c);
    }

    ASSERT_TRUE(f.clear(&a));
    for (const auto& slot : slots) {
        EXPECT_EQ(nullptr, slot.get(a)) << slot.name;
        EXPECT_STREQ((std::string(slot.name) + "-text").c_str(), slot.get(b)) << slot.name;
    }
    f.clear(&b);
}

}  // namespace zebtest

#endif  // ZEB_TESTS_RECORD_CHECKS_H
