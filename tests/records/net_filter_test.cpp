// SPDX-License-Identifier: MIT
// The address filter and SNMP: reset and write forms, the two address lists,
// nested members, clamping, deep copies, the C edges and the default
// communities.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "ZEBConfig.h"
#include "support.h"

using zebtest::Parse;

namespace {

// Tests the address filter, with its two lists of 64 texts, and the SNMP record, which nests a
// version 1/2 part and a version 3 part with two authentication blocks. Exchange is called with
// mode 0 to write, 1 to read, 2 to check and 3 to reset, either on a whole SNMP record or on one
// part through an overload. A reset without a default record takes its community texts from a
// process-wide pair set by ZEBCFG_SNMP_SetDefaultCommunities, so a test that changes the pair has
// to put it back. Records own their texts, and the tests pair Alloc with Free and filled stack
// records with Clear.
const char* kSnmpReset = R"({
    "SNMP12": {"Enable": 3, "Port": 162, "Domain": "127.0.0.1", "ReadComm": "tovsek", "WriteComm": "mendora",
               "CommName": "tovsek"},
    "SNMP3": {"Enable": 1, "ReadName": "tovsek", "WriteName": "mendora", "ReadAuthen": {"Flag": 0},
              "WriteAuthen": {"Flag": 0}}})";

// An element or member that reads as missing: null, or an object without members.
bool Vacant(const Json::Value& v) { return (v.isNull() || v.isObject()) && v.empty(); }

// A null text becomes a visible marker, because building a std::string from a null pointer is
// undefined. Expecting "(null)" would also match a text with that content, so null itself is
// checked on the pointer.
std::string Text(const char* s) { return s ? s : "(null)"; }

// Puts the built-in communities back when a test that changed them ends.
struct CommunitiesRestored {
    // Declaring the deleted copy constructor suppresses the implicit default one, so it has to be
    // asked for. Copying is off because a copy going out of scope would restore the pair too
    // early.
    CommunitiesRestored() = default;
    CommunitiesRestored(const CommunitiesRestored&) = delete;
    CommunitiesRestored& operator=(const CommunitiesRestored&) = delete;
    // Two nulls select the built-in pair. Running this in a destructor covers the early return of
    // a failed ASSERT too, so later tests do not see changed communities.
    ~CommunitiesRestored() { ZEBCFG_SNMP_SetDefaultCommunities(nullptr, nullptr); }
};

// Starts from a new JSON value, so the result holds only what this write produced and nothing left
// from earlier exchanges.
Json::Value Written(ZEBCFG_SNMP& rec) {
    Json::Value j;
    IZEBConfigSNMP::Exchange(j, &rec, 0, nullptr);
    return j;
}

TEST(NetFilter, ResetAndWriteForms) {
    IZEBConfigIPFilter filter;
    Json::Value f;
    filter.Exchange(f, 3, nullptr);
    filter.Exchange(f, 0, nullptr);
    Json::Value expected = Parse(R"({"Enable": 1, "Type": 0})");
    // Assigning index 63 makes the array 64 elements long, with null in the places before it. That
    // is the shape an empty list is written in.
    expected["BannedList"][63] = Json::Value();
    expected["TrustedList"][63] = Json::Value();
    EXPECT_EQ(zebtest::Compact(expected), zebtest::Compact(f));

    IZEBConfigSNMP snmp;
    Json::Value s;
    snmp.Exchange(s, 3, nullptr);
    snmp.Exchange(s, 0, nullptr);
    EXPECT_JSON_EQ(kSnmpReset, s);

    // The parts on their own, through the overloads.
    ZEBCFG_SNMP12 v12 = {};
    ZEBCFG_SNMP3 v3 = {};
    Json::Value j12, j3;
    // The overload is chosen by the record's type, and a part on its own must produce the same
    // JSON as it does inside the whole record. The reset fills both parts with community texts,
    // which is why they are cleared below.
    IZEBConfigSNMP::Exchange(j12, &v12, 3, nullptr);
    IZEBConfigSNMP::Exchange(j12, &v12, 0, nullptr);
    IZEBConfigSNMP::Exchange(j3, &v3, 3, nullptr);
    IZEBConfigSNMP::Exchange(j3, &v3, 0, nullptr);
    EXPECT_EQ(zebtest::Compact(s["SNMP12"]), zebtest::Compact(j12));
    EXPECT_EQ(zebtest::Compact(s["SNMP3"]), zebtest::Compact(j3));
    ZEBCFG_SNMP12_Clear(&v12);
    ZEBCFG_SNMP3_Clear(&v3);

    // A check or a reset leaves the nested members and both lists behind.
    Json::Value checked;
    snmp.Exchange(checked, 2, nullptr);
    EXPECT_TRUE(checked.isMember("SNMP12"));
    EXPECT_TRUE(checked["SNMP3"].isMember("WriteAuthen"));
    Json::Value reset;
    filter.Exchange(reset, 3, nullptr);
    EXPECT_EQ(64u, reset["BannedList"].size());
    EXPECT_EQ(64u, reset["TrustedList"].size());
}

