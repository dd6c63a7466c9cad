// The findings of check and diff: kinds, paths, pointers, offsets, hidden
// secrets, bounds and suggestions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZEBConfig.h"
#include "check.h"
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
        {R"({"$schema": "https://example.com/x"})", "$schema: unknown member \"https://example.com/x\", ignored\n"},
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
    zebcheck::Limits limits;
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
