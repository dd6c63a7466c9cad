// SPDX-License-Identifier: MIT
// Mail, file upload, cloud and network schedule records.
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

// Exercises the mail, file upload, cloud and network schedule records through Exchange, whose
// number picks writing (0), reading (1), checking (2) or resetting (3). The mail record gets the
// most attention because its three receivers are a fixed array in memory but a list of objects in
// JSON, and reading can reshape that list. The helper here fills the three slots with cloned
// strings, so bare records it has filled are cleared at the end of their test. The schedule
// differs from the rest: it travels as a single text and is neither checked nor given built-in
// values.
void SetReceivers(ZEBCFG_EMAIL& mail, const char* a, const char* b, const char* c) {
    CJXString::Clone(&mail.Receivers[0], a, 0);
    CJXString::Clone(&mail.Receivers[1], b, 0);
    CJXString::Clone(&mail.Receivers[2], c, 0);
}

TEST(NetUpload, ResetFormsWithoutDefaults) {
    // Unlike the other texts, SMTP, Titie and the FTP Domain have built-in contents. A missing
    // text normally leaves no member, but an empty receiver still takes its place in the list as
    // null, so positions are kept.
    EXPECT_EQ(Compact(Parse(R"({"Enable": 1, "SSlEnable": 1, "SMTP": "MailServer", "Port": 25, "Titie": "ALARM",
                                "Receivers": [null, null, null]})")),
              ResetThenWrite<IZEBConfigEmail>());
    EXPECT_EQ(Compact(Parse(R"({"Enable": 0, "Type": 0, "FileLen": 0, "Port": 3000, "Anonymous": 0,
                                "Domain": "Record FTP"})")),
              ResetThenWrite<IZEBConfigFTP>());
    EXPECT_EQ(Compact(Parse(R"({"Enable": 0})")), ResetThenWrite<IZEBConfigCloud>());

    // The reset leaves the receivers without text, even when they held some,
    // and builds the three elements already.
    ZEBCFG_EMAIL mail = {};
    SetReceivers(mail, "a", "b", "c");
    Json::Value j;
    IZEBConfigEmail::Exchange(j, &mail, 3, nullptr);
    // Only the receiver list appears in the JSON at this point; numbers and plain texts are set in
    // the record but not written by a reset.
    EXPECT_EQ(Compact(Parse(R"({"Receivers": [null, null, null]})")), Compact(j));
    for (char* r : mail.Receivers) EXPECT_TRUE(CJXString::IsEmpty(r));
    EXPECT_STREQ("MailServer", mail.SMTP);
    // SMTP now holds a cloned "MailServer" and Enable is 1, so Clear has both a text to release
    // and numbers to zero before the record can equal an empty one.
    ASSERT_TRUE(ZEBCFG_EMAIL_Clear(&mail));
    const ZEBCFG_EMAIL zero = {};
    EXPECT_TRUE(ZEBCFG_EMAIL_Equals(&mail, &zero));
    EXPECT_EQ(0, mail.Enable);
    EXPECT_EQ(nullptr, mail.SMTP);
}

TEST(NetUpload, ReadingClampsAndFallsBack) {
    // FileLen and Port part ways on large input: FileLen 70000 clamps to 65535, while Port 65536
    // keeps its low 16 bits and becomes 0. A missing Domain stays absent, since reading supplies
    // built-in numbers but not built-in texts; "Record FTP" comes from a reset alone. In the cloud
    // rows a boolean does not count as a number, so true gives the default 0, whereas 7 clamps to
    // 1.
    const struct {
        const char* in;
        std::string (*read)(const char*);
        const char* written;
    } cases[] = {
        {R"({"FileLen": 70000, "Type": 2, "Enable": 1, "Anonymous": 3, "Username": "ftpuser", "Dir": "/rec"})",
         ReadThenWrite<IZEBConfigFTP>,
         R"({"Enable": 1, "Type": 1, "FileLen": 65535, "Port": 3000, "Anonymous": 1, "Username": "ftpuser",
             "Dir": "/rec"})"},
        // FileLen is 32 bits wide: -1 reads as 4294967295, not cut; Port keeps its low 16 bits
        {R"({"FileLen": -1, "Port": 65536, "Domain": "ftp.example"})", ReadThenWrite<IZEBConfigFTP>,
         R"({"Enable": 0, "Type": 0, "FileLen": 65535, "Port": 0, "Anonymous": 0, "Domain": "ftp.example"})"},
        {R"({"FileLen": 7.9, "Port": "21"})", ReadThenWrite<IZEBConfigFTP>,
         R"({"Enable": 0, "Type": 0, "FileLen": 7, "Port": 3000, "Anonymous": 0})"},
        {R"({"Enable": 9, "SSlEnable": 0, "Port": 587, "SMTP": "smtp.example", "Titie": "t", "Sender": null})",
         ReadThenWrite<IZEBConfigEmail>,
         R"({"Enable": 1, "SSlEnable": 0, "SMTP": "smtp.example", "Port": 587, "Titie": "t",
             "Receivers": [null, null, null]})"},
        {R"({"Enable": 7})", ReadThenWrite<IZEBConfigCloud>, R"({"Enable": 1})"},
        {R"({"Enable": true})", ReadThenWrite<IZEBConfigCloud>, R"({"Enable": 0})"},
    };
    for (const auto& c : cases) EXPECT_EQ(Compact(Parse(c.written)), c.read(c.in)) << c.in;
}

