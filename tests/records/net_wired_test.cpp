// SPDX-License-Identifier: MIT
// Wired interfaces and the bonded network: reset and write forms, clamping,
// the fixed list of eight interfaces, deep copies and the C edges.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "ZEBConfig.h"
#include "support.h"

using zebtest::Parse;

namespace {

// Drives the IZEBConfigETH and IZEBConfigNetWork exchangers and the ZEBCFG_ETH and ZEBCFG_NETWORK
// C functions against expected JSON, field values and captured output. The third argument of
// Exchange picks the work: 0 writes the record into the JSON, 1 reads the JSON into the record, 2
// checks the record and 3 resets it; the fourth is an optional default record. Tests use either an
// exchanger object, which holds its own record, or the static Exchange on a record that the test
// must clear or free. The Fill helpers give every text a distinct value, so that a skipped or
// shared field shows in the copy test.
const char* kEthReset = R"({"IDX": 0, "Bond": 0, "Miimon": 5, "Type": 0, "Mode": 5, "Flag": 0,
    "IPv4": "192.168.10.10", "Submask": "255.255.255.0", "Gateway": "192.168.10.1"})";

// An entry that reads as missing: null, or an object without members.
bool Vacant(const Json::Value& v) { return (v.isNull() || v.isObject()) && v.empty(); }

// Building a std::string from a null pointer is undefined, so a missing text becomes a visible
// word and the comparison fails readably.
std::string Text(const char* s) { return s ? s : "(null)"; }

// Every text of the record set, each to its own value.
void Fill(ZEBCFG_ETH& e, const std::string& tag) {
    // The order here fixes the suffixes: Name gets -0 and Gateway gets -6. The deep copy test
    // expects "eth5-6" and "eth1-0", so reordering this list breaks it.
    char** texts[] = {&e.Name, &e.MAC, &e.IPv6, &e.IPv4, &e.InnerIP, &e.Submask, &e.Gateway};
    int n = 0;
    // The temporary string ends with this statement, so the record depends on Clone making its own
    // copy of the characters.
    for (char** t : texts) CJXString::Clone(t, (tag + "-" + std::to_string(n++)).c_str(), 0);
}

void Fill(ZEBCFG_NETWORK& net) {
    // BondName must stay first, because the deep copy test looks for "bond-0" in it.
    char** texts[] = {&net.BondName,    &net.BondIPv4,   &net.BondIPv6,     &net.BondSubmsk,
                      &net.BondGateway, &net.PrimaryDNS, &net.SencondartDNS};
    int n = 0;
    for (char** t : texts) CJXString::Clone(t, ("bond-" + std::to_string(n++)).c_str(), 0);
    for (int i = 0; i < 8; ++i) Fill(net.EthList[i], "eth" + std::to_string(i));
}

TEST(NetWired, ResetAndWriteForms) {
    IZEBConfigETH eth;
    Json::Value e;
    // Mode 3 puts the built-in values into the exchanger's record, and mode 0 then writes that
    // record into the same JSON value.
    eth.Exchange(e, 3, nullptr);
    eth.Exchange(e, 0, nullptr);
    // Only IPv4, Submask and Gateway have a built-in text. Name, MAC, IPv6 and InnerIP are unset
    // after the reset and therefore get no key at all.
    EXPECT_JSON_EQ(kEthReset, e);

    IZEBConfigNetWork net;
    Json::Value n;
    net.Exchange(n, 3, nullptr);
    Json::Value reset = n;  // what the reset alone leaves behind
    net.Exchange(n, 0, nullptr);
    Json::Value expected = Parse(R"({"BondMode": 2, "BondLinkMode": 12, "BondMainLan": 1, "BondDhcp": 0,
        "BondName": "bond0", "BondIPv4": "192.168.1.9", "BondSubmsk": "255.255.255.0",
        "BondGateway": "192.168.1.1", "PrimaryDNS": "192.168.1.1", "SencondartDNS": "8.8.8.8"})");
    for (int i = 0; i < 8; ++i) expected["EthList"][i] = Parse(kEthReset);
    // Both sides go through Compact. JsonCpp keeps object members sorted by name, so the key order
    // in the literals above does not matter.
    EXPECT_EQ(zebtest::Compact(expected), zebtest::Compact(n));

    // The reset by itself already shapes the list in the JSON it was handed, before any write
    // takes place.
    ASSERT_TRUE(reset["EthList"].isArray());
    EXPECT_EQ(8u, reset["EthList"].size());

    // A cleared network still writes all eight interfaces.
    net.Release();
    // A fresh value, so that no key from the earlier write can pass for output of the cleared
    // record.
    Json::Value cleared;
    net.Exchange(cleared, 0, nullptr);
    // Writing does not fall back to defaults: Miimon and Mode come out as the stored 0, not as the
    // built-in 5, and null texts have no key.
    Json::Value zeros = Parse(R"({"BondMode": 0, "BondLinkMode": 0, "BondMainLan": 0, "BondDhcp": 0})");
    for (int i = 0; i < 8; ++i)
        zeros["EthList"][i] = Parse(R"({"IDX": 0, "Bond": 0, "Miimon": 0, "Type": 0, "Mode": 0, "Flag": 0})");
    EXPECT_EQ(zebtest::Compact(zeros), zebtest::Compact(cleared));
}

