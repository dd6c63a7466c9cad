// SPDX-License-Identifier: MIT
// Stream abilities: resolutions, ranges, bit-rate limits, video and encoding abilities.
#include <gtest/gtest.h>

#include <string>

#include "ZEBConfig.h"
#include "record_checks.h"
#include "support.h"

using zebtest::Parse;

namespace {

// Tests the stream ability records, from small ranges and resolutions up to the video ability,
// which nests them in fixed tables. Exchange writes a record to JSON, reads it back, checks it or
// resets it, and on reading pads short tables and replaces elements of the wrong type. Many tests
// start from the record built by Filled, whose distinct values show an entry that was skipped or
// swapped. The tables have a fixed length, and support_num does not shorten what is copied,
// compared or exchanged.
const int kEntries = ZEBABI_STREAM_VIDEO_ENTRIES;
// These are the keys whose arrays must have 32 elements after a read or a reset, whatever length
// came in.
const char* const kTables[] = {"ab_resolution", "ab_bitrate", "ab_special_fps", "resol_sub_mask",
                               "resolution_group"};

// "[e, e, ...]" with `count` copies of `element`.
std::string Repeat(const std::string& element, int count) {
    std::string out = "[";
    // The separator goes before each element except the first, so three copies of x give "[x, x,
    // x]" and a count of 0 gives "[]".
    for (int i = 0; i < count; ++i) out += (i ? ", " : "") + element;
    return out + "]";
}

std::string ZeroBitrateForm() {
    // The element objects repeat the name of their list as their key, and both lists have six
    // entries.
    return R"({"low_bitrate": )" + Repeat(R"({"low_bitrate": 0})", 6) + R"(, "high_bitrate": )" +
           Repeat(R"({"high_bitrate": 0})", 6) + "}";
}

// A video ability record in which the entries of every table differ.
ZEBABI_STREAM_VIDEO Filled() {
    ZEBABI_STREAM_VIDEO r = {};
    r.mask_codec = 0x7;
    r.support_num = 3;  // fewer than the entries filled: every operation handles all 32
    for (int i = 0; i < kEntries; ++i) {
        r.ab_resolution[i] = {static_cast<u16>(100 + i), static_cast<u16>(200 + i)};
        for (int k = 0; k < 6; ++k) {
            // The values encode table position: entry 2, slot 3 holds 2003 in the low list and
            // 2503 in the high one. The largest, 31505 at entry 31, still fits 16 bits.
            r.ab_bitrate[i].low_bitrate[k] = static_cast<u16>(1000 * i + k);
            r.ab_bitrate[i].high_bitrate[k] = static_cast<u16>(1000 * i + k + 500);
        }
        r.ab_special_fps[i] = {static_cast<u16>(i), static_cast<u16>(60 - i)};
        // The top bit makes the values exceed the signed 32-bit range, so an exchange through a
        // signed int would be noticed.
        r.resol_sub_mask[i] = 0x80000000u | static_cast<u32>(i);
        // The values run from 250 to 255 and repeat after six entries, staying within 8 bits;
        // entry 31 gets 250 + 1 = 251.
        r.resolution_group[i] = static_cast<u8>(250 + i % 6);
    }
    r.iframe_range = {1, 200};
    r.fps_range = {2, 60};
    r.onvif_max_rate = 4294967295u;
    r.onvif_min_rate = 64;
    return r;
}

TEST(StreamAbilityRecords, ZeroVideoAbilityForm) {
    ZEBABI_STREAM_VIDEO* rec = nullptr;
    ASSERT_TRUE(ZEBABI_STREAM_VIDEO_Alloc(&rec));
    Json::Value j;
    IZEBConfigAbilityStreamVideo::Exchange(j, rec, 0, nullptr);
    // The expected text spells out full tables although support_num is 0: the count does not
    // decide how many entries are written.
    const std::string expected =
        R"({"mask_codec": 0, "support_num": 0, "onvif_max_rate": 0, "onvif_min_rate": 0,
            "iframe_range": {"min": 0, "max": 0}, "fps_range": {"min": 0, "max": 0},
            "ab_resolution": )" + Repeat(R"({"width": 0, "height": 0})", kEntries) +
        R"(, "ab_bitrate": )" + Repeat(ZeroBitrateForm(), kEntries) +
        R"(, "ab_special_fps": )" + Repeat(R"({"min": 0, "max": 0})", kEntries) +
        R"(, "resol_sub_mask": )" + Repeat(R"({"resol_sub_mask": 0})", kEntries) +
        R"(, "resolution_group": )" + Repeat(R"({"resolution_group": 0})", kEntries) + "}";
    EXPECT_JSON_EQ(expected, j);

