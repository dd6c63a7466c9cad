// SPDX-License-Identifier: MIT
// Recording schedules and recording channels.
#include <gtest/gtest.h>

#include <string>

#include "ZEBConfig.h"
#include "support.h"

using zebtest::Parse;

namespace {

// Tests how a recording schedule and a recording channel travel between a plain record and JSON
// through Exchange, whose mode argument picks the work: 0 writes the record to JSON, 1 reads JSON
// into it, 2 checks its ranges and prints failures, 3 resets it. The last argument is an optional
// default record; it is null throughout these tests, so resets and missing values fall back to
// built-in ones. The record functions and the exchanger objects, which hold one record themselves,
// are then tested for copying, comparing and clearing. The text below is the JSON of a channel
// after a reset, with wide quotas as pairs of numbers.
const char* kClearedChannel = R"({"IDRec": 0, "IDGroup": 0, "IDChan": 0, "MaskGroup": 0, "Quota0": 0, "Quota1": 0,
    "QuotaUsed0": [0, 0], "QuotaUsed1": [0, 0], "QuotaSpace0": [0, 0], "QuotaSpace1": [0, 0],
    "QuotaTimeUsed0": 0, "QuotaTimeUsed1": 0, "QuotaTime0": 0, "QuotaTime1": 0})";

TEST(Recording, WriteAndResetForms) {
    ZEBCFG_RECSCHED sched = {};
    sched.RecStream = 2;
    Json::Value j;
    // The reset must come before the write: RecStream goes from 2 back to 0, and the JSON compared
    // below shows the record after that.
    IZEBConfigRecSchedule::Exchange(j, &sched, 3, nullptr);
    IZEBConfigRecSchedule::Exchange(j, &sched, 0, nullptr);
    Json::Value expected = Parse(R"({"PrevRecTime": 0, "RecStream": 0, "Redundancy": 0, "RecANR": 0})");
    // The segments are expected as one text, not as an array. 1120 characters do not divide evenly
    // by 42, so the text encodes the run as a whole and no segment has a slice of its own.
    expected["Sche"] = std::string(1120, 'A');  // 42 zero segments
    EXPECT_EQ(zebtest::Compact(expected), zebtest::Compact(j));

    ZEBCFG_RECSCHED read = {};
    // A nonzero mask in segment 3 makes the equality below prove that reading replaces old
    // segments.
    read.Sche[3].mask = 9;
    IZEBConfigRecSchedule::Exchange(j, &read, 1, nullptr);
    EXPECT_TRUE(ZEBCFG_RECSCHED_Equals(&read, &sched));

    IZEBConfigRECChan chan;
    // The member form of Exchange works on the record held by the object, so Quota1 must go from 5
    // to 0 without a record being passed.
    chan.GetConfig().Quota1 = 5;
    Json::Value c;
    chan.Exchange(c, 3, nullptr);
    chan.Exchange(c, 0, nullptr);
    EXPECT_JSON_EQ(kClearedChannel, c);
}