TEST(NetFilter, AddressListElementRules) {
    ZEBCFG_IPFILTER* rec = nullptr;
    ASSERT_TRUE(ZEBCFG_IPFILTER_Alloc(&rec));
    // Index 0 lies inside the list that is read next and has to be replaced. Index 10 lies beyond
    // its two elements and has to survive.
    CJXString::Clone(&rec->BannedList[0], "first", 0);
    CJXString::Clone(&rec->BannedList[10], "kept", 0);

    // Shorter: the first two are set, the other sixty-two read as missing.
    Json::Value j = Parse(R"({"BannedList": [{"ip": "192.168.1.1"}, {"ip": "192.168.1.9"}]})");
    IZEBConfigIPFilter::Exchange(j, rec, 1, nullptr);
    EXPECT_EQ("192.168.1.1", Text(rec->BannedList[0]));
    EXPECT_EQ("192.168.1.9", Text(rec->BannedList[1]));
    EXPECT_EQ("kept", Text(rec->BannedList[10]));
    EXPECT_EQ(nullptr, rec->TrustedList[0]);
    // Reading pads both lists to 64 in the caller's JSON, even TrustedList, which was not given at
    // all.
    EXPECT_EQ(64u, j["BannedList"].size());
    EXPECT_EQ(64u, j["TrustedList"].size());

    // Wrong-typed: a plain string in place of an element leaves its entry as
    // it was and is gone afterwards; an "ip" that is no text leaves it too.
    Json::Value odd = Parse(R"({"BannedList": ["10.0.0.1", {"ip": 7}, {"ip": "10.0.0.3"}]})");
    IZEBConfigIPFilter::Exchange(odd, rec, 1, nullptr);
    EXPECT_EQ("192.168.1.1", Text(rec->BannedList[0]));
    // The element {"ip": 7} sits at index 1, so the address from the earlier read stays there,
    // while index 2 behind it is still taken. One bad element does not stop the rest.
    EXPECT_EQ("192.168.1.9", Text(rec->BannedList[1]));
    EXPECT_EQ("10.0.0.3", Text(rec->BannedList[2]));
    EXPECT_TRUE(Vacant(odd["BannedList"][0]));

    // Longer: the first sixty-four are used, the others stay in the JSON.
    Json::Value many(Json::objectValue);
    // Indexing past the end grows the array in jsoncpp, so this gives 70 elements, t0 to t69, six
    // more than the record can hold.
    for (int i = 0; i < 70; ++i) many["TrustedList"][i]["ip"] = "t" + std::to_string(i);
    IZEBConfigIPFilter::Exchange(many, rec, 1, nullptr);
    EXPECT_EQ("t0", Text(rec->TrustedList[0]));
    EXPECT_EQ("t63", Text(rec->TrustedList[63]));
    EXPECT_EQ(70u, many["TrustedList"].size());
    EXPECT_JSON_EQ(R"({"ip": "t69"})", many["TrustedList"][69]);

    // A list that is no array is discarded and read as sixty-four missing entries.
    Json::Value notArray = Parse(R"({"TrustedList": {"ip": "x"}, "BannedList": "y"})");
    IZEBConfigIPFilter::Exchange(notArray, rec, 1, nullptr);
    // The text comes from the 70-element read above: an entry that reads as missing keeps its old
    // value, so discarding the list does not empty the record.
    EXPECT_EQ("t5", Text(rec->TrustedList[5]));
    ASSERT_TRUE(notArray["TrustedList"].isArray());
    EXPECT_EQ(64u, notArray["TrustedList"].size());
    EXPECT_TRUE(Vacant(notArray["BannedList"][0]));

    // Writing: one trusted address at index 5, nothing else.
    ZEBCFG_IPFILTER_Clear(rec);
    CJXString::Clone(&rec->TrustedList[5], "10.1.1.5", 0);
    CJXString::Clone(&rec->BannedList[9], "", 0);  // empty: written as nothing
    Json::Value out;
    IZEBConfigIPFilter::Exchange(out, rec, 0, nullptr);
    Json::Value expected = Parse(R"({"Enable": 0, "Type": 0})");
    expected["BannedList"][63] = Json::Value();
    expected["TrustedList"][63] = Json::Value();
    // Only this element is an object. Index 9 of BannedList holds an empty text and is expected as
    // null, the same as an entry that was never set.
    expected["TrustedList"][5] = Parse(R"({"ip": "10.1.1.5"})");
    EXPECT_EQ(zebtest::Compact(expected), zebtest::Compact(out));

    // Each entry's default is the same entry of the default record.
    ZEBCFG_IPFILTER def = {};
    CJXString::Clone(&def.BannedList[3], "b3", 0);
    CJXString::Clone(&def.TrustedList[60], "t60", 0);
    Json::Value r;
    IZEBConfigIPFilter::Exchange(r, rec, 3, &def);
    EXPECT_TRUE(ZEBCFG_IPFILTER_Equals(rec, &def));
    EXPECT_EQ("b3", Text(rec->BannedList[3]));
    EXPECT_TRUE(CJXString::IsEmpty(rec->TrustedList[5]));
    ZEBCFG_IPFILTER_Clear(&def);
    ZEBCFG_IPFILTER_Free(&rec);
}

