// SPDX-License-Identifier: MIT
// Disk groups, physical disks, disks and storage.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "ZEBConfig.h"
#include "support.h"

using zebtest::Parse;

namespace {

// Tests the disk group, physical disk, disk and storage records in their passage to and from JSON,
// and the ownership of the memory behind them. Exchange clamps what it reads, fills gaps from a
// default record or built-in values, writes the record back, checks it or resets it, depending on
// its mode. Group masks, URI texts and disk names live on the heap, so a copy must get its own,
// and a record declared on the stack still needs its Clear call once it holds some. Exchanger
// objects hold one such record and copy it deeply when they are assigned or constructed from
// another.
TEST(StorageRecords, StorageResetReadAndCheck) {
    IZEBConfigStorage storage;
    Json::Value j;
    storage.Exchange(j, 3, nullptr);
    storage.Exchange(j, 0, nullptr);
    EXPECT_JSON_EQ(R"({"flag": 7, "quotamode": 0, "AutodelDay": 1, "FaceSlot": 0, "SataNum": 16, "NasNum": 0,
        "EsataNum": 0, "SlotNum": 32, "GroupNum": 16})", j);

    // Each input is read into a fresh record without a default record and
    // written back whole.
    struct Case {
        const char* in;
        const char* out;
    };
    // In the first row each number exceeds its limit and stops there, such as SataNum 20 at 16 and
    // NasNum 9 at 8, while absent keys take built-in values such as flag 7. In the third, flag
    // 65536 keeps 16 bits and becomes 0, AutodelDay 257 keeps 8 bits and becomes 1, and the text
    // "8" is not converted, so GroupNum falls back to 16.
    static const Case kCases[] = {
        {R"({"SataNum": 20, "NasNum": 9, "EsataNum": 3, "SlotNum": 33, "GroupNum": 40})",
         R"({"flag": 7, "quotamode": 0, "AutodelDay": 1, "FaceSlot": 0, "SataNum": 16, "NasNum": 8,
             "EsataNum": 2, "SlotNum": 32, "GroupNum": 32})"},
        {R"({"flag": 65535, "quotamode": 7, "AutodelDay": 0, "FaceSlot": 255})",
         R"({"flag": 32768, "quotamode": 3, "AutodelDay": 0, "FaceSlot": 255, "SataNum": 16, "NasNum": 0,
             "EsataNum": 0, "SlotNum": 32, "GroupNum": 16})"},
        // u16 and u8 readings keep only their low bits before clamping.
        {R"({"flag": 65536, "AutodelDay": 257, "SataNum": -1, "GroupNum": "8"})",
         R"({"flag": 0, "quotamode": 0, "AutodelDay": 1, "FaceSlot": 0, "SataNum": 16, "NasNum": 0,
             "EsataNum": 0, "SlotNum": 32, "GroupNum": 16})"},
    };
    for (const Case& c : kCases) {
        // The record starts at zero, so a 16 or 32 in the output must come from the reading and
        // not from earlier contents.
        ZEBCFG_STORAGE rec = {};
        Json::Value in = Parse(c.in);
        IZEBConfigStorage::Exchange(in, &rec, 1, nullptr);
        Json::Value out;
        IZEBConfigStorage::Exchange(out, &rec, 0, nullptr);
        EXPECT_JSON_EQ(c.out, out) << c.in;
    }

    // With a default record the built-in values no longer apply: SataNum becomes 4, and AutodelDay
    // becomes the 0 of this record where the built-in value would be 1.
    ZEBCFG_STORAGE def = {};
    def.SataNum = 4;
    def.flag = 1;
    ZEBCFG_STORAGE rec = {};
    Json::Value empty(Json::objectValue);
    IZEBConfigStorage::Exchange(empty, &rec, 1, &def);
    EXPECT_TRUE(ZEBCFG_STORAGE_Equals(&rec, &def));
    // Filling the record from defaults adds no keys to the JSON that was read.
    EXPECT_JSON_EQ("{}", empty);

    zebtest::PrintCapture capture;
    // Both values are one past their limits of 32768 and 2. The printed lines follow the order of
    // the fields in the record.
    rec.flag = 32769;
    rec.EsataNum = 3;
    IZEBConfigStorage::Exchange(empty, &rec, 2, nullptr);
    EXPECT_EQ("validity failed in flag\nvalidity failed in EsataNum\n", capture.Text());
}

