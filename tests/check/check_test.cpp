// SPDX-License-Identifier: MIT
// The findings of check and diff: kinds, paths, pointers, offsets, hidden
// secrets, bounds and suggestions.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ZEBConfig.h"
#include "check.h"
#include "formats.h"
#include "support.h"

using zebtest::Parse;

namespace {

std::string Lines(const std::vector<zebcheck::Finding>& findings) {
    std::string out;
    for (const zebcheck::Finding& f : findings) out += zebcheck::Text(f) + "\n";
    return out;
}

// Secrets never show, whether a member is known or not, in check and diff.
TEST(CheckSecrets, SecretValuesAreHidden) {
    const Json::Value schema = Parse(R"({"type": "object", "properties": {
        "Password": {"type": "string"}, "Port": {"type": "integer", "minimum": 0, "maximum": 9},
        "Authen": {"type": "object", "properties": {"AuthPswd": {"type": "string"}}}}})");
    const Json::Value in = Parse(R"({"Password": 5, "Port": 10, "Authen": {"AuthPswd": 1, "KeyPswd": "k"},
        "ReadComm": "tovsek", "Keys": ["a"], "Uri": "rtsp://u:p@h/x"})");
    const Json::Value out = Parse(R"({"Password": "", "Port": 9, "Authen": {"AuthPswd": ""}})");
    const std::vector<zebcheck::Finding> found = zebcheck::Compare(in, out, schema);
    EXPECT_EQ(
        "Authen.AuthPswd: wrong type (number (hidden)), stored as (hidden)\n"
        "Authen.KeyPswd: unknown member (hidden), ignored\n"
        "Keys: unknown member (hidden), ignored\n"
        "Password: wrong type (number (hidden)), stored as (hidden)\n"
        "Port: 10 is outside 0..9, stored as 9\n"
        "ReadComm: unknown member (hidden), ignored\n"
        "Uri: unknown member \"rtsp://u:(hidden)@h/x\", ignored\n",
        Lines(found));
    for (const zebcheck::Finding& f : found) {
        const std::string json = zebtest::Compact(zebcheck::ToJson(f));
        for (const char* secret : {"tovsek", "\"k\"", "\"a\"", ":p@", "5", "\"1\""})
            EXPECT_EQ(std::string::npos, json.find(secret)) << json;
    }

    const Json::Value a = Parse(R"({"SNMP3": {"ReadName": "a", "WriteName": "b", "Enable": 1}, "List": [{"Secret": 1}]})");
    const Json::Value b = Parse(R"({"SNMP3": {"ReadName": "c", "WriteName": "d", "Enable": 0}, "List": [{"Secret": 2}]})");
    EXPECT_EQ(
        "List[0].Secret: (hidden) -> (hidden)\n"
        "SNMP3.Enable: 1 -> 0\n"
        "SNMP3.ReadName: (hidden) -> (hidden)\n"
        "SNMP3.WriteName: (hidden) -> (hidden)\n",
        Lines(zebcheck::Diff(a, b)));
}


// The user information of a URL ends at the URL's last '@', so a password
// may hold any delimiter; what follows the '@' stays.
TEST(CheckSecrets, UrlUserInformationIsHiddenWhateverItHolds) {
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"rtsp://admin:Pa#ss1@10.0.0.5:554/live", "rtsp://admin:(hidden)@10.0.0.5:554/live"},
        {"rtsp://admin:p/a?s#s@w:o@rd@cam/live?x=1#f", "rtsp://admin:(hidden)@cam/live?x=1#f"},
        {"http://u:%40x%2F@h", "http://u:(hidden)@h"},
        {"https://ghp_token@github.com/x", "https://(hidden)@github.com/x"},
        {"rtsp://:only-password@h", "rtsp://:(hidden)@h"},
        {"rtsp://user:@h", "rtsp://user:(hidden)@h"},
        {"rtsp://cam:554/live", "rtsp://cam:554/live"},
        {"no url, a@b", "no url, a@b"},
        {"a rtsp://u:p w@h b", "a rtsp://u:(hidden)@h b"},
        {"rtsp://a:b@h1\nrtsp://c:d@h2", "rtsp://a:(hidden)@h1\nrtsp://c:(hidden)@h2"},
        {"x://y://z:w@h", "x://y:(hidden)@h"},
        {"://@", "://(hidden)@"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.shown, zebcheck::HideSecrets(c.text)) << c.text;

    // A text longer than what is scanned is cut first; a URL whose '@'
    // lies beyond the cut is hidden from its "://" on.
    const std::string longPassword = "rtsp://admin:" + std::string(2000, 'p') + "@h/";
    EXPECT_EQ("rtsp://(hidden)", zebcheck::HideSecrets(longPassword));
    const std::string atInPassword = "x rtsp://admin:a@" + std::string(2000, 'p') + "@h/";
    EXPECT_EQ("x rtsp://(hidden)", zebcheck::HideSecrets(atInPassword));
    EXPECT_EQ("rtsp://a:(hidden)@h\n" + std::string(1024 - 13, 'b'),
              zebcheck::HideSecrets("rtsp://a:b@h\n" + std::string(5000, 'b')));
    EXPECT_EQ(std::string(1024, 'a'), zebcheck::HideSecrets(std::string(5000, 'a')));
    const std::string cutInCharacter = std::string(1023, 'a') + "\xC3\xA9";
    EXPECT_EQ(std::string(1023, 'a'), zebcheck::HideSecrets(cutInCharacter));
}