    // Every built-in default is 0: a reset without a default record empties the record.
    *rec = Filled();
    Json::Value none;
    // The JSON starts as null, yet the reset leaves complete arrays in it, as the size check below
    // shows.
    IZEBConfigAbilityStreamVideo::Exchange(none, rec, 3, nullptr);
    const ZEBABI_STREAM_VIDEO zero = {};
    EXPECT_TRUE(ZEBABI_STREAM_VIDEO_Equals(rec, &zero));
    for (const char* table : kTables) EXPECT_EQ(32u, none[table].size()) << table;
    EXPECT_TRUE(ZEBABI_STREAM_VIDEO_Free(&rec));
}

TEST(StreamAbilityRecords, VideoAbilityRoundTrip) {
    ZEBABI_STREAM_VIDEO src = Filled();
    Json::Value j;
    IZEBConfigAbilityStreamVideo::Exchange(j, &src, 0, nullptr);
    EXPECT_JSON_EQ(R"({"min": 1, "max": 200})", j["iframe_range"]);
    EXPECT_JSON_EQ(R"({"min": 2, "max": 60})", j["fps_range"]);
    EXPECT_JSON_EQ(R"({"width": 131, "height": 231})", j["ab_resolution"][31]);
    EXPECT_JSON_EQ(R"({"min": 31, "max": 29})", j["ab_special_fps"][31]);
    // Entry 1 holds 1000 + k in the low list and 1500 + k in the high one, so exchanged lists or
    // slots would be visible.
    EXPECT_JSON_EQ(R"({"low_bitrate": [{"low_bitrate": 1000}, {"low_bitrate": 1001}, {"low_bitrate": 1002},
                                       {"low_bitrate": 1003}, {"low_bitrate": 1004}, {"low_bitrate": 1005}],
                       "high_bitrate": [{"high_bitrate": 1500}, {"high_bitrate": 1501}, {"high_bitrate": 1502},
                                        {"high_bitrate": 1503}, {"high_bitrate": 1504}, {"high_bitrate": 1505}]})",
                   j["ab_bitrate"][1]);
    // 0x80000000 plus 31 is 2147483679, written as a positive number.
    EXPECT_JSON_EQ(R"({"resol_sub_mask": 2147483679})", j["resol_sub_mask"][31]);
    EXPECT_JSON_EQ(R"({"resolution_group": 251})", j["resolution_group"][31]);

    ZEBABI_STREAM_VIDEO back = {};
    // Reading works on a copy because it may modify its input; the untouched j is needed for the
    // comparison at the end.
    Json::Value read = j;
    IZEBConfigAbilityStreamVideo::Exchange(read, &back, 1, nullptr);
    EXPECT_TRUE(ZEBABI_STREAM_VIDEO_Equals(&back, &src));
    EXPECT_EQ(j, read);  // a complete form is read without change
}

