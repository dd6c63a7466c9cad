// SPDX-License-Identifier: MIT
// The typed commands: codes, what they set, what Clear releases, and deep
// copies of their record parameters.
#include <gtest/gtest.h>

#include <cstring>

#include "ZEBConfig.h"

namespace {

// Exercises the command classes by creating each with new, filling or reading its records through
// GetParamI and GetParamO, and giving up the reference at the end. One test walks a table of codes
// and setting flags; the others follow a command through fresh, started, finished and cleared
// states, then through copying. Drop closes each command's life and expects Release to return 0,
// so a reference still held elsewhere fails the test.
struct Row {
    IZEBCommand* command;
    unsigned code;
    bool setting;
};

// Releases a command's only reference (its destructor is protected).
void Drop(IZEBCommand* c) { EXPECT_EQ(0, c->Release()); }

TEST(CommandTyped, CodesAndSettingFlags) {
    const Row rows[] = {
        {new IZEBCommandGetChanURI(0), 0, false},        {new IZEBCommandGetSYSInfo(0), 1, true},
        {new IZEBCommandGetSYSCfg(0), 2, true},          {new IZEBCommandSetSYSCfg(0), 3, true},
        {new IZEBCommandGetOSDInfo(0), 4, false},        {new IZEBCommandSetOSDInfo(0), 5, true},
        {new IZEBCommandGetStreamCfg(0), 6, false},      {new IZEBCommandSetStreamCfg(0), 7, true},
        {new IZEBCommandGetStreamVideoABI(0), 8, false}, {new IZEBCommandGetEncodeABI(0), 9, false},
        {new IZEBCommandImportProfile(0), 10, false},    {new IZEBCommandExportProfile(0), 11, false},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.code, r.command->GetCommand());
        // The flag doesn't follow the class name: codes 1 and 2 are Get commands yet report true.
        // The code is streamed so that a failure names its row.
        EXPECT_EQ(r.setting, r.command->IsSetting()) << r.code;
        EXPECT_EQ(0u, r.command->GetState());
        Drop(r.command);
    }
}

TEST(CommandTyped, NewParametersAreZero) {
    auto* get = new IZEBCommandGetStreamCfg(100);
    EXPECT_EQ(0u, get->GetParamI());
    ZEBCFG_STREAM zero;
    // memcmp looks at padding bytes too, so the reference record is zeroed with memset rather than
    // by an initializer, which may leave padding unset.
    std::memset(&zero, 0, sizeof zero);
    EXPECT_EQ(0, std::memcmp(&zero, &get->GetParamO(), sizeof zero));
    Drop(get);
    auto* set = new IZEBCommandSetSYSCfg(100);
    EXPECT_EQ(0, set->GetParamO());
    EXPECT_EQ(nullptr, set->GetParamI().hostname);
    Drop(set);
}

TEST(CommandTyped, ClearReleasesOnlyItsParameter) {
    auto* c = new IZEBCommandGetSYSInfo(0);
    c->GetParamI() = 42;
    CJXString::Clone(&c->GetParamO().Name, "recorder", 0);
    CJXString::Clone(&c->GetParamO().Extra, "x", 0);
    c->GetParamO().ChanD = 8;
    // Start takes the serial number and must return 0; Finish then records the error. Both run
    // before Clear so there is non-default progress for it to preserve.
    ASSERT_EQ(0, c->Start(7));
    c->Finish(-3);
    c->Clear();
    EXPECT_EQ(nullptr, c->GetParamO().Name);
    EXPECT_EQ(nullptr, c->GetParamO().Extra);
    EXPECT_EQ(0, c->GetParamO().ChanD);
    // The input, state, error and serial number all outlive Clear; only the output record is
    // reset.
    EXPECT_EQ(42, c->GetParamI());
    EXPECT_EQ(3u, c->GetState());
    EXPECT_EQ(-3, c->GetError());
    EXPECT_EQ(7u, c->GetSN());
    c->Clear();  // nothing more to release
    Drop(c);

    // A plain template instance keeps the base's Clear, which releases nothing.
    struct Plain : IZEBCommandT<unsigned int, ZEBINFO_OSD, 4> {
        Plain() : IZEBCommandT(0) {}
        // The inherited Clear leaves m_out alone, so releasing the record falls to this
        // destructor.
        ~Plain() override { ZEBINFO_OSD_Clear(&m_out); }
    };
    auto* p = new Plain;
    p->GetParamO().show_name = 1;
    p->Clear();
    EXPECT_EQ(1, p->GetParamO().show_name);
    EXPECT_FALSE(p->IsSetting());
    Drop(p);
}

TEST(CommandTyped, CopiesOwnTheirTexts) {
    auto* src = new IZEBCommandGetChanURI(0);
    ZEBCFG_URI uri = {};
    CJXString::Clone(&uri.protocol, "rtsp", 0);
    CJXString::Clone(&uri.uri, "rtsp://10.0.0.2:554/ch0", 0);
    CJXString::Clone(&uri.password, "pw", 0);
    ASSERT_TRUE(ZEBCFG_CHANURI_SetStreamUri(&src->GetParamO(), 0, &uri));
    // The command must hold its own texts by now, since the local ones go here and are compared
    // again below.
    ZEBCFG_URI_Clear(&uri);
    src->GetParamI() = 5;

    auto* copy = new IZEBCommandGetChanURI(*src);
    EXPECT_EQ(5u, copy->GetParamI());
    EXPECT_TRUE(ZEBCFG_CHANURI_Equals(&copy->GetParamO(), &src->GetParamO()));
    // Compares addresses, not characters: equal contents at different pointers show a deep copy.
    EXPECT_NE(copy->GetParamO().uri[0].uri, src->GetParamO().uri[0].uri);

    auto* assigned = new IZEBCommandGetChanURI(0);
    *assigned = *src;
    EXPECT_TRUE(ZEBCFG_CHANURI_Equals(&assigned->GetParamO(), &src->GetParamO()));
    *assigned = *assigned;  // onto itself: unchanged
    // An assignment that released its target before copying would have lost this text.
    EXPECT_STREQ("pw", assigned->GetParamO().uri[0].password);

    Drop(src);  // the source's texts go; the copies keep theirs
    EXPECT_STREQ("rtsp://10.0.0.2:554/ch0", copy->GetParamO().uri[0].uri);
    EXPECT_STREQ("rtsp", assigned->GetParamO().uri[0].protocol);
    Drop(copy);
    Drop(assigned);

    // Here the text sits in the input record, whereas the copies above carried theirs in the
    // output.
    auto* profile = new IZEBCommandExportProfile(0);
    CJXString::Clone(&profile->GetParamI().Text, "p", 0);
    auto* profileCopy = new IZEBCommandExportProfile(*profile);
    EXPECT_NE(profile->GetParamI().Text, profileCopy->GetParamI().Text);
    EXPECT_EQ(11u, profileCopy->GetCommand());
    Drop(profile);
    EXPECT_STREQ("p", profileCopy->GetParamI().Text);
    Drop(profileCopy);
}

}  // namespace