TEST(NetWired, ReadingClampsIntoRanges) {
    // Limits are met from both sides: BondMainLan 0 rises to 1 and 9 drops to 8. Bond 7 and Type 4
    // become 6 and 3, which the combined field gives as 6 * 10 + 3 = 63. IDX is cut to 8 bits
    // instead of clamped, so 300 - 256 = 44, while Flag keeps its full 32 bits. A number given as
    // text counts as absent and yields the default 1.
    const struct {
        const char* json;
        std::function<unsigned(const ZEBCFG_NETWORK&)> field;
        unsigned expected;
    } cases[] = {
        {R"({"BondMainLan": 0})", [](const ZEBCFG_NETWORK& r) { return r.BondMainLan; }, 1},
        {R"({"BondMainLan": 9})", [](const ZEBCFG_NETWORK& r) { return r.BondMainLan; }, 8},
        {R"({"BondMode": 7})", [](const ZEBCFG_NETWORK& r) { return r.BondMode; }, 6},
        {R"({"BondLinkMode": 13})", [](const ZEBCFG_NETWORK& r) { return r.BondLinkMode; }, 12},
        {R"({"BondDhcp": 2})", [](const ZEBCFG_NETWORK& r) { return r.BondDhcp; }, 1},
        {R"({"BondMainLan": "3"})", [](const ZEBCFG_NETWORK& r) { return r.BondMainLan; }, 1},  // wrong type
        {R"({"EthList": [{"Mode": 13}]})", [](const ZEBCFG_NETWORK& r) { return r.EthList[0].Mode; }, 12},
        {R"({"EthList": [{"Bond": 7, "Type": 4}]})",
         [](const ZEBCFG_NETWORK& r) { return r.EthList[0].Bond * 10u + r.EthList[0].Type; }, 63},
        {R"({"EthList": [{"IDX": 300}]})", [](const ZEBCFG_NETWORK& r) { return r.EthList[0].IDX; }, 44},
        {R"({"EthList": [{"Flag": 4294967295}]})",
         [](const ZEBCFG_NETWORK& r) { return r.EthList[0].Flag; }, 4294967295u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // A new exchanger for each row keeps a value read by one row from satisfying the next.
        IZEBConfigNetWork net;
        Json::Value j = Parse(c.json);
        net.Exchange(j, 1, nullptr);
        EXPECT_EQ(c.expected, c.field(net.GetConfig()));
    }
}

TEST(NetWired, EthListElementRules) {
    ZEBCFG_NETWORK* net = nullptr;
    ASSERT_TRUE(ZEBCFG_NETWORK_Alloc(&net));
    // Entry 4 lies beyond the three elements given below, so this text shows whether reading an
    // absent element wipes texts.
    CJXString::Clone(&net->EthList[4].Name, "kept", 0);

    // Shorter: three objects fill entries 0..2; the rest read as empty
    // objects (numbers to defaults, texts as they were); eight elements stay.
    Json::Value j = Parse(R"({"EthList": [{"IDX": 1, "Name": "a"}, {"IDX": 2}, {"IDX": 3, "Gateway": "g"}]})");
    IZEBConfigNetWork::Exchange(j, net, 1, nullptr);
    EXPECT_EQ(1, net->EthList[0].IDX);
    EXPECT_STREQ("a", net->EthList[0].Name);
    EXPECT_EQ(3, net->EthList[2].IDX);
    EXPECT_STREQ("g", net->EthList[2].Gateway);
    EXPECT_EQ(5, net->EthList[7].Miimon);
    EXPECT_EQ(5u, net->EthList[7].Mode);
    EXPECT_STREQ("kept", net->EthList[4].Name);
    // Reading also changes the JSON it reads from: the list grows from three elements to eight.
    ASSERT_EQ(8u, j["EthList"].size());
    for (int i = 3; i < 8; ++i) EXPECT_TRUE(Vacant(j["EthList"][i])) << i;

    // Longer: ten objects, the first eight are used and the others stay.
    Json::Value ten = Parse(R"({"EthList": [{"IDX": 10}, {"IDX": 11}, {"IDX": 12}, {"IDX": 13}, {"IDX": 14},
        {"IDX": 15}, {"IDX": 16}, {"IDX": 17}, {"IDX": 18}, {"IDX": 19}]})");
    IZEBConfigNetWork::Exchange(ten, net, 1, nullptr);
    // Entry i takes element i, so the numbers run from 10 to 17, and the values left by the
    // earlier read are all replaced.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(10 + i, net->EthList[i].IDX);
    ASSERT_EQ(10u, ten["EthList"].size());
    // Index 9 lies past the fixed eight, so the read neither consumes nor trims it.
    EXPECT_JSON_EQ(R"({"IDX": 19})", ten["EthList"][9]);

    // Wrong-typed: a number in place of entry 1 reads as an empty object and
    // is gone afterwards; a list that is no array reads as eight empty entries.
    Json::Value odd = Parse(R"({"EthList": [{"IDX": 20}, 5, {"IDX": 22}]})");
    IZEBConfigNetWork::Exchange(odd, net, 1, nullptr);
    EXPECT_EQ(20, net->EthList[0].IDX);
    EXPECT_EQ(0, net->EthList[1].IDX);
    EXPECT_EQ(5, net->EthList[1].Miimon);
    // A bad element keeps its place: entry 2 still receives element 2 and does not slide down into
    // entry 1.
    EXPECT_EQ(22, net->EthList[2].IDX);
    EXPECT_TRUE(Vacant(odd["EthList"][1]));

    Json::Value notArray = Parse(R"({"EthList": {"IDX": 30}})");
    IZEBConfigNetWork::Exchange(notArray, net, 1, nullptr);
    // The IDX 30 of the object must not end up in entry 0, which gets the default 0.
    EXPECT_EQ(0, net->EthList[0].IDX);
    ASSERT_TRUE(notArray["EthList"].isArray());
    EXPECT_EQ(8u, notArray["EthList"].size());

    // Each entry's default is the same entry of the default record.
    ZEBCFG_NETWORK def = {};
    def.BondMainLan = 4;
    // 77 differs from both zero and the built-in 5, so finding it later proves that it came from
    // this default record.
    def.EthList[6].Miimon = 77;
    CJXString::Clone(&def.EthList[6].IPv4, "10.0.0.6", 0);
    Json::Value empty(Json::objectValue);
    IZEBConfigNetWork::Exchange(empty, net, 3, &def);
    // The comparison covers texts and all eight entries, so the reset must also have carried over
    // the IPv4 text of entry 6 and dropped the texts read earlier.
    EXPECT_TRUE(ZEBCFG_NETWORK_Equals(net, &def));
    // Six empty objects pad the list so that the one with a member lands at index 6.
    Json::Value partial = Parse(R"({"EthList": [{}, {}, {}, {}, {}, {}, {"IDX": 6}]})");
    IZEBConfigNetWork::Exchange(partial, net, 1, &def);
    // Entry 6 has no Miimon in the JSON and takes 77 from the same entry of def, while its IDX
    // comes from the JSON. Entry 5 gets the 0 of def's entry 5, not the built-in 5.
    EXPECT_EQ(77, net->EthList[6].Miimon);
    EXPECT_EQ(6, net->EthList[6].IDX);
    EXPECT_EQ(0, net->EthList[5].Miimon);
    // def lives on the stack, so only its texts are released; net came from Alloc and needs Free.
    ZEBCFG_NETWORK_Clear(&def);
    ZEBCFG_NETWORK_Free(&net);
}

