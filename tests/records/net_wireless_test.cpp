// SPDX-License-Identifier: MIT
// Wi-Fi, modem and authentication settings: reset and write forms, clamping,
// deep copies, comparison and the C edges.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ZEBConfig.h"
#include "support.h"

using zebtest::Parse;

namespace {

// Puts the Wi-Fi, modem and authentication records through the four Exchange modes: 0 writes, 1
// reads, 2 checks and 3 resets. Single-number cases go through ReadField, and CheckDeepCopy takes
// a list of member pointers plus a record's C functions, so one body serves all three types.
// Records on the stack or from an Alloc call belong to the test, which ends them with Clear or
// Free, while exchangers hold a record of their own. Several tests depend on call order, since
// reading and resetting overwrite the numbers that a check would report.
TEST(NetWireless, ResetAndWriteForms) {
    {
        IZEBConfigWIFI wifi;
        Json::Value j;
        wifi.Exchange(j, 3, nullptr);
        wifi.Exchange(j, 0, nullptr);
        // No text has a built-in value, so only numbers are written after a reset. Dhcp is the one
        // number here that starts at 1.
        EXPECT_JSON_EQ(R"({"Enable": 0, "Dhcp": 1, "Type": 0})", j);
    }
    {
        IZEBConfigModem modem;
        Json::Value j;
        modem.Exchange(j, 3, nullptr);
        modem.Exchange(j, 0, nullptr);
        // The modem's Type starts at 1, although 0 passes the check as well.
        EXPECT_JSON_EQ(R"({"Enable": 0, "Type": 1})", j);
    }
    {
        IZEBConfigAuthen authen;
        Json::Value j;
        authen.Exchange(j, 3, nullptr);
        authen.Exchange(j, 0, nullptr);
        EXPECT_JSON_EQ(R"({"Flag": 0})", j);
    }

    // Every text travels under its own key.
    IZEBConfigWIFI wifi;
    // Each text differs from the others, so two swapped keys would show. The numbers are within
    // range, so the round trip changes nothing.
    Json::Value in = Parse(R"({"Enable": 1, "Dhcp": 0, "Type": 7, "MAC": "m", "SSID": "s", "Password": "p",
        "IPv4": "4", "IPv6": "6", "Submask": "k", "Gateway": "g"})");
    // The read gets a copy because Exchange takes its JSON as something it may change; the
    // original stays as the expected value.
    Json::Value j = in;
    wifi.Exchange(j, 1, nullptr);
    Json::Value out;
    wifi.Exchange(out, 0, nullptr);
    EXPECT_EQ(zebtest::Compact(in), zebtest::Compact(out));

    IZEBConfigAuthen authen;
    Json::Value a = Parse(R"({"Flag": 9, "AuthAlgo": "SHA", "AuthPswd": "p1", "KeyAlgo": "AES", "KeyPswd": "p2"})");
    authen.Exchange(a, 1, nullptr);
    Json::Value aout;
    authen.Exchange(aout, 0, nullptr);
    // Here the JSON that was read is itself the expected value, so it must also come out of the
    // read unchanged.
    EXPECT_EQ(zebtest::Compact(a), zebtest::Compact(aout));

    IZEBConfigModem modem;
    Json::Value m = Parse(R"({"Enable": 1, "Type": 2, "Access": "apn", "Number": "*99#", "Username": "u",
        "Password": "p"})");
    modem.Exchange(m, 1, nullptr);
    Json::Value mout;
    modem.Exchange(mout, 0, nullptr);
    EXPECT_EQ(zebtest::Compact(m), zebtest::Compact(mout));
}

// Reads `json` into a fresh exchanger and gives back one number field.
template <class X, class R, class T>
unsigned ReadField(const char* json, T R::*field) {
    // The caller names only the exchanger type; the record and number types are deduced from the
    // member pointer.
    X x;
    Json::Value j = Parse(json);
    x.Exchange(j, 1, nullptr);
    // Converting to unsigned lets fields of different widths share one table, and returning a
    // value matters because x ends here.
    return x.GetConfig().*field;
}