// A URL as a member key is masked in the path and the pointer too, and
// the JSON form of a finding holds no secret anywhere.
TEST(CheckSecrets, UrlKeysAndValuesInEveryField) {
    const Json::Value schema = Parse(R"({"type": "object", "properties": {}})");
    const Json::Value in = Parse(R"({"rtsp://u:s3cr@t/x@h/a~b": 1, "List": ["rtsp://u:s3cr@t@h"],
        "Nested": {"Pass": "s3cr@t", "Url": "http://u:s3cr@t@h"}})");
    const std::vector<zebcheck::Finding> found = zebcheck::Compare(in, Parse("{}"), schema);
    ASSERT_EQ(3u, found.size());
    EXPECT_EQ("List: unknown member [\"rtsp://u:(hidden)@h\"], ignored", zebcheck::Text(found[0]));
    EXPECT_EQ("Nested: unknown member {\"Pass\":\"(hidden)\",\"Url\":\"http://u:(hidden)@h\"}, ignored",
              zebcheck::Text(found[1]));
    EXPECT_EQ("[\"rtsp://u:(hidden)@h/a~b\"]", found[2].path);
    EXPECT_EQ("/rtsp:~1~1u:(hidden)@h~1a~0b", found[2].pointer);
    for (const zebcheck::Finding& f : found)
        EXPECT_EQ(std::string::npos, zebtest::Compact(zebcheck::ToJson(f)).find("s3cr")) << f.path;

    // Texts and keys are cut before they are shown: a password whose '@'
    // lies beyond the cut is hidden all the same.
    const std::string url = "rtsp://admin:s3cr" + std::string(400, 'x') + "@h/";
    Json::Value cut(Json::objectValue);
    cut["List"].append(url);
    cut[url] = 1;
    cut["Text"] = url;
    for (const zebcheck::Finding& f : zebcheck::Compare(cut, Parse("{}"), schema)) {
        EXPECT_EQ(std::string::npos, zebtest::Compact(zebcheck::ToJson(f)).find("s3cr")) << f.path;
        EXPECT_EQ(std::string::npos, zebcheck::Text(f).find("s3cr")) << f.path;
    }
}