TEST(NetWired, ValidationReportsByKey) {
    // The capture gathers output from here on, across calls, which is why it is reset before the
    // second round of network checks.
    zebtest::PrintCapture capture;
    ZEBCFG_ETH eth = {};
    Json::Value j;
    IZEBConfigETH::Exchange(j, &eth, 2, nullptr);
    EXPECT_EQ("", capture.Text());  // a cleared interface passes

    ZEBCFG_NETWORK net = {};
    IZEBConfigNetWork::Exchange(j, &net, 2, nullptr);
    // A cleared record has BondMainLan 0, below its minimum of 1. The other zeros are in range, so
    // exactly one line appears.
    EXPECT_EQ("validity failed in BondMainLan\n", capture.Text());
    ASSERT_TRUE(j["EthList"].isArray());
    EXPECT_EQ(8u, j["EthList"].size());

    capture.Reset();
    net.BondMainLan = 1;
    // 13 is one above the limit for Mode and 4 is one above that for Type. The messages follow
    // list order, entry 3 before entry 7, and give the key without the entry's index.
    net.EthList[3].Mode = 13;
    net.EthList[7].Type = 4;
    IZEBConfigNetWork::Exchange(j, &net, 2, nullptr);
    EXPECT_EQ("validity failed in Mode\nvalidity failed in Type\n", capture.Text());
}

