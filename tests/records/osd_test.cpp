// SPDX-License-Identifier: MIT
// On-screen display settings and information.
#include <gtest/gtest.h>

#include "ZEBConfig.h"
#include "support.h"

using zebtest::Parse;

namespace {

// Covers the display record ZEBINFO_OSD both alone and as the osd member of ZEBCFG_OSD. The two
// routes treat that member differently: the configuration's Exchange leaves it untouched and
// removes the "osd" key in modes 0 to 3 (write, read, check, reset), while the C functions for
// copy, comparison and clear include it. A change to either side therefore has to keep this split.
// The JSON here is what a configuration with all numbers zero writes.
const char* kTitles = R"({"idx": 0, "title_time": 0, "title_channel": 0, "title_record": 0, "title_alarm": 0})";

TEST(OsdRecords, InfoWrittenReadAndChecked) {
    ZEBINFO_OSD* info = nullptr;
    ASSERT_TRUE(ZEBINFO_OSD_Alloc(&info));
    Json::Value j;
    IZEBInfoOSD::Exchange(j, info, 0, nullptr);
    // The name is null at this point, so channel_name gets no key.
    EXPECT_JSON_EQ(R"({"show_name": 0, "show_time": 0, "date_fmt": 0, "time_fmt": 0})", j);

    j = Parse(R"({"date_fmt": 5, "time_fmt": 2, "show_name": 1, "channel_name": "Lobby"})");
    IZEBInfoOSD::Exchange(j, info, 1, nullptr);
    // Both formats are clamped, each to its own top: date_fmt 5 drops to 2 and time_fmt 2 to 1.
    // The absent show_time becomes 0.
    EXPECT_EQ(2, info->date_fmt);
    EXPECT_EQ(1, info->time_fmt);
    EXPECT_EQ(1, info->show_name);
    EXPECT_EQ(0, info->show_time);
    // A fresh value shows that the name came from the record and is not left over from the JSON
    // that was read.
    Json::Value w;
    IZEBInfoOSD::Exchange(w, info, 0, nullptr);
    EXPECT_JSON_EQ(R"({"show_name": 1, "show_time": 0, "date_fmt": 2, "time_fmt": 1, "channel_name": "Lobby"})", w);

    // The name in the default is null, so the reset must also drop "Lobby" for the two to compare
    // equal.
    ZEBINFO_OSD def = {1, 1, 1, 0, nullptr};
    IZEBInfoOSD::Exchange(w, info, 3, &def);
    EXPECT_TRUE(ZEBINFO_OSD_Equals(info, &def));

    zebtest::PrintCapture capture;
    // 3 is one above the top value of 2.
    info->date_fmt = 3;
    IZEBInfoOSD::Exchange(w, info, 2, nullptr);
    EXPECT_EQ("validity failed in date_fmt\n", capture.Text());
    EXPECT_TRUE(ZEBINFO_OSD_Free(&info));
    EXPECT_EQ(nullptr, info);
}

TEST(OsdRecords, ConfigNeverCarriesItsDisplay) {
    ZEBCFG_OSD* cfg = nullptr;
    ASSERT_TRUE(ZEBCFG_OSD_Alloc(&cfg));
    // Values other than zero make it visible if any mode below resets or overwrites the display.
    cfg->osd.show_time = 1;
    cfg->osd.date_fmt = 9;  // out of range, yet never checked with the configuration
    CJXString::Clone(&cfg->osd.channel_name, "Gate", 0);

    // Written into an object that holds only "osd": the titles alone remain.
    Json::Value j = Parse(R"({"osd": {"show_name": 1}})");
    IZEBConfigOSD::Exchange(j, cfg, 0, nullptr);
    EXPECT_JSON_EQ(kTitles, j);

    // Read: "osd" is ignored and removed, numbers cut and clamped.
    j = Parse(R"({"osd": {"channel_name": "Other", "show_time": 0}, "idx": 70000, "title_alarm": 2,
        "title_time": 1})");
    IZEBConfigOSD::Exchange(j, cfg, 1, nullptr);
    // idx is cut to 16 bits, 70000 - 65536 = 4464, while title_alarm is clamped from 2 to 1.
    EXPECT_EQ(70000 & 0xFFFF, cfg->idx);
    EXPECT_EQ(1, cfg->title_alarm);
    EXPECT_EQ(1, cfg->title_time);
    // The JSON offered show_time 0 and the name "Other"; neither may reach the record.
    EXPECT_EQ(1, cfg->osd.show_time);
    EXPECT_STREQ("Gate", cfg->osd.channel_name);
    EXPECT_FALSE(j.isMember("osd"));