TEST(StorageRecords, ClearedRecordsPassTheCheck) {
    zebtest::PrintCapture capture;
    Json::Value j;
    // Zeroed records differ from reset ones: a reset storage has SataNum 16, this one has 0. The
    // check must accept 0 in the fields it tests.
    ZEBCFG_HDDGROUP g = {};
    ZEBCFG_HDDPHY p = {};
    ZEBCFG_HDD h = {};
    ZEBCFG_STORAGE s = {};
    IZEBConfigHDDGroup::Exchange(j, &g, 2, nullptr);
    IZEBConfigHDDPhy::Exchange(j, &p, 2, nullptr);
    IZEBConfigHDD::Exchange(j, &h, 2, nullptr);
    IZEBConfigStorage::Exchange(j, &s, 2, nullptr);
    EXPECT_EQ("", capture.Text());
}

TEST(StorageRecords, GroupMaskLivesInTheGroupsObject) {
    ZEBCFG_HDDGROUP* g = nullptr;
    ASSERT_TRUE(ZEBCFG_HDDGROUP_Alloc(&g));
    // Alloc prepares the mask as well as the record: four words of 32 bits, which is why mask[0]
    // can be written below without any sizing.
    ASSERT_EQ(4u, g->BitMask.num);  // 128 bits
    g->IDGroup = 1;
    g->HDDMask = 3;
    g->BitMask.mask[0] = 255;
    Json::Value j;
    IZEBConfigHDDGroup::Exchange(j, g, 0, nullptr);
    // The count and the words stand beside the group's own keys; there is no nested object for
    // BitMask.
    EXPECT_JSON_EQ(R"({"IDGroup": 1, "Quota": 0, "HDDMask": 3, "num": 4, "mask": [255, 0, 0, 0]})", j);

    // Quota 3 stops at its limit of 2. The count of 2 shrinks the mask from four words, and the
    // third array element, 7, is not read.
    j = Parse(R"({"IDGroup": 2, "Quota": 3, "HDDMask": 4294967295, "num": 2, "mask": [9, 8, 7]})");
    IZEBConfigHDDGroup::Exchange(j, g, 1, nullptr);
    EXPECT_EQ(2, g->IDGroup);
    EXPECT_EQ(2, g->Quota);
    EXPECT_EQ(0xFFFFFFFFu, g->HDDMask);
    ASSERT_EQ(2u, g->BitMask.num);
    EXPECT_EQ(8u, g->BitMask.mask[1]);

    // An exchanger's group starts without words; "num" missing gives 4, or
    // the default record's count and words.
    IZEBConfigHDDGroup held;
    EXPECT_EQ(0u, held.GetConfig().BitMask.num);
    j = Parse(R"({"IDGroup": 5})");
    held.Exchange(j, 1, nullptr);
    EXPECT_EQ(4u, held.GetConfig().BitMask.num);
    // Without a count the array is padded to the four words used, but no "num" key is added.
    EXPECT_JSON_EQ(R"({"IDGroup": 5, "mask": [null, null, null, null]})", j);
    j = Parse("{}");
    held.Exchange(j, 1, g);
    EXPECT_EQ(2, held.GetConfig().IDGroup);
    // The equality covers the mask too: the two words 9 and 8 came from the default record,
    // replacing the four zero words read before.
    EXPECT_TRUE(held == *g);

    zebtest::PrintCapture capture;
    g->Quota = 3;
    IZEBConfigHDDGroup::Exchange(j, g, 2, nullptr);
    EXPECT_EQ("validity failed in Quota\n", capture.Text());
    EXPECT_TRUE(ZEBCFG_HDDGROUP_Free(&g));
    EXPECT_EQ(nullptr, g);
}