TEST(NetWired, DeepCopyAndComparison) {
    ZEBCFG_NETWORK a = {};
    Fill(a);
    // Numbers at the top level and in the last entry are set too, so a copy of the texts alone
    // would not compare equal.
    a.BondMode = 3;
    a.EthList[7].Flag = 9;
    ZEBCFG_NETWORK b = {};
    // The destination already owns a text, so the copy has to replace existing content and not
    // just fill an empty record.
    CJXString::Clone(&b.EthList[2].MAC, "replaced", 0);
    ASSERT_TRUE(ZEBCFG_NETWORK_Copy(&b, &a));
    EXPECT_TRUE(ZEBCFG_NETWORK_Equals(&a, &b));
    // These compare addresses, not characters. Equal records with different addresses mean that
    // the texts were duplicated.
    EXPECT_NE(a.BondName, b.BondName);
    EXPECT_NE(a.SencondartDNS, b.SencondartDNS);
    for (int i = 0; i < 8; ++i) {
        EXPECT_NE(a.EthList[i].Name, b.EthList[i].Name);
        EXPECT_NE(a.EthList[i].Gateway, b.EthList[i].Gateway);
    }

    // One deep text of the last entry makes the records differ.
    CJXString::Clone(&b.EthList[7].Gateway, "other", 0);
    // The network comparison has to reach the seventh text of the eighth entry to notice this.
    EXPECT_FALSE(ZEBCFG_NETWORK_Equals(&a, &b));
    EXPECT_FALSE(ZEBCFG_ETH_Equals(&a.EthList[7], &b.EthList[7]));
    // A null and an empty text are the same.
    CJXString::Clone(&b.EthList[7].Gateway, a.EthList[7].Gateway, 0);
    CJXString::Clone(&b.EthList[0].InnerIP, "", 0);
    // The text is released by hand to leave a null in one record opposite the empty text in the
    // other.
    std::free(a.EthList[0].InnerIP);
    a.EthList[0].InnerIP = nullptr;
    EXPECT_TRUE(ZEBCFG_NETWORK_Equals(&a, &b));

    // The source goes first, so the checks that follow would read released memory if b shared any
    // text with it.
    ZEBCFG_NETWORK_Clear(&a);
    EXPECT_EQ("eth5-6", Text(b.EthList[5].Gateway));
    EXPECT_EQ("bond-0", Text(b.BondName));

    // An interface copied onto itself stays the same.
    EXPECT_TRUE(ZEBCFG_ETH_Copy(&b.EthList[1], &b.EthList[1]));
    // A copy that emptied its target before reading the source would lose this name.
    EXPECT_EQ("eth1-0", Text(b.EthList[1].Name));

    // Exchangers copied from one another own their texts.
    IZEBConfigNetWork x;
    x.SetConfig(b);
    // y uses the copy constructor and z the assignment operator, since each needs its own
    // duplication of the texts.
    IZEBConfigNetWork y(x);
    IZEBConfigNetWork z;
    z = x;
    EXPECT_NE(x.GetConfig().EthList[3].IPv4, y.GetConfig().EthList[3].IPv4);
    EXPECT_NE(x.GetConfig().EthList[3].IPv4, z.GetConfig().EthList[3].IPv4);
    EXPECT_TRUE(y == x);
    // An exchanger can be compared with a bare record as well as with another exchanger.
    EXPECT_TRUE(z == b);
    ZEBCFG_NETWORK_Clear(&b);
}