// Each row is read over a record with `def` as its default record; the
// expected record is `def` with the row's changes.
TEST(StreamAbilityRecords, VideoAbilityReadingWithDefaults) {
    struct Case {
        const char* json;
        // Applies the row's changes to a copy of the default record. A plain function pointer is
        // enough, since the lambdas in the rows capture nothing.
        void (*expect)(ZEBABI_STREAM_VIDEO&);
    };
    // Elements, ranges and lists of the wrong type leave the defaults in place, as with
    // iframe_range 5. Numbers are converted first: support_num 40 stops at 32, mask_codec -1
    // becomes 65535, fps_range.max 70000 becomes 70000 - 65536 = 4464, and resolution_group 300
    // becomes 44. The text "x" is no number, so that mask keeps its default.
    const Case cases[] = {
        {R"({"ab_resolution": [{"width": 1920, "height": 1080}]})",
         [](ZEBABI_STREAM_VIDEO& e) { e.ab_resolution[0] = {1920, 1080}; }},
        // An element that is no object counts as missing.
        {R"({"ab_resolution": [7, {"width": 1}]})", [](ZEBABI_STREAM_VIDEO& e) { e.ab_resolution[1].width = 1; }},
        {R"({"support_num": 40, "mask_codec": -1, "iframe_range": 5, "fps_range": {"max": 70000}})",
         [](ZEBABI_STREAM_VIDEO& e) {
             e.support_num = 32;
             e.mask_codec = 65535;
             e.fps_range.max = 4464;  // cut to 16 bits
         }},
        {R"({"resol_sub_mask": [{"resol_sub_mask": -1}, {"resol_sub_mask": "x"}, {"other": 1}],
             "resolution_group": [{"resolution_group": 300}], "onvif_min_rate": 7.9})",
         [](ZEBABI_STREAM_VIDEO& e) {
             e.resol_sub_mask[0] = 4294967295u;
             e.resolution_group[0] = 44;
             e.onvif_min_rate = 7;
         }},
        // A table that is no array counts as empty.
        {R"({"ab_bitrate": [{"low_bitrate": [{"low_bitrate": 9}], "high_bitrate": 3}], "ab_special_fps": {"min": 1}})",
         [](ZEBABI_STREAM_VIDEO& e) { e.ab_bitrate[0].low_bitrate[0] = 9; }},
    };
    const ZEBABI_STREAM_VIDEO def = Filled();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // Starting from zero makes certain that values equal to the defaults were put there by
        // this read.
        ZEBABI_STREAM_VIDEO rec = {};
        Json::Value j = Parse(c.json);
        IZEBConfigAbilityStreamVideo::Exchange(j, &rec, 1, &def);
        ZEBABI_STREAM_VIDEO expected = def;
        c.expect(expected);
        EXPECT_TRUE(ZEBABI_STREAM_VIDEO_Equals(&expected, &rec));
        // Tables come out padded to full length even when the row did not mention them.
        for (const char* table : kTables) EXPECT_EQ(32u, j[table].size()) << table;
    }

    // Without a default record the missing entries become 0.
    ZEBABI_STREAM_VIDEO rec = Filled();
    Json::Value j = Parse(R"({"ab_resolution": [{"width": 1920, "height": 1080}]})");
    IZEBConfigAbilityStreamVideo::Exchange(j, &rec, 1, nullptr);
    // The record held nonzero values before the read, so a zero here means that missing entries
    // are overwritten and not left alone.
    ZEBABI_STREAM_VIDEO expected = {};
    expected.ab_resolution[0] = {1920, 1080};
    EXPECT_TRUE(ZEBABI_STREAM_VIDEO_Equals(&expected, &rec));
    EXPECT_JSON_EQ(R"({"width": 1920, "height": 1080})", j["ab_resolution"][0]);

    // Elements after the 32nd are neither read nor touched.
    ZEBABI_STREAM_VIDEO src = Filled();
    Json::Value longer;
    IZEBConfigAbilityStreamVideo::Exchange(longer, &src, 0, nullptr);
    longer["resolution_group"][32] = "extra";
    // Assigning index 33 extends the array to 34 elements, with a null at index 32. Both must come
    // through the read unchanged.
    longer["ab_resolution"][33] = Parse(R"({"width": 1})");
    const Json::Value before = longer;
    ZEBABI_STREAM_VIDEO back = {};
    IZEBConfigAbilityStreamVideo::Exchange(longer, &back, 1, nullptr);
    EXPECT_TRUE(ZEBABI_STREAM_VIDEO_Equals(&back, &src));
    EXPECT_EQ(before, longer);
}

