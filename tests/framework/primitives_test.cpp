// SPDX-License-Identifier: MIT
// The exchange primitives: reading with type tests, cuts and clamps, writing,
// checking, resetting, and what they do to the JSON they are given.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "ZEBObject.h"
#include "support.h"

using zebtest::Parse;
using O = IZEBCFGObject;

namespace {

// Reads member "v" of `json` into each field kind, default 9, range as given.
struct ReadCase {
    const char* json;
    // Held as unsigned for all three unsigned kinds. The loop caps umax and casts both ends before
    // a narrower overload sees them.
    unsigned umin, umax;
    int expectInt;      // int field, range [-1000, 1000]
    unsigned expectU;   // unsigned field, [umin, umax]
    unsigned expectU16; // u16 field, [umin, min(umax, 65535)]
    unsigned expectU8;  // u8 field,  [umin, min(umax, 255)]
};

// Each row goes through four keyed overloads in turn on one parsed document, which works because
// these reads leave the member as it was. The expected values fix the order inside a read: test
// the type, cut to the field's width, raise to min, lower to max. For 65536 with min 10, the int
// stops at its own 1000, the unsigned keeps 65536, and u16 and u8 cut to 0 and rise to 10.
TEST(Primitives, ReadByKeyCutsAndClamps) {
    const ReadCase cases[] = {
        // json                       umin umax   int    u      u16    u8
        {R"({"v": 7})",                  0, 255,   7,    7,     7,     7},
        {R"({"v": 256})",                0, 255,   256,  255,   255,   0},    // u8 cut: 256 -> 0
        {R"({"v": 300})",                0, 255,   300,  255,   255,   44},   // 300 -> 44
        {R"({"v": -1})",                 0, 255,  -1,    255,   255,   255},  // -1 -> all ones
        {R"({"v": 65536})",             10, 70000, 1000, 65536, 10,    10},   // u16 cut to 0, raised to min
        {R"({"v": 7.9})",                0, 255,   9,    7,     9,     9},    // only unsigned takes reals by key
        {R"({"v": 7.0})",                0, 255,   7,    7,     7,     7},    // 7.0 is an int to JsonCpp
        {R"({"v": 1e300})",              0, 0xFFFFFFFFu, 9, 0xFFFFFFFFu, 9, 9},
        {R"({"v": -1.5})",               0, 0xFFFFFFFFu, 9, 0xFFFFFFFFu, 9, 9},
        {R"({"v": -0.5})",               0, 0xFFFFFFFFu, 9, 0,  9,     9},
        {R"({"v": 4294967295})",         0, 0xFFFFFFFFu, -1, 0xFFFFFFFFu, 65535, 255},
        {R"({"v": "7"})",                0, 255,   9,    9,     9,     9},
        {R"({"v": true})",               0, 255,   9,    9,     9,     9},
        {R"({"v": [1]})",                0, 255,   9,    9,     9,     9},
        {R"({"v": {}})",                 0, 255,   9,    9,     9,     9},
        {R"({})",                        0, 255,   9,    9,     9,     9},
        {R"({"v": 7})",                 10, 5,     7,    5,     5,     5},    // min above max: max wins
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.json);
        Json::Value j = Parse(c.json);
        // Starting at 0 keeps an untouched field apart from one that took the default 9.
        int i = 0;
        // The last argument is the mode: 0 writes the field into the JSON, 1 reads it, 2 checks
        // its range, 3 resets it to the default.
        O::Exchange(j, "v", i, -1000, 1000, 9, 1);
        EXPECT_EQ(c.expectInt, i);
        unsigned u = 0;
        O::Exchange(j, "v", u, c.umin, c.umax, 9u, 1);
        EXPECT_EQ(c.expectU, u);
        u16 s = 0;
        // The cap must come before the cast: 70000 cast straight to u16 would be 4464 and give a
        // different range.
        O::Exchange(j, "v", s, static_cast<u16>(c.umin), static_cast<u16>(c.umax > 65535 ? 65535 : c.umax), u16(9), 1);
        EXPECT_EQ(c.expectU16, s);
        u8 b = 0;
        // Same cap for u8, where 70000 would otherwise shrink to 112.
        O::Exchange(j, "v", b, static_cast<u8>(c.umin), static_cast<u8>(c.umax > 255 ? 255 : c.umax), u8(9), 1);
        EXPECT_EQ(c.expectU8, b);
    }
}

