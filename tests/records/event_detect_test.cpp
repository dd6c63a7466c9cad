// SPDX-License-Identifier: MIT
// Motion and mask events: what both share, then what each has of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "ZEBConfig.h"
#include "support.h"

using zebtest::Parse;

namespace {

const std::string kZeroRun(1120, 'A');  // Base64 of 42 zero segments (840 bytes)

// Gathers the record type, its exchanger and its C functions under common names, so the typed
// tests can run one body for both events.
struct Motion {
    using Rec = ZEBEVT_MOTION;
    using X = IZEBConfigEventMotion;
    // Clearing leaves 3, inside the range 1 to 6, so a cleared motion event passes the check.
    static constexpr u8 kClearedSensitivity = 3;
    static constexpr auto Alloc = ZEBEVT_MOTION_Alloc;
    static constexpr auto Free = ZEBEVT_MOTION_Free;
    static constexpr auto Clear = ZEBEVT_MOTION_Clear;
    static constexpr auto Init = ZEBEVT_MOTION_Init;
    static constexpr auto Copy = ZEBEVT_MOTION_Copy;
    static constexpr auto Equals = ZEBEVT_MOTION_Equals;
};

struct Mask {
    using Rec = ZEBEVT_MASK;
    using X = IZEBConfigEventMask;
    // Clearing leaves 0, below the smallest valid value 1, so a cleared or new mask event fails
    // the check until it is set or read.
    static constexpr u8 kClearedSensitivity = 0;
    static constexpr auto Alloc = ZEBEVT_MASK_Alloc;
    static constexpr auto Free = ZEBEVT_MASK_Free;
    static constexpr auto Clear = ZEBEVT_MASK_Clear;
    static constexpr auto Init = ZEBEVT_MASK_Init;
    static constexpr auto Copy = ZEBEVT_MASK_Copy;
    static constexpr auto Equals = ZEBEVT_MASK_Equals;
};

void FillSegments(ZEBCFG_SCHEDAY* days) {
    for (int i = 0; i < ZEBEVT_SCHEDULE_DAYS; ++i) {
        // Keeps the masks within 16 bits and varies the segments with i: segment 41 has mask 1 <<
        // 9 and starts at hour 5, as the hour is i / 7.
        days[i].mask = 1u << (i % 16);
        days[i].tms = JXTIME_HMS{static_cast<u16>(i), static_cast<u8>(i % 60), 30, static_cast<u32>(i / 7)};
        days[i].tme = JXTIME_HMS{999, 59, static_cast<u8>(59 - i), 23};
    }
}

// Owns the records a test makes and frees them after the test, also when an assertion ended it
// early. A test may clear such a record but must not free it.
template <class E>
class EventRecord : public ::testing::Test {
 protected:
    using Rec = typename E::Rec;
    using X = typename E::X;

    // The counts size the handler: outnum bits for the output mask, channum bits for the channel
    // masks and channum values for PTZ.
    Rec* Make(unsigned outnum, unsigned channum) {
        Rec* rec = nullptr;
        E::Alloc(&rec);
        E::Init(rec, outnum, channum);
        owned_.push_back(rec);
        return rec;
    }
    void TearDown() override {
        for (Rec*& rec : owned_) E::Free(&rec);
    }