TEST(StreamAbilityRecords, OnlyCountAndIdentifierCanFailChecks) {
    ZEBABI_STREAM_VIDEO video = Filled();
    video.support_num = 33;
    // The values other than idc are the largest their types hold, so idc at 128, one past its
    // limit, must be the sole complaint from this record.
    ZEBCFG_ABI_ENCODE encode = {128, 65535, 255, 255, 65535, 4294967295u};
    Json::Value j;
    zebtest::PrintCapture capture;
    IZEBConfigAbilityStreamVideo::Exchange(j, &video, 2, nullptr);
    IZEBConfigEncodeABI::Exchange(j, &encode, 2, nullptr);
    EXPECT_EQ("validity failed in support_num\nvalidity failed in idc\n", capture.Text());
    // A check reports the bad count but does not clamp it; correction happens on reading.
    EXPECT_EQ(33, video.support_num);

    // The earlier messages must be dropped first, or the empty comparison below would fail on
    // them.
    capture.Reset();
    video.support_num = 32;  // the whole range of every other field is its type's
    encode.idc = 127;
    IZEBConfigAbilityStreamVideo::Exchange(j, &video, 2, nullptr);
    IZEBConfigEncodeABI::Exchange(j, &encode, 2, nullptr);
    EXPECT_EQ("", capture.Text());
}

TEST(StreamAbilityRecords, VideoAbilityCopyAndCompareEveryEntry) {
    const ZEBABI_STREAM_VIDEO src = Filled();
    ZEBABI_STREAM_VIDEO* copy = nullptr;
    ASSERT_TRUE(ZEBABI_STREAM_VIDEO_Alloc(&copy));
    EXPECT_TRUE(ZEBABI_STREAM_VIDEO_Copy(copy, &src));
    EXPECT_TRUE(ZEBABI_STREAM_VIDEO_Equals(copy, &src));

    // The last entry of each table counts, whatever support_num says.
    void (*const changes[])(ZEBABI_STREAM_VIDEO&) = {
        [](ZEBABI_STREAM_VIDEO& r) { r.ab_resolution[31].height = 1; },
        [](ZEBABI_STREAM_VIDEO& r) { r.ab_bitrate[31].high_bitrate[5] = 1; },
        [](ZEBABI_STREAM_VIDEO& r) { r.ab_special_fps[31].max = 1; },
        [](ZEBABI_STREAM_VIDEO& r) { r.resol_sub_mask[31] = 1; },
        [](ZEBABI_STREAM_VIDEO& r) { r.resolution_group[31] = 1; },
        [](ZEBABI_STREAM_VIDEO& r) { r.fps_range.min = 9; },
        [](ZEBABI_STREAM_VIDEO& r) { r.onvif_min_rate = 1; },
    };
    for (auto change : changes) {
        // Each change is applied to a fresh copy, so an unequal result can come from that one
        // field alone. Plain assignment suffices because the tables are arrays inside the record.
        ZEBABI_STREAM_VIDEO other = src;
        change(other);
        EXPECT_FALSE(ZEBABI_STREAM_VIDEO_Equals(&other, &src));
    }

    EXPECT_TRUE(ZEBABI_STREAM_VIDEO_Clear(copy));
    const ZEBABI_STREAM_VIDEO zero = {};
    EXPECT_TRUE(ZEBABI_STREAM_VIDEO_Equals(copy, &zero));
    EXPECT_TRUE(ZEBABI_STREAM_VIDEO_Free(&copy));

    // Exchangers: copies are equal and their own; Release keeps the record.
    IZEBConfigAbilityStreamVideo e1;
    e1 = src;
    IZEBConfigAbilityStreamVideo e2(e1);
    EXPECT_TRUE(e2 == e1);
    // Entry 31 held 31000 in this slot. Changing it through e2 must make the two differ, which
    // would not happen if they shared one record.
    e2.GetConfig().ab_bitrate[31].low_bitrate[0] = 0;
    EXPECT_FALSE(e2 == e1);
    e1.Release();
    EXPECT_TRUE(e1 == src);
}

