// SPDX-License-Identifier: MIT
// The reaction to an event (its counts and the masks they size) and the
// event schedule.
#include <gtest/gtest.h>

#include <string>

#include "ZEBConfig.h"
#include "support.h"

using zebtest::Parse;

namespace {

// Drives the event handler and event schedule exchangers through their mode argument: 0 writes the
// record into JSON, 1 reads JSON into it, 2 checks ranges and prints failures, 3 resets it. In the
// handler record two counts govern the rest: Outnum sizes the Output mask, while Channum sizes the
// Record, Tour and Snapshot masks and the PTZ entries, and a zero count removes the dependent JSON
// members. The tests set up a record, run one exchange, then compare both sides, the record by its
// fields or Equals and the JSON as a whole. Because the record owns heap buffers, setup by Init or
// a read has to be matched by Clear.
const char* kClearedHandler = R"({"Enable": 0, "Outnum": 0, "Channum": 0, "Delay": 0, "DelayAlarm": 0,
    "DelayRecord": 0, "BeepTime": 0})";

// A handler sized by Init and freed with the test.
struct Handler {
    ZEBEVT_HANDLER rec = {};
    // Masks take one bit per output or channel in 32-bit words, rounded up, while PTZ takes one
    // entry per channel. With (4, 40) that is one word for Output, two words for each channel mask
    // and 40 PTZ entries.
    Handler(unsigned outnum, unsigned channum) { ZEBEVT_HANDLER_Init(&rec, outnum, channum); }
    ~Handler() { ZEBEVT_HANDLER_Clear(&rec); }
    // The record holds raw owning pointers, so a member-wise copy would make two destructors clear
    // the same buffers.
    Handler(const Handler&) = delete;
    Handler& operator=(const Handler&) = delete;
};

TEST(EventHandler, WriteAndResetForms) {
    // A cleared handler writes its numbers only and drops stale dependent members.
    ZEBEVT_HANDLER cleared = {};
    // The five dependent members come in as an object, a number, an empty object, an array and
    // null, so their removal has to work whatever their type.
    Json::Value j = Parse(R"({"Output": {"num": 1}, "Record": 1, "Tour": {}, "Snapshot": [], "PTZ": null})");
    IZEBConfigEventHandler::Exchange(j, &cleared, 0, nullptr);
    EXPECT_JSON_EQ(kClearedHandler, j);

    Handler h(4, 16);
    // Bits 0 and 15 are set, 0x8001 = 32768 + 1, which the JSON shows as the plain number 32769.
    h.rec.Record.mask[0] = 0x8001;
    h.rec.PTZ.val[15] = 7;
    j = Json::Value();
    IZEBConfigEventHandler::Exchange(j, &h.rec, 0, nullptr);
    EXPECT_JSON_EQ(R"({"Enable": 0, "Outnum": 4, "Channum": 16, "Delay": 0, "DelayAlarm": 0, "DelayRecord": 0,
        "BeepTime": 0, "Output": {"num": 1, "mask": [0]}, "Record": {"num": 1, "mask": [32769]},
        "Tour": {"num": 1, "mask": [0]}, "Snapshot": {"num": 1, "mask": [0]},
        "PTZ": {"num": 16, "val": [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7]}})",
                   j);

    // Reset without a default record: every number 0, masks and PTZ emptied,
    // the five dependent members gone.
    IZEBConfigEventHandler::Exchange(j, &h.rec, 3, nullptr);
    // The record is back to zero counts although the JSON still shows Outnum 4 and Channum 16, so
    // the numbers left in the JSON must not be taken for the record's state after a reset.
    EXPECT_TRUE(ZEBEVT_HANDLER_Equals(&h.rec, &cleared));
    EXPECT_EQ(nullptr, h.rec.Output.mask);
    EXPECT_EQ(nullptr, h.rec.PTZ.val);
    EXPECT_JSON_EQ(R"({"Enable": 0, "Outnum": 4, "Channum": 16, "Delay": 0, "DelayAlarm": 0,
        "DelayRecord": 0, "BeepTime": 0})",
                   j);  // the numbers are not written by a reset

    // Reset with a default record copies it, masks included.
    Handler def(40, 3);
    def.rec.Enable = 0xABCDEF01u;
    def.rec.Delay = 600;
    // Forty outputs need a second word. Its low eight bits stand for outputs 32 to 39, so 0xFF
    // fills exactly the part beyond the first word.
    def.rec.Output.mask[1] = 0xFF;
    def.rec.Snapshot.mask[0] = 5;
    def.rec.PTZ.val[2] = 99;
    // The target was emptied by the previous reset, so this exchange has to allocate as well as
    // copy: two Output words, one word per channel mask and three PTZ entries.
    IZEBConfigEventHandler::Exchange(j, &h.rec, 3, &def.rec);
    EXPECT_TRUE(ZEBEVT_HANDLER_Equals(&h.rec, &def.rec));
}