TEST(StorageRecords, LargestGroupMaskReadIsBounded) {
    // Whatever count a client sends, a read sizes the mask to at most 32768
    // words and walks only those, however long the "mask" array is.
    Json::Value long_list(Json::arrayValue);
    // Storing the index as the value lets the last accepted word be recognised: word 32767 must
    // hold 32767.
    for (unsigned i = 0; i < 40000; ++i) long_list.append(i);
    Json::Value j = Parse(R"({"num": 4294967295})");
    j["mask"] = long_list;
    ZEBCFG_HDDGROUP g = {};
    // A steady clock is unaffected by changes to the system time. The bound of two seconds catches
    // a loop that follows the requested count of over four billion.
    const auto start = std::chrono::steady_clock::now();
    IZEBConfigHDDGroup::Exchange(j, &g, 1, nullptr);
    const auto spent = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(32768u, g.BitMask.num);
    EXPECT_EQ(32767u, g.BitMask.mask[32767]);
    // The surplus 7232 elements are ignored, not cut off.
    EXPECT_EQ(40000u, j["mask"].size());
    EXPECT_LT(spent, std::chrono::seconds(2));

    // The same count without words in the JSON: the array grows to the count, no further.
    j = Parse(R"({"num": 32768})");
    IZEBConfigHDDGroup::Exchange(j, &g, 1, nullptr);
    EXPECT_EQ(32768u, j["mask"].size());
    // The same record is read again, so this word must drop from 32767 to 0; words left from the
    // previous mask would show here.
    EXPECT_EQ(0u, g.BitMask.mask[32767]);
    // The record is on the stack but its words are not, so they have to be released explicitly.
    ZEBCFG_HDDGROUP_Clear(&g);
}

TEST(StorageRecords, AnyJsonShapeIsAnswered) {
    ZEBCFG_HDDGROUP g = {};
    ZEBCFG_HDDPHY p = {};
    for (const char* shape : {"null", "7", "[1]", R"({"num": "4", "mask": {}})", R"({"num": 2, "mask": 3})",
                              R"({"uri": [], "Space": {}})", R"({"Space": [[], "x", 1]})"}) {
        // The modes share g and p across shapes, so each call also has to cope with whatever the
        // previous one left in the record.
        for (int mode = 0; mode <= 3; ++mode) {
            // Fresh copies are parsed for each call because Exchange may change the JSON it is
            // given, and a repaired shape would no longer test anything. JsonCpp throws when a
            // value is indexed as the wrong type, which Exchange has to prevent.
            Json::Value a = Parse(shape), b = Parse(shape);
            EXPECT_NO_THROW(IZEBConfigHDDGroup::Exchange(a, &g, mode, nullptr)) << shape << " " << mode;
            EXPECT_NO_THROW(IZEBConfigHDDPhy::Exchange(b, &p, mode, nullptr)) << shape << " " << mode;
        }
    }
    ZEBCFG_HDDGROUP_Clear(&g);
    ZEBCFG_HDDPHY_Clear(&p);
}

