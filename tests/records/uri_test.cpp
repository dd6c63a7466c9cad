// SPDX-License-Identifier: MIT
// Stream and device URIs.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "ZEBConfig.h"
#include "support.h"

using zebtest::Parse;

namespace {

static_assert(!std::is_default_constructible<IZEBConfigURI>::value, "a URI exchanger is only ever copied");
static_assert(std::is_copy_constructible<IZEBConfigURI>::value, "a URI exchanger is only ever copied");

// Sets the texts of a URI held by a test (nulls allowed).
void SetUri(ZEBCFG_URI& u, const char* protocol, const char* text, const char* user = nullptr,
            const char* password = nullptr) {
    CJXString::Clone(&u.protocol, protocol, 0);
    CJXString::Clone(&u.uri, text, 0);
    CJXString::Clone(&u.username, user, 0);
    CJXString::Clone(&u.password, password, 0);
}

TEST(UriRecords, ResetFormsWithoutDefaults) {
    ZEBCFG_URI uri = {};
    Json::Value j;
    IZEBConfigURI::Exchange(j, &uri, 3, nullptr);
    IZEBConfigURI::Exchange(j, &uri, 0, nullptr);
    EXPECT_JSON_EQ(R"({"ID": 0, "protocol": "nalo"})", j);
    ZEBCFG_URI_Clear(&uri);

    // A reset device URI has a protocol but no address: it is not written.
    IZEBConfigURIDevice dev;
    Json::Value d;
    dev.Exchange(d, 3, nullptr);
    dev.Exchange(d, 0, nullptr);
    EXPECT_JSON_EQ(R"({"channum": 1})", d);

    IZEBConfigURIChannel chan;
    Json::Value c;
    chan.Exchange(c, 0, nullptr);
    EXPECT_JSON_EQ(R"({"snapshot": {"ID": 0}, "uID": 0, "idx": 0})", c);
    chan.Exchange(c, 3, nullptr);
    chan.Exchange(c, 0, nullptr);
    EXPECT_JSON_EQ(R"({"snapshot": {"ID": 0, "protocol": "nalo"}, "uID": 0, "idx": 0})", c);

    Json::Value other = Parse(R"({"uri": [null], "snapshot": 1})");
    chan.Exchange(other, 5, nullptr);  // no such mode: nothing is touched
    EXPECT_JSON_EQ(R"({"uri": [null], "snapshot": 1})", other);
}

TEST(UriRecords, IsEmptyNeedsProtocolSchemeHostAndPort) {
    struct Case {
        const char* protocol;
        const char* uri;
        bool empty;
    };
    static const Case kCases[] = {
        {"rtsp", "rtsp://10.0.0.1:554/stream0", false},
        {"rtsp", "rtsp://10.0.0.1/stream0", false},  // the scheme's port
        {"nalo", "rtsp://admin:pw@cam.local:8554/live", false},
        {"rtsp", "rtsp://[fd00::1]:554/", false},
        {"rtsp", "rtsp://0.0.0.0:554/stream0", true},
        {"rtsp", "rtsp://10.0.0.1:0/stream0", true},
        {"rtsp", "vendor://10.0.0.1/stream0", true},  // no port, none known for the scheme
        {"rtsp", "10.0.0.1:554/stream0", true},       // no scheme
        {"rtsp", "rtsp://:554/stream0", true},        // no host
        {"rtsp", "rtsp://10.0.0.1:99999/", true},     // does not parse
        {"", "rtsp://10.0.0.1:554/stream0", true},
        {nullptr, "rtsp://10.0.0.1:554/stream0", true},
        {"rtsp", "", true},
        {"rtsp", nullptr, true},
    };
    for (const Case& c : kCases) {
        ZEBCFG_URI u = {};
        u.ID = 0xFFFF0005u;
        SetUri(u, c.protocol, c.uri);
        EXPECT_EQ(c.empty, ZEBCFG_URI_IsEmpty(&u)) << (c.protocol ? c.protocol : "(null)") << " "
                                                   << (c.uri ? c.uri : "(null)");
        ZEBCFG_URI_Clear(&u);
    }
    EXPECT_TRUE(ZEBCFG_URI_IsEmpty(nullptr));
}

TEST(UriRecords, UriReadClampsIdAndKeepsTextsOfMissingMembers) {
    ZEBCFG_URI u = {};
    SetUri(u, "rtsp", "rtsp://10.0.0.1/", "admin", "secret");
    Json::Value j = Parse(R"({"ID": 4294967295, "protocol": 5, "uri": null, "password": "new"})");
    IZEBConfigURI::Exchange(j, &u, 1, nullptr);
    EXPECT_EQ(0xFFFF0005u, u.ID);
    EXPECT_STREQ("rtsp", u.protocol);  // wrong type: the text stays
    EXPECT_STREQ("rtsp://10.0.0.1/", u.uri);
    EXPECT_STREQ("new", u.password);
    EXPECT_JSON_EQ(R"({"ID": 4294967295, "protocol": 5, "password": "new"})", j);

    zebtest::PrintCapture capture;
    u.ID = 0xFFFF0006u;
    IZEBConfigURI::Exchange(j, &u, 2, nullptr);
    EXPECT_EQ("validity failed in ID\n", capture.Text());
    ZEBCFG_URI_Clear(&u);
}

TEST(UriRecords, DeviceUriLeavesOutAnUnusableUri) {
    ZEBCFG_DEVURI* dev = nullptr;
    ASSERT_TRUE(ZEBCFG_DEVURI_Alloc(&dev));
    Json::Value j = Parse(R"({"channum": 500, "uri": {"ID": 7, "protocol": "rtsp", "uri": "rtsp://0.0.0.0/"},
        "name": "door"})");
    IZEBConfigURIDevice::Exchange(j, dev, 1, nullptr);
    EXPECT_EQ(128u, dev->channum);
    EXPECT_EQ(7u, dev->uri.ID);
    EXPECT_STREQ("door", dev->name);
    EXPECT_JSON_EQ(R"({"channum": 500, "name": "door"})", j);  // read, then dropped as unusable

