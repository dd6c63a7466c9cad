// SPDX-License-Identifier: MIT
// Service ports, time server and dynamic DNS records.
#include <gtest/gtest.h>

#include "ZEBConfig.h"
#include "record_checks.h"
#include "support.h"

using zebtest::Compact;
using zebtest::Parse;
using zebtest::ReadThenWrite;
using zebtest::ResetThenWrite;

namespace {

// Exercises the port, time server and dynamic DNS records through their exchangers. One Exchange
// call does four jobs, picked by its number: 0 writes the record into the JSON, 1 reads the JSON
// into the record, 2 checks the record and prints the keys that fail, 3 resets it to built-in
// values or to the default record passed last. It works statically on a bare record, or on an
// exchanger object that uses the record it holds. Texts in bare records are cloned strings, so
// tests that fill them end with the matching Clear.
const char* kNetPortReset = R"({"PortEnable": 1, "UPNPEnable": 0, "UPNPManual": 0, "Portnalo": 34567,
    "PortnaloW": 0, "Porthttp": 80, "PorthttpW": 0, "Porthttps": 443, "PorthttpsW": 0, "Portrtsp": 554,
    "PortrtspW": 0, "Portrtmp": 1935, "PortrtmpW": 554, "Porthls": 8080, "PorthlsW": 0, "Porthandset": 5801,
    "PorthandsetW": 0})";

// Reads `in` into a zero-filled record, then writes the record into an empty value.
TEST(NetService, ResetFormsWithoutDefaults) {
    // PortrtmpW is the one W port with a default other than 0: it is 554, the same number as
    // Portrtsp. A text without content leaves no member behind, so the NTP and DDNS forms list
    // numbers only.
    EXPECT_EQ(Compact(Parse(kNetPortReset)), ResetThenWrite<IZEBConfigNetPort>());
    EXPECT_EQ(Compact(Parse(R"({"Enable": 0, "Port": 3000, "Updatetime": 0})")), ResetThenWrite<IZEBConfigNTP>());
    EXPECT_EQ(Compact(Parse(R"({"Enable": 0, "Type": 1})")), ResetThenWrite<IZEBConfigDDNS>());

    // A reset record holds the texts' defaults as no text, and clearing it
    // brings every number back to 0.
    ZEBCFG_DDNS ddns = {};
    // The record starts with a password so that the reset has something to remove; with an empty
    // one the check below would pass even if texts were skipped.
    CJXString::Clone(&ddns.Password, "old", 0);
    Json::Value j;
    IZEBConfigDDNS::Exchange(j, &ddns, 3, nullptr);
    EXPECT_TRUE(CJXString::IsEmpty(ddns.Password));
    ASSERT_TRUE(ZEBCFG_DDNS_Clear(&ddns));
    const ZEBCFG_DDNS zero = {};
    // The reset set Type to 1, so this holds only if Clear zeroes numbers as well as dropping
    // texts. The two direct checks that follow do not depend on Equals.
    EXPECT_TRUE(ZEBCFG_DDNS_Equals(&ddns, &zero));
    EXPECT_EQ(0, ddns.Type);
    EXPECT_EQ(nullptr, ddns.Password);
}

TEST(NetService, ReadingClampsAndFallsBack) {
    // Each row pairs an input with the form written back. Port 70000 becomes 70000 - 65536 = 4464,
    // and Updatetime -1 becomes 65535. Type 256 must come out as 0, so it is narrowed before the
    // clamp, which alone would give 1; Type 7.9 loses its fraction and then clamps from 7 to 1.
    const struct {
        const char* in;
        std::string (*read)(const char*);
        const char* written;
    } cases[] = {
        // null and wrong-typed members take the default
        {R"({"PortEnable": 5, "Porthttp": 8081, "PortrtmpW": null, "Porthls": "80", "UPNPManual": 1})",
         ReadThenWrite<IZEBConfigNetPort>,
         R"({"PortEnable": 1, "UPNPEnable": 0, "UPNPManual": 1, "Portnalo": 34567, "PortnaloW": 0, "Porthttp": 8081,
             "PorthttpW": 0, "Porthttps": 443, "PorthttpsW": 0, "Portrtsp": 554, "PortrtspW": 0, "Portrtmp": 1935,
             "PortrtmpW": 554, "Porthls": 8080, "PorthlsW": 0, "Porthandset": 5801, "PorthandsetW": 0})"},
        {R"({"Enable": 2, "Port": 123, "Domain": "pool.example"})", ReadThenWrite<IZEBConfigNTP>,
         R"({"Enable": 1, "Port": 123, "Updatetime": 0, "Domain": "pool.example"})"},
        // 16-bit fields keep the low 16 bits before clamping
        {R"({"Port": 70000, "Updatetime": -1, "Domain": 5})", ReadThenWrite<IZEBConfigNTP>,
         R"({"Enable": 0, "Port": 4464, "Updatetime": 65535})"},
        {R"({"Enable": 2, "Type": 256, "UserName": "u", "Password": "p"})", ReadThenWrite<IZEBConfigDDNS>,
         R"({"Enable": 1, "Type": 0, "UserName": "u", "Password": "p"})"},
        {R"({"Enable": -1, "Type": 7.9, "Domain": "a.example"})", ReadThenWrite<IZEBConfigDDNS>,
         R"({"Enable": 1, "Type": 1, "Domain": "a.example"})"},
    };
    for (const auto& c : cases) EXPECT_EQ(Compact(Parse(c.written)), c.read(c.in)) << c.in;
}