// What reading changes, each with its kind, pointer and the offset of the
// value in the parsed text.
TEST(CheckRecord, KindsPointersAndOffsets) {
    const IZEBCatalogEntry& sys = *IZEBCatalog::Find("ZEBCFG_SYS");
    const std::string text = "{\"Video_std\": 9, \"RecFull\": 2.5, \"dst_enable\": true,\n"
                             " \"hostname\": \"\", \"Language_mask\": [1, 2, 3, 4], \"Flag\": null,\n"
                             " \"dst\": {\"Weeks\": 1, \"Extra\": 1}, \"a/b\": 1}";
    const Json::Value in = Parse(text);
    std::vector<zebcheck::Finding> found;
    std::string error;
    ASSERT_TRUE(zebcheck::CheckRecord(sys, in, found, &error)) << error;
    std::string got;
    for (const zebcheck::Finding& f : found) {
        got += f.kind + " " + f.pointer + " " + zebcheck::Text(f) + "\n";
        EXPECT_GE(f.offset, 0) << f.path;
    }
    EXPECT_EQ(
        "null-value /Flag Flag: null (taken as missing), stored as 0\n"
        "extra-element /Language_mask/2 Language_mask[2..3]: 2 elements beyond the 2 that are kept, ignored\n"
        "not-whole /RecFull RecFull: 2.5 is not a whole number, stored as 0\n"
        "out-of-range /Video_std Video_std: 9 is outside 0..7, stored as 7\n"
        "unknown-member /a~1b [\"a/b\"]: unknown member 1, ignored\n"
        "unknown-member /dst/Extra dst.Extra: unknown member 1, ignored\n"
        "wrong-type /dst_enable dst_enable: wrong type (boolean true), stored as 0\n"
        "empty-text-reverts /hostname hostname: \"\" is left out of the written form; a reset device takes the "
        "default \"LocalHost\"\n",
        got);
    EXPECT_EQ(text.find("9,"), static_cast<std::size_t>(found[3].offset));
    EXPECT_EQ(text.find("3, 4"), static_cast<std::size_t>(found[1].offset));
    EXPECT_EQ(text.find("\"\","), static_cast<std::size_t>(found[7].offset));
    EXPECT_EQ(2u, found[1].count);
    EXPECT_JSON_EQ(R"({"path": "Video_std", "pointer": "/Video_std", "kind": "out-of-range",
                       "message": "9 is outside 0..7, stored as 7", "before": 9, "after": 7})",
                   zebcheck::ToJson(found[3]));

    // Input kept in the lossless form loses no emptied text.
    zebcheck::Options lossless;
    lossless.emptyTextReverts = false;
    std::vector<zebcheck::Finding> kept;
    ASSERT_TRUE(zebcheck::CheckRecord(sys, Parse(R"({"hostname": ""})"), kept, &error, lossless));
    EXPECT_EQ("", Lines(kept));

    // Not of the record's kind: an error, not findings.
    EXPECT_FALSE(zebcheck::CheckRecord(sys, Parse("[1]"), found, &error));
    EXPECT_EQ("a ZEBCFG_SYS is a JSON object", error);
}

TEST(CheckRecord, SchemaMemberNamesTheRecord) {
    const IZEBCatalogEntry& sys = *IZEBCatalog::Find("ZEBCFG_SYS");
    const struct {
        const char* input;
        const char* findings;
    } cases[] = {
        {R"({"$schema": "urn:zebconfig:schema:ZEBCFG_SYS", "Video_std": 1})", ""},
        {R"({"$schema": "urn:zebconfig:schema:zebcfg_sys"})", ""},
        {R"({"$schema": "urn:zebconfig:schema:ZEBCFG_NETWORK"})",
         "$schema: names the schema of ZEBCFG_NETWORK, checked as ZEBCFG_SYS\n"},
        {R"({"$schema": "urn:zebconfig:schema:NOPE"})",
         "$schema: names an unknown record type \"NOPE\", checked as ZEBCFG_SYS\n"},
        {R"({"$schema": "https://example.com/x"})", ""},
        {R"({"$schema": 5})", "$schema: wrong type (number 5), discarded\n"},
    };
    for (const auto& c : cases) {
        std::vector<zebcheck::Finding> found;
        ASSERT_TRUE(zebcheck::CheckRecord(sys, Parse(c.input), found, nullptr));
        EXPECT_EQ(c.findings, Lines(found)) << c.input;
    }
    EXPECT_EQ("ZEBCFG_SYS", zebcheck::SchemaType(Parse(R"({"$schema": "urn:zebconfig:schema:ZEBCFG_SYS"})")));
    EXPECT_EQ("", zebcheck::SchemaType(Parse(R"([1])")));
}

// Runs of elements with the same findings are one finding per member;
// short runs stay as they are.
TEST(CheckBounds, RunsOfIdenticalElementsAreSummarised) {
    const IZEBCatalogEntry& net = *IZEBCatalog::Find("ZEBCFG_NETWORK");
    std::vector<zebcheck::Finding> found;
    ASSERT_TRUE(zebcheck::CheckRecord(net, Parse(R"({"EthList": [
        {"Bond": 9, "IDX": 300}, {"Bond": 9, "IDX": 300}, {"Bond": 9, "IDX": 300}, {"Bond": 9, "IDX": 300},
        {"Bond": 9, "IDX": 300}, {"Bond": 1}, {"Bond": 9}, {"Bond": 9}]})"),
                                      found, nullptr));
    EXPECT_EQ(
        "EthList[0].Bond: 9 is outside 0..6, stored as 6\n"
        "EthList[0].IDX: 300 is outside 0..255, stored as 44\n"
        "EthList[1..4].Bond: 9 is outside 0..6, stored as 6 (each of 4 elements)\n"
        "EthList[1..4].IDX: 300 is outside 0..255, stored as 44 (each of 4 elements)\n"
        "EthList[6].Bond: 9 is outside 0..6, stored as 6\n"
        "EthList[7].Bond: 9 is outside 0..6, stored as 6\n",
        Lines(found));
    EXPECT_EQ("/EthList/1/Bond", found[2].pointer);
    EXPECT_EQ(4u, found[2].count);
    EXPECT_EQ(1u, found[4].count);
}