    j = Parse(R"({"uri": {"protocol": "onvif", "uri": "http://10.0.0.2/onvif", "username": "admin"}})");
    IZEBConfigURIDevice::Exchange(j, dev, 1, nullptr);
    EXPECT_EQ(1u, dev->channum);  // built-in default
    Json::Value w;
    IZEBConfigURIDevice::Exchange(w, dev, 0, nullptr);
    EXPECT_JSON_EQ(R"({"channum": 1, "name": "door", "uri": {"ID": 0, "protocol": "onvif",
        "uri": "http://10.0.0.2/onvif", "username": "admin"}})", w);

    // A default record gives the numbers; reading keeps the texts of missing members.
    ZEBCFG_DEVURI def = {};
    def.channum = 9;
    def.uri.ID = 3;
    j = Parse(R"({"uri": 1})");
    IZEBConfigURIDevice::Exchange(j, dev, 1, &def);
    EXPECT_EQ(9u, dev->channum);
    EXPECT_EQ(3u, dev->uri.ID);
    EXPECT_STREQ("onvif", dev->uri.protocol);

    Json::Value r;
    IZEBConfigURIDevice::Exchange(r, dev, 3, &def);
    EXPECT_TRUE(ZEBCFG_DEVURI_Equals(dev, &def));
    EXPECT_FALSE(r.isMember("uri"));

    zebtest::PrintCapture capture;
    dev->channum = 129;
    IZEBConfigURIDevice::Exchange(r, dev, 2, nullptr);
    EXPECT_EQ("validity failed in channum\n", capture.Text());
    EXPECT_TRUE(ZEBCFG_DEVURI_Free(&dev));
    EXPECT_EQ(nullptr, dev);
}