TEST(NetService, DefaultRecordWinsInEveryField) {
    // The fourteen ports hold 1 to 14, so two swapped ports would show, and every value here
    // differs from the built-in default, so a field that ignored the default record would show
    // too.
    const char* distinct = R"({"PortEnable": 0, "UPNPEnable": 1, "UPNPManual": 1, "Portnalo": 1, "PortnaloW": 2,
        "Porthttp": 3, "PorthttpW": 4, "Porthttps": 5, "PorthttpsW": 6, "Portrtsp": 7, "PortrtspW": 8,
        "Portrtmp": 9, "PortrtmpW": 10, "Porthls": 11, "PorthlsW": 12, "Porthandset": 13, "PorthandsetW": 14})";
    ZEBCFG_NETPORT def = {};
    Json::Value in = Parse(distinct);
    IZEBConfigNetPort::Exchange(in, &def, 1, nullptr);

    IZEBConfigNetPort port;
    Json::Value j;
    port.Exchange(j, 3, &def);
    // The reset only has to fill the held record; this write then puts that record's values into
    // the JSON for comparison.
    port.Exchange(j, 0, nullptr);
    EXPECT_EQ(Compact(Parse(distinct)), Compact(j));

    // Missing members are read as the default record's fields.
    Json::Value partial = Parse(R"({"Porthttp": 8000})");
    ZEBCFG_NETPORT read = {};
    // Only Porthttp is present. PorthandsetW 14 can come neither from the zeroed record nor from
    // the built-in 0, and PortEnable 0 rules out the built-in 1.
    IZEBConfigNetPort::Exchange(partial, &read, 1, &def);
    EXPECT_EQ(8000, read.Porthttp);
    EXPECT_EQ(14, read.PorthandsetW);
    EXPECT_EQ(0u, read.PortEnable);

    // Type 7 is outside the range that reading allows, yet the reset record must equal this one: a
    // default record is copied as it stands, not clamped.
    ZEBCFG_DDNS ddef = {1, 7, nullptr, nullptr, nullptr};
    CJXString::Clone(&ddef.Domain, "home.example", 0);
    CJXString::Clone(&ddef.Password, "secret", 0);
    ZEBCFG_DDNS ddns = {};
    Json::Value dj;
    IZEBConfigDDNS::Exchange(dj, &ddns, 3, &ddef);
    EXPECT_TRUE(ZEBCFG_DDNS_Equals(&ddns, &ddef));
    EXPECT_NE(ddef.Password, ddns.Password);
    // Clearing the default record first shows that the reset made its own copy of the password; a
    // shared pointer would dangle here.
    ZEBCFG_DDNS_Clear(&ddef);
    EXPECT_STREQ("secret", ddns.Password);
    ZEBCFG_DDNS_Clear(&ddns);
}

TEST(NetService, CheckingReportsKeysOnly) {
    zebtest::PrintCapture capture;
    Json::Value j;
    ZEBCFG_NETPORT port = {};
    ZEBCFG_NTP ntp = {};
    ZEBCFG_DDNS ddns = {};
    IZEBConfigNetPort::Exchange(j, &port, 2, nullptr);
    IZEBConfigNTP::Exchange(j, &ntp, 2, nullptr);
    IZEBConfigDDNS::Exchange(j, &ddns, 2, nullptr);
    EXPECT_EQ("", capture.Text());  // cleared records pass

    // 2, 9, 3 and 4 all lie above the flags' upper limit of 1.
    port.PortEnable = 2;
    port.UPNPManual = 9;
    ntp.Enable = 3;
    ddns.Enable = 4;
    // The texts are set so that any output containing them would break the exact comparison below.
    CJXString::Clone(&ddns.UserName, "admin", 0);
    CJXString::Clone(&ddns.Password, "hunter2", 0);
    IZEBConfigNetPort::Exchange(j, &port, 2, nullptr);
    IZEBConfigNTP::Exchange(j, &ntp, 2, nullptr);
    IZEBConfigDDNS::Exchange(j, &ddns, 2, nullptr);
    // Lines come in call order and carry the bare key, so the NTP and DDNS failures read the same.
    EXPECT_EQ(
        "validity failed in PortEnable\nvalidity failed in UPNPManual\n"
        "validity failed in Enable\nvalidity failed in Enable\n",
        capture.Text());
    EXPECT_TRUE(j.isNull());
    EXPECT_EQ(2u, port.PortEnable);  // checking changes nothing
    ZEBCFG_DDNS_Clear(&ddns);
}