// A huge input costs a few findings of bounded size: elements beyond the
// kept length are one finding, long texts and nested values are cut, and
// past the limit one finding says where checking stopped.
TEST(CheckBounds, HugeInputGivesBoundedFindings) {
    Json::Value in(Json::objectValue);
    Json::Value& mask = in["Language_mask"];
    for (int i = 0; i < 100000; ++i) mask.append(i);
    in["Text"] = std::string(1 << 20, 'x');
    for (int i = 0; i < 5000; ++i) in["Big"].append(i);
    const IZEBCatalogEntry& sys = *IZEBCatalog::Find("ZEBCFG_SYS");
    std::vector<zebcheck::Finding> found;
    ASSERT_TRUE(zebcheck::CheckRecord(sys, in, found, nullptr));
    ASSERT_EQ(3u, found.size());
    EXPECT_EQ("Big", found[0].path);
    EXPECT_TRUE(found[0].cut);
    EXPECT_GT(300u, found[0].before.asString().size());
    EXPECT_EQ("Language_mask[2..99999]: 99998 elements beyond the 2 that are kept, ignored", zebcheck::Text(found[1]));
    EXPECT_EQ("Text: unknown member \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...\" (1048576 bytes), ignored",
              zebcheck::Text(found[2]));
    EXPECT_TRUE(found[2].cut);
    EXPECT_EQ(256u, found[2].before.asString().size());

    Json::Value many(Json::objectValue);
    for (int i = 0; i < 50; ++i) many["k" + std::to_string(100 + i)] = i;
    zebcheck::Options limits;
    limits.maxFindings = 10;
    const std::vector<zebcheck::Finding> cut = zebcheck::Compare(many, Parse("{}"), Parse("{}"), limits);
    ASSERT_EQ(11u, cut.size());
    EXPECT_EQ("k110: stopped after 10 findings; the rest of the input is not checked", zebcheck::Text(cut.back()));
    EXPECT_EQ("findings-cut", cut.back().kind);
}