TEST(UriRecords, ChannelUriNullsUnusableStreams) {
    ZEBCFG_CHANURI chan = {};
    chan.uID = 0x100;
    SetUri(chan.uri[0], "rtsp", "rtsp://10.0.0.3:554/main");
    SetUri(chan.uri[2], "rtsp", "rtsp://0.0.0.0:554/sub");
    Json::Value j;
    IZEBConfigURIChannel::Exchange(j, &chan, 0, nullptr);
    EXPECT_JSON_EQ(R"({"uri": [{"ID": 0, "protocol": "rtsp", "uri": "rtsp://10.0.0.3:554/main"}, null, null, null],
        "snapshot": {"ID": 0}, "uID": 256, "idx": 0})", j);

    // Reading: wrong-typed elements and a wrong-typed snapshot count as empty
    // objects; unusable streams are nulled, the fifth element is not ours.
    ZEBCFG_CHANURI in = {};
    j = Parse(R"({"uri": [{"protocol": "rtsp", "uri": "rtsp://10.0.0.4/a", "ID": 5}, 7,
                           {"protocol": "rtsp", "uri": "rtsp://10.0.0.4:0/c"}, {"ID": 9}, "x"],
                  "snapshot": 4, "uID": 4294967295, "idx": 65536})");
    IZEBConfigURIChannel::Exchange(j, &in, 1, nullptr);
    EXPECT_STREQ("rtsp://10.0.0.4/a", in.uri[0].uri);
    EXPECT_EQ(5u, in.uri[0].ID);
    EXPECT_STREQ("rtsp://10.0.0.4:0/c", in.uri[2].uri);
    EXPECT_EQ(9u, in.uri[3].ID);
    EXPECT_EQ(0xFFFF0005u, in.uID);
    EXPECT_EQ(0, in.idx);  // cut to 16 bits
    EXPECT_JSON_EQ(R"({"uri": [{"protocol": "rtsp", "uri": "rtsp://10.0.0.4/a", "ID": 5}, null, null, null, "x"],
        "snapshot": {}, "uID": 4294967295, "idx": 65536})", j);

    // No usable stream: the member goes, also when it was not an array.
    ZEBCFG_CHANURI none = {};
    for (const char* text : {R"({"uri": "rtsp://10.0.0.4/a"})", R"({"uri": [{"ID": 1}]})", "{}"}) {
        j = Parse(text);
        IZEBConfigURIChannel::Exchange(j, &none, 1, nullptr);
        EXPECT_FALSE(j.isMember("uri")) << text;
        EXPECT_TRUE(j.isMember("snapshot")) << text;
    }

    // Reading with a default record: numbers missing from the JSON are the default's.
    chan.snapshot.ID = 44;
    j = Parse(R"({"idx": 2})");
    IZEBConfigURIChannel::Exchange(j, &none, 1, &chan);
    EXPECT_EQ(0x100u, none.uID);
    EXPECT_EQ(2, none.idx);
    EXPECT_EQ(44u, none.snapshot.ID);

    // Resetting from a default record copies its streams; a usable one keeps its place.
    Json::Value r;
    IZEBConfigURIChannel::Exchange(r, &none, 3, &chan);
    EXPECT_TRUE(ZEBCFG_CHANURI_Equals(&none, &chan));
    ASSERT_TRUE(r["uri"].isArray());
    EXPECT_EQ(4u, r["uri"].size());
    EXPECT_TRUE(r["uri"][2].isNull());

    ZEBCFG_CHANURI_Clear(&chan);
    ZEBCFG_CHANURI_Clear(&in);
    ZEBCFG_CHANURI_Clear(&none);
}

TEST(UriRecords, SetStreamUriDerivesIdsFromTheChannel) {
    ZEBCFG_CHANURI chan = {};
    chan.uID = 0x12345677u;  // both low bits set
    ZEBCFG_URI given = {};
    given.ID = 0xFFFFFFFFu;
    SetUri(given, "rtsp", "rtsp://10.0.0.5/s", "u", "p");
    const u32 expected[4] = {0x12345675u, 0x12345676u, 0x12345677u, 0x12345674u};
    for (unsigned short i = 0; i < 4; ++i) {
        ASSERT_TRUE(ZEBCFG_CHANURI_SetStreamUri(&chan, i, &given));
        EXPECT_EQ(expected[i], chan.uri[i].ID) << i;
    }
    EXPECT_NE(given.password, chan.uri[3].password);
    ZEBCFG_URI_Clear(&given);
    EXPECT_STREQ("p", chan.uri[3].password);
    EXPECT_STREQ("rtsp", chan.uri[0].protocol);

    ZEBCFG_CHANURI before = {};
    ZEBCFG_CHANURI_Copy(&before, &chan);
    EXPECT_FALSE(ZEBCFG_CHANURI_SetStreamUri(&chan, 4, &given));
    EXPECT_FALSE(ZEBCFG_CHANURI_SetStreamUri(nullptr, 0, &given));
    EXPECT_TRUE(ZEBCFG_CHANURI_Equals(&before, &chan));

    // A stream set from itself keeps its texts.
    EXPECT_TRUE(ZEBCFG_CHANURI_SetStreamUri(&chan, 2, &chan.uri[2]));
    EXPECT_STREQ("rtsp://10.0.0.5/s", chan.uri[2].uri);

    EXPECT_TRUE(ZEBCFG_CHANURI_SetStreamUri(&chan, 1, nullptr));
    const ZEBCFG_URI cleared = {};
    EXPECT_TRUE(ZEBCFG_URI_Equals(&cleared, &chan.uri[1]));
    EXPECT_EQ(nullptr, chan.uri[1].uri);
    EXPECT_STREQ("u", chan.uri[0].username);
    ZEBCFG_CHANURI_Clear(&chan);
    ZEBCFG_CHANURI_Clear(&before);
}

