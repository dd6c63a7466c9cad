// SPDX-License-Identifier: MIT
// Client service records.
#include <gtest/gtest.h>

#include <string>

#include "ZEBConfig.h"
#include "record_checks.h"
#include "support.h"

using zebtest::Compact;
using zebtest::Parse;
using zebtest::ReadThenWrite;
using zebtest::ResetThenWrite;

namespace {

// Exercises two client service records through their exchangers: ZEBCFG_CSAPP, which holds numbers
// only, and ZEBCFG_CSINFO, which adds ten heap-allocated texts. Mode 0 writes, 1 reads, 2 checks
// and 3 resets. The tests for numbers go through a read or reset followed by a write and compare
// compact JSON, while the tests for texts walk one shared table of accessors, so that all ten get
// the same treatment. A ZEBCFG_CSINFO that has been given texts has to be cleared by its holder.
#define CSINFO_TEXT(field) \
    { #field, [](ZEBCFG_CSINFO& r) -> char*& { return r.field; } }

// Each slot pairs a field's name, used in failure messages, with a lambda returning a reference to
// the pointer itself. The reference is what lets a test replace the text with Clone as well as
// read it. A text added to the record needs a slot here, or these loops pass it by.
const std::vector<zebtest::TextSlot<ZEBCFG_CSINFO>> kInfoTexts = {
    CSINFO_TEXT(AccessToken), CSINFO_TEXT(RefreshToken), CSINFO_TEXT(RecFolderName), CSINFO_TEXT(RecFolderId),
    CSINFO_TEXT(PicFolderName), CSINFO_TEXT(PicFolderId), CSINFO_TEXT(UserId), CSINFO_TEXT(Secret),
    CSINFO_TEXT(Username), CSINFO_TEXT(UserInfo),
};

TEST(NetClient, ResetFormsWithoutDefaults) {
    EXPECT_EQ(Compact(Parse(R"({"RecEnable": 0, "PicEnable": 0, "Recmsk": 6, "Picmsk": 2})")),
              ResetThenWrite<IZEBConfigCSApp>());
    EXPECT_EQ(Compact(Parse(R"({"Enable": 0, "Type": 1, "Status": 0, "AuthType": 0, "FileLen": 0})")),
              ResetThenWrite<IZEBConfigCSInfo>());

    // Every text of a reset account is gone, not an empty text.
    ZEBCFG_CSINFO info = {};
    // The texts are filled first, so the nulls found after the reset show that it removed them and
    // not that they were null from the start.
    for (const auto& slot : kInfoTexts) CJXString::Clone(&slot.get(info), "held", 0);
    Json::Value j;
    IZEBConfigCSInfo::Exchange(j, &info, 3, nullptr);
    for (const auto& slot : kInfoTexts) EXPECT_EQ(nullptr, slot.get(info)) << slot.name;
    EXPECT_EQ(1, info.Type);
    // Reset and Clear differ: a reset gives Type its default of 1, Clear leaves it 0.
    ASSERT_TRUE(ZEBCFG_CSINFO_Clear(&info));
    EXPECT_EQ(0, info.Type);
}

TEST(NetClient, ReadingClampsAndFallsBack) {
    // The function pointer lets rows for both exchangers share one table. Some numbers are cut to
    // their width and others clamped: Type 300 becomes 300 - 256 = 44 and Recmsk 65536 becomes 0,
    // but FileLen 100000 stops at 65535. An enable value of 4 or -1 becomes 1. A text of the wrong
    // type or an empty one leaves no member in the written JSON.
    const struct {
        const char* in;
        std::string (*read)(const char*);
        const char* written;
    } cases[] = {
        {R"({"Recmsk": 65535, "RecEnable": 4, "Picmsk": null})", ReadThenWrite<IZEBConfigCSApp>,
         R"({"RecEnable": 1, "PicEnable": 0, "Recmsk": 65535, "Picmsk": 2})"},
        {R"({"Recmsk": 65536, "PicEnable": -1, "Picmsk": "7"})", ReadThenWrite<IZEBConfigCSApp>,
         R"({"RecEnable": 0, "PicEnable": 1, "Recmsk": 0, "Picmsk": 2})"},
        {R"({"FileLen": 100000, "Type": 300, "Status": 255, "Enable": 1, "Secret": "s", "UserInfo": "{\"a\":1}"})",
         ReadThenWrite<IZEBConfigCSInfo>,
         R"({"Enable": 1, "Type": 44, "Status": 255, "AuthType": 0, "FileLen": 65535, "Secret": "s",
             "UserInfo": "{\"a\":1}"})"},
        {R"({"AuthType": 2.5, "AccessToken": 12, "RefreshToken": ""})", ReadThenWrite<IZEBConfigCSInfo>,
         R"({"Enable": 0, "Type": 1, "Status": 0, "AuthType": 0, "FileLen": 0})"},
    };
    for (const auto& c : cases) EXPECT_EQ(Compact(Parse(c.written)), c.read(c.in)) << c.in;
}