TEST(NetUpload, ReadingReceivers) {
    // Each row also fixes the JSON left behind, because reading changes its input: a list shorter
    // than three is filled up with empty objects, while a fourth element is left alone and never
    // reaches the record. An empty string is a real value and replaces the old text, as in the
    // last row where "x" becomes "", but a missing, null or wrong-typed receiver keeps it.
    const struct {
        const char* in;
        const char* want[3];  // receivers after reading into {"x", "y", "z"}
        const char* after;    // the JSON after reading
    } cases[] = {
        {R"({"Receivers": [{"receiver": "a"}, {"receiver": "b"}, {"receiver": "c"}, {"receiver": "d"}]})",
         {"a", "b", "c"},
         R"({"Receivers": [{"receiver": "a"}, {"receiver": "b"}, {"receiver": "c"}, {"receiver": "d"}]})"},
        // a shorter list grows; an element that is no object counts as missing and is
        // read as an empty object, which is what stands in its place afterwards
        {R"({"Receivers": ["a", {"receiver": "b"}]})", {"x", "b", "z"},
         R"({"Receivers": [{}, {"receiver": "b"}, {}]})"},
        {R"({"Receivers": "a"})", {"x", "y", "z"}, R"({"Receivers": [{}, {}, {}]})"},
        {R"({})", {"x", "y", "z"}, R"({"Receivers": [{}, {}, {}]})"},
        // wrong-typed receivers stay, null ones are removed
        {R"({"Receivers": [{"receiver": 5}, {"receiver": null}, {"other": "o"}]})", {"x", "y", "z"},
         R"({"Receivers": [{"receiver": 5}, {}, {"other": "o"}]})"},
        {R"({"Receivers": [{"receiver": ""}, [], {"receiver": "c"}]})", {"", "y", "c"},
         R"({"Receivers": [{"receiver": ""}, {}, {"receiver": "c"}]})"},
    };
    for (const auto& c : cases) {
        ZEBCFG_EMAIL mail = {};
        // The slots are refilled for each row, so a text that survives reading can be told from
        // one that was set, and nothing carries over from the row before.
        SetReceivers(mail, "x", "y", "z");
        Json::Value j = Parse(c.in);
        IZEBConfigEmail::Exchange(j, &mail, 1, nullptr);
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(CJXString::IsEqual(c.want[i], mail.Receivers[i]))
                << c.in << " receiver " << i << ": " << (mail.Receivers[i] ? mail.Receivers[i] : "(none)");
        EXPECT_EQ(Compact(Parse(c.after)), Compact(j)) << c.in;
        ZEBCFG_EMAIL_Clear(&mail);
    }
}