TEST(StreamAbilityRecords, BitrateLimits) {
    ZEBINFO_STREAM_AB_BITREATE def = {{1, 2, 3, 4, 5, 6}, {11, 12, 13, 14, 15, 16}};
    Json::Value j;
    IZEBConfigStreamAbilityBitrate::Exchange(j, &def, 0, nullptr);
    EXPECT_JSON_EQ(R"({"low_bitrate": [{"low_bitrate": 1}, {"low_bitrate": 2}, {"low_bitrate": 3},
                                       {"low_bitrate": 4}, {"low_bitrate": 5}, {"low_bitrate": 6}],
                       "high_bitrate": [{"high_bitrate": 11}, {"high_bitrate": 12}, {"high_bitrate": 13},
                                        {"high_bitrate": 14}, {"high_bitrate": 15}, {"high_bitrate": 16}]})",
                   j);

    ZEBINFO_STREAM_AB_BITREATE rec = {};
    Json::Value none;
    // A reset with a default record copies its values, where a null default would have given
    // zeros.
    IZEBConfigStreamAbilityBitrate::Exchange(none, &rec, 3, &def);
    EXPECT_TRUE(ZEBINFO_STREAM_AB_BITREATE_Equals(&rec, &def));

    // A list that is no array and elements that are no objects count as missing.
    Json::Value odd = Parse(R"({"low_bitrate": 5, "high_bitrate": [3, {"high_bitrate": 70}, {"low_bitrate": 9}]})");
    // The record still holds the limits from the reset, so the expected zeros show that gaps
    // overwrite old values. The 70 stays at index 1: elements keep their position even when the
    // one before is unusable.
    IZEBConfigStreamAbilityBitrate::Exchange(odd, &rec, 1, nullptr);
    const ZEBINFO_STREAM_AB_BITREATE expected = {{0, 0, 0, 0, 0, 0}, {0, 70, 0, 0, 0, 0}};
    EXPECT_TRUE(ZEBINFO_STREAM_AB_BITREATE_Equals(&rec, &expected));
    // The JSON is repaired in place: both lists have six elements and non-objects became {}. The
    // object with the unrelated key is kept as it was, though it supplies no value.
    EXPECT_JSON_EQ(R"({"low_bitrate": [{}, {}, {}, {}, {}, {}],
                       "high_bitrate": [{}, {"high_bitrate": 70}, {"low_bitrate": 9}, {}, {}, {}]})",
                   odd);

    // The copy puts nonzero limits back, so that Clear has something to remove.
    EXPECT_TRUE(ZEBINFO_STREAM_AB_BITREATE_Copy(&rec, &def));
    EXPECT_TRUE(ZEBINFO_STREAM_AB_BITREATE_Clear(&rec));
    const ZEBINFO_STREAM_AB_BITREATE zero = {};
    EXPECT_TRUE(ZEBINFO_STREAM_AB_BITREATE_Equals(&rec, &zero));
    rec.high_bitrate[5] = 1;
    EXPECT_FALSE(ZEBINFO_STREAM_AB_BITREATE_Equals(&rec, &zero));
}