// How the two counts re-size the masks and PTZ and remove members, per mode.
struct CountCase {
    const char* name;
    unsigned outnum, channum;  // the record before, by Init
    int mode;
    const char* in;
    u16 Outnum, Channum;  // the record after
    u32 output, record, tour, snapshot, ptz;  // sizes after (words, words, words, words, entries)
    // A null here skips the JSON comparison. The row with Channum 100 uses that, while its counts
    // are still compared.
    const char* out;  // the whole JSON after
};

// Worked example from the first row: Outnum 300 is clamped to 255, and 255 bits round up to 8
// words. The JSON keeps its 300, because reading does not write the clamped number back, but the
// mask array grows to 8 elements, with null where nothing was given. Where an object has no usable
// num, as with Tour 5 under 16 channels, the read ends up with 4 words instead of the single word
// Init gives.
const CountCase kCountCases[] = {
    {"read: a count above the range is clamped and re-sizes, the object's num decides", 0, 0, 1,
     R"({"Outnum": 300, "Output": {"num": 8, "mask": [1]}})", 255, 0, 8, 0, 0, 0, 0,
     R"({"Outnum": 300, "Output": {"num": 8, "mask": [1, null, null, null, null, null, null, null]}})"},
    {"read: no Outnum empties Output and removes its member", 8, 0, 1, R"({"Output": {"num": 1, "mask": [3]}})", 0,
     0, 0, 0, 0, 0, 0, "{}"},
    {"read: an unchanged Channum leaves the sizes to the objects", 0, 16, 1,
     R"({"Channum": 16, "Record": {"num": 2, "mask": [1, 2]}, "Tour": 5, "PTZ": {"num": 3, "val": [4, 5, 6]}})", 0,
     16, 0, 2, 4, 4, 3,
     R"({"Channum": 16, "Record": {"num": 2, "mask": [1, 2]}, "Tour": {"mask": [null, null, null, null]},
         "Snapshot": {"mask": [null, null, null, null]}, "PTZ": {"num": 3, "val": [4, 5, 6]}})"},
    {"read: a new Channum is stored, the objects decide the sizes", 0, 2, 1,
     R"({"Channum": 100, "Record": {"num": 4}, "Tour": {"num": 4}, "Snapshot": {"num": 4}, "PTZ": {"num": 100}})", 0,
     100, 0, 4, 4, 4, 100, nullptr},
    {"read: Channum 0 removes the four channel members", 0, 16, 1,
     R"({"Channum": 0, "Record": {"num": 1}, "Tour": {}, "Snapshot": {}, "PTZ": {}, "Other": 1})", 0, 0, 0, 0, 0, 0, 0,
     R"({"Channum": 0, "Other": 1})"},
    {"check: zero counts remove the members", 0, 0, 2, R"({"Output": {}, "Record": {}, "PTZ": {}})", 0, 0, 0, 0, 0, 0,
     0, "{}"},
    {"check: counts are not changed by the JSON", 4, 16, 2, R"({"Outnum": 0, "Channum": 0})", 4, 16, 1, 1, 1, 1, 16,
     R"({"Outnum": 0, "Channum": 0, "Output": {"mask": null}, "Record": {"mask": null}, "Tour": {"mask": null},
         "Snapshot": {"mask": null}, "PTZ": {"val": null}})"},
    {"write: the record's counts, whatever the JSON says", 0, 1, 0, R"({"Outnum": 9, "Output": {"num": 2}})", 0, 1, 0,
     1, 1, 1, 1,
     R"({"Enable": 0, "Outnum": 0, "Channum": 1, "Delay": 0, "DelayAlarm": 0, "DelayRecord": 0, "BeepTime": 0,
         "Record": {"num": 1, "mask": [0]}, "Tour": {"num": 1, "mask": [0]}, "Snapshot": {"num": 1, "mask": [0]},
         "PTZ": {"num": 1, "val": [0]}})"},
    {"another mode changes nothing", 4, 16, 5, R"({"Outnum": 0, "Output": 1})", 4, 16, 1, 1, 1, 1, 16,
     R"({"Outnum": 0, "Output": 1})"},
};