TEST(NetFilter, NestedSnmpMembers) {
    ZEBCFG_SNMP rec = {};
    CJXString::Clone(&rec.SNMP12.Domain, "kept", 0);
    // Both numbers are set away from their defaults of 3 and 162, so the values found after the
    // read show that defaults were applied.
    rec.SNMP12.Enable = 9;
    rec.SNMP12.Port = 1;

    Json::Value j = Parse(R"({"SNMP3": {"ReadAuthen": {"AuthAlgo": "SHA", "Flag": 2}}})");
    IZEBConfigSNMP::Exchange(j, &rec, 1, nullptr);
    EXPECT_EQ("SHA", Text(rec.SNMP3.ReadAuthen.AuthAlgo));
    EXPECT_EQ(2, rec.SNMP3.ReadAuthen.Flag);
    // No "SNMP12": its numbers get their defaults, its texts stay.
    EXPECT_EQ(3, rec.SNMP12.Enable);
    EXPECT_EQ(162, rec.SNMP12.Port);
    EXPECT_EQ("kept", Text(rec.SNMP12.Domain));
    // A read leaves a missing community null. Only a reset fills in the default communities.
    EXPECT_EQ(nullptr, rec.SNMP12.ReadComm);
    EXPECT_TRUE(j.isMember("SNMP12"));
    EXPECT_TRUE(Vacant(j["SNMP12"]));

    // A nested member that is no object counts as missing and is discarded.
    rec.SNMP12.Port = 1;
    rec.SNMP3.Enable = 0;
    Json::Value odd = Parse(R"({"SNMP12": 5, "SNMP3": {"Enable": 0, "WriteAuthen": ["x"]}})");
    IZEBConfigSNMP::Exchange(odd, &rec, 1, nullptr);
    EXPECT_EQ(162, rec.SNMP12.Port);
    EXPECT_EQ("kept", Text(rec.SNMP12.Domain));
    // "ReadAuthen" is absent from this JSON, so the algorithm read in the first exchange is still
    // there. The wrong-typed sibling "WriteAuthen" does not affect it.
    EXPECT_EQ("SHA", Text(rec.SNMP3.ReadAuthen.AuthAlgo));
    EXPECT_TRUE(Vacant(odd["SNMP12"]));
    EXPECT_TRUE(Vacant(odd["SNMP3"]["WriteAuthen"]));

    // Nested defaults come from the same parts of the default record.
    ZEBCFG_SNMP def = {};
    def.SNMP12.Port = 1161;
    def.SNMP3.WriteAuthen.Flag = 4;
    CJXString::Clone(&def.SNMP3.WriteAuthen.KeyAlgo, "AES", 0);
    Json::Value empty(Json::objectValue);
    IZEBConfigSNMP::Exchange(empty, &rec, 3, &def);
    // Equality covers the texts too: "kept" and "SHA" from the earlier steps are gone, because the
    // default record has none in those places.
    EXPECT_TRUE(ZEBCFG_SNMP_Equals(&rec, &def));
    ZEBCFG_SNMP_Clear(&def);
    ZEBCFG_SNMP_Clear(&rec);
}

// Reads `json` into a zero record and gives back one number field of it.
template <class R, class T>
unsigned ReadField(const char* json, T R::*field) {
    R rec = {};
    Json::Value j = Parse(json);
    // Only the filter has an exchanger class of its own. The two SNMP parts share one class, whose
    // overloads tell them apart by the pointer type. The branch must be decided at compile time,
    // since the call for the wrong record type would not compile.
    if constexpr (std::is_same_v<R, ZEBCFG_IPFILTER>)
        IZEBConfigIPFilter::Exchange(j, &rec, 1, nullptr);
    else
        IZEBConfigSNMP::Exchange(j, &rec, 1, nullptr);
    // The number is copied out before the record is cleared, because Clear would reset the field
    // to be returned.
    const unsigned value = rec.*field;
    if constexpr (std::is_same_v<R, ZEBCFG_IPFILTER>)
        ZEBCFG_IPFILTER_Clear(&rec);
    else if constexpr (std::is_same_v<R, ZEBCFG_SNMP12>)
        ZEBCFG_SNMP12_Clear(&rec);
    else
        ZEBCFG_SNMP3_Clear(&rec);
    return value;
}