TEST(NetService, PlainPortsCopyAndCompareEveryField) {
    // Three flags and fourteen ports, seventeen values in all; the ports run from 2 to 15 so that
    // each is distinct.
    ZEBCFG_NETPORT src = {1, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    IZEBConfigNetPort port;
    port.SetConfig(src);
    EXPECT_TRUE(port == src);
    Json::Value a, b;
    // Comparing the written JSON gives a second proof of the copy that does not depend on the
    // exchanger's own comparison.
    IZEBConfigNetPort::Exchange(a, &src, 0, nullptr);
    port.Exchange(b, 0, nullptr);
    EXPECT_EQ(a, b);

    ZEBCFG_NETPORT other = src;
    other.PorthlsW = 99;
    EXPECT_FALSE(port == other);
    IZEBConfigNetPort copied(port);
    EXPECT_TRUE(copied == port);
}

TEST(NetService, ExchangersOwnTheirTexts) {
    IZEBConfigDDNS e1;
    CJXString::Clone(&e1.GetConfig().Password, "pw", 0);
    CJXString::Clone(&e1.GetConfig().Domain, "d", 0);
    IZEBConfigDDNS e2(e1);
    IZEBConfigDDNS e3;
    e3 = e1;
    // Copy construction and assignment are separate paths, so each needs its own check that the
    // pointers differ.
    EXPECT_NE(e1.GetConfig().Password, e2.GetConfig().Password);
    EXPECT_NE(e1.GetConfig().Password, e3.GetConfig().Password);
    EXPECT_TRUE(e2 == e1);
    // Release comes after the equality check because it empties e1; e3 must keep its text
    // regardless.
    e1.Release();
    EXPECT_EQ(nullptr, e1.GetConfig().Password);
    EXPECT_STREQ("pw", e3.GetConfig().Password);

    IZEBConfigNTP n1;
    CJXString::Clone(&n1.GetConfig().Domain, "ntp.example", 0);
    IZEBConfigNTP n2(n1);
    EXPECT_NE(n1.GetConfig().Domain, n2.GetConfig().Domain);
    EXPECT_TRUE(n1 == n2);
}

TEST(NetService, LifeCycleEdgesAndDeepTexts) {
    const zebtest::LifeCycle<ZEBCFG_NTP> ntp{ZEBCFG_NTP_Alloc, ZEBCFG_NTP_Free, ZEBCFG_NTP_Clear, ZEBCFG_NTP_Copy,
                                             ZEBCFG_NTP_Equals};
    const zebtest::LifeCycle<ZEBCFG_DDNS> ddns{ZEBCFG_DDNS_Alloc, ZEBCFG_DDNS_Free, ZEBCFG_DDNS_Clear,
                                               ZEBCFG_DDNS_Copy, ZEBCFG_DDNS_Equals};
    zebtest::ExpectNullEdges(ntp);
    zebtest::ExpectNullEdges(ddns);
    // The accessors return a reference to the pointer itself, so the helper can replace a text as
    // well as read it.
    zebtest::ExpectDeepTexts<ZEBCFG_NTP>(ntp, {{"Domain", [](ZEBCFG_NTP& r) -> char*& { return r.Domain; }}});
    zebtest::ExpectDeepTexts<ZEBCFG_DDNS>(ddns, {
        {"Domain", [](ZEBCFG_DDNS& r) -> char*& { return r.Domain; }},
        {"UserName", [](ZEBCFG_DDNS& r) -> char*& { return r.UserName; }},
        {"Password", [](ZEBCFG_DDNS& r) -> char*& { return r.Password; }},
    });

    // Numbers are copied and compared too.
    ZEBCFG_NTP a = {1, 123, 60, nullptr}, b = {};
    ASSERT_TRUE(ZEBCFG_NTP_Copy(&b, &a));
    EXPECT_TRUE(ZEBCFG_NTP_Equals(&a, &b));
    // One changed number, 60 to 61, must be enough to make the records differ.
    b.Updatetime = 61;
    EXPECT_FALSE(ZEBCFG_NTP_Equals(&a, &b));
}

}  // namespace
