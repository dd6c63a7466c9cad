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

}  // namespace