TEST(NetFilter, ReadingClampsIntoRanges) {
    // The Enable fields differ: in SNMP12 the value 7 is kept, but in SNMP3 a 2 becomes 1. Port
    // 70000 loses 65536 and becomes 4464, which is why it is not clamped to 65535. A port given as
    // text is not converted and falls back to 162. The rows run ReadField while the table is
    // initialised, and the loop only compares.
    const struct {
        const char* what;
        unsigned got;
        unsigned expected;
    } cases[] = {
        {"SNMP12 Enable 7", ReadField(R"({"Enable": 7})", &ZEBCFG_SNMP12::Enable), 7},
        {"SNMP12 Port 70000", ReadField(R"({"Port": 70000})", &ZEBCFG_SNMP12::Port), 4464},  // cut to 16 bits
        {"SNMP12 Port text", ReadField(R"({"Port": "161"})", &ZEBCFG_SNMP12::Port), 162},
        {"SNMP3 Enable 2", ReadField(R"({"Enable": 2})", &ZEBCFG_SNMP3::Enable), 1},
        {"filter Type 2", ReadField(R"({"Type": 2})", &ZEBCFG_IPFILTER::Type), 1},
        {"filter Type 65536", ReadField(R"({"Type": 65536})", &ZEBCFG_IPFILTER::Type), 0},
        {"filter Enable 300", ReadField(R"({"Enable": 300})", &ZEBCFG_IPFILTER::Enable), 1},
        {"filter no Enable", ReadField("{}", &ZEBCFG_IPFILTER::Enable), 1},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, c.got) << c.what;
}

// The fourteen texts of ZEBCFG_SNMP.
const std::vector<std::function<char*&(ZEBCFG_SNMP&)>> kSnmpTexts = {
    [](ZEBCFG_SNMP& s) -> char*& { return s.SNMP12.Domain; },
    [](ZEBCFG_SNMP& s) -> char*& { return s.SNMP12.ReadComm; },
    [](ZEBCFG_SNMP& s) -> char*& { return s.SNMP12.WriteComm; },
    [](ZEBCFG_SNMP& s) -> char*& { return s.SNMP12.CommName; },
    [](ZEBCFG_SNMP& s) -> char*& { return s.SNMP3.ReadName; },
    [](ZEBCFG_SNMP& s) -> char*& { return s.SNMP3.WriteName; },
    [](ZEBCFG_SNMP& s) -> char*& { return s.SNMP3.ReadAuthen.AuthAlgo; },
    [](ZEBCFG_SNMP& s) -> char*& { return s.SNMP3.ReadAuthen.AuthPswd; },
    [](ZEBCFG_SNMP& s) -> char*& { return s.SNMP3.ReadAuthen.KeyAlgo; },
    [](ZEBCFG_SNMP& s) -> char*& { return s.SNMP3.ReadAuthen.KeyPswd; },
    [](ZEBCFG_SNMP& s) -> char*& { return s.SNMP3.WriteAuthen.AuthAlgo; },
    [](ZEBCFG_SNMP& s) -> char*& { return s.SNMP3.WriteAuthen.AuthPswd; },
    [](ZEBCFG_SNMP& s) -> char*& { return s.SNMP3.WriteAuthen.KeyAlgo; },
    [](ZEBCFG_SNMP& s) -> char*& { return s.SNMP3.WriteAuthen.KeyPswd; },
};