// Each row gets a fresh record from Init, one exchange without a default record, and then a
// comparison of both counts, all five sizes and the JSON. The exchange changes the JSON in place,
// so j is compared after the call and not c.in.
TEST(EventHandler, CountsResizeAndRemove) {
    for (const CountCase& c : kCountCases) {
        SCOPED_TRACE(c.name);
        Handler h(c.outnum, c.channum);
        Json::Value j = Parse(c.in);
        IZEBConfigEventHandler::Exchange(j, &h.rec, c.mode, nullptr);
        EXPECT_EQ(c.Outnum, h.rec.Outnum);
        EXPECT_EQ(c.Channum, h.rec.Channum);
        EXPECT_EQ(c.output, h.rec.Output.num);
        EXPECT_EQ(c.record, h.rec.Record.num);
        EXPECT_EQ(c.tour, h.rec.Tour.num);
        EXPECT_EQ(c.snapshot, h.rec.Snapshot.num);
        EXPECT_EQ(c.ptz, h.rec.PTZ.num);
        if (c.out != nullptr) {
            EXPECT_JSON_EQ(c.out, j);
        }
    }
}

// The value is read into a zero record and then written to a second JSON value, where it is looked
// up under the same key. That lets one loop serve fields of different widths without naming them.
// Delay 601, for instance, comes back as 600.
TEST(EventHandler, ReadingClampsEveryNumber) {
    const struct {
        const char* key;
        Json::Value in;
        unsigned expected;
    } cases[] = {
        {"Enable", Json::Value(4294967295u), 4294967295u},
        {"Delay", Json::Value(601), 600},
        {"DelayAlarm", Json::Value(301), 300},
        {"DelayRecord", Json::Value(1000), 300},
        {"BeepTime", Json::Value(20), 10},
        {"Outnum", Json::Value(256), 255},
        {"Channum", Json::Value(65536), 0},  // cut to its low 16 bits first
        {"Delay", Json::Value("5"), 0},      // the wrong type gives the default
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        ZEBEVT_HANDLER rec = {};
        Json::Value j(Json::objectValue);
        j[c.key] = c.in;
        IZEBConfigEventHandler::Exchange(j, &rec, 1, nullptr);
        Json::Value out;
        IZEBConfigEventHandler::Exchange(out, &rec, 0, nullptr);
        EXPECT_EQ(c.expected, out[c.key].asUInt());
        // The Outnum row leaves a record with 255 outputs, whose Output mask was allocated by the
        // read, so the record is cleared in each round.
        ZEBEVT_HANDLER_Clear(&rec);
    }
}