TEST(CheckSuggest, CloseKeysAndTypes) {
    const std::vector<std::string> keys = {"PrimaryDNS", "SencondartDNS", "MAC", "IPv4", "IPv6", "Gateway"};
    const struct {
        const char* word;
        const char* suggestion;
    } cases[] = {
        {"SecondaryDNS", "SencondartDNS"}, {"mac", "MAC"},   {"ipv6", "IPv6"}, {"Gatway", "Gateway"},
        {"PrimaryDns", "PrimaryDNS"},      {"Mask", ""},     {"x", ""},        {"", ""},
        {"IPv5", "IPv4"},                  {"Completely", ""}, {"Gaetway", "Gateway"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.suggestion, zebcheck::Suggest(c.word, keys)) << c.word;
    EXPECT_EQ("", zebcheck::Suggest(std::string(100, 'a'), {std::string(100, 'a')}));

    std::vector<zebcheck::Finding> found;
    ASSERT_TRUE(zebcheck::CheckRecord(*IZEBCatalog::Find("ZEBCFG_NETWORK"),
                                      Parse(R"({"SecondaryDNS": "1.1.1.1", "EthList": [{"mac": "00"}]})"), found,
                                      nullptr));
    EXPECT_EQ(
        "EthList[0].mac: unknown member \"00\", ignored (did you mean \"MAC\"?)\n"
        "SecondaryDNS: unknown member \"1.1.1.1\", ignored (did you mean \"SencondartDNS\"?)\n",
        Lines(found));
}

// Columns count characters (UTF-8 code points), as editors show them.
TEST(CheckPositions, LinesAndColumnsInCharacters) {
    const std::string text = "\xEF\xBB\xBF{\"a\": \"\xC3\xA9\xE2\x82\xAC\", \"b\": 1,\n\t\"c\": [2]}";
    const zebcheck::TextPositions positions(text);
    auto at = [&](const std::string& needle) {
        const zebcheck::TextPositions::Position p = positions.At(static_cast<ptrdiff_t>(text.find(needle) - 3));
        return std::to_string(p.line) + ":" + std::to_string(p.column);
    };
    EXPECT_EQ("1:1", at("{"));
    EXPECT_EQ("1:7", at("\"\xC3"));
    EXPECT_EQ("1:18", at("1,"));
    EXPECT_EQ("2:1", at("\t"));
    EXPECT_EQ("2:8", at("2]"));
    EXPECT_EQ(0u, positions.At(-1).line);
    EXPECT_EQ(0u, positions.At(static_cast<ptrdiff_t>(text.size())).line);
}

// Diff locates each difference in the second input: at the value, or the
// nearest enclosing value that input has.
TEST(CheckDiff, KindsAndPlacesInTheSecondInput) {
    const std::string textB = "{\"x\": 2,\n \"o\": {\"y\": 1}}";
    const Json::Value b = Parse(textB);
    const std::vector<zebcheck::Finding> found =
        zebcheck::Diff(Parse(R"({"x": 1, "gone": 1, "o": {"y": 1, "z": [1]}})"), b, &b);
    ASSERT_EQ(3u, found.size());
    EXPECT_EQ("gone: 1 -> (none)", zebcheck::Text(found[0]));
    EXPECT_EQ("removed", found[0].kind);
    EXPECT_EQ(0, found[0].offset);  // only the root
    EXPECT_EQ("o.z: [1] -> (none)", zebcheck::Text(found[1]));
    EXPECT_EQ(textB.find("{\"y\""), static_cast<std::size_t>(found[1].offset));
    EXPECT_EQ("differs", found[2].kind);
    EXPECT_EQ(textB.find("2,"), static_cast<std::size_t>(found[2].offset));
    EXPECT_EQ("(root): 1 -> 2", zebcheck::Text(zebcheck::Diff(Json::Value(1), Json::Value(2))[0]));
}

}  // namespace