TEST(NetFilter, SnmpDeepCopyAndComparison) {
    ZEBCFG_SNMP* src = nullptr;
    ASSERT_TRUE(ZEBCFG_SNMP_Alloc(&src));
    // The fourteen texts get distinct values, s0 to s13, so a copy that mixed up two fields would
    // show in the comparison after src is freed.
    for (std::size_t i = 0; i < kSnmpTexts.size(); ++i)
        CJXString::Clone(&kSnmpTexts[i](*src), ("s" + std::to_string(i)).c_str(), 0);
    src->SNMP12.Port = 161;
    src->SNMP3.WriteAuthen.Flag = 3;

    ZEBCFG_SNMP dst = {};
    // The target already owns a text, so the copy has to replace old content and not just fill an
    // empty record.
    CJXString::Clone(&dst.SNMP3.ReadName, "old", 0);
    ASSERT_TRUE(ZEBCFG_SNMP_Copy(&dst, src));
    EXPECT_TRUE(ZEBCFG_SNMP_Equals(&dst, src));
    for (std::size_t i = 0; i < kSnmpTexts.size(); ++i) EXPECT_NE(kSnmpTexts[i](*src), kSnmpTexts[i](dst)) << i;

    // Any one text differing makes the records differ.
    for (std::size_t i = 0; i < kSnmpTexts.size(); ++i) {
        // Each round starts from a new copy and changes a single text, so a field left out of
        // Equals would be reported by its index in kSnmpTexts.
        ZEBCFG_SNMP other = {};
        ZEBCFG_SNMP_Copy(&other, &dst);
        CJXString::Clone(&kSnmpTexts[i](other), "different", 0);
        EXPECT_FALSE(ZEBCFG_SNMP_Equals(&other, &dst)) << i;
        ZEBCFG_SNMP_Clear(&other);
    }
    ZEBCFG_SNMP other = {};
    ZEBCFG_SNMP_Copy(&other, &dst);
    other.SNMP3.WriteAuthen.Flag = 0;
    EXPECT_FALSE(ZEBCFG_SNMP_Equals(&other, &dst));
    // The changed flag lies in the version 3 part only, so that part must compare unequal while
    // the version 1/2 part still compares equal.
    EXPECT_FALSE(ZEBCFG_SNMP3_Equals(&other.SNMP3, &dst.SNMP3));
    EXPECT_TRUE(ZEBCFG_SNMP12_Equals(&other.SNMP12, &dst.SNMP12));
    ZEBCFG_SNMP_Clear(&other);

    ASSERT_TRUE(ZEBCFG_SNMP_Free(&src));
    for (std::size_t i = 0; i < kSnmpTexts.size(); ++i) EXPECT_EQ("s" + std::to_string(i), Text(kSnmpTexts[i](dst)));

    // Exchangers copied from one another own their texts.
    IZEBConfigSNMP x;
    x.SetConfig(dst);
    IZEBConfigSNMP y(x);
    // KeyPswd of WriteAuthen sits two levels down, so distinct pointers here show that the copy
    // reaches into the nested blocks.
    EXPECT_NE(x.GetConfig().SNMP3.WriteAuthen.KeyPswd, y.GetConfig().SNMP3.WriteAuthen.KeyPswd);
    EXPECT_TRUE(y == dst);
    ZEBCFG_SNMP_Clear(&dst);
}

TEST(NetFilter, FilterDeepCopyAndComparison) {
    ZEBCFG_IPFILTER a = {};
    // Both lists are filled completely, 2 * 64 = 128 texts, and the prefixes b and t keep a copy
    // that swaps the lists from passing.
    for (int i = 0; i < 64; ++i) {
        CJXString::Clone(&a.BannedList[i], ("b" + std::to_string(i)).c_str(), 0);
        CJXString::Clone(&a.TrustedList[i], ("t" + std::to_string(i)).c_str(), 0);
    }
    ZEBCFG_IPFILTER b = {};
    ASSERT_TRUE(ZEBCFG_IPFILTER_Copy(&b, &a));
    EXPECT_TRUE(ZEBCFG_IPFILTER_Equals(&a, &b));
    for (int i = 0; i < 64; ++i) {
        EXPECT_NE(a.BannedList[i], b.BannedList[i]);
        EXPECT_NE(a.TrustedList[i], b.TrustedList[i]);
    }
    // Changing the very last entry makes the comparison run through both lists to the end.
    CJXString::Clone(&b.TrustedList[63], "other", 0);
    EXPECT_FALSE(ZEBCFG_IPFILTER_Equals(&a, &b));
    ZEBCFG_IPFILTER_Clear(&a);
    EXPECT_EQ("b63", Text(b.BannedList[63]));
    EXPECT_EQ("t0", Text(b.TrustedList[0]));
    ZEBCFG_IPFILTER_Clear(&b);
    // Two cleared records are equal again, although their lists differed in the last entry a
    // moment ago.
    EXPECT_TRUE(ZEBCFG_IPFILTER_Equals(&a, &b));

    // The same address in the other list is not the same filter.
    CJXString::Clone(&a.BannedList[0], "10.0.0.1", 0);
    // Each record now holds one address, the same one at the same index, but in opposite lists.
    // Equals has to compare list by list and not the combined set of addresses.
    CJXString::Clone(&b.TrustedList[0], "10.0.0.1", 0);
    EXPECT_FALSE(ZEBCFG_IPFILTER_Equals(&a, &b));
    ZEBCFG_IPFILTER_Clear(&a);
    ZEBCFG_IPFILTER_Clear(&b);
}