TEST(EventHandler, CheckReportsNumbersAndLiveMasksOnly) {
    zebtest::PrintCapture capture;
    ZEBEVT_HANDLER rec = {};
    Json::Value j;
    IZEBConfigEventHandler::Exchange(j, &rec, 2, nullptr);
    EXPECT_EQ("", capture.Text());

    rec.BeepTime = 11;
    rec.Delay = 601;
    rec.Outnum = 1;
    // The mask pointer is still null here, so the check has to reject the count without reading
    // that many words. For the same reason the record owns nothing and needs no Clear at the end.
    rec.Output.num = 40000;  // a count beyond the mask range, no words
    rec.Record.num = 40000;  // not looked at: Channum is 0
    IZEBConfigEventHandler::Exchange(j, &rec, 2, nullptr);
    // Messages follow the exchanger's field order and not the order of the assignments above:
    // Delay comes before BeepTime, and num from Output is last. A single num line shows that
    // Record was skipped.
    EXPECT_EQ("validity failed in Delay\nvalidity failed in BeepTime\nvalidity failed in num\n", capture.Text());
}

TEST(EventHandler, CopyIsDeepAndEqualsLooksAtEveryBit) {
    Handler a(4, 40);
    a.rec.Enable = 1;
    a.rec.BeepTime = 10;
    a.rec.Output.mask[0] = 0xF;
    a.rec.Tour.mask[1] = 0x80;
    a.rec.PTZ.val[39] = 12345;
    ZEBEVT_HANDLER b = {};
    ASSERT_TRUE(ZEBEVT_HANDLER_Copy(&b, &a.rec));
    EXPECT_TRUE(ZEBEVT_HANDLER_Equals(&a.rec, &b));
    EXPECT_NE(a.rec.Snapshot.mask, b.Snapshot.mask);
    EXPECT_NE(a.rec.PTZ.val, b.PTZ.val);

    // Bit 7 of word 1 is channel 32 + 7 = 39, the last of the 40, so a comparison that stopped at
    // the first word would miss it. Flipping the same bit again restores equality before PTZ is
    // tried.
    b.Snapshot.mask[1] ^= 1u << 7;  // one bit of one mask
    EXPECT_FALSE(ZEBEVT_HANDLER_Equals(&a.rec, &b));
    b.Snapshot.mask[1] ^= 1u << 7;
    b.PTZ.val[0] = 1;
    EXPECT_FALSE(ZEBEVT_HANDLER_Equals(&a.rec, &b));
    b.PTZ.val[0] = 0;

    // With the source emptied, the values below can come only from buffers that b owns. The
    // Handler destructor clears a.rec once more, so Clear has to accept a record that is already
    // empty.
    ZEBEVT_HANDLER_Clear(&a.rec);
    EXPECT_EQ(0x80u, b.Tour.mask[1]);
    EXPECT_EQ(12345u, b.PTZ.val[39]);

    // Exchangers copied from one another own their masks.
    IZEBConfigEventHandler e1;
    e1.SetConfig(b);
    IZEBConfigEventHandler e2(e1);
    IZEBConfigEventHandler e3;
    e3 = e1;
    EXPECT_NE(e1.GetConfig().Tour.mask, e2.GetConfig().Tour.mask);
    EXPECT_NE(e1.GetConfig().Tour.mask, e3.GetConfig().Tour.mask);
    EXPECT_TRUE(e2 == e1);
    EXPECT_TRUE(e3 == b);
    e1.Release();
    EXPECT_EQ(nullptr, e1.GetConfig().Tour.mask);
    EXPECT_TRUE(e2 == b);
    // The three exchangers are destroyed after this line, at the end of the scope, so none of them
    // may still refer to b's buffers.
    ZEBEVT_HANDLER_Clear(&b);
}