TEST(NetUpload, WritingReceivers) {
    ZEBCFG_EMAIL mail = {};
    SetReceivers(mail, nullptr, "b", "");
    Json::Value fresh;
    // A null pointer and an empty string are written alike, as null. The numbers go out as the
    // zeros they are: Port is 0 here, not the built-in 25, because writing applies no defaults.
    IZEBConfigEmail::Exchange(fresh, &mail, 0, nullptr);
    EXPECT_EQ(Compact(Parse(R"({"Enable": 0, "SSlEnable": 0, "Port": 0,
                                "Receivers": [null, {"receiver": "b"}, null]})")),
              Compact(fresh));

    // Over an existing list: empty receivers remove their member, other
    // members and elements past the third stay.
    Json::Value j = Parse(R"({"SMTP": "old", "Receivers": [{"receiver": "old"}, 7,
                                 {"receiver": "x", "other": 1}, {"receiver": "d"}]})");
    // The old SMTP member disappears because the record has no such text. The 7 is no object, so
    // it is replaced by one that holds "b". The first element ends as {} rather than null, since
    // it was an object before its member was removed.
    IZEBConfigEmail::Exchange(j, &mail, 0, nullptr);
    EXPECT_EQ(Compact(Parse(R"({"Enable": 0, "SSlEnable": 0, "Port": 0,
                                "Receivers": [{}, {"receiver": "b"}, {"other": 1}, {"receiver": "d"}]})")),
              Compact(j));

    Json::Value wrong = Parse(R"({"Receivers": {"receiver": "a"}})");
    // Receivers is an object here instead of a list. It is replaced as a whole, and its old "a"
    // must not survive in the new list.
    IZEBConfigEmail::Exchange(wrong, &mail, 0, nullptr);
    EXPECT_EQ(Compact(Parse(R"([null, {"receiver": "b"}, null])")), Compact(wrong["Receivers"]));
    ZEBCFG_EMAIL_Clear(&mail);
}

TEST(NetUpload, DefaultRecords) {
    // Enable 0 and Port 465 differ from the built-in 1 and 25, so the reset below can match this
    // record only by copying it.
    ZEBCFG_EMAIL def = {0, 1, 465, nullptr, nullptr, nullptr, nullptr, nullptr, {nullptr, nullptr, nullptr}};
    CJXString::Clone(&def.SMTP, "smtp.example", 0);
    CJXString::Clone(&def.Password, "pw", 0);
    // The empty middle slot matters: the reset must turn "y" into no text, not leave it because
    // the default has nothing to offer.
    SetReceivers(def, "r1", nullptr, "r3");

    ZEBCFG_EMAIL mail = {};
    SetReceivers(mail, "x", "y", "z");
    Json::Value j;
    IZEBConfigEmail::Exchange(j, &mail, 3, &def);
    EXPECT_TRUE(ZEBCFG_EMAIL_Equals(&mail, &def));
    EXPECT_NE(def.Receivers[0], mail.Receivers[0]);
    EXPECT_EQ(nullptr, mail.Receivers[1]);

    // Reading ignores the default record's texts: a missing receiver keeps its text.
    Json::Value in = Parse(R"({"Receivers": [null, {"receiver": "b"}]})");
    // The record enters this read with r1, no text and r3 from the reset. The null first element
    // leaves r1 alone, and the missing Port is taken from the default record as 465. So numbers
    // fall back to the default record, texts to what the record already held.
    IZEBConfigEmail::Exchange(in, &mail, 1, &def);
    EXPECT_STREQ("r1", mail.Receivers[0]);
    EXPECT_STREQ("b", mail.Receivers[1]);
    EXPECT_EQ(465, mail.Port);
    // The default is cleared before r3 is looked at, which proves that the receivers were cloned
    // and not shared.
    ZEBCFG_EMAIL_Clear(&def);
    EXPECT_STREQ("r3", mail.Receivers[2]);
    ZEBCFG_EMAIL_Clear(&mail);

    // The texts start as null and only Dir is filled, so the reset has to copy one text and also
    // carry over the absence of the others.
    ZEBCFG_FTP fdef = {1, 1, 512, 21, 1, nullptr, nullptr, nullptr, nullptr};
    CJXString::Clone(&fdef.Dir, "/up", 0);
    ZEBCFG_FTP ftp = {};
    Json::Value fj;
    IZEBConfigFTP::Exchange(fj, &ftp, 3, &fdef);
    EXPECT_TRUE(ZEBCFG_FTP_Equals(&ftp, &fdef));
    EXPECT_EQ(nullptr, ftp.Domain);  // the default record's Domain, not "Record FTP"
    ZEBCFG_FTP_Clear(&fdef);
    ZEBCFG_FTP_Clear(&ftp);

    // This record needs no Clear, as it holds a single number. Enable 1 differs from the built-in
    // 0, so the result must come from the default record.
    const ZEBCFG_CLOUD cdef = {1};
    IZEBConfigCloud cloud;
    Json::Value cj;
    cloud.Exchange(cj, 3, &cdef);
    EXPECT_EQ(1u, cloud.GetConfig().Enable);
}