TEST(NetWireless, ReadingClampsIntoRanges) {
    // Modem Type has a top of 2, so 3 drops to it, while Wi-Fi Type 200 is kept as given. A
    // missing, null or wrong-typed number takes the default, which is 1 for Dhcp and 0 for Enable.
    // Flag is cut to 16 bits and not clamped: 65537 - 65536 = 1.
    const struct {
        const char* what;
        unsigned got;
        unsigned expected;
    } cases[] = {
        {"modem Type 3", ReadField<IZEBConfigModem>(R"({"Type": 3})", &ZEBCFG_MODEM::Type), 2},
        {"modem Enable 9", ReadField<IZEBConfigModem>(R"({"Enable": 9})", &ZEBCFG_MODEM::Enable), 1},
        {"modem no Type", ReadField<IZEBConfigModem>("{}", &ZEBCFG_MODEM::Type), 1},
        {"wifi Type 200", ReadField<IZEBConfigWIFI>(R"({"Type": 200})", &ZEBCFG_WIFI::Type), 200},
        {"wifi Dhcp 5", ReadField<IZEBConfigWIFI>(R"({"Dhcp": 5})", &ZEBCFG_WIFI::Dhcp), 1},
        {"wifi Dhcp null", ReadField<IZEBConfigWIFI>(R"({"Dhcp": null})", &ZEBCFG_WIFI::Dhcp), 1},
        {"wifi Enable text", ReadField<IZEBConfigWIFI>(R"({"Enable": "1"})", &ZEBCFG_WIFI::Enable), 0},
        {"authen Flag 65535", ReadField<IZEBConfigAuthen>(R"({"Flag": 65535})", &ZEBCFG_AUTHEN::Flag), 65535},
        {"authen Flag 65537", ReadField<IZEBConfigAuthen>(R"({"Flag": 65537})", &ZEBCFG_AUTHEN::Flag), 1},  // 16 bits
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, c.got) << c.what;

    // A default record wins over the built-ins; a text missing from the JSON stays.
    ZEBCFG_MODEM def = {};
    // 2 differs from the built-in 1, so the result tells which default was used.
    def.Type = 2;
    CJXString::Clone(&def.Access, "apn", 0);
    ZEBCFG_MODEM m = {};
    CJXString::Clone(&m.Number, "kept", 0);
    Json::Value j = Parse(R"({"Enable": 1})");
    IZEBConfigModem::Exchange(j, &m, 1, &def);
    EXPECT_EQ(1, m.Enable);
    // The JSON has no Type, so the number comes from def.
    EXPECT_EQ(2, m.Type);
    EXPECT_STREQ("kept", m.Number);
    // In mode 1 only numbers fall back to the default record: def has "apn", yet Access stays
    // null.
    EXPECT_EQ(nullptr, m.Access);
    // Mode 3 takes over the whole default record, texts included, so Number loses "kept" and
    // Access becomes "apn".
    IZEBConfigModem::Exchange(j, &m, 3, &def);
    EXPECT_TRUE(ZEBCFG_MODEM_Equals(&m, &def));
    ZEBCFG_MODEM_Clear(&m);
    ZEBCFG_MODEM_Clear(&def);
}

// The texts of each record, to fill and to check one by one.
template <class R>
using Texts = std::vector<char* R::*>;

// A text missing from its list would go unchecked, so a new text in a record must be added here
// too. The first entry is also the one that CheckDeepCopy fills in the destination beforehand.
const Texts<ZEBCFG_WIFI> kWifiTexts = {&ZEBCFG_WIFI::MAC,  &ZEBCFG_WIFI::SSID,    &ZEBCFG_WIFI::Password,
                                       &ZEBCFG_WIFI::IPv4, &ZEBCFG_WIFI::IPv6,    &ZEBCFG_WIFI::Submask,
                                       &ZEBCFG_WIFI::Gateway};
const Texts<ZEBCFG_MODEM> kModemTexts = {&ZEBCFG_MODEM::Access, &ZEBCFG_MODEM::Number, &ZEBCFG_MODEM::Username,
                                         &ZEBCFG_MODEM::Password};
const Texts<ZEBCFG_AUTHEN> kAuthenTexts = {&ZEBCFG_AUTHEN::AuthAlgo, &ZEBCFG_AUTHEN::AuthPswd,
                                           &ZEBCFG_AUTHEN::KeyAlgo, &ZEBCFG_AUTHEN::KeyPswd};