    // Checked and reset: "osd" goes too, and the display stays as it was,
    // also when a default record holds another one.
    ZEBCFG_OSD def = {};
    def.title_record = 1;
    def.osd.show_name = 1;
    zebtest::PrintCapture capture;
    j = Parse(R"({"osd": 1})");
    IZEBConfigOSD::Exchange(j, cfg, 2, nullptr);
    // date_fmt is still 9, which the display's own check would report, so silence proves that this
    // check skips the display.
    EXPECT_EQ("", capture.Text());
    EXPECT_FALSE(j.isMember("osd"));
    // The key has to be put back, because the call before removed it.
    j = Parse(R"({"osd": 1})");
    IZEBConfigOSD::Exchange(j, cfg, 3, &def);
    EXPECT_FALSE(j.isMember("osd"));
    EXPECT_EQ(0, cfg->idx);
    EXPECT_EQ(1, cfg->title_record);
    EXPECT_EQ(0, cfg->title_alarm);
    // def has show_name 1, so a 0 here shows that the reset took the titles from def but not its
    // display.
    EXPECT_EQ(0, cfg->osd.show_name);
    EXPECT_STREQ("Gate", cfg->osd.channel_name);
    IZEBConfigOSD::Exchange(j, cfg, 3, nullptr);
    // Without a default record the built-in 0 replaces the 1 taken from def.
    EXPECT_EQ(0, cfg->title_record);
    EXPECT_STREQ("Gate", cfg->osd.channel_name);

    j = Parse(R"({"osd": 1})");
    IZEBConfigOSD::Exchange(j, cfg, 4, nullptr);  // no such mode: nothing is touched
    EXPECT_JSON_EQ(R"({"osd": 1})", j);

    // Unlike Exchange, Clear reaches into the nested display and releases its name.
    EXPECT_TRUE(ZEBCFG_OSD_Clear(cfg));
    EXPECT_EQ(nullptr, cfg->osd.channel_name);
    EXPECT_EQ(0, cfg->osd.show_time);
    EXPECT_TRUE(ZEBCFG_OSD_Free(&cfg));
}

TEST(OsdRecords, AnyJsonShapeIsAnswered) {
    ZEBCFG_OSD cfg = {};
    // The shapes are a null, a number, an array, and objects with members of the wrong type.
    // JsonCpp can throw when a member is looked up by name in a number or an array, so the
    // exchanger has to test the shape first.
    for (const char* shape : {"null", "7", "[1]", R"({"osd": [], "idx": "x"})", R"({"title_time": {}})"}) {
        for (int mode = 0; mode <= 3; ++mode) {
            // Parsed anew for each mode, since an earlier mode may have changed the value.
            Json::Value j = Parse(shape);
            EXPECT_NO_THROW(IZEBConfigOSD::Exchange(j, &cfg, mode, nullptr)) << shape << " " << mode;
        }
    }
}