TEST(NetUpload, CheckingReportsKeysOnly) {
    zebtest::PrintCapture capture;
    Json::Value j;
    ZEBCFG_EMAIL mail = {};
    ZEBCFG_FTP ftp = {};
    ZEBCFG_CLOUD cloud = {};
    IZEBConfigEmail::Exchange(j, &mail, 2, nullptr);
    IZEBConfigFTP::Exchange(j, &ftp, 2, nullptr);
    IZEBConfigCloud::Exchange(j, &cloud, 2, nullptr);
    EXPECT_EQ("", capture.Text());

    // One flag, one type and one length are out of range: 2 is above 1 twice, and 70000 is above
    // 65535. The passwords are there to be kept out of the output.
    mail.SSlEnable = 2;
    CJXString::Clone(&mail.Password, "mailpw", 0);
    ftp.Type = 2;
    ftp.FileLen = 70000;
    CJXString::Clone(&ftp.Password, "ftppw", 0);
    cloud.Enable = 2;
    IZEBConfigEmail::Exchange(j, &mail, 2, nullptr);
    IZEBConfigFTP::Exchange(j, &ftp, 2, nullptr);
    IZEBConfigCloud::Exchange(j, &cloud, 2, nullptr);
    EXPECT_EQ(
        "validity failed in SSlEnable\n"
        "validity failed in Type\nvalidity failed in FileLen\n"
        "validity failed in Enable\n",
        capture.Text());
    // Reading would have cut this to 65535; checking reports it and leaves the record as it was.
    EXPECT_EQ(70000u, ftp.FileLen);
    ZEBCFG_EMAIL_Clear(&mail);
    ZEBCFG_FTP_Clear(&ftp);
}

TEST(NetUpload, NetworkScheduleTravelsAsOneText) {
    IZEBConfigNetSche empty;
    Json::Value zero;
    // The text is Base64. The 280 bytes make 93 full groups of three, which is 372 characters, and
    // one byte left over, which adds two more and the "==" padding: 374 letters A in all.
    empty.Exchange(zero, 0, nullptr);
    // 14 segments of 20 zero bytes each
    EXPECT_EQ(Compact(Parse("{\"Sche\": \"" + std::string(374, 'A') + "==\"}")), Compact(zero));

    ZEBCFG_NETSCHE sche = {};
    // The mask and start time change with the index, so a dropped or swapped segment would break
    // the round trip. The mask starts at 1 to differ from a zeroed segment.
    for (int i = 0; i < ZEBCFG_NETSCHE_DAYS; ++i) {
        sche.Sche[i].mask = static_cast<u32>(i + 1);
        sche.Sche[i].tms = {static_cast<u16>(i), 30, 8, static_cast<u32>(i)};
        sche.Sche[i].tme = {999, 59, 59, 23};
    }
    Json::Value j;
    IZEBConfigNetSche::Exchange(j, &sche, 0, nullptr);
    ASSERT_TRUE(j["Sche"].isString());
    ASSERT_EQ(1u, j.size());

    IZEBConfigNetSche back;
    back.Exchange(j, 1, nullptr);
    EXPECT_TRUE(back == sche);
    // Index 13 is the last of the 14 segments, so a comparison that stopped early would miss this
    // change. The change also stays in place for the reset checks further down.
    back.GetConfig().Sche[13].tme.second = 58;
    EXPECT_FALSE(back == sche);  // the last segment counts too

    // Checking looks at nothing; resetting without a default keeps the days,
    // with one copies them.
    {
        zebtest::PrintCapture capture;
        Json::Value none;
        // Even a mask with all bits set is not reported.
        back.GetConfig().Sche[0].mask = 0xFFFFFFFFu;
        back.Exchange(none, 2, nullptr);
        EXPECT_EQ("", capture.Text());
        EXPECT_TRUE(none.isNull());
    }
    // By now this copy differs from sche in the first mask and the last second, so the two resets
    // below can be told apart. The JSON passed to them still carries the text of sche; the first
    // reset must not read it, or the days would change.
    ZEBCFG_NETSCHE kept = back.GetConfig();
    back.Exchange(j, 3, nullptr);
    EXPECT_TRUE(back == kept);
    back.Exchange(j, 3, &sche);
    EXPECT_TRUE(back == sche);
}