TEST(NetWired, NullAndSamePointerEdges) {
    ZEBCFG_ETH* e = nullptr;
    ZEBCFG_NETWORK* n = nullptr;
    ASSERT_TRUE(ZEBCFG_ETH_Alloc(&e));
    ASSERT_TRUE(ZEBCFG_NETWORK_Alloc(&n));
    ZEBCFG_ETH* noEth = nullptr;
    ZEBCFG_NETWORK* noNet = nullptr;

    // The calls run while the table is built, in row order, so e and n must stay allocated until
    // then and no row may free them. The two records differ on purpose in one row: copying null to
    // null fails for ETH but succeeds for NETWORK.
    const struct {
        const char* call;
        bool result;
        bool expected;
    } cases[] = {
        {"ETH_Alloc(null)", ZEBCFG_ETH_Alloc(nullptr), false},
        {"ETH_Free(null)", ZEBCFG_ETH_Free(nullptr), false},
        {"ETH_Free(&null)", ZEBCFG_ETH_Free(&noEth), true},
        {"ETH_Clear(null)", ZEBCFG_ETH_Clear(nullptr), false},
        {"ETH_Copy(null, null)", ZEBCFG_ETH_Copy(nullptr, nullptr), false},  // no same-pointer shortcut
        {"ETH_Copy(e, null)", ZEBCFG_ETH_Copy(e, nullptr), false},
        {"ETH_Copy(null, e)", ZEBCFG_ETH_Copy(nullptr, e), false},
        {"ETH_Copy(e, e)", ZEBCFG_ETH_Copy(e, e), true},
        {"ETH_Equals(null, null)", ZEBCFG_ETH_Equals(nullptr, nullptr), true},
        {"ETH_Equals(e, null)", ZEBCFG_ETH_Equals(e, nullptr), false},
        {"ETH_Equals(null, e)", ZEBCFG_ETH_Equals(nullptr, e), false},
        {"NETWORK_Alloc(null)", ZEBCFG_NETWORK_Alloc(nullptr), false},
        {"NETWORK_Free(null)", ZEBCFG_NETWORK_Free(nullptr), false},
        {"NETWORK_Free(&null)", ZEBCFG_NETWORK_Free(&noNet), true},
        {"NETWORK_Clear(null)", ZEBCFG_NETWORK_Clear(nullptr), false},
        {"NETWORK_Copy(null, null)", ZEBCFG_NETWORK_Copy(nullptr, nullptr), true},
        {"NETWORK_Copy(n, null)", ZEBCFG_NETWORK_Copy(n, nullptr), false},
        {"NETWORK_Copy(null, n)", ZEBCFG_NETWORK_Copy(nullptr, n), false},
        {"NETWORK_Copy(n, n)", ZEBCFG_NETWORK_Copy(n, n), true},
        {"NETWORK_Equals(null, null)", ZEBCFG_NETWORK_Equals(nullptr, nullptr), true},
        {"NETWORK_Equals(n, null)", ZEBCFG_NETWORK_Equals(n, nullptr), false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, c.result) << c.call;
    EXPECT_EQ(nullptr, noEth);

    EXPECT_TRUE(ZEBCFG_ETH_Free(&e));
    // Free takes the address of the pointer so that it can also null it, leaving the caller
    // without a stale pointer.
    EXPECT_EQ(nullptr, e);
    EXPECT_TRUE(ZEBCFG_NETWORK_Free(&n));
    EXPECT_EQ(nullptr, n);
}

}  // namespace