TEST(OsdRecords, CopiesAndComparisonsIncludeTheDisplay) {
    ZEBCFG_OSD a = {};
    a.idx = 3;
    a.title_channel = 1;
    CJXString::Clone(&a.osd.channel_name, "Yard", 0);
    ZEBCFG_OSD b = {};
    ASSERT_TRUE(ZEBCFG_OSD_Copy(&b, &a));
    EXPECT_TRUE(ZEBCFG_OSD_Equals(&a, &b));
    EXPECT_NE(a.osd.channel_name, b.osd.channel_name);
    // Only the nested name differs now, so the comparison has to go into the display to see it.
    CJXString::Clone(&b.osd.channel_name, "Yard 2", 0);
    EXPECT_FALSE(ZEBCFG_OSD_Equals(&a, &b));
    ZEBCFG_OSD_Clear(&b);
    // The name survives the clearing of b because the copy made its own.
    EXPECT_STREQ("Yard", a.osd.channel_name);

    IZEBConfigOSD e1;
    e1.SetConfig(a);
    IZEBConfigOSD e2(e1);
    IZEBInfoOSD i1;
    // An information exchanger can be assigned from a bare record, here the display inside the
    // configuration.
    i1 = a.osd;
    IZEBInfoOSD i2;
    IZEBInfoOSD& self = (i2 = i1);
    // Assignment returns its left side, so it can be chained.
    EXPECT_EQ(&i2, &self);
    EXPECT_NE(e1.GetConfig().osd.channel_name, e2.GetConfig().osd.channel_name);
    EXPECT_NE(i1.GetConfig().channel_name, i2.GetConfig().channel_name);
    EXPECT_TRUE(e2 == a);
    EXPECT_TRUE(i2 == i1);
    // With the first source cleared, e2 must still have its name, two copies away from a.
    ZEBCFG_OSD_Clear(&a);
    EXPECT_STREQ("Yard", e2.GetConfig().osd.channel_name);
}

TEST(OsdRecords, NullAndSamePointerEdges) {
    ZEBINFO_OSD i = {};
    ZEBCFG_OSD c = {};
    ZEBINFO_OSD* pi = nullptr;
    ZEBCFG_OSD* pc = nullptr;
    struct Case {
        const char* call;
        bool result;
        bool expected;
    };
    // All calls run as the table is built. Two nulls count as equal and as a successful copy, a
    // single null fails, and Free accepts the address of a null pointer but not a null address.
    const Case kCases[] = {
        {"INFO_Copy(null, null)", ZEBINFO_OSD_Copy(nullptr, nullptr), true},
        {"INFO_Copy(i, i)", ZEBINFO_OSD_Copy(&i, &i), true},
        {"INFO_Copy(i, null)", ZEBINFO_OSD_Copy(&i, nullptr), false},
        {"INFO_Copy(null, i)", ZEBINFO_OSD_Copy(nullptr, &i), false},
        {"CFG_Copy(null, null)", ZEBCFG_OSD_Copy(nullptr, nullptr), true},
        {"CFG_Copy(c, c)", ZEBCFG_OSD_Copy(&c, &c), true},
        {"CFG_Copy(c, null)", ZEBCFG_OSD_Copy(&c, nullptr), false},
        {"INFO_Equals(null, null)", ZEBINFO_OSD_Equals(nullptr, nullptr), true},
        {"INFO_Equals(i, null)", ZEBINFO_OSD_Equals(&i, nullptr), false},
        {"CFG_Equals(null, null)", ZEBCFG_OSD_Equals(nullptr, nullptr), true},
        {"CFG_Equals(null, c)", ZEBCFG_OSD_Equals(nullptr, &c), false},
        {"INFO_Alloc(null)", ZEBINFO_OSD_Alloc(nullptr), false},
        {"CFG_Alloc(null)", ZEBCFG_OSD_Alloc(nullptr), false},
        {"INFO_Clear(null)", ZEBINFO_OSD_Clear(nullptr), false},
        {"CFG_Clear(null)", ZEBCFG_OSD_Clear(nullptr), false},
        {"INFO_Free(null)", ZEBINFO_OSD_Free(nullptr), false},
        {"CFG_Free(null)", ZEBCFG_OSD_Free(nullptr), false},
        {"INFO_Free(&null)", ZEBINFO_OSD_Free(&pi), true},
        {"CFG_Free(&null)", ZEBCFG_OSD_Free(&pc), true},
    };
    for (const Case& k : kCases) EXPECT_EQ(k.expected, k.result) << k.call;
}

}  // namespace