// Copies a filled record, checks that every text of the copy is its own,
// frees the source, and checks that one differing text breaks equality.
template <class R>
void CheckDeepCopy(const Texts<R>& texts, bool (*alloc)(R**), bool (*free)(R**), bool (*copy)(R*, const R*),
                   bool (*equals)(const R*, const R*), bool (*clear)(R*)) {
    R* src = nullptr;
    // A failing ASSERT returns from this helper only, so the calling test still goes on to the
    // next record type.
    ASSERT_TRUE(alloc(&src));
    int n = 0;
    // The parentheses are needed: & binds tighter than ->*, so without them the address of src
    // itself would be taken.
    for (auto t : texts) CJXString::Clone(&(src->*t), ("text-" + std::to_string(n++)).c_str(), 0);
    R dst = {};
    // The destination starts with a text of its own, which the copy must replace.
    CJXString::Clone(&(dst.*texts[0]), "old", 0);
    ASSERT_TRUE(copy(&dst, src));
    EXPECT_TRUE(equals(&dst, src));
    // This compares pointers; the contents were already found equal above.
    for (auto t : texts) EXPECT_NE(src->*t, dst.*t);

    // One text is changed per round, so an equality function that ignores a single field fails in
    // exactly that round.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        R other = {};
        // Starting again from dst each time makes text i the only difference.
        copy(&other, &dst);
        CJXString::Clone(&(other.*texts[i]), "different", 0);
        EXPECT_FALSE(equals(&other, &dst));
        // Each round owns a full set of texts, which would leak without this call.
        clear(&other);
    }

    // Freeing the source before reading dst exposes any text that the two still share.
    ASSERT_TRUE(free(&src));
    // The count restarts so that the expected values follow the same list order in which the
    // source was filled.
    n = 0;
    for (auto t : texts) EXPECT_STREQ(("text-" + std::to_string(n++)).c_str(), dst.*t);
    clear(&dst);
}

TEST(NetWireless, DeepCopyAndComparison) {
    // The record type is deduced from the list and has to agree with all five functions, so mixing
    // two records does not compile.
    CheckDeepCopy(kWifiTexts, ZEBCFG_WIFI_Alloc, ZEBCFG_WIFI_Free, ZEBCFG_WIFI_Copy, ZEBCFG_WIFI_Equals,
                  ZEBCFG_WIFI_Clear);
    CheckDeepCopy(kModemTexts, ZEBCFG_MODEM_Alloc, ZEBCFG_MODEM_Free, ZEBCFG_MODEM_Copy, ZEBCFG_MODEM_Equals,
                  ZEBCFG_MODEM_Clear);
    CheckDeepCopy(kAuthenTexts, ZEBCFG_AUTHEN_Alloc, ZEBCFG_AUTHEN_Free, ZEBCFG_AUTHEN_Copy, ZEBCFG_AUTHEN_Equals,
                  ZEBCFG_AUTHEN_Clear);

    // Numbers count too; clearing leaves an all-zero record.
    ZEBCFG_AUTHEN* a = nullptr;
    ZEBCFG_AUTHEN* zero = nullptr;
    ASSERT_TRUE(ZEBCFG_AUTHEN_Alloc(&a));
    ASSERT_TRUE(ZEBCFG_AUTHEN_Alloc(&zero));
    EXPECT_TRUE(ZEBCFG_AUTHEN_Clear(a));  // all texts null
    // No text is set at this point, so the number alone has to make the two records differ.
    a->Flag = 0x8001;
    EXPECT_FALSE(ZEBCFG_AUTHEN_Equals(a, zero));
    // With a text present, Clear must also null the pointer and not only zero the number.
    CJXString::Clone(&a->KeyPswd, "secret", 0);
    EXPECT_TRUE(ZEBCFG_AUTHEN_Clear(a));
    // memcmp sees every byte, so a leftover text pointer would fail here even where Equals might
    // treat it as an empty text.
    EXPECT_EQ(0, std::memcmp(a, zero, sizeof *a));
    ZEBCFG_AUTHEN_Free(&a);
    ZEBCFG_AUTHEN_Free(&zero);

    ZEBCFG_MODEM* m = nullptr;
    ZEBCFG_MODEM* mzero = nullptr;
    ASSERT_TRUE(ZEBCFG_MODEM_Alloc(&m));
    ASSERT_TRUE(ZEBCFG_MODEM_Alloc(&mzero));
    m->Enable = 1;
    m->Type = 2;
    EXPECT_TRUE(ZEBCFG_MODEM_Clear(m));
    EXPECT_EQ(0, std::memcmp(m, mzero, sizeof *m));
    ZEBCFG_MODEM_Free(&m);
    ZEBCFG_MODEM_Free(&mzero);

    // Exchangers copied from one another own their texts.
    IZEBConfigAuthen x;
    // GetConfig gives access to the exchanger's own record, so the text placed here belongs to x
    // and the test does not clear it.
    CJXString::Clone(&x.GetConfig().AuthPswd, "pw", 0);
    IZEBConfigAuthen y(x);
    IZEBConfigAuthen z;
    z = x;
    EXPECT_NE(x.GetConfig().AuthPswd, y.GetConfig().AuthPswd);
    EXPECT_NE(x.GetConfig().AuthPswd, z.GetConfig().AuthPswd);
    EXPECT_TRUE(y == x);
}