TEST(NetUpload, ExchangersOwnTheirTexts) {
    IZEBConfigEmail e1;
    SetReceivers(e1.GetConfig(), "a", "b", "c");
    CJXString::Clone(&e1.GetConfig().Password, "pw", 0);
    IZEBConfigEmail e2(e1);
    IZEBConfigEmail e3;
    e3 = e1;
    // Each slot is compared on its own because a copy that shared even one receiver would leave
    // two owners for the same string.
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(e1.GetConfig().Receivers[i], e2.GetConfig().Receivers[i]);
        EXPECT_NE(e1.GetConfig().Receivers[i], e3.GetConfig().Receivers[i]);
    }
    EXPECT_TRUE(e2 == e1);
    // Releasing the source last shows that e2 keeps its receivers; the equality check has to come
    // before it, while e1 still has its texts.
    e1.Release();
    EXPECT_EQ(nullptr, e1.GetConfig().Receivers[2]);
    EXPECT_STREQ("c", e2.GetConfig().Receivers[2]);

    IZEBConfigFTP f1;
    CJXString::Clone(&f1.GetConfig().Dir, "/d", 0);
    IZEBConfigFTP f2(f1);
    EXPECT_NE(f1.GetConfig().Dir, f2.GetConfig().Dir);
    EXPECT_TRUE(f1 == f2);

    IZEBConfigCloud c1;
    // With no texts to share, what counts here is that the number is copied and that changing c2
    // afterwards makes the two differ.
    c1.GetConfig().Enable = 1;
    IZEBConfigCloud c2(c1);
    EXPECT_TRUE(c2 == c1);
    c2.GetConfig().Enable = 0;
    EXPECT_FALSE(c2 == c1);
}

TEST(NetUpload, LifeCycleEdgesAndDeepTexts) {
    const zebtest::LifeCycle<ZEBCFG_EMAIL> mail{ZEBCFG_EMAIL_Alloc, ZEBCFG_EMAIL_Free, ZEBCFG_EMAIL_Clear,
                                                ZEBCFG_EMAIL_Copy, ZEBCFG_EMAIL_Equals};
    const zebtest::LifeCycle<ZEBCFG_FTP> ftp{ZEBCFG_FTP_Alloc, ZEBCFG_FTP_Free, ZEBCFG_FTP_Clear, ZEBCFG_FTP_Copy,
                                             ZEBCFG_FTP_Equals};
    zebtest::ExpectNullEdges(mail);
    zebtest::ExpectNullEdges(ftp);
    // Each receiver slot has its own entry next to the plain texts, so a function that handled
    // only some of the array would be noticed.
    zebtest::ExpectDeepTexts<ZEBCFG_EMAIL>(mail, {
        {"SMTP", [](ZEBCFG_EMAIL& r) -> char*& { return r.SMTP; }},
        {"UserName", [](ZEBCFG_EMAIL& r) -> char*& { return r.UserName; }},
        {"Password", [](ZEBCFG_EMAIL& r) -> char*& { return r.Password; }},
        {"Sender", [](ZEBCFG_EMAIL& r) -> char*& { return r.Sender; }},
        {"Titie", [](ZEBCFG_EMAIL& r) -> char*& { return r.Titie; }},
        {"Receivers[0]", [](ZEBCFG_EMAIL& r) -> char*& { return r.Receivers[0]; }},
        {"Receivers[1]", [](ZEBCFG_EMAIL& r) -> char*& { return r.Receivers[1]; }},
        {"Receivers[2]", [](ZEBCFG_EMAIL& r) -> char*& { return r.Receivers[2]; }},
    });
    zebtest::ExpectDeepTexts<ZEBCFG_FTP>(ftp, {
        {"Domain", [](ZEBCFG_FTP& r) -> char*& { return r.Domain; }},
        {"Username", [](ZEBCFG_FTP& r) -> char*& { return r.Username; }},
        {"Password", [](ZEBCFG_FTP& r) -> char*& { return r.Password; }},
        {"Dir", [](ZEBCFG_FTP& r) -> char*& { return r.Dir; }},
    });

    // All texts are null, so the results of Copy and Equals rest on the numbers alone.
    ZEBCFG_FTP a = {1, 1, 100, 21, 1, nullptr, nullptr, nullptr, nullptr}, b = {};
    ASSERT_TRUE(ZEBCFG_FTP_Copy(&b, &a));
    EXPECT_TRUE(ZEBCFG_FTP_Equals(&a, &b));
    b.Anonymous = 0;
    EXPECT_FALSE(ZEBCFG_FTP_Equals(&a, &b));
}

}  // namespace
