// SPDX-License-Identifier: MIT
// Stream configuration: video and audio encoding settings.
#include <gtest/gtest.h>

#include "ZEBConfig.h"
#include "record_checks.h"
#include "support.h"

using zebtest::Parse;

namespace {

const char* kStreamReset = R"({"idc": 0, "ids": 0, "flag": 0,
    "video": {"codec": 1, "profile": 0, "fps": 30, "quality": 2, "ratectrl": 0, "smartenc": 0, "flag": 0,
              "gop": 20, "bitrate": 1000, "width": 1920, "height": 1080},
    "audio": {"codec": 4, "channum": 1, "flag": 0, "freq": 8000, "bitrate": 64000}})";

TEST(StreamRecords, ResetFormWithoutDefaults) {
    IZEBConfigStream stream;
    Json::Value j;
    stream.Exchange(j, 3, nullptr);
    // Resetting takes the nested members as objects without writing into them.
    EXPECT_JSON_EQ(R"({"video": null, "audio": null})", j);
    stream.Exchange(j, 0, nullptr);
    EXPECT_JSON_EQ(kStreamReset, j);

    // The nested records on their own give the same forms.
    IZEBConfigStreamVideo video;
    Json::Value v;
    video.Exchange(v, 3, nullptr);
    video.Exchange(v, 0, nullptr);
    EXPECT_EQ(j["video"], v);
}

// Each row is read into a record and written back into fresh JSON.
TEST(StreamRecords, ReadingClampsIntoRanges) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {R"({"idc": 200, "ids": 17, "flag": 16,
             "video": {"codec": 0, "fps": 61, "quality": -1, "gop": 5, "bitrate": 5, "width": 100, "height": 40000},
             "audio": {"channum": 9, "flag": 70000, "freq": 4294967295, "bitrate": -1}})",
         R"({"idc": 127, "ids": 16, "flag": 15,
             "video": {"codec": 1, "profile": 0, "fps": 60, "quality": 5, "ratectrl": 0, "smartenc": 0, "flag": 0,
                       "gop": 10, "bitrate": 10, "width": 128, "height": 32767},
             "audio": {"codec": 4, "channum": 8, "flag": 4464, "freq": 2147483647, "bitrate": 2147483647}})"},
        // u8 and u16 readings are cut to their width before clamping: 300 is 44, 65536 is 0.
        {R"({"idc": 65536, "video": {"codec": 4, "profile": 300, "fps": 300, "ratectrl": 3, "smartenc": 17,
             "flag": 4294967295, "gop": 500, "bitrate": 200000, "width": 65535},
             "audio": {"codec": 255, "channum": 256}})",
         R"({"idc": 0, "ids": 0, "flag": 0,
             "video": {"codec": 3, "profile": 44, "fps": 44, "quality": 2, "ratectrl": 2, "smartenc": 16,
                       "flag": 4294967295, "gop": 100, "bitrate": 100000, "width": 32767, "height": 1080},
             "audio": {"codec": 255, "channum": 0, "flag": 0, "freq": 8000, "bitrate": 64000}})"},
        // Members of the wrong type count as missing; so does a nested member that is no object.
        {R"({"idc": "7", "video": 5, "audio": {"freq": "x", "bitrate": 7.9}})",
         R"({"idc": 0, "ids": 0, "flag": 0,
             "video": {"codec": 1, "profile": 0, "fps": 30, "quality": 2, "ratectrl": 0, "smartenc": 0, "flag": 0,
                       "gop": 20, "bitrate": 1000, "width": 1920, "height": 1080},
             "audio": {"codec": 4, "channum": 1, "flag": 0, "freq": 8000, "bitrate": 7}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        ZEBCFG_STREAM rec = {};
        Json::Value in = Parse(c.in);
        IZEBConfigStream::Exchange(in, &rec, 1, nullptr);
        Json::Value out;
        IZEBConfigStream::Exchange(out, &rec, 0, nullptr);
        EXPECT_JSON_EQ(c.out, out);
    }
}