TEST(StorageRecords, PhysicalDiskKeepsItsUriMember) {
    ZEBCFG_HDDPHY* p = nullptr;
    ASSERT_TRUE(ZEBCFG_HDDPHY_Alloc(&p));
    Json::Value j;
    IZEBConfigHDDPhy::Exchange(j, p, 0, nullptr);
    // Texts that are null get no key at all, so an empty URI shows just its ID.
    EXPECT_JSON_EQ(R"({"uri": {"ID": 0}, "SlotID": 0, "SlotType": 0, "Mode": 0, "Flag": 0, "Space": [0, 0]})", j);

    // The wide value splits into a low half of 2 and a high half of 1, written as [2, 1].
    p->Space = (u64(1) << 32) | 2;
    p->SlotType = 3;
    CJXString::Clone(&p->uri.protocol, "nfs", 0);
    CJXString::Clone(&p->uri.uri, "nfs://10.0.0.9/rec", 0);
    CJXString::Clone(&p->uri.password, "pw", 0);
    j = Json::Value();
    IZEBConfigHDDPhy::Exchange(j, p, 0, nullptr);
    EXPECT_JSON_EQ(R"({"uri": {"ID": 0, "protocol": "nfs", "uri": "nfs://10.0.0.9/rec", "password": "pw"},
        "SlotID": 0, "SlotType": 3, "Mode": 0, "Flag": 0, "Space": [2, 1]})", j);

    // A "uri" that is no object is read as an empty one: the texts stay.
    j = Parse(R"({"uri": [1], "SlotID": 300, "Space": [5], "Flag": -1})");
    IZEBConfigHDDPhy::Exchange(j, p, 1, nullptr);
    // SlotID has no limit besides its width: 300 keeps its low 8 bits and becomes 44.
    EXPECT_EQ(44, p->SlotID);
    EXPECT_EQ(255, p->Flag);
    // The missing high half counts as 0, so the old value of 1 there does not survive.
    EXPECT_EQ(5u, p->Space);
    EXPECT_STREQ("nfs://10.0.0.9/rec", p->uri.uri);
    EXPECT_JSON_EQ(R"({"uri": {}, "SlotID": 300, "Space": [5, null], "Flag": -1})", j);

    ZEBCFG_HDDPHY def = {};
    def.uri.ID = 12;
    def.Space = 99;
    // A reset differs from a read in what it does to the texts: the default record has none, so
    // the old password must disappear and not stay as it did above.
    IZEBConfigHDDPhy::Exchange(j, p, 3, &def);
    EXPECT_TRUE(ZEBCFG_HDDPHY_Equals(p, &def));
    EXPECT_EQ(nullptr, p->uri.password);
    EXPECT_TRUE(ZEBCFG_HDDPHY_Free(&p));  // the URI's texts go with it
    EXPECT_EQ(nullptr, p);
}

TEST(StorageRecords, DiskExchangerAssignsAndComparesDisks) {
    ZEBCFG_HDD* rec = nullptr;
    ASSERT_TRUE(ZEBCFG_HDD_Alloc(&rec));
    // ID 300 is clamped to 255 and not cut to 44, unlike SlotID of a physical disk. Mode 11 stops
    // at 10.
    Json::Value j = Parse(R"({"ID": 300, "Mode": 11, "Mask": 6, "Group": 4294967295, "aliasname": "Disk A"})");
    IZEBConfigHDD::Exchange(j, rec, 1, nullptr);
    Json::Value w;
    IZEBConfigHDD::Exchange(w, rec, 0, nullptr);
    EXPECT_JSON_EQ(R"({"ID": 255, "Mode": 10, "Mask": 6, "Group": 4294967295, "aliasname": "Disk A"})", w);

    IZEBConfigHDD a;
    a.SetConfig(*rec);
    EXPECT_TRUE(a == *rec);
    // This compares the pointers, not the characters: SetConfig must have cloned the name.
    // Clearing the source next would otherwise leave the exchanger with a dangling pointer.
    EXPECT_NE(rec->aliasname, a.GetConfig().aliasname);
    ZEBCFG_HDD_Clear(rec);
    EXPECT_STREQ("Disk A", a.GetConfig().aliasname);
    EXPECT_FALSE(a == *rec);

    IZEBConfigHDD b;
    EXPECT_TRUE(b == b);
    EXPECT_FALSE(b == a);
    b = a;
    EXPECT_TRUE(b == a);
    EXPECT_NE(a.GetConfig().aliasname, b.GetConfig().aliasname);
    // Self-assignment is the case where releasing the old name before copying would destroy the
    // source.
    IZEBConfigHDD& same = b;
    b = same;  // onto itself: the name stays
    EXPECT_STREQ("Disk A", b.GetConfig().aliasname);
    IZEBConfigHDD c(a);
    CJXString::Clone(&c.GetConfig().aliasname, "Disk B", 0);
    EXPECT_FALSE(c == a);
    // The name in b must outlive the object it was assigned from.
    a.Release();
    EXPECT_STREQ("Disk A", b.GetConfig().aliasname);
    EXPECT_TRUE(ZEBCFG_HDD_Free(&rec));
}