TEST(NetWireless, ChecksPassClearedRecordsAndPrintNoSecrets) {
    zebtest::PrintCapture capture;
    ZEBCFG_WIFI w = {};
    ZEBCFG_MODEM m = {};
    ZEBCFG_AUTHEN a = {};
    Json::Value j;
    // One JSON value serves all three checks, since this test looks only at what is printed.
    IZEBConfigWIFI::Exchange(j, &w, 2, nullptr);
    IZEBConfigModem::Exchange(j, &m, 2, nullptr);
    IZEBConfigAuthen::Exchange(j, &a, 2, nullptr);
    EXPECT_EQ("", capture.Text());

    // Out of range with passwords set: only the keys are named.
    w.Enable = 2;
    CJXString::Clone(&w.Password, "wifi-secret", 0);
    // 3 is one above the modem's top Type, as 2 is for Enable above.
    m.Type = 3;
    CJXString::Clone(&m.Password, "modem-secret", 0);
    // Mode 2 has to come first. Modes 1 and 3 bring Enable and Type back to valid defaults, so a
    // check after them would have nothing to report.
    for (int mode : {2, 0, 1, 3}) {
        // A new value for each mode keeps the output of the write in mode 0 from being read back
        // in mode 1.
        Json::Value k;
        IZEBConfigWIFI::Exchange(k, &w, mode, nullptr);
        IZEBConfigModem::Exchange(k, &m, mode, nullptr);
    }
    // Comparing the whole output shows that the check printed just two keys and that the other
    // three modes printed nothing, passwords included.
    EXPECT_EQ("validity failed in Enable\nvalidity failed in Type\n", capture.Text());
    ZEBCFG_WIFI_Clear(&w);
    ZEBCFG_MODEM_Clear(&m);
}