TEST(NetFilter, NullAndSamePointerEdges) {
    ZEBCFG_IPFILTER* f = nullptr;
    ZEBCFG_SNMP12* s12 = nullptr;
    ZEBCFG_SNMP3* s3 = nullptr;
    ZEBCFG_SNMP* s = nullptr;
    ASSERT_TRUE(ZEBCFG_IPFILTER_Alloc(&f));
    ASSERT_TRUE(ZEBCFG_SNMP12_Alloc(&s12));
    ASSERT_TRUE(ZEBCFG_SNMP3_Alloc(&s3));
    ASSERT_TRUE(ZEBCFG_SNMP_Alloc(&s));
    // The filter and the SNMP record each get one text, so the self-copies in the table have
    // something to lose. A copy that cleared its target first would destroy its own source.
    CJXString::Clone(&f->TrustedList[7], "t7", 0);
    CJXString::Clone(&s->SNMP3.ReadAuthen.KeyPswd, "k", 0);
    // These four stay null and are passed by address, which is different from passing a null
    // argument: Free accepts a pointer to a null pointer and returns true, but refuses null
    // itself.
    ZEBCFG_IPFILTER* nf = nullptr;
    ZEBCFG_SNMP12* n12 = nullptr;
    ZEBCFG_SNMP3* n3 = nullptr;
    ZEBCFG_SNMP* ns = nullptr;

    const struct {
        const char* call;
        bool result;
        bool expected;
    } cases[] = {
        {"IPFILTER_Alloc(null)", ZEBCFG_IPFILTER_Alloc(nullptr), false},
        {"IPFILTER_Free(null)", ZEBCFG_IPFILTER_Free(nullptr), false},
        {"IPFILTER_Free(&null)", ZEBCFG_IPFILTER_Free(&nf), true},
        {"IPFILTER_Clear(null)", ZEBCFG_IPFILTER_Clear(nullptr), false},
        {"IPFILTER_Copy(null, null)", ZEBCFG_IPFILTER_Copy(nullptr, nullptr), true},
        {"IPFILTER_Copy(f, null)", ZEBCFG_IPFILTER_Copy(f, nullptr), false},
        {"IPFILTER_Copy(null, f)", ZEBCFG_IPFILTER_Copy(nullptr, f), false},
        {"IPFILTER_Copy(f, f)", ZEBCFG_IPFILTER_Copy(f, f), true},
        {"IPFILTER_Equals(null, null)", ZEBCFG_IPFILTER_Equals(nullptr, nullptr), true},
        {"IPFILTER_Equals(f, null)", ZEBCFG_IPFILTER_Equals(f, nullptr), false},
        {"SNMP12_Alloc(null)", ZEBCFG_SNMP12_Alloc(nullptr), false},
        {"SNMP12_Free(null)", ZEBCFG_SNMP12_Free(nullptr), false},
        {"SNMP12_Free(&null)", ZEBCFG_SNMP12_Free(&n12), true},
        {"SNMP12_Clear(null)", ZEBCFG_SNMP12_Clear(nullptr), false},
        {"SNMP12_Copy(null, null)", ZEBCFG_SNMP12_Copy(nullptr, nullptr), true},
        {"SNMP12_Copy(s12, null)", ZEBCFG_SNMP12_Copy(s12, nullptr), false},
        {"SNMP12_Copy(s12, s12)", ZEBCFG_SNMP12_Copy(s12, s12), true},
        {"SNMP12_Equals(null, s12)", ZEBCFG_SNMP12_Equals(nullptr, s12), false},
        {"SNMP3_Alloc(null)", ZEBCFG_SNMP3_Alloc(nullptr), false},
        {"SNMP3_Free(null)", ZEBCFG_SNMP3_Free(nullptr), false},
        {"SNMP3_Free(&null)", ZEBCFG_SNMP3_Free(&n3), true},
        {"SNMP3_Clear(null)", ZEBCFG_SNMP3_Clear(nullptr), false},
        {"SNMP3_Copy(null, null)", ZEBCFG_SNMP3_Copy(nullptr, nullptr), true},
        {"SNMP3_Copy(null, s3)", ZEBCFG_SNMP3_Copy(nullptr, s3), false},
        {"SNMP3_Copy(s3, s3)", ZEBCFG_SNMP3_Copy(s3, s3), true},
        {"SNMP3_Equals(null, null)", ZEBCFG_SNMP3_Equals(nullptr, nullptr), true},
        {"SNMP_Alloc(null)", ZEBCFG_SNMP_Alloc(nullptr), false},
        {"SNMP_Free(null)", ZEBCFG_SNMP_Free(nullptr), false},
        {"SNMP_Free(&null)", ZEBCFG_SNMP_Free(&ns), true},
        {"SNMP_Clear(null)", ZEBCFG_SNMP_Clear(nullptr), false},
        {"SNMP_Copy(null, null)", ZEBCFG_SNMP_Copy(nullptr, nullptr), true},
        {"SNMP_Copy(s, null)", ZEBCFG_SNMP_Copy(s, nullptr), false},
        {"SNMP_Copy(null, s)", ZEBCFG_SNMP_Copy(nullptr, s), false},
        {"SNMP_Copy(s, s)", ZEBCFG_SNMP_Copy(s, s), true},
        {"SNMP_Equals(null, null)", ZEBCFG_SNMP_Equals(nullptr, nullptr), true},
        {"SNMP_Equals(s, null)", ZEBCFG_SNMP_Equals(s, nullptr), false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, c.result) << c.call;

    // The self-copies ran while the table was built, so these two texts must still be there before
    // the records are freed.
    EXPECT_EQ("t7", Text(f->TrustedList[7]));
    EXPECT_EQ("k", Text(s->SNMP3.ReadAuthen.KeyPswd));
    EXPECT_TRUE(ZEBCFG_IPFILTER_Free(&f));
    EXPECT_TRUE(ZEBCFG_SNMP12_Free(&s12));
    EXPECT_TRUE(ZEBCFG_SNMP3_Free(&s3));
    EXPECT_TRUE(ZEBCFG_SNMP_Free(&s));
    EXPECT_EQ(nullptr, f);
    EXPECT_EQ(nullptr, s);
}

TEST(NetFilter, ChecksPassClearedRecordsAndPrintNoSecrets) {
    CommunitiesRestored restore;
    // The default communities contain the word "secret" as well, so the search at the end also
    // covers texts that come in through a reset.
    ASSERT_TRUE(ZEBCFG_SNMP_SetDefaultCommunities("rd-secret", "wr-secret"));
    zebtest::PrintCapture capture;
    ZEBCFG_IPFILTER f = {};
    ZEBCFG_SNMP s = {};
    Json::Value j;
    IZEBConfigIPFilter::Exchange(j, &f, 2, nullptr);
    IZEBConfigSNMP::Exchange(j, &s, 2, nullptr);
    EXPECT_EQ("", capture.Text());

    s.SNMP3.Enable = 2;
    f.Type = 2;
    CJXString::Clone(&s.SNMP3.WriteAuthen.KeyPswd, "key-secret", 0);
    CJXString::Clone(&s.SNMP12.WriteComm, "comm-secret", 0);
    // The first pass, mode 2, meets the two bad values and prints two lines. The writes, the read
    // and the reset that follow must print nothing. By the last write the reset has put the
    // community texts into the record, so they pass through the exchanger as well.
    for (int mode : {2, 0, 1, 3, 0}) {
        Json::Value k;
        IZEBConfigSNMP::Exchange(k, &s, mode, nullptr);
        IZEBConfigIPFilter::Exchange(k, &f, mode, nullptr);
    }
    // SNMP runs before the filter in each pass, so its Enable line comes first. A line printed by
    // one of the other modes would break this exact match.
    EXPECT_EQ("validity failed in Enable\nvalidity failed in Type\n", capture.Text());
    EXPECT_EQ(std::string::npos, capture.Text().find("secret"));
    ZEBCFG_SNMP_Clear(&s);
    ZEBCFG_IPFILTER_Clear(&f);
}

TEST(NetFilter, DefaultCommunitiesAreASetting) {
    CommunitiesRestored restore;
    {
        // The caller's buffers may go once the call returns.
        auto read = std::make_unique<std::string>("r3adc0mm");
        auto write = std::make_unique<std::string>("wr1tec0mm");
        // The setter has to take its own copy: both strings are altered right after the call and
        // destroyed at the end of the block, before the first reset uses the pair.
        ASSERT_TRUE(ZEBCFG_SNMP_SetDefaultCommunities(read->c_str(), write->c_str()));
        (*read)[0] = 'X';
        (*write)[0] = 'X';
    }
    ZEBCFG_SNMP rec = {};
    Json::Value j;
    IZEBConfigSNMP::Exchange(j, &rec, 3, nullptr);
    Json::Value expected = Parse(kSnmpReset);
    // The read community fills three places, ReadComm, CommName and the version 3 ReadName. The
    // write community fills two, WriteComm and WriteName.
    expected["SNMP12"]["ReadComm"] = expected["SNMP12"]["CommName"] = expected["SNMP3"]["ReadName"] = "r3adc0mm";
    expected["SNMP12"]["WriteComm"] = expected["SNMP3"]["WriteName"] = "wr1tec0mm";
    EXPECT_EQ(zebtest::Compact(expected), zebtest::Compact(Written(rec)));

    // A default record wins, also where its texts are empty.
    ZEBCFG_SNMP def = {};
    CJXString::Clone(&def.SNMP12.ReadComm, "mine", 0);
    IZEBConfigSNMP::Exchange(j, &rec, 3, &def);
    EXPECT_EQ("mine", Text(rec.SNMP12.ReadComm));
    // An empty text in a default record counts as the chosen value, so the communities set above
    // are not used to fill the gap. The overload for the version 3 part follows the same rule just
    // below.
    EXPECT_TRUE(CJXString::IsEmpty(rec.SNMP12.CommName));
    EXPECT_TRUE(CJXString::IsEmpty(rec.SNMP3.WriteName));
    ZEBCFG_SNMP3 def3 = {};
    IZEBConfigSNMP::Exchange(j, &rec.SNMP3, 3, &def3);
    EXPECT_TRUE(CJXString::IsEmpty(rec.SNMP3.ReadName));

    // Refused: one text missing, or one too long; nothing changes.
    const std::string longest(255, 'a');
    // The limit is 255 characters: 256 is refused here, and the text of 255 is accepted further
    // down.
    const std::string tooLong(256, 'a');
    EXPECT_FALSE(ZEBCFG_SNMP_SetDefaultCommunities("x", nullptr));
    EXPECT_FALSE(ZEBCFG_SNMP_SetDefaultCommunities(nullptr, "x"));
    EXPECT_FALSE(ZEBCFG_SNMP_SetDefaultCommunities(tooLong.c_str(), "x"));
    EXPECT_FALSE(ZEBCFG_SNMP_SetDefaultCommunities("x", tooLong.c_str()));
    // ReadComm was "mine" and WriteName empty before this reset, so the earlier pair can appear
    // only if the four refused calls left it whole, including the calls where one of the two texts
    // was acceptable.
    IZEBConfigSNMP::Exchange(j, &rec, 3, nullptr);
    EXPECT_EQ("r3adc0mm", Text(rec.SNMP12.ReadComm));
    EXPECT_EQ("wr1tec0mm", Text(rec.SNMP3.WriteName));

    // An empty text is a valid setting, unlike null beside a text. It means there is no default
    // for that side, and the write below then leaves out the member.
    EXPECT_TRUE(ZEBCFG_SNMP_SetDefaultCommunities(longest.c_str(), ""));
    IZEBConfigSNMP::Exchange(j, &rec.SNMP12, 3, nullptr);
    EXPECT_EQ(longest, Text(rec.SNMP12.CommName));
    Json::Value w12;
    IZEBConfigSNMP::Exchange(w12, &rec.SNMP12, 0, nullptr);
    EXPECT_FALSE(w12.isMember("WriteComm"));  // no default write community

    // Two nulls bring the built-in pair back.
    EXPECT_TRUE(ZEBCFG_SNMP_SetDefaultCommunities(nullptr, nullptr));
    IZEBConfigSNMP::Exchange(j, &rec, 3, nullptr);
    EXPECT_JSON_EQ(kSnmpReset, Written(rec));
    ZEBCFG_SNMP_Clear(&rec);
    ZEBCFG_SNMP_Clear(&def);
}

// One thread keeps switching the pair while this one resets a record and looks at what it got. A
// reset has to take both communities from the same setting; "oddread" together with "evenwrite"
// would mean it saw half of a change.
TEST(NetFilter, DefaultCommunitiesChangeWhileRecordsReset) {
    CommunitiesRestored restore;
    std::atomic<bool> done{false};
    std::thread setter([&done] {
        for (int i = 0; i < 20000; ++i)
            ZEBCFG_SNMP_SetDefaultCommunities(i % 2 ? "oddread" : "evenread", i % 2 ? "oddwrite" : "evenwrite");
        // Raised only after the last change, so the reading loop keeps running for as long as the
        // pair is being switched. The flag is atomic because both threads use it without a lock.
        done = true;
    });
    int mixed = 0;
    int rounds = 0;
    ZEBCFG_SNMP12 rec = {};
    Json::Value j;
    // The minimum of 100 rounds keeps the test meaningful when the setter finishes before this
    // loop has really started.
    while (!done || rounds < 100) {
        IZEBConfigSNMP::Exchange(j, &rec, 3, nullptr);
        const std::string read = Text(rec.ReadComm), write = Text(rec.WriteComm), name = Text(rec.CommName);
        // The built-in pair is allowed too, because the first resets may run before the setter's
        // first call.
        const bool one = (read == "tovsek" && write == "mendora") || (read == "oddread" && write == "oddwrite") ||
                         (read == "evenread" && write == "evenwrite");
        // CommName takes the same text as ReadComm, so a difference between them is also a mixed
        // result. Counting gives one failure with a total instead of a message for each round.
        if (!one || name != read) ++mixed;
        ++rounds;
    }
    // A std::thread that is still joinable when destroyed ends the program, so the join comes
    // before the scope ends. It also guarantees that the built-in pair is restored only after the
    // last change by the setter.
    setter.join();
    EXPECT_EQ(0, mixed);
    ZEBCFG_SNMP12_Clear(&rec);
}

}  // namespace