 private:
    std::vector<Rec*> owned_;
};

using EventTypes = ::testing::Types<Motion, Mask>;
// The tests below are built once for Motion and once for Mask. TypeParam is that struct, and
// inherited members need this-> because the base class depends on it.
TYPED_TEST_SUITE(EventRecord, EventTypes);

TYPED_TEST(EventRecord, ReadingClampsAndFallsBack) {
    const struct {
        const char* in;
        u8 enable, sensitivity;
    } cases[] = {
        {R"({"Sensitivity": 0})", 0, 1},
        {R"({"Sensitivity": 9})", 0, 6},
        {R"({})", 0, 3},  // the built-in default, not the cleared value
        {R"({"Sensitivity": "4"})", 0, 3},
        {R"({"Enable": 2, "Sensitivity": 6})", 1, 6},
        {R"({"Enable": 257, "Sensitivity": 258})", 1, 2},  // cut to 8 bits, then clamped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        // A fresh record for each case keeps results apart. For a mask event it starts with
        // sensitivity 0, so a 3 can only come from the read.
        auto* rec = this->Make(0, 0);
        Json::Value j = Parse(c.in);
        TypeParam::X::Exchange(j, rec, 1, nullptr);
        EXPECT_EQ(c.enable, rec->Enable);
        EXPECT_EQ(c.sensitivity, rec->Sensitivity);
    }
}

TYPED_TEST(EventRecord, WholeRecordRoundTripsWithItsScheduleInANestedObject) {
    auto* a = this->Make(3, 20);
    a->Enable = 1;
    a->Sensitivity = 5;
    FillSegments(a->Sche);
    a->Handler.Enable = 7;
    a->Handler.Output.mask[0] = 5;
    a->Handler.Record.mask[0] = 0xFFFFF;
    a->Handler.PTZ.val[19] = 3;

    Json::Value j;
    TypeParam::X::Exchange(j, a, 0, nullptr);
    ASSERT_TRUE(j["Sche"].isObject());
    EXPECT_EQ(1u, j["Sche"].size());
    ASSERT_TRUE(j["Sche"]["Sche"].isString());
    EXPECT_EQ(1120u, j["Sche"]["Sche"].asString().size());
    EXPECT_EQ(3, j["Handler"]["Outnum"].asInt());

    // Starts without outputs or channels, so the read has to size the masks and the PTZ array from
    // the counts in the JSON.
    auto* b = this->Make(0, 0);
    TypeParam::X::Exchange(j, b, 1, nullptr);
    EXPECT_TRUE(TypeParam::Equals(a, b));

    // Reset from a default record copies it; without one the numbers take
    // their built-in defaults and the handler empties.
    auto* c = this->Make(1, 1);
    Json::Value none(Json::objectValue);
    // c was made with other counts and gets masks of its own; sharing those of a would free them
    // twice in TearDown.
    TypeParam::X::Exchange(none, c, 3, a);
    EXPECT_TRUE(TypeParam::Equals(a, c));
    TypeParam::X::Exchange(none, c, 3, nullptr);
    // 3 for both events, although clearing a mask event gives 0: the reset uses the built-in
    // default of the field.
    EXPECT_EQ(3, c->Sensitivity);
    EXPECT_EQ(0u, c->Handler.Channum);
    EXPECT_EQ(nullptr, c->Handler.Record.mask);
}

TYPED_TEST(EventRecord, WrongShapesReadAsEmptyObjects) {
    auto* rec = this->Make(2, 2);
    FillSegments(rec->Sche);
    rec->Handler.Delay = 5;
    Json::Value j = Parse(R"({"Sche": 5, "Handler": [1, 2], "Area": "x"})");
    TypeParam::X::Exchange(j, rec, 1, nullptr);
    // The read replaces the wrong shapes in the document by empty objects. Then the handler's
    // numbers and counts go to 0 and count 0 drops the masks, but a schedule without text is kept.
    EXPECT_JSON_EQ("{}", j["Sche"]);
    EXPECT_JSON_EQ("{}", j["Handler"]);
    EXPECT_EQ(1u << 1, rec->Sche[1].mask);  // no text: the segments stay
    EXPECT_EQ(0, rec->Handler.Delay);
    EXPECT_EQ(0, rec->Handler.Outnum);
    EXPECT_EQ(nullptr, rec->Handler.Output.mask);
}

TYPED_TEST(EventRecord, NestedHandlerKeepsItsCountRules) {
    auto* rec = this->Make(4, 4);
    Json::Value j = Parse(R"({"Handler": {"Outnum": 0, "Output": {"num": 1}, "Channum": 4,
        "Record": {"num": 1, "mask": [9]}, "PTZ": {"num": 4, "val": [1, 2, 3, 4]}}})");
    TypeParam::X::Exchange(j, rec, 1, nullptr);
    // Outnum 0 outweighs the mask's own count of 1: the member is taken out of the JSON and no
    // words are kept. The channel members are read because Channum is 4.
    EXPECT_FALSE(j["Handler"].isMember("Output"));
    EXPECT_EQ(nullptr, rec->Handler.Output.mask);
    EXPECT_EQ(9u, rec->Handler.Record.mask[0]);
    EXPECT_EQ(4u, rec->Handler.PTZ.val[3]);
}