TEST(StorageRecords, CopiesOwnTheirMasksAndTexts) {
    ZEBCFG_HDDGROUP* g = nullptr;
    ASSERT_TRUE(ZEBCFG_HDDGROUP_Alloc(&g));
    // The highest bit of the last word, bit 127 of 128, shows that the copy reaches the end of the
    // mask.
    g->BitMask.mask[3] = 0x80000000u;
    ZEBCFG_HDDGROUP copy = {};
    ASSERT_TRUE(ZEBCFG_HDDGROUP_Copy(&copy, g));
    EXPECT_TRUE(ZEBCFG_HDDGROUP_Equals(&copy, g));
    EXPECT_NE(copy.BitMask.mask, g->BitMask.mask);
    copy.BitMask.mask[3] = 1;
    EXPECT_FALSE(ZEBCFG_HDDGROUP_Equals(&copy, g));
    // Copying onto itself must succeed without releasing the words it is about to read. The value
    // checked next also proves that changing the copy did not reach the original.
    EXPECT_TRUE(ZEBCFG_HDDGROUP_Copy(g, g));  // onto itself
    EXPECT_EQ(0x80000000u, g->BitMask.mask[3]);
    ZEBCFG_HDDGROUP_Free(&g);
    EXPECT_EQ(1u, copy.BitMask.mask[3]);

    IZEBConfigHDDGroup e1;
    e1.SetConfig(copy);
    IZEBConfigHDDGroup e2(e1);
    EXPECT_NE(e1.GetConfig().BitMask.mask, e2.GetConfig().BitMask.mask);
    // Clearing the source drops its words and its count, while both exchangers keep theirs.
    ZEBCFG_HDDGROUP_Clear(&copy);
    EXPECT_EQ(0u, copy.BitMask.num);
    EXPECT_TRUE(e2 == e1);

    ZEBCFG_HDDPHY p = {};
    CJXString::Clone(&p.uri.username, "admin", 0);
    ZEBCFG_HDDPHY q = {};
    ZEBCFG_HDDPHY_Copy(&q, &p);
    EXPECT_NE(p.uri.username, q.uri.username);
    // Only this text separates the two records, so the comparison must tell a null text from a set
    // one.
    CJXString::Clone(&q.uri.password, "x", 0);
    EXPECT_FALSE(ZEBCFG_HDDPHY_Equals(&p, &q));
    ZEBCFG_HDDPHY_Clear(&p);
    EXPECT_STREQ("admin", q.uri.username);
    ZEBCFG_HDDPHY_Clear(&q);
}

TEST(StorageRecords, DiskInformationIsClearedWithItsDisk) {
    ZEBINFO_HDD* info = nullptr;
    ASSERT_TRUE(ZEBINFO_HDD_Alloc(&info));
    info->Status = 2;
    // The cast widens before the shift; shifting a plain int by 40 would be undefined.
    info->Capacity = u64(4) << 40;
    info->FreeSpace = 1;
    info->hdd.ID = 7;
    CJXString::Clone(&info->hdd.aliasname, "Disk 7", 0);
    EXPECT_TRUE(ZEBINFO_HDD_Clear(info));
    const ZEBINFO_HDD zero = {};
    // The byte comparison includes the name pointer, so Clear must set it to null as well as
    // release the text.
    EXPECT_EQ(0, std::memcmp(&zero, info, sizeof zero));
    // A new name is attached so that Free has owned memory to release inside the embedded disk
    // record.
    CJXString::Clone(&info->hdd.aliasname, "Disk 8", 0);
    EXPECT_TRUE(ZEBINFO_HDD_Free(&info));  // the name goes with it
    EXPECT_EQ(nullptr, info);
}