TEST(NetClient, DefaultRecords) {
    const ZEBCFG_CSAPP def = {1, 1, 0x00F0, 0x0F00};
    IZEBConfigCSApp app;
    Json::Value j;
    app.Exchange(j, 3, &def);
    EXPECT_TRUE(app == def);
    Json::Value partial = Parse(R"({"Picmsk": 3})");
    app.Exchange(partial, 1, &def);
    EXPECT_EQ(0x00F0, app.GetConfig().Recmsk);
    EXPECT_EQ(3, app.GetConfig().Picmsk);

    ZEBCFG_CSINFO idef = {1, 2, 3, 4, 5, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, nullptr, nullptr, nullptr};
    CJXString::Clone(&idef.RefreshToken, "refresh", 0);
    CJXString::Clone(&idef.UserInfo, "info", 0);
    ZEBCFG_CSINFO info = {};
    Json::Value ij;
    IZEBConfigCSInfo::Exchange(ij, &info, 3, &idef);
    EXPECT_TRUE(ZEBCFG_CSINFO_Equals(&info, &idef));
    EXPECT_NE(idef.RefreshToken, info.RefreshToken);
    // Clearing the default record first shows that the reset duplicated the text: info must still
    // read "refresh" afterwards.
    ZEBCFG_CSINFO_Clear(&idef);
    EXPECT_STREQ("refresh", info.RefreshToken);
    ZEBCFG_CSINFO_Clear(&info);
}

TEST(NetClient, CheckingReportsKeysOnly) {
    zebtest::PrintCapture capture;
    Json::Value j;
    ZEBCFG_CSAPP app = {};
    ZEBCFG_CSINFO info = {};
    IZEBConfigCSApp::Exchange(j, &app, 2, nullptr);
    IZEBConfigCSInfo::Exchange(j, &info, 2, nullptr);
    EXPECT_EQ("", capture.Text());

    app.PicEnable = 2;
    info.Enable = 2;
    info.FileLen = 65536;
    // Tokens are present during the check, so printing one of them would break the exact
    // comparison of the captured output.
    CJXString::Clone(&info.AccessToken, "token-value", 0);
    CJXString::Clone(&info.Secret, "secret-value", 0);
    IZEBConfigCSApp::Exchange(j, &app, 2, nullptr);
    IZEBConfigCSInfo::Exchange(j, &info, 2, nullptr);
    EXPECT_EQ("validity failed in PicEnable\nvalidity failed in Enable\nvalidity failed in FileLen\n",
              capture.Text());
    // Both checks were given this same value and left it null, so for these two records a check
    // adds no members.
    EXPECT_TRUE(j.isNull());
    ZEBCFG_CSINFO_Clear(&info);
}

TEST(NetClient, PlainAppAndOwningInfoExchangers) {
    const ZEBCFG_CSAPP src = {1, 0, 6, 2};
    IZEBConfigCSApp app;
    app.SetConfig(src);
    EXPECT_TRUE(app == src);
    ZEBCFG_CSAPP other = src;
    other.Picmsk = 3;
    EXPECT_FALSE(app == other);

    IZEBConfigCSInfo i1;
    // Each text is set to its own field name, so the surviving copy can be compared with a known
    // value once i1 has been released.
    for (const auto& slot : kInfoTexts) CJXString::Clone(&slot.get(i1.GetConfig()), slot.name, 0);
    IZEBConfigCSInfo i2(i1);
    IZEBConfigCSInfo i3;
    i3 = i1;
    for (const auto& slot : kInfoTexts) {
        EXPECT_NE(slot.get(i1.GetConfig()), slot.get(i2.GetConfig())) << slot.name;
        EXPECT_NE(slot.get(i1.GetConfig()), slot.get(i3.GetConfig())) << slot.name;
    }
    EXPECT_TRUE(i2 == i1);
    i1.Release();
    EXPECT_EQ(nullptr, i1.GetConfig().UserInfo);
    EXPECT_STREQ("UserInfo", i3.GetConfig().UserInfo);
}

TEST(NetClient, LifeCycleEdgesAndDeepTexts) {
    const zebtest::LifeCycle<ZEBCFG_CSINFO> info{ZEBCFG_CSINFO_Alloc, ZEBCFG_CSINFO_Free, ZEBCFG_CSINFO_Clear,
                                                 ZEBCFG_CSINFO_Copy, ZEBCFG_CSINFO_Equals};
    zebtest::ExpectNullEdges(info);
    zebtest::ExpectDeepTexts(info, kInfoTexts);

    // The five numbers are all nonzero and the ten texts null, so changing AuthType to 0 is a real
    // difference, and neither record owns memory that would need a Clear.
    ZEBCFG_CSINFO a = {1, 2, 3, 4, 5, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr, nullptr};
    ZEBCFG_CSINFO b = {};
    ASSERT_TRUE(ZEBCFG_CSINFO_Copy(&b, &a));
    EXPECT_TRUE(ZEBCFG_CSINFO_Equals(&a, &b));
    b.AuthType = 0;
    EXPECT_FALSE(ZEBCFG_CSINFO_Equals(&a, &b));
}

}  // namespace
