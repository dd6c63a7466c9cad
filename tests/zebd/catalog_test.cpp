// SPDX-License-Identifier: MIT
// What zebd serves of the catalogue, end to end: the records' titles, task
// pages and per-channel flags, input schemas in which every node names its
// widget, and rows and profiles that check takes back without a finding.
#include <set>

#include "check.h"
#include "harness.h"

#include <ZEBCatalog.h>

using zebdtest::Parse;
using zebdtest::Text;
using zebdtest::Zebd;

namespace {

class ZebdCatalog : public ::testing::Test {
 protected:
    void SetUp() override {
        dir = zebdtest::TempDir();
        ASSERT_FALSE(dir.empty());
        zebd = std::make_unique<Zebd>(dir);
        ASSERT_TRUE(zebd->Start()) << zebd->Logs();
        cli = zebd->Client();
    }
    void TearDown() override {
        if (zebd) {
            EXPECT_EQ(zebd->Stop(), 0) << zebd->Logs();
        }
    }
    Json::Value Get(const std::string& path) {
        auto r = cli->Get(path.c_str());
        EXPECT_TRUE(r && r->status == 200) << path;
        return r ? Parse(r->body) : Json::Value();
    }

    std::string dir;
    std::unique_ptr<Zebd> zebd;
    std::unique_ptr<httplib::Client> cli;
};

const std::set<std::string> kWidgets = {"group", "list",  "flag", "choice", "number",   "wide", "text",
                                        "address", "uri", "mask", "numbers", "schedule", "time", "workdays"};

// Every node an editor draws names a widget it knows: nothing falls back to
// a raw JSON box.
void ExpectWidgets(const Json::Value& s, const std::string& path, int& nodes) {
    ++nodes;
    ASSERT_TRUE(s.isObject()) << path;
    EXPECT_EQ(1u, kWidgets.count(s["x-zeb-widget"].asString())) << path << " has " << s["x-zeb-widget"];
    for (const std::string& k : s["properties"].getMemberNames())
        if (k != "$schema") ExpectWidgets(s["properties"][k], path + "." + k, nodes);
    if (s["items"].isObject()) ExpectWidgets(s["items"], path + "[]", nodes);
    for (Json::ArrayIndex i = 0; i < s["prefixItems"].size(); ++i)
        ExpectWidgets(s["prefixItems"][i], path + "[" + std::to_string(i) + "]", nodes);
}

TEST_F(ZebdCatalog, EveryServedSchemaNamesTheWidgetOfEveryNode) {
    const Json::Value records = Get("/api/records")["records"];
    ASSERT_EQ(IZEBCatalog::Count(), records.size());
    int nodes = 0;
    for (const Json::Value& r : records) {
        const std::string name = r["name"].asString();
        SCOPED_TRACE(name);
        const IZEBCatalogEntry* entry = IZEBCatalog::Find(name.c_str());
        ASSERT_NE(nullptr, entry);
        EXPECT_EQ(entry->Title(), r["title"].asString());
        EXPECT_EQ(entry->PerChannel(), r["perChannel"].asBool());
        EXPECT_EQ(entry->Task() != nullptr ? Json::Value(entry->Task()) : Json::Value(), r["task"]);
        const Json::Value schema = Get("/api/records/" + name + "/schema");
        EXPECT_EQ("urn:zebconfig:schema:" + name, schema["$id"].asString());
        EXPECT_EQ(entry->PerChannel(), schema["x-zeb-per-channel"].asBool());
        EXPECT_EQ(std::string::npos, Text(schema).find("\"required\"")) << "the input schema requires nothing";
        ExpectWidgets(schema, name, nodes);
    }
    EXPECT_GT(nodes, 500);  // the walk reached the nested records
}

// The service's own rows and export, the unusable stream URIs that rows
// hold included, are what check takes back unchanged: no finding at all.
TEST_F(ZebdCatalog, RowsAndTheProfileRecheckClean) {
    Json::Value rows = Get("/api/config/ZEBCFG_CHANURI")["rows"];
    ASSERT_GE(rows.size(), 2u);
    rows[0] = Parse(R"({"uri": [{"ID": 1, "protocol": "rtsp", "uri": "rtsp://0.0.0.0:554/a", "username": "u",
                                 "password": "p"}, null, null, null], "uID": 5, "idx": 0})");
    rows[1] = Parse(R"({"uri": [{"uri": "rtsp://10.0.0.5:554/live"}, {"uri": "rtsp://10.0.0.5:0/sub", "ID": 2}]})");
    Json::Value body(Json::objectValue);
    body["rows"] = rows;
    auto put = cli->Put("/api/config/ZEBCFG_CHANURI", Text(body), "application/json");
    ASSERT_TRUE(put);
    ASSERT_EQ(200, put->status) << put->body;
    EXPECT_EQ(0u, Parse(put->body)["findings"].size()) << put->body;

    zebcheck::Options lossless;
    lossless.emptyTextReverts = false;  // rows keep an emptied text as ""
    auto expectClean = [&](const std::string& type, const Json::Value& list, const std::string& where) {
        const IZEBCatalogEntry* entry = IZEBCatalog::Find(type.c_str());
        ASSERT_NE(nullptr, entry) << type;
        for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
            std::vector<zebcheck::Finding> found;
            std::string error;
            ASSERT_TRUE(zebcheck::CheckRecord(*entry, list[i], found, &error, lossless)) << error;
            for (const zebcheck::Finding& f : found)
                ADD_FAILURE() << where << " " << type << " row " << i << ": " << zebcheck::Text(f);
        }
    };
    for (const IZEBCatalogEntry& entry : IZEBCatalog::All())
        expectClean(entry.Name(), Get(std::string("/api/config/") + entry.Name())["rows"], "GET rows");
    const Json::Value profile = Get("/api/profile");
    ASSERT_EQ(IZEBCatalog::Count(), profile["tables"].size());
    for (const Json::Value& t : profile["tables"]) expectClean(t["type"].asString(), t["rows"], "profile");

    // The export imports with no finding either.
    auto check = cli->Post("/api/profile/check", Text(profile), "application/json");
    ASSERT_TRUE(check);
    ASSERT_EQ(200, check->status) << check->body;
    EXPECT_EQ(0u, Parse(check->body)["findings"].size()) << check->body;
    // Rows given back unchanged are no finding.
    Json::Value again(Json::objectValue);
    again["rows"] = Get("/api/config/ZEBCFG_CHANURI")["rows"];
    auto same = cli->Put("/api/config/ZEBCFG_CHANURI", Text(again), "application/json");
    ASSERT_TRUE(same);
    EXPECT_EQ(0u, Parse(same->body)["findings"].size()) << same->body;
}

}  // namespace

