// SPDX-License-Identifier: MIT
// System configuration and device information.
#include <gtest/gtest.h>

#include "ZEBConfig.h"
#include "support.h"

using zebtest::Parse;

namespace {

const char* kInfoReset = R"({"Type": 100, "ChanD": 0, "ChanA": 0, "PortIn": 0, "PortOut": 0, "AudioIn": 0,
    "AudioOut": 0, "Sata": 0, "Nas": 0, "ESata": 0, "Ethnet": 1})";

TEST(SysRecords, ResetFormsWithoutDefaults) {
    IZEBInfoSYS info;
    Json::Value j;
    info.Exchange(j, 3, nullptr);
    info.Exchange(j, 0, nullptr);
    EXPECT_JSON_EQ(kInfoReset, j);

    IZEBConfigSYS sys;
    Json::Value s;
    sys.Exchange(s, 3, nullptr);
    sys.Exchange(s, 0, nullptr);
    Json::Value expected = Parse(R"({"Video_stdmask": 3, "Video_std": 0, "RecFull": 0, "date_spr": 0,
        "date_fmt": 0, "time_fmt": 0, "Language": 0, "Language_mask": [4294967295, 0], "time_zone": 0,
        "startup_wizard": 0, "auto_logout": 0, "dst_enable": 0, "device_num": 0, "Flag": 0,
        "dst": {"Mode": 0, "Weeks": 0, "Weeke": 0, "Times": [0, 0], "Timee": [0, 0], "WeekDays": 1,
                "WeekDaye": 1},
        "hostname": "LocalHost"})");
    expected["info"] = Parse(kInfoReset);
    EXPECT_EQ(zebtest::Compact(expected), zebtest::Compact(s));
}

TEST(SysRecords, ReadingClampsAndReplacesWrongShapes) {
    ZEBCFG_SYS* rec = nullptr;
    ASSERT_TRUE(ZEBCFG_SYS_Alloc(&rec));
    CJXString::Clone(&rec->hostname, "kept", 0);
    Json::Value j = Parse(R"({"Video_std": 9, "time_zone": -1, "dst": 5, "info": {"ChanD": 40000, "Ethnet": 9},
        "Language_mask": 7})");
    IZEBConfigSYS::Exchange(j, rec, 1, nullptr);
    EXPECT_EQ(7, rec->Video_std);
    EXPECT_EQ(32, rec->time_zone);  // cut to 255, then lowered to 32
    EXPECT_EQ(1u, rec->dst.WeekDays);
    EXPECT_EQ(1u, rec->dst.WeekDaye);
    EXPECT_EQ(0, rec->dst.Mode);
    EXPECT_EQ(32768, rec->info.ChanD);
    EXPECT_EQ(8, rec->info.Ethnet);
    EXPECT_EQ(0xFFFFFFFFu, rec->Language_mask);
    EXPECT_STREQ("kept", rec->hostname);  // no "hostname": the text stays
    EXPECT_JSON_EQ("{}", j["dst"]);  // the wrong-typed member is discarded, read as an empty object
    EXPECT_FALSE(j.isMember("Language_mask"));

    const ZEBCFG_SYS* def = rec;
    ZEBCFG_SYS* other = nullptr;
    ZEBCFG_SYS_Alloc(&other);
    Json::Value empty(Json::objectValue);
    IZEBConfigSYS::Exchange(empty, other, 3, def);  // a default record wins over the built-ins
    EXPECT_TRUE(ZEBCFG_SYS_Equals(other, def));

    {
        zebtest::PrintCapture capture;
        other->info.AudioIn = 17;
        other->dst.WeekDays = 0;
        IZEBConfigSYS::Exchange(empty, other, 2, nullptr);
        EXPECT_EQ("validity failed in WeekDays\nvalidity failed in AudioIn\n", capture.Text());
    }
    ZEBCFG_SYS_Free(&rec);
    ZEBCFG_SYS_Free(&other);
}

TEST(SysRecords, DeepCopyAndHiddenText) {
    ZEBCFG_SYS a = {};
    CJXString::Clone(&a.hostname, "nvr", 0);
    CJXString::Clone(&a.info.Name, "name", 0);
    CJXString::Clone(&a.info.Extra, "extra", 0);
    ZEBCFG_SYS b = {};
    ASSERT_TRUE(ZEBCFG_SYS_Copy(&b, &a));
    EXPECT_TRUE(ZEBCFG_SYS_Equals(&a, &b));
    EXPECT_NE(a.info.Extra, b.info.Extra);
    ZEBCFG_SYS_Clear(&a);
    EXPECT_STREQ("nvr", b.hostname);
    EXPECT_STREQ("extra", b.info.Extra);

    // Extra never travels, yet it makes two records differ.
    ZEBINFO_SYS x = {}, y = {};
    CJXString::Clone(&x.Extra, "1", 0);
    Json::Value jx, jy;
    IZEBInfoSYS::Exchange(jx, &x, 0, nullptr);
    IZEBInfoSYS::Exchange(jy, &y, 0, nullptr);
    EXPECT_EQ(jx, jy);
    EXPECT_FALSE(ZEBINFO_SYS_Equals(&x, &y));
    IZEBInfoSYS::Exchange(jx, &x, 3, nullptr);
    EXPECT_STREQ("1", x.Extra);
    ZEBINFO_SYS_Clear(&x);
    ZEBCFG_SYS_Clear(&b);

    // Exchangers copied from one another own their texts.
    IZEBConfigSYS e1;
    CJXString::Clone(&e1.GetConfig().hostname, "h", 0);
    IZEBConfigSYS e2(e1);
    IZEBConfigSYS e3;
    e3 = e1;
    EXPECT_NE(e1.GetConfig().hostname, e2.GetConfig().hostname);
    EXPECT_NE(e1.GetConfig().hostname, e3.GetConfig().hostname);
    EXPECT_TRUE(e2 == e1);
}

TEST(SysRecords, SmallRecordsLifeCycle) {
    ZEBCFG_PROFILE_IE* p = nullptr;
    ASSERT_TRUE(ZEBCFG_PROFILE_IE_Alloc(&p));
    p->Value = 4;
    CJXString::Clone(&p->Text, "profile", 0);
    ZEBCFG_PROFILE_IE q = {};
    EXPECT_TRUE(ZEBCFG_PROFILE_IE_Copy(&q, p));
    EXPECT_TRUE(ZEBCFG_PROFILE_IE_Equals(&q, p));
    EXPECT_NE(q.Text, p->Text);
    EXPECT_TRUE(ZEBCFG_PROFILE_IE_Free(&p));
    EXPECT_STREQ("profile", q.Text);
    ZEBCFG_PROFILE_IE_Clear(&q);
    EXPECT_EQ(nullptr, q.Text);
    EXPECT_EQ(0, q.Value);

    ZEBINFO_ALARM_CHN a = {1, 2}, b = {};
    EXPECT_TRUE(ZEBINFO_ALARM_CHN_Copy(&b, &a));
    EXPECT_TRUE(ZEBINFO_ALARM_CHN_Equals(&a, &b));
    b.Value2 = 3;
    EXPECT_FALSE(ZEBINFO_ALARM_CHN_Equals(&a, &b));
    EXPECT_FALSE(ZEBINFO_ALARM_CHN_Clear(nullptr));
}

}  // namespace