TEST(UriRecords, CopiesOwnTheirTextsAndCompareEveryOne) {
    ZEBCFG_CHANURI* a = nullptr;
    ASSERT_TRUE(ZEBCFG_CHANURI_Alloc(&a));
    a->uID = 4;
    a->idx = 2;
    for (ZEBCFG_URI& u : a->uri) SetUri(u, "rtsp", "rtsp://10.0.0.6/", "admin", "pw");
    SetUri(a->snapshot, "http", "http://10.0.0.6/snap.jpg", "admin", "pw");
    ZEBCFG_CHANURI b = {};
    ASSERT_TRUE(ZEBCFG_CHANURI_Copy(&b, a));
    EXPECT_TRUE(ZEBCFG_CHANURI_Equals(&b, a));
    EXPECT_NE(a->snapshot.password, b.snapshot.password);
    CJXString::Clone(&b.snapshot.password, "other", 0);
    EXPECT_FALSE(ZEBCFG_CHANURI_Equals(&b, a));
    ZEBCFG_CHANURI_Free(&a);
    EXPECT_STREQ("rtsp://10.0.0.6/", b.uri[3].uri);

    // A URI or device URI copied onto itself stays as it was.
    ZEBCFG_DEVURI d = {};
    d.channum = 3;
    SetUri(d.uri, "rtsp", "rtsp://10.0.0.7/", "admin", "pw");
    CJXString::Clone(&d.name, "gate", 0);
    ZEBCFG_DEVURI saved = {};
    ZEBCFG_DEVURI_Copy(&saved, &d);
    EXPECT_TRUE(ZEBCFG_DEVURI_Copy(&d, &d));
    EXPECT_TRUE(ZEBCFG_URI_Copy(&d.uri, &d.uri));
    EXPECT_TRUE(ZEBCFG_DEVURI_Equals(&saved, &d));

    // Exchangers copied from one another each own their texts.
    IZEBConfigURIDevice e1;
    e1.SetConfig(d);
    IZEBConfigURIDevice e2(e1);
    IZEBConfigURIChannel c1;
    c1 = b;
    IZEBConfigURIChannel c2;
    c2 = c1;
    EXPECT_NE(e1.GetConfig().uri.password, e2.GetConfig().uri.password);
    EXPECT_NE(c1.GetConfig().uri[0].uri, c2.GetConfig().uri[0].uri);
    EXPECT_TRUE(e2 == d);
    EXPECT_TRUE(c2 == c1);
    ZEBCFG_DEVURI_Clear(&d);
    ZEBCFG_DEVURI_Clear(&saved);
    ZEBCFG_CHANURI_Clear(&b);
    EXPECT_STREQ("gate", e2.GetConfig().name);
}

