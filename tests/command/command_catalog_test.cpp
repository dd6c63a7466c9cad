// SPDX-License-Identifier: MIT
// The command catalogue: every typed command once, with its code, record
// type and direction, and untyped access that reaches the typed parameters.
#include <gtest/gtest.h>

#include <string>

#include "ZEBConfig.h"

namespace {

// The order of the table is part of the test: a command's position must equal its code, so
// GetChanURI is 0 and SetSYSCfg is 3. A new command in the middle would shift the codes of all
// that follow.
TEST(CommandCatalog, EveryCommandWithItsCodeRecordAndDirection) {
    const struct {
        const char* name;
        const char* type;
        bool request;
    } expected[] = {
        {"GetChanURI", "ZEBCFG_CHANURI", false},     {"GetSYSInfo", "ZEBINFO_SYS", false},
        {"GetSYSCfg", "ZEBCFG_SYS", false},          {"SetSYSCfg", "ZEBCFG_SYS", true},
        {"GetOSDInfo", "ZEBINFO_OSD", false},        {"SetOSDInfo", "ZEBINFO_OSD", true},
        {"GetStreamCfg", "ZEBCFG_STREAM", false},    {"SetStreamCfg", "ZEBCFG_STREAM", true},
        {"GetStreamVideoABI", "ZEBABI_STREAM_VIDEO", false}, {"GetEncodeABI", "ZEBCFG_ABI_ENCODE", false},
        {"ImportProfile", "ZEBCFG_PROFILE_IE", true}, {"ExportProfile", "ZEBCFG_PROFILE_IE", true},
    };
    const IZEBCommandCatalog::Range all = IZEBCommandCatalog::All();
    // Comparing the sizes first catches a catalogue entry that has no row here, which the loop
    // alone would not notice.
    ASSERT_EQ(std::size(expected), static_cast<std::size_t>(all.end() - all.begin()));
    unsigned code = 0;
    for (const auto& x : expected) {
        SCOPED_TRACE(x.name);
        const IZEBCommandEntry* e = IZEBCommandCatalog::Find(x.name);
        ASSERT_NE(nullptr, e);
        EXPECT_EQ(all.begin() + code, e);
        EXPECT_EQ(code, e->Code());
        EXPECT_EQ(std::string(x.type), e->RecordType());
        EXPECT_EQ(x.request, e->RecordIsRequest());
        // The two profile commands have no record description in the catalogue, so Record() is
        // null for them. RecordParam still gives a pointer, so code that walks the entries must
        // check Record() before using it.
        const bool profile = std::string(x.type) == "ZEBCFG_PROFILE_IE";
        EXPECT_EQ(profile, e->Record() == nullptr);
        IZEBCommand* c = e->Create(100);
        ASSERT_NE(nullptr, c);
        EXPECT_EQ(code, c->GetCommand());
        e->SetNumberParam(c, 3);
        EXPECT_EQ(3, e->NumberParam(c));
        EXPECT_NE(nullptr, e->RecordParam(c));
        c->Release();
        ++code;
    }
    // The lookup needs the exact case, and both an unknown name and a null one give null instead
    // of failing.
    EXPECT_EQ(nullptr, IZEBCommandCatalog::Find("getsyscfg"));
    EXPECT_EQ(nullptr, IZEBCommandCatalog::Find(nullptr));
}

// The untyped parameters are the typed command's own.
TEST(CommandCatalog, UntypedParametersAreTheTypedOnes) {
    const IZEBCommandEntry& set = *IZEBCommandCatalog::Find("SetSYSCfg");
    IZEBCommand* c = set.Create(0);
    auto* typed = static_cast<IZEBCommandSetSYSCfg*>(c);
    // Addresses are compared, not values, so a write through the untyped pointer is a write to the
    // typed parameter. For a Set command the record is the input and the number the output; for
    // GetChanURI below it is the other way round.
    EXPECT_EQ(&typed->GetParamI(), set.RecordParam(c));
    set.SetNumberParam(c, -4);
    EXPECT_EQ(-4, typed->GetParamO());
    EXPECT_EQ(sizeof(ZEBCFG_SYS), set.Record()->Size());
    c->Release();

    const IZEBCommandEntry& get = *IZEBCommandCatalog::Find("GetChanURI");
    c = get.Create(0);
    auto* chan = static_cast<IZEBCommandGetChanURI*>(c);
    EXPECT_EQ(&chan->GetParamO(), get.RecordParam(c));
    get.SetNumberParam(c, 7);
    EXPECT_EQ(7u, chan->GetParamI());
    EXPECT_TRUE(get.Record()->PerChannel());
    c->Release();
}

}  // namespace