// The calls run in row order while the array is being initialised, and the loop only compares
// stored results. The last row chains Alloc, Init and Free, and also requires Free to set the
// caller's pointer back to null.
TEST(EventHandler, NullAndSamePointerEdges) {
    Handler h(1, 1);
    h.rec.Output.mask[0] = 1;
    ZEBEVT_HANDLER* none = nullptr;
    ZEBEVT_HANDLER* alloc = nullptr;
    const struct {
        const char* call;
        bool result, expected;
    } cases[] = {
        {"Alloc(null)", ZEBEVT_HANDLER_Alloc(nullptr), false},
        {"Free(null)", ZEBEVT_HANDLER_Free(nullptr), false},
        {"Free(&null)", ZEBEVT_HANDLER_Free(&none), true},
        {"Clear(null)", ZEBEVT_HANDLER_Clear(nullptr), false},
        {"Init(null)", ZEBEVT_HANDLER_Init(nullptr, 1, 1), false},
        {"Copy(null, null)", ZEBEVT_HANDLER_Copy(nullptr, nullptr), true},
        {"Copy(rec, null)", ZEBEVT_HANDLER_Copy(&h.rec, nullptr), false},
        {"Copy(null, rec)", ZEBEVT_HANDLER_Copy(nullptr, &h.rec), false},
        {"Copy(rec, rec)", ZEBEVT_HANDLER_Copy(&h.rec, &h.rec), true},
        {"Equals(null, null)", ZEBEVT_HANDLER_Equals(nullptr, nullptr), true},
        {"Equals(rec, null)", ZEBEVT_HANDLER_Equals(&h.rec, nullptr), false},
        {"Equals(null, rec)", ZEBEVT_HANDLER_Equals(nullptr, &h.rec), false},
        {"Alloc then Free", ZEBEVT_HANDLER_Alloc(&alloc) && ZEBEVT_HANDLER_Init(alloc, 3, 3) &&
                                ZEBEVT_HANDLER_Free(&alloc) && alloc == nullptr,
         true},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, c.result) << c.call;
    EXPECT_EQ(1u, h.rec.Output.mask[0]);  // the copy onto itself kept the words
}

// 42 distinct segments.
void FillSegments(ZEBCFG_SCHEDAY* days, int count) {
    // Up to 42 entries the values stay in range: for i = 41 the start time gets 41 * 20 = 820 and
    // 59 - 41 = 18. A larger count than 60 would wrap the subtraction in its u8. The end time
    // differs only in its last field, whose top byte is set so that the full 32 bits have to
    // survive.
    for (int i = 0; i < count; ++i) {
        days[i].mask = 0xFFFFu - static_cast<u32>(i);
        days[i].tms = JXTIME_HMS{static_cast<u16>(i * 20), static_cast<u8>(i), static_cast<u8>(59 - i), u32(i)};
        days[i].tme = JXTIME_HMS{999, 59, 59, 0x01000000u + static_cast<u32>(i)};
    }
}

// A segment takes 840 / 42 = 20 bytes. Base64 turns 3 bytes into 4 characters, so 840 bytes give
// exactly 1120 characters without padding, and zero bytes come out as the letter A. The filled
// schedule must have the same length, and reading its text must give back an equal record.
TEST(EventSchedule, FortyTwoSegmentsAsOneBase64Text) {
    IZEBConfigEventSchedule cleared;
    Json::Value j;
    cleared.Exchange(j, 0, nullptr);
    EXPECT_EQ(Json::Value(std::string(1120, 'A')), j["Sche"]);  // 840 zero bytes
    EXPECT_EQ(1u, j.size());

    IZEBConfigEventSchedule written;
    FillSegments(written.GetConfig().Sche, ZEBEVT_SCHEDULE_DAYS);
    written.Exchange(j, 0, nullptr);
    ASSERT_TRUE(j["Sche"].isString());
    EXPECT_EQ(1120u, j["Sche"].asString().size());

    IZEBConfigEventSchedule read;
    read.Exchange(j, 1, nullptr);
    EXPECT_TRUE(read == written);
    read.GetConfig().Sche[41].tme.millisecond = 1;
    EXPECT_FALSE(read == written);  // the last segment counts too

    IZEBConfigEventSchedule reset;
    reset.Exchange(j, 3, &written.GetConfig());
    EXPECT_TRUE(reset == written);
}

}  // namespace