TEST(StreamRecords, NestedMembersAreTakenAsObjects) {
    ZEBCFG_STREAM rec = {};
    Json::Value j = Parse(R"({"video": 5, "audio": [1], "idc": 3})");
    IZEBConfigStream::Exchange(j, &rec, 1, nullptr);
    EXPECT_EQ(3, rec.idc);
    EXPECT_EQ(1920, rec.video.width);
    EXPECT_EQ(8000u, rec.audio.freq);
    // Wrong-typed nested members are discarded; the members stay, without content.
    EXPECT_TRUE(j.isMember("video"));
    EXPECT_TRUE(j.isMember("audio"));
    EXPECT_EQ(0u, j["video"].size());
    EXPECT_EQ(0u, j["audio"].size());
    EXPECT_EQ(3, j["idc"].asInt());

    // Reading leaves what it finds in place.
    Json::Value full = Parse(kStreamReset);
    const Json::Value before = full;
    IZEBConfigStream::Exchange(full, &rec, 1, nullptr);
    EXPECT_EQ(before, full);

    // Checking a cleared stream names the video fields whose range excludes 0,
    // nested fields after the stream's own; the JSON gets the nested members.
    ZEBCFG_STREAM_Clear(&rec);
    rec.ids = 17;
    Json::Value check(Json::objectValue);
    {
        zebtest::PrintCapture capture;
        IZEBConfigStream::Exchange(check, &rec, 2, nullptr);
        EXPECT_EQ(
            "validity failed in ids\nvalidity failed in codec\nvalidity failed in gop\n"
            "validity failed in bitrate\nvalidity failed in width\nvalidity failed in height\n",
            capture.Text());
    }
    EXPECT_JSON_EQ(R"({"video": null, "audio": null})", check);
    EXPECT_EQ(17, rec.ids);  // checking changes nothing
}

TEST(StreamRecords, DefaultRecordWins) {
    ZEBCFG_STREAM def = {};
    def.idc = 9;
    def.flag = 3;
    def.video = {2, 1, 25, 4, 1, 8, 50, 0x10, 4096, 704, 576};
    def.audio = {1, 2, 5, 16000, 32000};

    ZEBCFG_STREAM rec = {};
    Json::Value j = Parse(R"({"ids": 4, "video": {"fps": 10, "gop": 1}, "audio": null})");
    IZEBConfigStream::Exchange(j, &rec, 1, &def);
    ZEBCFG_STREAM expected = def;
    expected.ids = 4;
    expected.video.fps = 10;
    expected.video.gop = 10;  // clamped, not defaulted
    EXPECT_TRUE(ZEBCFG_STREAM_Equals(&expected, &rec));

    ZEBCFG_STREAM reset = {};
    Json::Value none;
    IZEBConfigStream::Exchange(none, &reset, 3, &def);
    EXPECT_TRUE(ZEBCFG_STREAM_Equals(&def, &reset));
}

TEST(StreamRecords, CopyAndCompareIncludeNestedRecords) {
    ZEBCFG_STREAM* a = nullptr;
    ASSERT_TRUE(ZEBCFG_STREAM_Alloc(&a));
    const ZEBCFG_STREAM zero = {};
    EXPECT_TRUE(ZEBCFG_STREAM_Equals(a, &zero));  // allocated zero-filled
    a->idc = 1;
    a->video.height = 720;
    a->audio.freq = 44100;

    ZEBCFG_STREAM b = {};
    EXPECT_TRUE(ZEBCFG_STREAM_Copy(&b, a));
    EXPECT_EQ(720, b.video.height);
    EXPECT_EQ(44100u, b.audio.freq);
    EXPECT_TRUE(ZEBCFG_STREAM_Equals(&b, a));
    b.audio.freq = 48000;  // only a nested field differs
    EXPECT_FALSE(ZEBCFG_STREAM_Equals(&b, a));
    b.audio.freq = 44100;
    b.video.flag = 1;
    EXPECT_FALSE(ZEBCFG_STREAM_Equals(&b, a));

    EXPECT_TRUE(ZEBCFG_STREAM_Clear(a));
    EXPECT_TRUE(ZEBCFG_STREAM_Equals(a, &zero));
    EXPECT_EQ(720, b.video.height);
    EXPECT_TRUE(ZEBCFG_STREAM_Free(&a));
    EXPECT_EQ(nullptr, a);

    // The exchangers copy and compare the same way; Release keeps the record.
    IZEBConfigStream e1;
    e1 = b;
    IZEBConfigStream e2(e1);
    EXPECT_TRUE(e2 == e1);
    e2.GetConfig().audio.channum = 2;
    EXPECT_FALSE(e2 == e1);
    e1.Release();
    EXPECT_EQ(720, e1.GetConfig().video.height);
    ZEBCFG_STREAM out = {};
    e1.GetConfig(out);
    EXPECT_TRUE(ZEBCFG_STREAM_Equals(&out, &b));
}

TEST(StreamRecords, NullAndSamePointerEdges) {
    zebtest::ExpectNullEdges(ZEB_LIFECYCLE(ZEBCFG_STREAM_VIDEO));
    zebtest::ExpectNullEdges(ZEB_LIFECYCLE(ZEBCFG_STREAM_AUDIO));
    zebtest::ExpectNullEdges(ZEB_LIFECYCLE(ZEBCFG_STREAM));
}

}  // namespace