TEST(UriRecords, NullAndSamePointerEdges) {
    ZEBCFG_URI u = {};
    ZEBCFG_DEVURI d = {};
    ZEBCFG_CHANURI c = {};
    ZEBCFG_URI* pu = nullptr;
    ZEBCFG_DEVURI* pd = nullptr;
    ZEBCFG_CHANURI* pc = nullptr;
    struct Case {
        const char* call;
        bool result;
        bool expected;
    };
    const Case kCases[] = {
        {"URI_Copy(null, null)", ZEBCFG_URI_Copy(nullptr, nullptr), false},
        {"URI_Copy(u, null)", ZEBCFG_URI_Copy(&u, nullptr), false},
        {"URI_Copy(null, u)", ZEBCFG_URI_Copy(nullptr, &u), false},
        {"URI_Copy(u, u)", ZEBCFG_URI_Copy(&u, &u), true},
        {"DEVURI_Copy(null, null)", ZEBCFG_DEVURI_Copy(nullptr, nullptr), false},
        {"DEVURI_Copy(d, null)", ZEBCFG_DEVURI_Copy(&d, nullptr), false},
        {"DEVURI_Copy(d, d)", ZEBCFG_DEVURI_Copy(&d, &d), true},
        {"CHANURI_Copy(null, null)", ZEBCFG_CHANURI_Copy(nullptr, nullptr), true},
        {"CHANURI_Copy(c, null)", ZEBCFG_CHANURI_Copy(&c, nullptr), false},
        {"CHANURI_Copy(null, c)", ZEBCFG_CHANURI_Copy(nullptr, &c), false},
        {"CHANURI_Copy(c, c)", ZEBCFG_CHANURI_Copy(&c, &c), true},
        {"URI_Equals(null, null)", ZEBCFG_URI_Equals(nullptr, nullptr), true},
        {"URI_Equals(u, null)", ZEBCFG_URI_Equals(&u, nullptr), false},
        {"DEVURI_Equals(null, null)", ZEBCFG_DEVURI_Equals(nullptr, nullptr), true},
        {"DEVURI_Equals(null, d)", ZEBCFG_DEVURI_Equals(nullptr, &d), false},
        {"CHANURI_Equals(null, null)", ZEBCFG_CHANURI_Equals(nullptr, nullptr), true},
        {"CHANURI_Equals(c, null)", ZEBCFG_CHANURI_Equals(&c, nullptr), false},
        {"URI_Alloc(null)", ZEBCFG_URI_Alloc(nullptr), false},
        {"DEVURI_Alloc(null)", ZEBCFG_DEVURI_Alloc(nullptr), false},
        {"CHANURI_Alloc(null)", ZEBCFG_CHANURI_Alloc(nullptr), false},
        {"URI_Clear(null)", ZEBCFG_URI_Clear(nullptr), false},
        {"DEVURI_Clear(null)", ZEBCFG_DEVURI_Clear(nullptr), false},
        {"CHANURI_Clear(null)", ZEBCFG_CHANURI_Clear(nullptr), false},
        {"URI_Free(null)", ZEBCFG_URI_Free(nullptr), false},
        {"DEVURI_Free(null)", ZEBCFG_DEVURI_Free(nullptr), false},
        {"CHANURI_Free(null)", ZEBCFG_CHANURI_Free(nullptr), false},
        {"URI_Free(&null)", ZEBCFG_URI_Free(&pu), true},
        {"DEVURI_Free(&null)", ZEBCFG_DEVURI_Free(&pd), true},
        {"CHANURI_Free(&null)", ZEBCFG_CHANURI_Free(&pc), true},
    };
    for (const Case& c : kCases) EXPECT_EQ(c.expected, c.result) << c.call;
}

TEST(UriRecords, AnyJsonShapeIsAnswered) {
    static const char* const kShapes[] = {
        "null", "7", "\"x\"", "[]", "[1, {}]", "{}",
        R"({"uri": 1, "snapshot": [], "channum": {}})",
        R"({"uri": [1, "a", [], null, {"uri": 5}], "snapshot": "s"})",
        R"({"uri": {"uri": ["rtsp://10.0.0.1/"], "protocol": {}, "ID": -5}})",
    };
    ZEBCFG_URI u = {};
    ZEBCFG_DEVURI d = {};
    ZEBCFG_CHANURI c = {};
    SetUri(c.uri[1], "rtsp", "rtsp://10.0.0.1/");
    for (const char* shape : kShapes) {
        for (int mode = 0; mode <= 3; ++mode) {
            zebtest::PrintCapture quiet;
            Json::Value a = Parse(shape), b = Parse(shape), k = Parse(shape);
            EXPECT_NO_THROW(IZEBConfigURI::Exchange(a, &u, mode, nullptr)) << shape << " " << mode;
            EXPECT_NO_THROW(IZEBConfigURIDevice::Exchange(b, &d, mode, &d)) << shape << " " << mode;
            EXPECT_NO_THROW(IZEBConfigURIChannel::Exchange(k, &c, mode, nullptr)) << shape << " " << mode;
        }
    }
    ZEBCFG_URI_Clear(&u);
    ZEBCFG_DEVURI_Clear(&d);
    ZEBCFG_CHANURI_Clear(&c);
}

TEST(UriRecords, PasswordsNeverReachDiagnostics) {
    ZEBCFG_CHANURI chan = {};
    chan.uID = 0xFFFFFFFFu;
    SetUri(chan.uri[0], "rtsp", "rtsp://admin:TopSecret1@10.0.0.8/", "admin", "TopSecret2");
    SetUri(chan.snapshot, "http", "http://10.0.0.8/", "admin", "TopSecret3");
    chan.snapshot.ID = 0xFFFFFFFFu;
    zebtest::PrintCapture capture;
    for (int mode : {0, 2, 1, 2, 3}) {
        Json::Value j;
        IZEBConfigURIChannel::Exchange(j, &chan, mode, nullptr);
    }
    EXPECT_EQ(std::string::npos, capture.Text().find("TopSecret")) << capture.Text();
    EXPECT_NE(std::string::npos, capture.Text().find("validity failed in uID"));
    ZEBCFG_CHANURI_Clear(&chan);
}

}  // namespace