// Read by index, a real is truncated toward zero for int, so -7.9 gives -7, while the unsigned
// form turns it into all ones. Values beyond int saturate at its ends, but the integer 4294967295
// keeps its bits and becomes -1.
TEST(Primitives, ReadByIndexTakesRealsToo) {
    const struct {
        const char* json;
        int expectInt;
        unsigned expectU;
    } cases[] = {
        {"[7.9]", 7, 7},
        {"[-7.9]", -7, 0xFFFFFFFFu},
        {"[1e20]", std::numeric_limits<int>::max(), 0xFFFFFFFFu},  // saturates, never throws
        {"[-1e20]", std::numeric_limits<int>::min(), 0xFFFFFFFFu},
        {"[-0.5]", 0, 0},
        {"[4294967295]", -1, 0xFFFFFFFFu},
        {"[\"x\"]", 9, 9},
        {"[null]", 9, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        Json::Value j = Parse(c.json);
        // The literal 0 is an int, so the index form is an exact match and wins over the const
        // char* form.
        EXPECT_EQ(c.expectInt, O::GetValue(j, 0, 9));
        EXPECT_EQ(c.expectU, O::GetValue(j, 0, 9u));
        u8 b = 0;
        O::Exchange(j, 0, b, u8(0), u8(255), u8(9), 1);
        // The range 0 to 255 changes nothing here, so the u8 is the low byte of the int result: -7
        // gives 249, the largest int 255, the smallest 0.
        EXPECT_EQ(static_cast<u8>(c.expectInt), b);
    }
    // JSON has no literal for NaN, so this value is built by hand. It yields the default instead
    // of saturating as 1e20 does, both by index and by key.
    Json::Value nan(std::nan(""));
    Json::Value arr(Json::arrayValue);
    arr.append(nan);
    EXPECT_EQ(9, O::GetValue(arr, 0, 9));
    EXPECT_EQ(9u, O::GetValue(arr, 0, 9u));
    Json::Value obj(Json::objectValue);
    obj["v"] = nan;
    EXPECT_EQ(9u, O::GetValue(obj, "v", 9u));
}

// The reads share one document, and its final state is compared once, after the text reads. Each
// int read has its own default (3, 4, 5), so a read that failed to store would leave the previous
// number behind.
TEST(Primitives, ReadingByKeyLeavesOnlyWhatTheRulesSay) {
    Json::Value j = Parse(R"({"n": null, "s": "x", "t": null})");
    int i = 0;
    O::Exchange(j, "n", i, 0, 10, 3, 1);  // null: removed, default
    EXPECT_EQ(3, i);
    O::Exchange(j, "missing", i, 0, 10, 4, 1);  // missing: not created
    EXPECT_EQ(4, i);
    O::Exchange(j, "s", i, 0, 10, 5, 1);  // wrong type: kept, default
    EXPECT_EQ(5, i);
    char* text = nullptr;
    // The field starts as a heap copy, since the text it ends up holding is released with
    // std::free at the end.
    CJXString::Clone(&text, "old", 0);
    O::Exchange(j, "t", text, "def", 1);  // null text member: removed, text kept
    O::Exchange(j, "gone", text, "def", 1);
    EXPECT_STREQ("old", text);
    EXPECT_JSON_EQ(R"({"s": "x"})", j);
    O::Exchange(j, "s", text, "def", 1);
    EXPECT_STREQ("x", text);
    Json::Value arr = Parse("[]");
    // Asking for index 1 of an empty array also grows it, so both places exist as null afterwards.
    O::Exchange(arr, 1, text, "def", 1);  // by index the default is used
    EXPECT_STREQ("def", text);
    EXPECT_JSON_EQ("[null, null]", arr);
    std::free(text);
}

// Runs one set of fields through writing, checking and resetting, then through modes that mean
// nothing. The JSON carries over from step to step, so the order of the blocks matters.
TEST(Primitives, WriteCheckResetAndOtherModes) {
    Json::Value j;
    char* text = nullptr;
    O::Exchange(j, "t", text, "d", 0);
    EXPECT_TRUE(j.isNull());  // no text, no member
    CJXString::Clone(&text, "abc", 0);
    O::Exchange(j, "t", text, "d", 0);
    u8 b = 200;
    O::Exchange(j, "b", b, u8(0), u8(255), u8(0), 0);
    // Above the largest int (2147483647), so a write that passed through a signed value would show
    // up as a negative number.
    unsigned u = 4000000000u;
    O::Exchange(j, "u", u, 0u, 0xFFFFFFFFu, 0u, 0);
    EXPECT_JSON_EQ(R"({"t": "abc", "b": 200, "u": 4000000000})", j);
    // An empty text is written by taking the member away, so the "abc" stored above must be gone.
    CJXString::Clone(&text, "", 0);
    O::Exchange(j, "t", text, "d", 0);
    EXPECT_FALSE(j.isMember("t"));

    {
        zebtest::PrintCapture capture;
        u16 s = 601;
        // Both ends of the range are allowed: 601 fails against 600 but passes against 601, and a
        // passing check prints nothing. That is why two lines are captured for three calls.
        EXPECT_FALSE(O::Exchange(j, "Delay", s, u16(0), u16(600), u16(0), 2));
        EXPECT_TRUE(O::Exchange(j, "Delay", s, u16(0), u16(601), u16(0), 2));
        int i = -5;
        EXPECT_FALSE(O::Exchange(j, 3, i, 0, 10, 0, 2));
        EXPECT_EQ("validity failed in Delay\nvalidity failed in 3\n", capture.Text());
        // A failed check reports the value but does not clamp it.
        EXPECT_EQ(601, s);
    }

    // Reset takes its value from the default argument: "t" is no longer in the JSON, and "d" still
    // arrives.
    O::Exchange(j, "t", text, "d", 3);
    EXPECT_STREQ("d", text);
    int i = 1;
    O::Exchange(j, "i", i, 0, 10, 7, 3);
    EXPECT_EQ(7, i);

    const Json::Value before = j;
    // Any mode outside 0 to 3 must succeed without acting. At this point i is 7, outside the range
    // 0 to 5 passed here, so a clamp, a failed check or a reset would each be noticed.
    for (int mode : {-1, 4, 5, 1000}) {
        EXPECT_TRUE(O::Exchange(j, "i", i, 0, 5, 0, mode));
        EXPECT_TRUE(O::Exchange(j, 0, i, 0, 5, 0, mode));
        EXPECT_TRUE(O::Exchange(j, "t", text, "x", mode));
    }
    EXPECT_EQ(7, i);
    EXPECT_STREQ("d", text);
    EXPECT_EQ(before, j);
    std::free(text);
}

// A 64-bit value is stored as two 32-bit numbers, low word first: 2^32 + 2 becomes [2, 1].
TEST(Primitives, U64TravelsAsLowHighPair) {
    Json::Value j;
    u64 v = (u64(1) << 32) | 2;
    O::Exchange(j, "w", v, 0, 0);
    EXPECT_JSON_EQ(R"({"w": [2, 1]})", j);
    v = 0;
    O::Exchange(j, "w", v, 0, 1);
    EXPECT_EQ((u64(1) << 32) | 2, v);

    // One member for each shape a read may meet: a short array, a non-array, null, elements that
    // are negative or real, and an array with an extra element. The defaults differ from the
    // values before them, so each read is seen to store.
    j = Parse(R"({"a": [5], "b": 5, "c": null, "d": [-1, 1.5], "e": [5, 6, 7]})");
    O::Exchange(j, "a", v, 9, 1);
    EXPECT_EQ(5u, v);
    O::Exchange(j, "b", v, 9, 1);  // not an array: removed, default
    EXPECT_EQ(9u, v);
    O::Exchange(j, "c", v, 8, 1);
    EXPECT_EQ(8u, v);
    // The elements follow the index rules: -1 becomes 0xFFFFFFFF as the low word, and 1.5 is
    // truncated to 1 as the high word.
    O::Exchange(j, "d", v, 0, 1);
    EXPECT_EQ((u64(1) << 32) | 0xFFFFFFFFu, v);
    O::Exchange(j, "missing", v, 3, 1);
    EXPECT_EQ(3u, v);
    v = 0;
    O::Exchange(j, "e", v, 0, 0);  // further elements of an existing array stay
    // Sums up the side effects: "a" gained a null place for its high word, "b" and "c" were
    // removed, and "missing" was never created.
    EXPECT_JSON_EQ(R"({"a": [5, null], "d": [-1, 1.5], "e": [0, 0, 7]})", j);
}

// GetArray and GetObj return a reference into the document. A member of the wrong shape is
// replaced by null and a missing one is created as null, which JsonCpp turns into an array or
// object on the first write. A member of the right shape is left alone.
TEST(Primitives, NavigationReplacesWrongShapes) {
    Json::Value j = Parse(R"({"a": 5, "o": [1], "keep": [1, 2]})");
    EXPECT_TRUE(O::GetArray(j, "a").isNull());
    EXPECT_TRUE(O::GetObj(j, "o").isNull());
    EXPECT_TRUE(O::GetArray(j, "keep").isArray());
    EXPECT_TRUE(O::GetObj(j, "new").isNull());
    EXPECT_JSON_EQ(R"({"a": null, "o": null, "keep": [1, 2], "new": null})", j);

    Json::Value arr = Parse(R"([1, {"x": 1}])");
    EXPECT_TRUE(O::GetObj(arr, 0).isNull());
    EXPECT_TRUE(O::GetObj(arr, 1).isObject());
    // Index 3 lies past the end, so the array grows from two entries to four.
    EXPECT_TRUE(O::GetObj(arr, 3).isNull());
    EXPECT_EQ(4u, arr.size());
    Json::Value num(5);
    EXPECT_TRUE(O::GetArray(num, 1).isNull());  // a non-array becomes an array
    EXPECT_TRUE(num.isArray());

    // Nothing named: a detached scratch value, the JSON untouched.
    Json::Value before = j;
    // The assignments go through the returned references, so they would change j if those pointed
    // into it.
    O::GetObj(j, "") = 5;
    O::GetArray(j, static_cast<const char*>(nullptr)) = 6;
    EXPECT_EQ(before, j);
    EXPECT_TRUE(O::GetObj(arr, -1).isNull());
}

// JsonCpp's own keyed access rejects a value that is neither an object nor null, so each shape
// here checks that the wrappers deal with it first. The document is parsed again between the
// writing steps because each of them may replace it.
TEST(Primitives, KeyedFormsOnNonObjectsNeverThrow) {
    const char* shapes[] = {"5", "\"s\"", "[1, 2]", "true", "1.5"};
    for (const char* shape : shapes) {
        SCOPED_TRACE(shape);
        Json::Value j = Parse(shape);
        int i = 0;
        char* text = nullptr;
        u64 w = 0;
        // Reading treats it as an object without members and leaves it as it is.
        O::Exchange(j, "k", i, 0, 10, 4, 1);
        O::Exchange(j, "k", text, "d", 1);
        O::Exchange(j, "k", w, 2, 1);
        EXPECT_EQ(4, i);
        // A missing text member leaves the field as it is, so it stays null and "d" is not used.
        EXPECT_EQ(nullptr, text);
        EXPECT_EQ(2u, w);
        EXPECT_EQ(Parse(shape), j);
        // Writing makes it an object.
        O::Exchange(j, "k", i, 0, 10, 4, 0);
        // The 4 is the default stored by the read above; the old value is replaced by the new
        // object.
        EXPECT_JSON_EQ(R"({"k": 4})", j);
        j = Parse(shape);
        Json::Value null;
        EXPECT_TRUE(O::SetValue(j, "k", null));
        j = Parse(shape);
        O::Exchange(j, "k", w, 2, 0);
        EXPECT_JSON_EQ(R"({"k": [2, 0]})", j);
        // Index forms on a non-array replace it by an array.
        j = Parse(shape);
        O::SetValue(j, 1, "x");
        // Only the shape "[1, 2]" is already an array, so its first element survives; the others
        // start over and get null at index 0.
        EXPECT_JSON_EQ(j.size() == 2 && Parse(shape).isArray() ? R"([1, "x"])" : R"([null, "x"])", j);
    }
}

// The result does not simply mean that something was stored: a null Json::Value removes the member
// and gives true, while the value 1 gives false. A null or empty key gives false for each value
// type tried.
TEST(Primitives, SetValueResults) {
    Json::Value j = Parse(R"({"k": 1})");
    Json::Value null;
    Json::Value one(1);
    EXPECT_FALSE(O::SetValue(j, "k", one));
    EXPECT_TRUE(j.isMember("k"));
    EXPECT_TRUE(O::SetValue(j, "k", null));
    EXPECT_FALSE(j.isMember("k"));
    EXPECT_FALSE(O::SetValue(j, "", null));
    EXPECT_FALSE(O::SetValue(j, nullptr, "x"));
    EXPECT_FALSE(O::SetValue(j, "", 1));
    EXPECT_FALSE(O::SetValue(j, "", 1u));
    EXPECT_FALSE(O::SetValue(j, "", u64(1)));
    EXPECT_TRUE(O::SetValue(j, -1, 1));
    EXPECT_TRUE(j.isNull());  // not an array: replaced by null; a negative index writes nothing
    Json::Value a;
    // By index, an empty text is stored as "" and a null pointer as null, whereas the keyed write
    // of an empty text drops the member. Writing at 2 first creates all three places.
    EXPECT_TRUE(O::SetValue(a, 2, ""));
    EXPECT_TRUE(O::SetValue(a, 0, static_cast<const char*>(nullptr)));
    EXPECT_JSON_EQ(R"([null, null, ""])", a);
}

}  // namespace
