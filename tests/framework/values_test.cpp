// SPDX-License-Identifier: MIT
// Masks, unsigned arrays, times of day, day schedules and work days, and the
// holder pattern seen through their exchangers.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ZEBConfig.h"
#include "support.h"

using zebtest::Parse;

namespace {

// The count "num" decides how many words are read. A word the array lacks comes from the same
// position in the defaults, or is 0 without them, and its place in the JSON is created as null.
TEST(Mask, ReadWriteAndResize) {
    JXMASK m = {0, nullptr};
    Json::Value j = Parse("{}");
    IZEBConfigMask::Exchange(j, &m, 1, nullptr);
    EXPECT_EQ(4u, m.num);  // the built-in count
    EXPECT_JSON_EQ(R"({"mask": [null, null, null, null]})", j);  // the words' places, read as 0
    j = Parse(R"({"num": 2, "mask": [7]})");
    IZEBConfigMask::Exchange(j, &m, 1, nullptr);
    ASSERT_EQ(2u, m.num);
    EXPECT_EQ(7u, m.mask[0]);
    EXPECT_EQ(0u, m.mask[1]);
    EXPECT_JSON_EQ(R"({"num": 2, "mask": [7, null]})", j);

    JXMASK def = {0, nullptr};
    // JXMASK_Init takes a number of bits: 64 gives two words of 32, so mask[1] is the last one.
    JXMASK_Init(&def, 64);
    def.mask[1] = 42;
    j = Parse(R"({"num": 2, "mask": [7]})");
    IZEBConfigMask::Exchange(j, &m, 1, &def);
    EXPECT_EQ(42u, m.mask[1]);

    // The count is clamped to 32768 words before they are read, which also bounds how far the JSON
    // array grows.
    j = Parse(R"({"num": 100000})");
    IZEBConfigMask::Exchange(j, &m, 1, nullptr);
    EXPECT_EQ(32768u, m.num);
    EXPECT_EQ(32768u, j["mask"].size());

    JXMASK_Init(&m, 13 * 32);
    // All bits set in the last word shows that words are written as unsigned numbers, 4294967295
    // and not -1.
    m.mask[12] = 0xFFFFFFFFu;
    j = Json::Value();
    IZEBConfigMask::Exchange(j, &m, 0, nullptr);
    EXPECT_EQ(13u, j["num"].asUInt());
    EXPECT_EQ(13u, j["mask"].size());
    EXPECT_EQ(4294967295u, j["mask"][12].asUInt());

    // With a count of 0 the write leaves out "mask" altogether.
    JXMASK_Clear(&m);
    j = Json::Value();
    IZEBConfigMask::Exchange(j, &m, 0, nullptr);
    EXPECT_JSON_EQ(R"({"num": 0})", j);

    // Check and reset create a missing "mask" member as null when the count is not 0.
    for (int mode : {2, 3}) {
        // Set up again on each pass, so that the reset is not handed what the check left.
        JXMASK_Init(&m, 32);
        j = Parse(R"({"num": 1})");
        IZEBConfigMask::Exchange(j, &m, mode, &def);
        EXPECT_TRUE(j.isMember("mask")) << mode;
    }
    {
        zebtest::PrintCapture capture;
        // The count fails its check while the word pointer is null, so the check must report it
        // without touching any word. Exactly one message is expected.
        JXMASK big = {40000, nullptr};  // count beyond the range, no words
        j = Json::Value();
        IZEBConfigMask::Exchange(j, &big, 2, nullptr);
        EXPECT_EQ("validity failed in num\n", capture.Text());
    }
    // Both records own heap words, so each needs its own Clear.
    JXMASK_Clear(&m);
    JXMASK_Clear(&def);
}

// Unlike the mask, a missing count means 0 here, and then no "val" member is created.
TEST(ArrayUint, ReadsCountAndValues) {
    JXARRAY_UINT a = {0, nullptr};
    Json::Value j = Parse("{}");
    IZEBConfigArrayUINT::Exchange(j, &a, 1, nullptr);
    EXPECT_EQ(0u, a.num);
    EXPECT_JSON_EQ("{}", j);
    // The count wins over the array's length, so the fourth value, 9, is ignored. The -1 is cut to
    // 4294967295 and the text "x" falls back to 0.
    j = Parse(R"({"num": 3, "val": [1, -1, "x", 9]})");
    IZEBConfigArrayUINT::Exchange(j, &a, 1, nullptr);
    ASSERT_EQ(3u, a.num);
    EXPECT_EQ(1u, a.val[0]);
    EXPECT_EQ(4294967295u, a.val[1]);
    EXPECT_EQ(0u, a.val[2]);
    Json::Value out;
    IZEBConfigArrayUINT::Exchange(out, &a, 0, nullptr);
    EXPECT_JSON_EQ(R"({"num": 3, "val": [1, 4294967295, 0]})", out);
    j = Parse(R"({"num": 3, "val": 5})");  // not an array: every value takes its default
    IZEBConfigArrayUINT::Exchange(j, &a, 1, nullptr);
    // This entry held 4294967295 before, so 0 shows it was overwritten and not merely skipped.
    EXPECT_EQ(0u, a.val[1]);
    JXARRAY_UINT_Clear(&a);
}

// The array runs from hour down to millisecond, while the record declares its fields the other way
// round. The hour is not held to a day's range: 25 stays, but minute 61 becomes 59 and millisecond
// 1000 becomes 999.
TEST(TimeHms, ClampsAndFillsTheArray) {
    JXTIME_HMS t = {};
    Json::Value j = Parse("[25, 61, 30, 1000]");
    IZEBConfigTimeHMS::Exchange(j, &t, 1, nullptr);
    EXPECT_EQ(25u, t.hour);
    EXPECT_EQ(59, t.minute);
    EXPECT_EQ(30, t.second);
    EXPECT_EQ(999, t.millisecond);
    j = Parse("[]");
    // In field order this is millisecond 5, second 4, minute 3, hour 2, hence the reversed numbers
    // expected below.
    const JXTIME_HMS def = {5, 4, 3, 2};
    IZEBConfigTimeHMS::Exchange(j, &t, 1, &def);
    EXPECT_EQ(2u, t.hour);
    EXPECT_EQ(3, t.minute);
    EXPECT_EQ(4, t.second);
    EXPECT_EQ(5, t.millisecond);
    EXPECT_JSON_EQ("[null, null, null, null]", j);
}

// In object form the mask is clamped to 16 bits, so 70000 reads as 65535, while the JSON keeps its
// 70000 because a read does not write the clamped value back.
TEST(SchedDay, ObjectForm) {
    ZEBCFG_SCHEDAY d = {};
    d.mask = 1;
    d.tms.hour = 8;
    d.tms.minute = 30;
    d.tme.hour = 17;
    Json::Value j;
    IZEBConfigSCHEDay::Exchange(j, &d, 0, nullptr);
    EXPECT_JSON_EQ(R"({"tms": [8, 30, 0, 0], "tme": [17, 0, 0, 0], "mask": 1})", j);

    j = Parse(R"({"mask": 70000})");
    // Starting from d, with its hours 8 and 17, proves that missing times are reset to 0 and not
    // left over.
    ZEBCFG_SCHEDAY r = d;
    IZEBConfigSCHEDay::Exchange(j, &r, 1, nullptr);
    EXPECT_EQ(65535u, r.mask);
    EXPECT_EQ(0u, r.tms.hour);
    EXPECT_EQ(0u, r.tme.hour);
    EXPECT_JSON_EQ(R"({"mask": 70000, "tms": [null, null, null, null], "tme": [null, null, null, null]})", j);
}

// Builds a segment that differs for each i, so swapped or shifted segments cannot compare equal.
// For i = 1 the mask is 0x100A5 and tms holds millisecond 1, second 1, minute 58. The huge hours
// fill all four bytes and would not survive any clamping.
ZEBCFG_SCHEDAY Segment(int i) {
    ZEBCFG_SCHEDAY d = {};
    d.mask = 0x10000u * i + 0xA5u;  // beyond 16 bits too: the packed form keeps all 32
    d.tms = {static_cast<u16>(i), static_cast<u8>(i % 60), static_cast<u8>(59 - i % 60), 0x01020304u + i};
    d.tme = {999, 59, 59, static_cast<u32>(i) << 24};
    return d;
}

// Each segment packs into 20 bytes: a 4-byte mask, then two times of 8 bytes each. 42 segments
// make 840 bytes, or 280 groups of three, which become 1120 characters.
TEST(SchedDay, Base64RunRoundTripsAndIsLittleEndian) {
    ZEBCFG_SCHEDAY run[42];
    for (int i = 0; i < 42; ++i) run[i] = Segment(i);
    Json::Value j;
    IZEBConfigSCHEDay::Exchange(j, "Sche", run, 42, 0, nullptr);
    ASSERT_TRUE(j["Sche"].isString());
    const std::string text = j["Sche"].asString();
    EXPECT_EQ(42u * 20 / 3 * 4, text.size());  // 840 bytes, no padding needed

    unsigned char image[840];
    ASSERT_EQ(840, JXBASE64DecodeExt2(image, sizeof image, text.c_str(), 0));
    // Segment 0 byte by byte: the mask 0xA5, then millisecond 0, second 0, minute 59 and the hour
    // 0x01020304 with its lowest byte first. In the second time, 999 is 0x03E7 and so appears as
    // 0xE7, 3.
    const unsigned char first[20] = {0xA5, 0, 0, 0, 0, 0, 0, 59, 4, 3, 2, 1, 0xE7, 3, 59, 59, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(first, image, 20));

    ZEBCFG_SCHEDAY back[42] = {};
    IZEBConfigSCHEDay::Exchange(j, "Sche", back, 42, 1, nullptr);
    IZEBConfigSCHEDay eq;
    for (int i = 0; i < 42; ++i) EXPECT_TRUE(eq.Equals(run[i], back[i])) << i;
}

// A packed run that cannot be read must leave the caller's segments as they were, so run is
// compared with a copy after each attempt. This differs from the object form, where missing times
// become 0.
TEST(SchedDay, Base64ReadAndResetEdges) {
    ZEBCFG_SCHEDAY run[3];
    // Segments 1 to 3 are never all zero, so a run that was cleared would not pass for an
    // unchanged one.
    for (int i = 0; i < 3; ++i) run[i] = Segment(i + 1);
    const ZEBCFG_SCHEDAY keep[3] = {run[0], run[1], run[2]};
    IZEBConfigSCHEDay eq;
    auto unchanged = [&] {
        for (int i = 0; i < 3; ++i)
            if (!eq.Equals(run[i], keep[i])) return false;
        return true;
    };
    // No member, a number, a text that does not decode, and null.
    for (const char* json : {R"({})", R"({"Sche": 5})", R"({"Sche": "not base64!"})", R"({"Sche": null})"}) {
        Json::Value j = Parse(json);
        IZEBConfigSCHEDay::Exchange(j, "Sche", run, 3, 1, nullptr);
        EXPECT_TRUE(unchanged()) << json;
    }
    Json::Value j;
    IZEBConfigSCHEDay::Exchange(j, "Sche", run, 3, 3, nullptr);  // reset without defaults: kept
    EXPECT_TRUE(unchanged());
    IZEBConfigSCHEDay::Exchange(j, "Sche", run, 3, 2, nullptr);
    // Checking a packed run adds nothing to the JSON.
    EXPECT_TRUE(j.isNull());

    // A text longer than the run writes no more than the run holds.
    ZEBCFG_SCHEDAY long_run[5];
    for (int i = 0; i < 5; ++i) long_run[i] = Segment(20 + i);
    Json::Value k;
    // Five segments make 100 bytes of text, while the target below has room for 40.
    IZEBConfigSCHEDay::Exchange(k, "Sche", long_run, 5, 0, nullptr);
    struct {
        ZEBCFG_SCHEDAY days[2];
        ZEBCFG_SCHEDAY guard;
    } target = {};
    // The guard sits directly behind the two days, so writing a third segment would overwrite its
    // mask.
    target.guard.mask = 0xDEAD;
    IZEBConfigSCHEDay::Exchange(k, "Sche", target.days, 2, 1, nullptr);
    EXPECT_TRUE(eq.Equals(long_run[1], target.days[1]));
    EXPECT_EQ(0xDEADu, target.guard.mask);

    const ZEBCFG_SCHEDAY defs[3] = {Segment(7), Segment(8), Segment(9)};
    IZEBConfigSCHEDay::Exchange(j, "Sche", run, 3, 3, defs);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(eq.Equals(defs[i], run[i])) << i;
}

// A run of no segments packs to no bytes: its text is empty and travels as
// an empty text does. Other modes leave the JSON alone.
TEST(SchedDay, EmptyRunIsAnEmptyText) {
    ZEBCFG_SCHEDAY run[1] = {Segment(1)};
    const struct {
        const char* json;
        int mode;
        const char* after;
    } cases[] = {
        {R"({"Sche": "AAAA", "x": 1})", 0, R"({"x": 1})"},  // a stale text goes
        {R"({"x": 1})", 0, R"({"x": 1})"},
        {R"({"Sche": null})", 1, R"({})"},
        {R"({"Sche": "AAAA"})", 1, R"({"Sche": "AAAA"})"},
        {R"({"Sche": null})", 2, R"({"Sche": null})"},
        {R"({"Sche": null})", 3, R"({"Sche": null})"},
    };
    for (const auto& c : cases) {
        // With a count of 0 the pointer must not matter, so each case runs with a real run and
        // with null.
        for (ZEBCFG_SCHEDAY* days : {run, static_cast<ZEBCFG_SCHEDAY*>(nullptr)}) {
            Json::Value j = Parse(c.json);
            IZEBConfigSCHEDay::Exchange(j, "Sche", days, 0, c.mode, nullptr);
            EXPECT_JSON_EQ(c.after, j) << c.json << " mode " << c.mode;
        }
    }
    // None of the passes may have touched the one real segment.
    EXPECT_TRUE(IZEBConfigSCHEDay().Equals(run[0], Segment(1)));
}

// Covers the range 0 to 127: 200 is clamped to 127, the seven low bits. A reset without defaults
// gives 0, and with defaults it copies their value.
TEST(Workday, RecordAndExchanger) {
    ZEBWORK_DAY d = {0};
    Json::Value j = Parse(R"({"Workday": 200})");
    IZEBConfigWorkday::Exchange(j, &d, 1, nullptr);
    EXPECT_EQ(127, d.Workday);
    IZEBConfigWorkday::Exchange(j, &d, 3, nullptr);
    EXPECT_EQ(0, d.Workday);
    const ZEBWORK_DAY def = {0x1F};
    IZEBConfigWorkday::Exchange(j, &d, 3, &def);
    EXPECT_EQ(0x1F, d.Workday);

    IZEBConfigWorkday w;
    w.SetConfig(d);
    EXPECT_TRUE(w == d);
    // Release empties the held record, and the holder can still be used afterwards.
    w.Release();
    EXPECT_EQ(0, w.GetConfig().Workday);
    EXPECT_FALSE(ZEBWORK_DAY_Init(nullptr));
    EXPECT_TRUE(ZEBWORK_DAY_Init(&d));
    EXPECT_EQ(0, d.Workday);
}

// Null rules of the record functions: a null argument fails, except that two equal pointers, both
// null included, count as already copied and as equal. Free takes the address of a pointer, so a
// null pointer behind a valid address succeeds.
TEST(LifeCycle, NullAndSamePointerEdges) {
    ZEBWORK_DAY* p = nullptr;
    ZEBWORK_DAY q = {3};
    EXPECT_FALSE(ZEBWORK_DAY_Alloc(nullptr));
    EXPECT_FALSE(ZEBWORK_DAY_Free(nullptr));
    EXPECT_TRUE(ZEBWORK_DAY_Free(&p));
    EXPECT_FALSE(ZEBWORK_DAY_Clear(nullptr));
    EXPECT_TRUE(ZEBWORK_DAY_Copy(nullptr, nullptr));
    EXPECT_TRUE(ZEBWORK_DAY_Copy(&q, &q));
    EXPECT_FALSE(ZEBWORK_DAY_Copy(&q, nullptr));
    EXPECT_FALSE(ZEBWORK_DAY_Copy(nullptr, &q));
    EXPECT_TRUE(ZEBWORK_DAY_Equals(nullptr, nullptr));
    EXPECT_FALSE(ZEBWORK_DAY_Equals(&q, nullptr));
    // Neither the copy onto itself nor the two failed copies may change the record.
    EXPECT_EQ(3, q.Workday);
}

// Copy construction, assignment and GetConfig(out) must each duplicate the words. With a shared
// pointer, releasing a would take the words from b, and the destructors would free them twice.
TEST(Holder, CopiedExchangersOwnTheirMasks) {
    IZEBConfigMask a;
    JXMASK_Init(&a.GetConfig(), 64);
    a.GetConfig().mask[1] = 9;
    IZEBConfigMask b(a);
    EXPECT_NE(a.GetConfig().mask, b.GetConfig().mask);
    EXPECT_TRUE(b == a);
    IZEBConfigMask c;
    c = a;
    EXPECT_NE(a.GetConfig().mask, c.GetConfig().mask);
    JXMASK out = {0, nullptr};
    // The caller owns this copy and has to clear it, as no holder will.
    a.GetConfig(out);
    EXPECT_NE(out.mask, a.GetConfig().mask);
    EXPECT_TRUE(JXMASK_Equals(&out, &a.GetConfig()));
    JXMASK_Clear(&out);
    a.Release();
    EXPECT_EQ(9u, b.GetConfig().mask[1]);
    EXPECT_FALSE(b == a);
    // a, b and c are destroyed here; each frees only its own words.
}

TEST(Holder, PlainRecordsCompareFieldByField) {
    IZEBConfigTimeHMS a;
    // GetConfig returns a reference, so this fills the held record directly: millisecond 1 up to
    // hour 4.
    a.GetConfig() = {1, 2, 3, 4};
    IZEBConfigTimeHMS b(a);
    EXPECT_TRUE(b == a);
    b.GetConfig().hour = 5;
    EXPECT_FALSE(b == a);
    // Assigning a plain record replaces the whole content, which undoes the hour 5 set above.
    b = a.GetConfig();
    EXPECT_TRUE(b == a);
    Json::Value j;
    b.Exchange(j, 0, nullptr);
    EXPECT_JSON_EQ("[4, 3, 2, 1]", j);
}

}  // namespace