namespace {

// A text that is no address is a "format" warning in the PUT and check
// answers and in a profile import, and is stored as given.
TEST_F(ZebdCatalog, FormatFindingsInAnswersAndImports) {
    Json::Value body(Json::objectValue);
    body["rows"].append(Parse(R"({"BondIPv4": "999.1.1", "PrimaryDNS": "8.8.8.8"})"));
    auto check = cli->Post("/api/config/ZEBCFG_NETWORK/check", Text(body), "application/json");
    ASSERT_TRUE(check);
    ASSERT_EQ(200, check->status) << check->body;
    auto put = cli->Put("/api/config/ZEBCFG_NETWORK", Text(body), "application/json");
    ASSERT_TRUE(put);
    ASSERT_EQ(200, put->status) << put->body;
    for (const std::string& answer : {check->body, put->body}) {
        const Json::Value findings = Parse(answer)["findings"];
        ASSERT_EQ(1u, findings.size()) << answer;
        EXPECT_EQ("format", findings[0]["kind"].asString());
        EXPECT_EQ("BondIPv4", findings[0]["path"].asString());
        EXPECT_EQ("\"999.1.1\" is not an IPv4 address; a device stores it as given", findings[0]["message"].asString());
    }
    EXPECT_EQ("999.1.1", Get("/api/config/ZEBCFG_NETWORK")["rows"][0]["BondIPv4"].asString());

    Json::Value profile = Get("/api/profile");
    auto import = cli->Post("/api/profile/check", Text(profile), "application/json");
    ASSERT_TRUE(import);
    const Json::Value found = Parse(import->body)["findings"];
    ASSERT_EQ(1u, found.size()) << import->body;
    EXPECT_EQ("format", found[0]["kind"].asString());
    EXPECT_EQ("ZEBCFG_NETWORK", found[0]["type"].asString());
}

}  // namespace