TEST(NetWireless, NullAndSamePointerEdges) {
    ZEBCFG_WIFI* w = nullptr;
    ZEBCFG_MODEM* m = nullptr;
    ZEBCFG_AUTHEN* a = nullptr;
    ASSERT_TRUE(ZEBCFG_WIFI_Alloc(&w));
    ASSERT_TRUE(ZEBCFG_MODEM_Alloc(&m));
    ASSERT_TRUE(ZEBCFG_AUTHEN_Alloc(&a));
    // Each record gets a text so that the self-copy rows below have something to lose.
    CJXString::Clone(&w->SSID, "net", 0);
    CJXString::Clone(&m->Access, "apn", 0);
    CJXString::Clone(&a->KeyPswd, "key", 0);
    // These stay null for the rows that free through the address of a null pointer, which counts
    // as success, unlike passing no address.
    ZEBCFG_WIFI* nw = nullptr;
    ZEBCFG_MODEM* nm = nullptr;
    ZEBCFG_AUTHEN* na = nullptr;

    // Every call runs while this table is initialised, before the loop looks at a result. For all
    // three records, copying null to null succeeds as a same-pointer case, while a single null on
    // either side fails.
    const struct {
        const char* call;
        bool result;
        bool expected;
    } cases[] = {
        {"WIFI_Alloc(null)", ZEBCFG_WIFI_Alloc(nullptr), false},
        {"WIFI_Free(null)", ZEBCFG_WIFI_Free(nullptr), false},
        {"WIFI_Free(&null)", ZEBCFG_WIFI_Free(&nw), true},
        {"WIFI_Clear(null)", ZEBCFG_WIFI_Clear(nullptr), false},
        {"WIFI_Copy(null, null)", ZEBCFG_WIFI_Copy(nullptr, nullptr), true},
        {"WIFI_Copy(w, null)", ZEBCFG_WIFI_Copy(w, nullptr), false},
        {"WIFI_Copy(null, w)", ZEBCFG_WIFI_Copy(nullptr, w), false},
        {"WIFI_Copy(w, w)", ZEBCFG_WIFI_Copy(w, w), true},
        {"WIFI_Equals(null, null)", ZEBCFG_WIFI_Equals(nullptr, nullptr), true},
        {"WIFI_Equals(w, null)", ZEBCFG_WIFI_Equals(w, nullptr), false},
        {"MODEM_Alloc(null)", ZEBCFG_MODEM_Alloc(nullptr), false},
        {"MODEM_Free(null)", ZEBCFG_MODEM_Free(nullptr), false},
        {"MODEM_Free(&null)", ZEBCFG_MODEM_Free(&nm), true},
        {"MODEM_Clear(null)", ZEBCFG_MODEM_Clear(nullptr), false},
        {"MODEM_Copy(null, null)", ZEBCFG_MODEM_Copy(nullptr, nullptr), true},
        {"MODEM_Copy(m, null)", ZEBCFG_MODEM_Copy(m, nullptr), false},
        {"MODEM_Copy(null, m)", ZEBCFG_MODEM_Copy(nullptr, m), false},
        {"MODEM_Copy(m, m)", ZEBCFG_MODEM_Copy(m, m), true},
        {"MODEM_Equals(null, null)", ZEBCFG_MODEM_Equals(nullptr, nullptr), true},
        {"MODEM_Equals(null, m)", ZEBCFG_MODEM_Equals(nullptr, m), false},
        {"AUTHEN_Alloc(null)", ZEBCFG_AUTHEN_Alloc(nullptr), false},
        {"AUTHEN_Free(null)", ZEBCFG_AUTHEN_Free(nullptr), false},
        {"AUTHEN_Free(&null)", ZEBCFG_AUTHEN_Free(&na), true},
        {"AUTHEN_Clear(null)", ZEBCFG_AUTHEN_Clear(nullptr), false},
        {"AUTHEN_Copy(null, null)", ZEBCFG_AUTHEN_Copy(nullptr, nullptr), true},
        {"AUTHEN_Copy(a, null)", ZEBCFG_AUTHEN_Copy(a, nullptr), false},
        {"AUTHEN_Copy(null, a)", ZEBCFG_AUTHEN_Copy(nullptr, a), false},
        {"AUTHEN_Copy(a, a)", ZEBCFG_AUTHEN_Copy(a, a), true},
        {"AUTHEN_Equals(null, null)", ZEBCFG_AUTHEN_Equals(nullptr, nullptr), true},
        {"AUTHEN_Equals(a, null)", ZEBCFG_AUTHEN_Equals(a, nullptr), false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, c.result) << c.call;

    // Copies onto themselves left the texts in place.
    EXPECT_STREQ("net", w->SSID);
    EXPECT_STREQ("apn", m->Access);
    EXPECT_STREQ("key", a->KeyPswd);
    EXPECT_TRUE(ZEBCFG_WIFI_Free(&w));
    EXPECT_TRUE(ZEBCFG_MODEM_Free(&m));
    EXPECT_TRUE(ZEBCFG_AUTHEN_Free(&a));
    // Free must null the caller's pointer as well as release the record.
    EXPECT_EQ(nullptr, w);
    EXPECT_EQ(nullptr, m);
    EXPECT_EQ(nullptr, a);
}

}  // namespace