TYPED_TEST(EventRecord, CopyIsDeepAndEqualsLooksEverywhere) {
    auto* a = this->Make(8, 8);
    FillSegments(a->Sche);
    a->Handler.Snapshot.mask[0] = 0x10;
    auto* b = this->Make(0, 0);
    ASSERT_TRUE(TypeParam::Copy(b, a));
    EXPECT_TRUE(TypeParam::Equals(a, b));
    EXPECT_NE(a->Handler.Snapshot.mask, b->Handler.Snapshot.mask);

    // One field at a time is changed and put back, so a comparison that skips it would be caught.
    // Segment 41 is the last, which shows that the comparison reaches the end of the schedule.
    b->Handler.BeepTime = 1;
    EXPECT_FALSE(TypeParam::Equals(a, b));
    b->Handler.BeepTime = 0;
    b->Sche[41].tme.hour = 0;
    EXPECT_FALSE(TypeParam::Equals(a, b));
    b->Sche[41] = a->Sche[41];
    EXPECT_TRUE(TypeParam::Equals(a, b));

    TypeParam::Clear(a);
    EXPECT_EQ(TypeParam::kClearedSensitivity, a->Sensitivity);
    EXPECT_EQ(0x10u, b->Handler.Snapshot.mask[0]);

    typename TypeParam::X e1;
    // The exchanger copies b, which the fixture still owns and frees; handing over the pointers
    // would free them twice.
    e1.SetConfig(*b);
    typename TypeParam::X e2(e1);
    EXPECT_NE(e1.GetConfig().Handler.Snapshot.mask, e2.GetConfig().Handler.Snapshot.mask);
    EXPECT_TRUE(e2 == *b);
    e1.Release();
    EXPECT_EQ(TypeParam::kClearedSensitivity, e1.GetConfig().Sensitivity);
    EXPECT_EQ(nullptr, e1.GetConfig().Handler.Snapshot.mask);
}

TYPED_TEST(EventRecord, NullAndSamePointerEdges) {
    using Rec = typename TypeParam::Rec;
    auto* rec = this->Make(1, 1);
    // A copy onto itself that cleared its target first would lose this bit, which is tested again
    // at the end.
    rec->Handler.Output.mask[0] = 1;
    Rec* none = nullptr;
    const struct {
        const char* call;
        bool result, expected;
    } cases[] = {
        {"Alloc(null)", TypeParam::Alloc(nullptr), false},
        {"Free(null)", TypeParam::Free(nullptr), false},
        {"Free(&null)", TypeParam::Free(&none), true},
        {"Clear(null)", TypeParam::Clear(nullptr), false},
        {"Init(null)", TypeParam::Init(nullptr, 1, 1), false},
        {"Copy(null, null)", TypeParam::Copy(nullptr, nullptr), true},
        {"Copy(rec, null)", TypeParam::Copy(rec, nullptr), false},
        {"Copy(null, rec)", TypeParam::Copy(nullptr, rec), false},
        {"Copy(rec, rec)", TypeParam::Copy(rec, rec), true},
        {"Equals(null, null)", TypeParam::Equals(nullptr, nullptr), true},
        {"Equals(rec, null)", TypeParam::Equals(rec, nullptr), false},
        {"Equals(rec, rec)", TypeParam::Equals(rec, rec), true},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, c.result) << c.call;
    EXPECT_EQ(1u, rec->Handler.Output.mask[0]);
}