TEST(StreamAbilityRecords, EncodeAbilities) {
    ZEBCFG_ABI_ENCODE rec = {};
    Json::Value j = Parse(R"({"support_stream": 3, "encode_fun": 5, "idc": 128, "compression": 256})");
    IZEBConfigEncodeABI::Exchange(j, &rec, 1, nullptr);
    Json::Value out;
    IZEBConfigEncodeABI::Exchange(out, &rec, 0, nullptr);
    // The two excesses are treated differently: idc 128 is clamped to its limit of 127, while
    // compression 256 is cut to 8 bits and becomes 0.
    EXPECT_JSON_EQ(R"({"idc": 127, "support_stream": 3, "compression": 0, "smart_enc": 0, "encode_fun": 5,
                       "abi_encode_8x8": 0})",
                   out);

    const ZEBCFG_ABI_ENCODE def = {5, 6, 7, 8, 9, 10};
    // A reset ignores values present in the JSON: support_stream is 3 there, but the record ends
    // up with the 6 of the default record.
    IZEBConfigEncodeABI::Exchange(j, &rec, 3, &def);
    EXPECT_TRUE(ZEBCFG_ABI_ENCODE_Equals(&rec, &def));

    // This exchanger's Release zeroes the held record; the small ones keep theirs.
    IZEBConfigEncodeABI e;
    e = def;
    IZEBConfigEncodeABI copy(e);
    EXPECT_TRUE(copy == e);
    // The copy was made before this call and must keep its values after the original is zeroed.
    e.Release();
    const ZEBCFG_ABI_ENCODE zero = {};
    EXPECT_TRUE(e == zero);
    EXPECT_TRUE(copy == def);

    IZEBConfigRange range;
    range = ZEBINFO_RANGE{3, 4};
    // Unlike the exchanger above, this one still holds 3 after Release, so callers cannot use
    // Release to empty a range.
    range.Release();
    EXPECT_EQ(3, range.GetConfig().min);
}

TEST(StreamAbilityRecords, RangesAndResolutions) {
    // Nothing requires min <= max.
    ZEBINFO_RANGE r = {};
    // A range is read as two independent numbers; 9 and 3 are neither swapped nor rejected.
    Json::Value j = Parse(R"({"min": 9, "max": 3})");
    IZEBConfigRange::Exchange(j, &r, 1, nullptr);
    EXPECT_EQ(9, r.min);
    EXPECT_EQ(3, r.max);

    // The ranges differ in max alone, so a comparison that stopped at min would wrongly succeed.
    ZEBINFO_RANGE a = {1, 2}, b = {1, 3};
    EXPECT_FALSE(ZEBINFO_RANGE_Equals(&a, &b));
    // The destination comes first, so b takes the values of a.
    EXPECT_TRUE(ZEBINFO_RANGE_Copy(&b, &a));
    EXPECT_TRUE(ZEBINFO_RANGE_Equals(&a, &b));

    ZEBINFO_RESOLUTION res = {1920, 1080};
    // Copying a record onto itself succeeds and must leave both numbers intact.
    EXPECT_TRUE(ZEBINFO_RESOLUTION_Copy(&res, &res));
    EXPECT_EQ(1920, res.width);
    EXPECT_EQ(1080, res.height);
    Json::Value w;
    IZEBConfigResolution::Exchange(w, &res, 0, nullptr);
    EXPECT_JSON_EQ(R"({"width": 1920, "height": 1080})", w);
}

TEST(StreamAbilityRecords, NullAndSamePointerEdges) {
    // The null and self-pointer cases come from one shared helper here, so a new record type needs
    // just another line with its name.
    zebtest::ExpectNullEdges(ZEB_LIFECYCLE(ZEBINFO_RESOLUTION));
    zebtest::ExpectNullEdges(ZEB_LIFECYCLE(ZEBINFO_RANGE));
    zebtest::ExpectNullEdges(ZEB_LIFECYCLE(ZEBINFO_STREAM_AB_BITREATE));
    zebtest::ExpectNullEdges(ZEB_LIFECYCLE(ZEBABI_STREAM_VIDEO));
    zebtest::ExpectNullEdges(ZEB_LIFECYCLE(ZEBCFG_ABI_ENCODE));
}

}  // namespace