TEST(Recording, ReadingClampsEveryNumber) {
    // Narrow fields lose their high bits first: Redundancy 300 becomes 300 - 256 = 44 and RecANR
    // -1 becomes 255. Fields with a limit stop at it, so RecStream 9 becomes 3. A fraction is
    // dropped, 7.9 to 7, and the text "1" is not converted but gives 0.
    const struct {
        const char* key;
        Json::Value in;
        unsigned expected;
    } cases[] = {
        {"PrevRecTime", Json::Value(40000), 32768},
        {"RecStream", Json::Value(9), 3},
        {"Redundancy", Json::Value(300), 44},  // cut to 8 bits
        {"RecANR", Json::Value(-1), 255},
        {"IDRec", Json::Value(65535), 32768},
        {"IDGroup", Json::Value(32769), 32768},
        {"IDChan", Json::Value(4294967295u), 32768},
        {"MaskGroup", Json::Value(4294967295u), 4294967295u},
        {"Quota0", Json::Value(4294967295u), 2147483647},
        {"Quota1", Json::Value(7.9), 7},
        {"QuotaTimeUsed0", Json::Value(32768), 32767},
        {"QuotaTimeUsed1", Json::Value(40000), 32767},
        {"QuotaTime0", Json::Value(32768), 32767},
        {"QuotaTime1", Json::Value("1"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        Json::Value j(Json::objectValue);
        j[c.key] = c.in;
        // The two records share no key: both read the same object and write into one.
        ZEBCFG_RECSCHED sched = {};
        ZEBCFG_RECCHAN chan = {};
        IZEBConfigRecSchedule::Exchange(j, &sched, 1, nullptr);
        IZEBConfigRECChan::Exchange(j, &chan, 1, nullptr);
        Json::Value out;
        IZEBConfigRecSchedule::Exchange(out, &sched, 0, nullptr);
        IZEBConfigRECChan::Exchange(out, &chan, 0, nullptr);
        // Comparing through JSON lets one loop cover fields of different widths. The unsigned
        // reading is needed because 4294967295 does not fit a signed int.
        EXPECT_EQ(c.expected, out[c.key].asUInt());
    }
}

TEST(Recording, WideQuotasKeepAllSixtyFourBits) {
    ZEBCFG_RECCHAN rec = {};
    rec.QuotaUsed0 = 0x0000001234567890ull;
    rec.QuotaSpace1 = 0xFFFFFFFFFFFFFFFFull;
    Json::Value j;
    IZEBConfigRECChan::Exchange(j, &rec, 0, nullptr);
    // The low 32 bits come first: 0x34567890 is 878082192 and the high half 0x12 is 18.
    EXPECT_JSON_EQ("[878082192, 18]", j["QuotaUsed0"]);
    EXPECT_JSON_EQ("[4294967295, 4294967295]", j["QuotaSpace1"]);

    ZEBCFG_RECCHAN back = {};
    IZEBConfigRECChan::Exchange(j, &back, 1, nullptr);
    EXPECT_TRUE(ZEBCFG_RECCHAN_Equals(&rec, &back));
    back.QuotaSpace1 -= 1;  // only the lowest bit of one wide value
    EXPECT_FALSE(ZEBCFG_RECCHAN_Equals(&rec, &back));

    // A wide value that is not an array is discarded; a short one is padded.
    j = Parse(R"({"QuotaUsed1": 5, "QuotaSpace0": [7]})");
    IZEBConfigRECChan::Exchange(j, &back, 1, nullptr);
    EXPECT_EQ(0u, back.QuotaUsed1);
    EXPECT_EQ(7u, back.QuotaSpace0);
    // The rejected QuotaUsed1 key is gone from the JSON, the short array has gained a null that
    // reads as a high half of 0, and absent keys were not added.
    EXPECT_JSON_EQ(R"({"QuotaSpace0": [7, null]})", j);
}

TEST(Recording, CheckReportsOutOfRangeNumbersOnly) {
    zebtest::PrintCapture capture;
    ZEBCFG_RECSCHED sched = {};
    ZEBCFG_RECCHAN chan = {};
    Json::Value j;
    IZEBConfigRecSchedule::Exchange(j, &sched, 2, nullptr);
    IZEBConfigRECChan::Exchange(j, &chan, 2, nullptr);
    // Zeroed records must print nothing, which also leaves the capture empty for the exact
    // comparison further down.
    EXPECT_EQ("", capture.Text());

    // The bad values sit just past their limits: 4 against 3 here, then 32769 against 32768 for
    // IDChan and 32768 against 32767 for QuotaTime1.
    sched.RecStream = 4;
    sched.Sche[0].mask = 0xFFFFFFFFu;  // segments are not checked
    IZEBConfigRecSchedule::Exchange(j, &sched, 2, nullptr);
    chan.IDChan = 32769;
    chan.QuotaUsed0 = ~0ull;  // nor are the wide values
    chan.QuotaTime1 = 32768;
    IZEBConfigRECChan::Exchange(j, &chan, 2, nullptr);
    EXPECT_EQ("validity failed in RecStream\nvalidity failed in IDChan\nvalidity failed in QuotaTime1\n",
              capture.Text());
    EXPECT_TRUE(j.isNull());  // a check leaves the JSON alone
}

TEST(Recording, ScheduleRunRoundTripsAndComparesEverySegment) {
    IZEBConfigRecSchedule a;
    ZEBCFG_RECSCHED& rec = a.GetConfig();
    // 32768 is the largest value that reading leaves alone; a larger one would be clamped and the
    // round trip would not compare equal.
    rec.PrevRecTime = 32768;
    rec.Redundancy = 1;
    for (int i = 0; i < ZEBCFG_RECSCHED_DAYS; ++i) {
        rec.Sche[i].mask = static_cast<u32>(i * 1000);
        rec.Sche[i].tms = JXTIME_HMS{static_cast<u16>(i), 1, 2, static_cast<u32>(i)};
        rec.Sche[i].tme = JXTIME_HMS{0, 59, 59, 0xFFFFFFFFu};
    }
    Json::Value j;
    a.Exchange(j, 0, nullptr);
    IZEBConfigRecSchedule b;
    b.Exchange(j, 1, nullptr);
    EXPECT_TRUE(b == a);
    b.GetConfig().Sche[20].tms.second = 3;
    EXPECT_FALSE(b == a);

    IZEBConfigRecSchedule c(a);
    EXPECT_TRUE(c == a);
    // Release zeroes the held record, taking PrevRecTime from 32768 to 0.
    c.Release();
    EXPECT_EQ(0u, c.GetConfig().Sche[41].tme.hour);
    EXPECT_EQ(0, c.GetConfig().PrevRecTime);
}

TEST(Recording, NullAndSamePointerEdges) {
    ZEBCFG_RECSCHED s = {};
    s.RecStream = 3;
    ZEBCFG_RECCHAN c = {};
    c.QuotaUsed1 = 42;
    ZEBCFG_RECSCHED* noneS = nullptr;
    ZEBCFG_RECCHAN* noneC = nullptr;
    ZEBCFG_RECSCHED* allocS = nullptr;
    ZEBCFG_RECCHAN* allocC = nullptr;
    // The calls run while this array is being initialised, from top to bottom, so the loop below
    // merely compares stored results. An Alloc row passes if allocation and freeing succeed and
    // Free has set the pointer back to null.
    const struct {
        const char* call;
        bool result, expected;
    } cases[] = {
        {"RECSCHED_Alloc(null)", ZEBCFG_RECSCHED_Alloc(nullptr), false},
        {"RECSCHED_Free(null)", ZEBCFG_RECSCHED_Free(nullptr), false},
        {"RECSCHED_Free(&null)", ZEBCFG_RECSCHED_Free(&noneS), true},
        {"RECSCHED_Clear(null)", ZEBCFG_RECSCHED_Clear(nullptr), false},
        {"RECSCHED_Copy(null, null)", ZEBCFG_RECSCHED_Copy(nullptr, nullptr), false},
        {"RECSCHED_Copy(rec, null)", ZEBCFG_RECSCHED_Copy(&s, nullptr), false},
        {"RECSCHED_Copy(rec, rec)", ZEBCFG_RECSCHED_Copy(&s, &s), true},
        {"RECSCHED_Equals(null, null)", ZEBCFG_RECSCHED_Equals(nullptr, nullptr), true},
        {"RECSCHED_Equals(rec, null)", ZEBCFG_RECSCHED_Equals(&s, nullptr), false},
        {"RECSCHED_Alloc then Free", ZEBCFG_RECSCHED_Alloc(&allocS) && ZEBCFG_RECSCHED_Free(&allocS) && !allocS, true},
        {"RECCHAN_Alloc(null)", ZEBCFG_RECCHAN_Alloc(nullptr), false},
        {"RECCHAN_Free(null)", ZEBCFG_RECCHAN_Free(nullptr), false},
        {"RECCHAN_Free(&null)", ZEBCFG_RECCHAN_Free(&noneC), true},
        {"RECCHAN_Clear(null)", ZEBCFG_RECCHAN_Clear(nullptr), false},
        {"RECCHAN_Copy(null, null)", ZEBCFG_RECCHAN_Copy(nullptr, nullptr), false},
        {"RECCHAN_Copy(null, rec)", ZEBCFG_RECCHAN_Copy(nullptr, &c), false},
        {"RECCHAN_Copy(rec, rec)", ZEBCFG_RECCHAN_Copy(&c, &c), true},
        {"RECCHAN_Equals(null, null)", ZEBCFG_RECCHAN_Equals(nullptr, nullptr), true},
        {"RECCHAN_Equals(null, rec)", ZEBCFG_RECCHAN_Equals(nullptr, &c), false},
        {"RECCHAN_Alloc then Free", ZEBCFG_RECCHAN_Alloc(&allocC) && ZEBCFG_RECCHAN_Free(&allocC) && !allocC, true},
    };
    for (const auto& k : cases) EXPECT_EQ(k.expected, k.result) << k.call;
    EXPECT_EQ(3, s.RecStream);  // copies onto themselves changed nothing
    EXPECT_EQ(42u, c.QuotaUsed1);
    // Clearing has to follow the checks above, since it wipes the RecStream value that the
    // self-copy had to preserve.
    EXPECT_TRUE(ZEBCFG_RECSCHED_Clear(&s));
    EXPECT_EQ(0, s.RecStream);
}

TEST(Recording, ChannelExchangerAssignsAndComparesAsAWhole) {
    IZEBConfigRECChan a;
    IZEBConfigRECChan b;
    b.GetConfig().IDChan = 7;
    // Bit 40 lies in the high half and the low half is 0, so a copy cut to 32 bits would lose the
    // value entirely.
    b.GetConfig().QuotaSpace0 = 1ull << 40;
    EXPECT_TRUE(a == a);
    EXPECT_FALSE(a == b);

    a = b;
    EXPECT_TRUE(a == b);
    EXPECT_EQ(1ull << 40, a.GetConfig().QuotaSpace0);
    a.GetConfig().QuotaSpace1 = 1;
    EXPECT_FALSE(a == b);

    IZEBConfigRECChan c(b);
    EXPECT_TRUE(c == b);
    c.Release();
    EXPECT_EQ(0u, c.GetConfig().QuotaSpace0);
    // An exchanger can also be compared with a plain record, here a zeroed temporary.
    EXPECT_TRUE(c == ZEBCFG_RECCHAN{});
}

}  // namespace