TYPED_TEST(EventRecord, AnyJsonShapeIsAnsweredWithoutThrowing) {
    const char* shapes[] = {
        "null", "7", "\"text\"", "[1, {}]",
        R"({"Sche": [], "Area": [], "Handler": "x"})",
        R"({"Sche": {"Sche": 1}, "Area": {"num": -1, "mask": {}}, "Handler": {"Outnum": {}, "Output": [],
            "Channum": 3, "Record": {"num": "2", "mask": "x"}, "Tour": [], "PTZ": {"num": 1e30, "val": 4}}})",
        R"({"Sche": {"Sche": "not base64!"}, "Handler": {"Channum": 2, "PTZ": {"num": 2, "val": [{}, []]}}})",
    };
    zebtest::PrintCapture quiet;  // checks may report
    for (const char* shape : shapes) {
        for (int mode = 0; mode <= 3; ++mode) {
            SCOPED_TRACE(std::string(shape) + " in mode " + std::to_string(mode));
            // Record and JSON are made anew for each mode, because a read resizes the record and
            // changes the document.
            auto* rec = this->Make(2, 2);
            Json::Value j = Parse(shape);
            EXPECT_NO_THROW(TypeParam::X::Exchange(j, rec, mode, nullptr));
            // Here the record is its own default, so target and default share their masks while
            // they may be resized, and the JSON is the one the first call left behind.
            EXPECT_NO_THROW(TypeParam::X::Exchange(j, rec, mode, rec));
        }
    }
}

// ------------------------------------------------------------------ motion

TEST(EventMotion, InitAndWrite) {
    ZEBEVT_MOTION rec = {};
    ASSERT_TRUE(ZEBEVT_MOTION_Init(&rec, 4, 16));
    EXPECT_EQ(3, rec.Sensitivity);
    EXPECT_EQ(13u, rec.Area.num);  // 396 bits
    Json::Value j;
    IZEBConfigEventMotion::Exchange(j, &rec, 0, nullptr);
    Json::Value expected = Parse(R"({"Enable": 0, "Sensitivity": 3, "Interval": 0,
        "Area": {"num": 13, "mask": [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]},
        "Handler": {"Enable": 0, "Outnum": 4, "Channum": 16, "Delay": 0, "DelayAlarm": 0, "DelayRecord": 0,
            "BeepTime": 0, "Output": {"num": 1, "mask": [0]}, "Record": {"num": 1, "mask": [0]},
            "Tour": {"num": 1, "mask": [0]}, "Snapshot": {"num": 1, "mask": [0]},
            "PTZ": {"num": 16, "val": [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]}}})");
    expected["Sche"]["Sche"] = kZeroRun;
    // JsonCpp keeps members sorted by name, so the compact texts can be compared whatever the
    // order of writing.
    EXPECT_EQ(zebtest::Compact(expected), zebtest::Compact(j));
    ZEBEVT_MOTION_Clear(&rec);
}

TEST(EventMotion, IntervalAreaAndCheck) {
    ZEBEVT_MOTION rec = {};
    ZEBEVT_MOTION_Init(&rec, 0, 0);
    Json::Value j = Parse(R"({"Interval": 1000, "Area": {"num": 2, "mask": [1, 4294967295]}})");
    IZEBConfigEventMotion::Exchange(j, &rec, 1, nullptr);
    EXPECT_EQ(600, rec.Interval);
    ASSERT_EQ(2u, rec.Area.num);
    EXPECT_EQ(0xFFFFFFFFu, rec.Area.mask[1]);

    ZEBEVT_MOTION other = {};
    ZEBEVT_MOTION_Copy(&other, &rec);
    // Flips the top bit of the last area word, from 4294967295 to 2147483647, so the comparison
    // has to go through to the end of the mask.
    other.Area.mask[1] ^= 1u << 31;
    EXPECT_FALSE(ZEBEVT_MOTION_Equals(&rec, &other));

    // A cleared motion event passes the check; out-of-range numbers, nested
    // ones included, are reported in order.
    zebtest::PrintCapture capture;
    ZEBEVT_MOTION_Clear(&rec);
    IZEBConfigEventMotion::Exchange(j, &rec, 2, nullptr);
    EXPECT_EQ("", capture.Text());
    // One above the limit of 600, set directly, since a read would clamp it.
    rec.Interval = 601;
    rec.Handler.BeepTime = 11;
    IZEBConfigEventMotion::Exchange(j, &rec, 2, nullptr);
    EXPECT_EQ("validity failed in Interval\nvalidity failed in BeepTime\n", capture.Text());
    ZEBEVT_MOTION_Clear(&rec);
    ZEBEVT_MOTION_Clear(&other);
}