namespace {

std::vector<zebcheck::Finding> CheckOf(const char* type, const char* json) {
    std::vector<zebcheck::Finding> found;
    std::string error;
    EXPECT_TRUE(zebcheck::CheckRecord(*IZEBCatalog::Find(type), Parse(json), found, &error)) << error;
    return found;
}

// Each format with values a device sees in the field, good and bad.
TEST(CheckFormat, GoodAndBadValuesOfEachFormat) {
    const struct {
        const char* format;
        std::vector<const char*> good;
        std::vector<const char*> bad;
    } cases[] = {
        {"ipv4", {"192.168.1.9", "0.0.0.0", "255.255.255.255", ""},
         {"999.1.1", "1.2.3", "1.2.3.4.5", "256.1.1.1", "01.2.3.4", "1.2.3.4 ", "a.b.c.d", "1..2.3", "not an address"}},
        {"ipv6", {"::", "::1", "fe80::1", "2001:db8::8a2e:370:7334", "1:2:3:4:5:6:7:8", "::ffff:192.168.1.9", "1::"},
         {"1:2:3:4:5:6:7:8:9", ":::", "1::2::3", "12345::", "fe80::1%eth0", "g::1", ":1", "1:", "::1.2.3"}},
        {"mac", {"00:11:22:aa:BB:cc", "00-11-22-33-44-55"},
         {"00:11:22:33:44", "00:11-22:33:44:55", "0011.2233.4455", "00:11:22:33:44:5g", "00:11:22:33:44:55:66"}},
        {"hostname", {"LocalHost", "nvr-1.example.com", "example.com.", "8.8.8.8", "a"},
         {"-bad", "bad-", "two words", "a..b", "under_score", ".", "x.-y"}},
        {"uri", {"rtsp://192.168.1.20:554/stream1", "http://h/a%20b?x=1#f", "urn:zebconfig:schema:ZEBCFG_SYS"},
         {"ht!tp:/ /bad url", "no scheme", "1http://h", "http://h/%zz", "http://h/a b", "://h"}},
        {"port", {"0", "80", "65535"}, {"65536", "-1", "080", "8o", " 80"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        ASSERT_NE(nullptr, zebcheck::FormatWords(c.format));
        for (const char* good : c.good) EXPECT_TRUE(zebcheck::MatchesFormat(c.format, good)) << good;
        for (const char* bad : c.bad) EXPECT_FALSE(zebcheck::MatchesFormat(c.format, bad)) << bad;
    }
    const std::string label63(63, 'a');
    EXPECT_TRUE(zebcheck::MatchesFormat("hostname", label63 + "." + label63));
    EXPECT_FALSE(zebcheck::MatchesFormat("hostname", label63 + "a"));
    EXPECT_FALSE(zebcheck::MatchesFormat("hostname", std::string(127, 'a') + "." + std::string(127, 'a')));
    EXPECT_FALSE(zebcheck::MatchesFormat("ipv4", std::string("1.2.3.4\0", 8)));
    EXPECT_TRUE(zebcheck::MatchesFormat("no such format", "anything"));
}

// The finding names the member, the value and the format, in check and
// wherever a record is checked; the value is stored as given.
TEST(CheckFormat, FindingsOfRecordsWithFormats) {
    EXPECT_EQ(
        "BondIPv4: \"999.1.1\" is not an IPv4 address; a device stores it as given\n"
        "EthList[1].MAC: \"00:11\" is not a MAC address; a device stores it as given\n"
        "PrimaryDNS: \"not an address\" is not an IPv4 address; a device stores it as given\n",
        Lines(CheckOf("ZEBCFG_NETWORK", R"({"BondIPv4": "999.1.1", "PrimaryDNS": "not an address",
                                          "SencondartDNS": "8.8.4.4", "BondIPv6": "",
                                          "EthList": [{}, {"MAC": "00:11", "IPv6": "fe80::1"}]})")));
    const std::vector<zebcheck::Finding> uri =
        CheckOf("ZEBCFG_CHANURI", R"({"uri": [{"uri": "ht!tp:/ /bad url", "password": "ht!tp"}]})");
    ASSERT_EQ(1u, uri.size());
    EXPECT_EQ("format", uri[0].kind);
    EXPECT_EQ("uri[0].uri", uri[0].path);
    EXPECT_EQ("a host name", std::string(zebcheck::FormatWords("hostname")));
    bool listed = false;
    for (const zebcheck::Kind& k : zebcheck::Kinds()) listed = listed || std::string(k.id) == "format";
    EXPECT_TRUE(listed);
}

// Known members are secret as their field list says; members no field list
// describes, by their names.
TEST(CheckSecrets, KnownMembersByTheCatalogueOthersByName) {
    const std::string found = Lines(CheckOf("ZEBCFG_SNMP3", R"({"ReadName": 5, "ReadAuthen": {"KeyAlgo": 7,
        "KeyPswd": 8, "MyPassword": "x"}})"));
    EXPECT_NE(std::string::npos, found.find("ReadName: wrong type (number (hidden))")) << found;
    EXPECT_NE(std::string::npos, found.find("ReadAuthen.KeyAlgo: wrong type (number 7)")) << found;
    EXPECT_NE(std::string::npos, found.find("ReadAuthen.KeyPswd: wrong type (number (hidden))")) << found;
    EXPECT_NE(std::string::npos, found.find("ReadAuthen.MyPassword: unknown member (hidden)")) << found;
}

}  // namespace

namespace {

// What the record holds though its written form leaves it out (unusable
// stream URIs) is no discard; what a record really drops still is.
TEST(CheckRecord, HeldMembersAreNotDiscarded) {
    const char* const chanuri =
        R"({"uri": [{"ID": 1, "protocol": "nalo", "uri": "rtsp://0.0.0.0:554/a", "password": "p"},
                    {"ID": 0, "protocol": "nalo"}, null, {"uri": "rtsp://h:0/b"}],
            "snapshot": {"ID": 0}, "uID": 0, "idx": 0})";
    EXPECT_EQ("", Lines(CheckOf("ZEBCFG_CHANURI", chanuri)));
    // Its own lossless form, read back, re-checks clean too.
    const IZEBCatalogEntry& entry = *IZEBCatalog::Find("ZEBCFG_CHANURI");
    IZEBCatalogRecord rec(entry);
    Json::Value read = Parse(chanuri), lossless(Json::objectValue), scratch(Json::objectValue);
    ASSERT_TRUE(rec.Exchange(scratch, 3) && rec.Exchange(read, 1) && rec.WriteLossless(lossless));
    std::vector<zebcheck::Finding> found;
    ASSERT_TRUE(zebcheck::CheckRecord(entry, lossless, found, nullptr));
    EXPECT_EQ("", Lines(found)) << zebtest::Compact(lossless);
    EXPECT_EQ("", Lines(CheckOf("ZEBCFG_CHANURI", R"({"uri": [{"uri": "rtsp://h:554/a", "protocol": "x"}, {"ID": 7}]})")));
    // A handler with no outputs drops what its outputs would be.
    const std::string handler = Lines(CheckOf("ZEBEVT_HANDLER", R"({"Outnum": 0, "Output": {"num": 1, "mask": [1]}})"));
    EXPECT_NE(std::string::npos, handler.find("Output: {\"mask\":[1],\"num\":1} discarded")) << handler;
}

}  // namespace

namespace {

// `v` with every value that is no array or object replaced by `leaf`.
Json::Value EveryLeaf(const Json::Value& v, const Json::Value& leaf) {
    if (v.isObject()) {
        Json::Value out(Json::objectValue);
        for (const std::string& key : v.getMemberNames()) out[key] = EveryLeaf(v[key], leaf);
        return out;
    }
    if (v.isArray()) {
        Json::Value out(Json::arrayValue);
        for (Json::ArrayIndex i = 0; i < v.size(); ++i) out.append(EveryLeaf(v[i], leaf));
        return out;
    }
    return leaf;
}

// CheckRecord makes the record's lossless form only where the comparison
// looks at it: for every record, on inputs that leave members out of the
// written form (empty texts, nulls, a reset record's own lossless form),
// its findings are those of a comparison with the lossless form always made.
// Records whose own rules leave held members out of the written form.
TEST(CheckRecord, FindingsAreThoseOfAComparisonWithTheHeldForm) {
    const std::vector<std::pair<std::string, const char*>> ruled = {
        {"ZEBCFG_CHANURI", R"({"uri": [{"ID": 1, "protocol": "nalo", "uri": "rtsp://0.0.0.0:554/a"}, {"ID": 0},
                                       null, {"uri": "rtsp://h:0/b", "x": 1}], "snapshot": {"ID": 0}, "idx": 0})"},
        {"ZEBCFG_CHANURI", R"({"$schema": "urn:zebconfig:schema:ZEBCFG_CHANURI", "uri": [{"uri": "x:", "ID": 3}]})"},
        {"ZEBEVT_HANDLER", R"({"Outnum": 0, "Output": {"num": 1, "mask": [1]}})"},
    };
    for (const IZEBCatalogEntry& entry : IZEBCatalog::All()) {
        Json::Value schema;
        ASSERT_TRUE(entry.Schema(schema)) << entry.Name();
        const Json::ValueType form = schema["type"] == "array" ? Json::arrayValue : Json::objectValue;
        IZEBCatalogRecord reset(entry);
        Json::Value scratch(form), lossless(form);
        ASSERT_TRUE(reset.Exchange(scratch, 3) && reset.WriteLossless(lossless)) << entry.Name();
        std::vector<Json::Value> inputs = {lossless, EveryLeaf(lossless, ""), EveryLeaf(lossless, Json::Value()),
                                           EveryLeaf(lossless, 0)};
        for (const auto& r : ruled)
            if (r.first == entry.Name()) inputs.push_back(Parse(r.second));
        for (const Json::Value& input : inputs) {
            IZEBCatalogRecord rec(entry);
            Json::Value blank(form), read = input, stored(form), held(form);
            ASSERT_TRUE(rec.Exchange(blank, 3) && rec.Exchange(read, 1) && rec.Exchange(stored, 0) &&
                        rec.WriteLossless(held));
            const std::string skip = input.isObject() && input["$schema"].isString() ? "$schema" : "";
            const std::string expected =
                Lines(zebcheck::Compare(input, stored, schema, zebcheck::Options(), skip, &held));
            std::vector<zebcheck::Finding> found;
            ASSERT_TRUE(zebcheck::CheckRecord(entry, schema, input, found, nullptr)) << entry.Name();
            EXPECT_EQ(expected, Lines(found)) << entry.Name() << " " << zebtest::Compact(input);
        }
    }
}

}  // namespace