TEST(StorageRecords, NullAndSamePointerEdges) {
    ZEBCFG_HDDGROUP g = {};
    ZEBCFG_HDDPHY p = {};
    ZEBCFG_HDD h = {};
    ZEBCFG_STORAGE s = {};
    // These two stay null and are passed by address. Free reports success for a pointer that is
    // null, but failure when the address itself is null.
    ZEBINFO_HDD* pi = nullptr;
    ZEBCFG_HDD* ph = nullptr;
    struct Case {
        const char* call;
        bool result;
        bool expected;
    };
    // The calls run during initialisation of the table. Zeroed records make the self-copies cover
    // records without any words or texts.
    const Case kCases[] = {
        {"HDDGROUP_Copy(null, null)", ZEBCFG_HDDGROUP_Copy(nullptr, nullptr), false},
        {"HDDPHY_Copy(null, null)", ZEBCFG_HDDPHY_Copy(nullptr, nullptr), false},
        {"HDD_Copy(null, null)", ZEBCFG_HDD_Copy(nullptr, nullptr), false},
        {"STORAGE_Copy(null, null)", ZEBCFG_STORAGE_Copy(nullptr, nullptr), false},
        {"HDDGROUP_Copy(g, g)", ZEBCFG_HDDGROUP_Copy(&g, &g), true},
        {"HDDPHY_Copy(p, p)", ZEBCFG_HDDPHY_Copy(&p, &p), true},
        {"HDD_Copy(h, h)", ZEBCFG_HDD_Copy(&h, &h), true},
        {"STORAGE_Copy(s, s)", ZEBCFG_STORAGE_Copy(&s, &s), true},
        {"HDD_Copy(h, null)", ZEBCFG_HDD_Copy(&h, nullptr), false},
        {"HDDPHY_Copy(null, p)", ZEBCFG_HDDPHY_Copy(nullptr, &p), false},
        {"HDDGROUP_Equals(null, null)", ZEBCFG_HDDGROUP_Equals(nullptr, nullptr), true},
        {"HDDPHY_Equals(null, null)", ZEBCFG_HDDPHY_Equals(nullptr, nullptr), true},
        {"HDD_Equals(null, null)", ZEBCFG_HDD_Equals(nullptr, nullptr), true},
        {"STORAGE_Equals(null, null)", ZEBCFG_STORAGE_Equals(nullptr, nullptr), true},
        {"HDDGROUP_Equals(g, null)", ZEBCFG_HDDGROUP_Equals(&g, nullptr), false},
        {"STORAGE_Equals(null, s)", ZEBCFG_STORAGE_Equals(nullptr, &s), false},
        {"HDDGROUP_Alloc(null)", ZEBCFG_HDDGROUP_Alloc(nullptr), false},
        {"INFO_HDD_Alloc(null)", ZEBINFO_HDD_Alloc(nullptr), false},
        {"HDDPHY_Clear(null)", ZEBCFG_HDDPHY_Clear(nullptr), false},
        {"INFO_HDD_Clear(null)", ZEBINFO_HDD_Clear(nullptr), false},
        {"STORAGE_Free(null)", ZEBCFG_STORAGE_Free(nullptr), false},
        {"INFO_HDD_Free(null)", ZEBINFO_HDD_Free(nullptr), false},
        {"INFO_HDD_Free(&null)", ZEBINFO_HDD_Free(&pi), true},
        {"HDD_Free(&null)", ZEBCFG_HDD_Free(&ph), true},
    };
    for (const Case& k : kCases) EXPECT_EQ(k.expected, k.result) << k.call;
}

}  // namespace