// The largest counts a client may send: 255 outputs, 65535 channels and every
// mask, the array and the area at 32768 words. Reading, writing and reading
// again stay bounded by those limits and take well under a second.
TEST(EventMotion, LargestCountsStayBoundedAndFast) {
    // Clamps to 32768 wherever it is used as a count. No words or values are given, so they read
    // as 0.
    Json::Value big = Parse(R"({"num": 4294967295})");
    Json::Value j(Json::objectValue);
    j["Area"] = big;
    Json::Value& h = j["Handler"];
    h["Outnum"] = 255;
    h["Channum"] = 65535;
    for (const char* key : {"Output", "Record", "Tour", "Snapshot", "PTZ"}) h[key] = big;

    ZEBEVT_MOTION rec = {};
    // The time covers a read, a write and a second read; a steady clock is not moved by changes of
    // the system time.
    const auto start = std::chrono::steady_clock::now();
    IZEBConfigEventMotion::Exchange(j, &rec, 1, nullptr);
    Json::Value written;
    IZEBConfigEventMotion::Exchange(written, &rec, 0, nullptr);
    ZEBEVT_MOTION again = {};
    IZEBConfigEventMotion::Exchange(written, &again, 1, nullptr);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ::testing::Test::RecordProperty("milliseconds", static_cast<int>(ms));

    EXPECT_EQ(255, rec.Handler.Outnum);
    EXPECT_EQ(65535, rec.Handler.Channum);
    for (const JXMASK* m : {&rec.Area, &rec.Handler.Output, &rec.Handler.Record, &rec.Handler.Snapshot})
        EXPECT_EQ(32768u, m->num);
    EXPECT_EQ(32768u, rec.Handler.PTZ.num);
    // Reading creates a null for each missing word, so the array grows to the clamped count and
    // not to 4294967295.
    EXPECT_EQ(32768u, j["Handler"]["Tour"]["mask"].size());  // the words' places, no more
    EXPECT_TRUE(ZEBEVT_MOTION_Equals(&rec, &again));
    EXPECT_LT(ms, 5000.0) << "reading and writing the largest event took " << ms << " ms";
    ZEBEVT_MOTION_Clear(&rec);
    ZEBEVT_MOTION_Clear(&again);
}

// ------------------------------------------------------------------ mask event

TEST(EventMask, InitKeepsSensitivityZeroWhichFailsTheCheck) {
    ZEBEVT_MASK rec = {};
    ASSERT_TRUE(ZEBEVT_MASK_Init(&rec, 4, 16));
    EXPECT_EQ(0, rec.Sensitivity);
    EXPECT_EQ(16, rec.Handler.Channum);
    Json::Value j;
    IZEBConfigEventMask::Exchange(j, &rec, 0, nullptr);
    // Writing does not clamp, so 0 goes out as it is; reading it back would give 1.
    EXPECT_EQ(0, j["Sensitivity"].asInt());
    EXPECT_FALSE(j.isMember("Interval"));
    EXPECT_FALSE(j.isMember("Area"));
    EXPECT_EQ(Json::Value(kZeroRun), j["Sche"]["Sche"]);

    zebtest::PrintCapture capture;
    IZEBConfigEventMask::Exchange(j, &rec, 2, nullptr);
    EXPECT_EQ("validity failed in Sensitivity\n", capture.Text());
    ZEBEVT_MASK_Clear(&rec);
}

}  // namespace
