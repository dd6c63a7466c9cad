// SPDX-License-Identifier: MIT
// The API of a running zebd, end to end: routes, answers, error shapes,
// ETags, events and the typed commands.
#include "harness.h"

using zebdtest::Parse;
using zebdtest::Text;
using zebdtest::Zebd;

namespace {

class ZebdApi : public ::testing::Test {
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

    httplib::Result Put(const std::string& path, const Json::Value& body, const std::string& ifMatch = "") {
        httplib::Headers h;
        if (!ifMatch.empty()) h.emplace("If-Match", ifMatch);
        return cli->Put(path.c_str(), h, Text(body), "application/json");
    }
    httplib::Result Post(const std::string& path, const std::string& body = "") {
        return cli->Post(path.c_str(), body, "application/json");
    }
    Json::Value Rows(const std::string& type, std::string* etag = nullptr) {
        auto r = cli->Get(("/api/config/" + type).c_str());
        EXPECT_TRUE(r && r->status == 200);
        if (!r) return Json::Value();
        if (etag != nullptr) *etag = r->get_header_value("ETag");
        return Parse(r->body)["rows"];
    }
    static Json::Value RowsBody(const Json::Value& rows) {
        Json::Value b(Json::objectValue);
        b["rows"] = rows;
        return b;
    }

    std::string dir;
    std::unique_ptr<Zebd> zebd;
    std::unique_ptr<httplib::Client> cli;
};

TEST_F(ZebdApi, HealthRecordsAndSchemas) {
    auto noAuth = zebd->Client(false);
    auto h = noAuth->Get("/health");
    ASSERT_TRUE(h);
    EXPECT_EQ(h->status, 200);
    EXPECT_EQ(Parse(h->body)["status"], "ok");
    EXPECT_EQ(h->get_header_value("Content-Type"), "application/json");

    auto r = cli->Get("/api/records");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200);
    const Json::Value records = Parse(r->body)["records"];
    ASSERT_TRUE(records.isArray());
    std::map<std::string, int> counts;
    for (const auto& rec : records) {
        EXPECT_TRUE(rec["description"].isString());
        counts[rec["name"].asString()] = rec["tables"][0]["count"].asInt();
    }
    EXPECT_EQ(counts.size(), records.size());
    EXPECT_EQ(counts["ZEBCFG_SYS"], 1);
    EXPECT_EQ(counts["ZEBCFG_STREAM"], 4);  // one per channel, four channels by default
    EXPECT_EQ(counts["ZEBCFG_OSD"], 4);

    auto s = cli->Get("/api/records/ZEBCFG_OSD/schema");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->status, 200);
    EXPECT_TRUE(Parse(s->body)["properties"].isMember("title_time"));
}

TEST_F(ZebdApi, PutReadsAsADeviceAndAnswersFindingsAndTheStoredForm) {
    std::string before;
    const Json::Value rows = Rows("ZEBCFG_OSD", &before);
    ASSERT_EQ(rows.size(), 4u);
    ASSERT_EQ(before.size(), 18u);  // "16 hex digits"

    Json::Value edit = rows;
    edit[1]["title_time"] = 5;        // 0..1: stored as 1
    edit[2]["no_such_member"] = true;  // dropped
    auto r = Put("/api/config/ZEBCFG_OSD", RowsBody(edit), before);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
    const Json::Value answer = Parse(r->body);
    ASSERT_EQ(answer["findings"].size(), 2u) << r->body;
    const Json::Value& clamp = answer["findings"][0];
    EXPECT_EQ(clamp["row"], 1);
    EXPECT_EQ(clamp["pointer"], "/title_time");
    EXPECT_EQ(clamp["path"], "title_time");
    EXPECT_TRUE(clamp["kind"].isString() && clamp["message"].isString());
    EXPECT_EQ(answer["findings"][1]["row"], 2);
    EXPECT_EQ(answer["rows"][1]["title_time"], 1);
    EXPECT_FALSE(answer["rows"][2].isMember("no_such_member"));

    // The answer's ETag is the one every later answer about the table gives.
    const std::string after = r->get_header_value("ETag");
    EXPECT_NE(after, before);
    std::string now;
    EXPECT_EQ(Rows("ZEBCFG_OSD", &now), answer["rows"]);
    EXPECT_EQ(now, after);

    // A stale If-Match changes nothing.
    Json::Value again = answer["rows"];
    again[0]["title_alarm"] = 1;
    auto stale = Put("/api/config/ZEBCFG_OSD", RowsBody(again), before);
    ASSERT_TRUE(stale);
    EXPECT_EQ(stale->status, 412);
    EXPECT_TRUE(Parse(stale->body)["error"].isString());
    EXPECT_EQ(stale->get_header_value("ETag"), after);
    EXPECT_EQ(Rows("ZEBCFG_OSD", &now), answer["rows"]);
    EXPECT_EQ(now, after);
    // No If-Match, or the current one, commits.
    auto fresh = Put("/api/config/ZEBCFG_OSD", RowsBody(again), after);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->status, 200);
    EXPECT_EQ(Rows("ZEBCFG_OSD")[0]["title_alarm"], 1);

    // Fewer rows: the rest are no longer in use; rows beyond the table are findings.
    Json::Value many(Json::arrayValue);
    for (int i = 0; i < 6; ++i) many.append(Json::Value(Json::objectValue));
    auto more = Put("/api/config/ZEBCFG_OSD", RowsBody(many));
    ASSERT_TRUE(more);
    EXPECT_EQ(more->status, 200);
    const Json::Value m = Parse(more->body);
    EXPECT_EQ(m["rows"].size(), 4u);
    ASSERT_EQ(m["findings"].size(), 2u);
    EXPECT_EQ(m["findings"][0]["kind"], "extra-element");
    EXPECT_EQ(m["findings"][1]["row"], 5);
}

TEST_F(ZebdApi, CheckCommitsNothing) {
    std::string etag;
    Json::Value rows = Rows("ZEBCFG_SYS", &etag);
    rows[0]["Language"] = 99;
    auto r = Post("/api/config/ZEBCFG_SYS/check", Text(RowsBody(rows)));
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
    const Json::Value answer = Parse(r->body);
    EXPECT_EQ(answer["rows"][0]["Language"], 63);
    EXPECT_EQ(answer["findings"][0]["pointer"], "/Language");
    std::string now;
    EXPECT_EQ(Rows("ZEBCFG_SYS", &now)[0]["Language"], 0);
    EXPECT_EQ(now, etag);
}

TEST_F(ZebdApi, OneRowAndResets) {
    std::string original;
    Rows("ZEBCFG_OSD", &original);
    auto r = cli->Get("/api/config/ZEBCFG_OSD/2");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200);
    EXPECT_EQ(r->get_header_value("ETag"), original);
    Json::Value one = Parse(r->body);
    EXPECT_EQ(one["row"], 2);
    Json::Value value = one["value"];
    value["idx"] = 70000;  // a u16 wraps: 4464
    auto put = Put("/api/config/ZEBCFG_OSD/2", value, original);
    ASSERT_TRUE(put);
    ASSERT_EQ(put->status, 200) << put->body;
    const Json::Value answer = Parse(put->body);
    EXPECT_EQ(answer["value"]["idx"], 4464);
    EXPECT_EQ(answer["findings"][0]["row"], 2);
    const Json::Value rows = Rows("ZEBCFG_OSD");
    EXPECT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[2]["idx"], 4464);
    EXPECT_EQ(rows[1]["idx"], 0);

    for (const char* path : {"/api/config/ZEBCFG_OSD/4", "/api/config/ZEBCFG_OSD/99999"}) {
        auto missing = cli->Get(path);
        ASSERT_TRUE(missing);
        EXPECT_EQ(missing->status, 404) << path;
        auto missingPut = Put(path, Json::Value(Json::objectValue));
        ASSERT_TRUE(missingPut);
        EXPECT_EQ(missingPut->status, 404) << path;
    }

    auto reset = Post("/api/config/ZEBCFG_OSD/reset");
    ASSERT_TRUE(reset);
    ASSERT_EQ(reset->status, 200) << reset->body;
    EXPECT_EQ(reset->get_header_value("ETag"), original);
    EXPECT_EQ(Parse(reset->body)["rows"][2]["idx"], 0);

    Json::Value sys = Rows("ZEBCFG_SYS");
    std::string sysEtag;
    Rows("ZEBCFG_SYS", &sysEtag);
    sys[0]["hostname"] = "changed";
    ASSERT_EQ(Put("/api/config/ZEBCFG_SYS", RowsBody(sys))->status, 200);
    auto all = Post("/api/reset");
    ASSERT_TRUE(all);
    ASSERT_EQ(all->status, 200) << all->body;
    EXPECT_TRUE(Parse(all->body)["tables"].isArray());
    std::string now;
    EXPECT_EQ(Rows("ZEBCFG_SYS", &now)[0]["hostname"], "LocalHost");
    EXPECT_EQ(now, sysEtag);
}

TEST_F(ZebdApi, ProfileExportImportAndCheck) {
    auto r = cli->Get("/api/profile");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200);
    Json::Value profile = Parse(r->body);
    EXPECT_EQ(profile["format"], "zebconfig-profile");
    EXPECT_EQ(profile["version"], 1);
    Json::Value* sys = nullptr;
    for (auto& t : profile["tables"])
        if (t["type"] == "ZEBCFG_SYS") sys = &t;
    ASSERT_NE(sys, nullptr);
    (*sys)["rows"][0]["Language"] = 70;

    auto check = cli->Post("/api/profile/check", Text(profile), "application/json");
    ASSERT_TRUE(check);
    ASSERT_EQ(check->status, 200) << check->body;
    EXPECT_GE(Parse(check->body)["findings"].size(), 1u);
    EXPECT_EQ(Rows("ZEBCFG_SYS")[0]["Language"], 0);

    auto put = cli->Put("/api/profile", Text(profile), "application/json");
    ASSERT_TRUE(put);
    ASSERT_EQ(put->status, 200) << put->body;
    EXPECT_GE(Parse(put->body)["findings"].size(), 1u);
    EXPECT_EQ(Rows("ZEBCFG_SYS")[0]["Language"], 63);

    // A table that cannot be read: nothing of the profile is applied.
    (*sys)["rows"][0]["Language"] = 1;
    Json::Value bad(Json::objectValue);
    bad["type"] = "NO_SUCH_RECORD";
    bad["id"] = 0;
    bad["rows"] = Json::Value(Json::arrayValue);
    profile["tables"].append(bad);
    auto refused = cli->Put("/api/profile", Text(profile), "application/json");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 400) << refused->body;
    EXPECT_TRUE(Parse(refused->body)["error"].isString());
    EXPECT_EQ(Rows("ZEBCFG_SYS")[0]["Language"], 63);
}

TEST_F(ZebdApi, ProfileFindingsAreThoseOfTheTableWithTheProfilesPathAndTheRowNamed) {
    Json::Value rows = Rows("ZEBCFG_NETWORK");
    rows[0]["BondMode"] = 9;
    auto table = Post("/api/config/ZEBCFG_NETWORK/check", Text(RowsBody(rows)));
    ASSERT_TRUE(table);
    ASSERT_EQ(table->status, 200) << table->body;
    const Json::Value tableFindings = Parse(table->body)["findings"];
    ASSERT_EQ(tableFindings.size(), 1u) << table->body;
    Json::Value expected = tableFindings[0];
    EXPECT_EQ(expected["kind"], "out-of-range");
    EXPECT_EQ(expected["message"], "9 is outside 0..6, stored as 6");
    EXPECT_EQ(expected["before"], 9);
    EXPECT_EQ(expected["after"], 6);

    Json::Value profile = Parse(R"({"format": "zebconfig-profile", "version": 1, "tables": [
        {"type": "ZEBCFG_SYS", "id": 0, "rows": [{}]}, {"type": "ZEBCFG_NETWORK", "id": 0}]})");
    profile["tables"][1]["rows"] = rows;
    expected["pointer"] = "/tables/1/rows/0/BondMode";
    expected["path"] = "tables[1].rows[0].BondMode";
    expected["type"] = "ZEBCFG_NETWORK";
    expected["id"] = 0;
    for (const bool apply : {false, true}) {
        auto r = apply ? cli->Put("/api/profile", Text(profile), "application/json")
                       : Post("/api/profile/check", Text(profile));
        ASSERT_TRUE(r);
        ASSERT_EQ(r->status, 200) << r->body;
        const Json::Value findings = Parse(r->body)["findings"];
        ASSERT_EQ(findings.size(), 1u) << r->body;
        EXPECT_EQ(findings[0], expected) << Text(findings[0]);
        EXPECT_EQ(Rows("ZEBCFG_NETWORK")[0]["BondMode"], apply ? 6 : 2);
    }
}

TEST_F(ZebdApi, ARecordWhoseRowsAreArraysIsChangedAndCheckedWithArrays) {
    ASSERT_EQ(Rows("JXTIME_HMS"), Parse("[[0,0,0,0]]"));
    const Json::Value time = Parse("[[8,30,15,250]]");
    auto put = Put("/api/config/JXTIME_HMS", RowsBody(time));
    ASSERT_TRUE(put);
    ASSERT_EQ(put->status, 200) << put->body;
    EXPECT_EQ(Parse(put->body)["rows"], time);
    EXPECT_EQ(Rows("JXTIME_HMS"), time);

    auto check = Post("/api/config/JXTIME_HMS/check", Text(RowsBody(Parse("[[8,75,15,250]]"))));
    ASSERT_TRUE(check);
    ASSERT_EQ(check->status, 200) << check->body;
    const Json::Value checked = Parse(check->body);
    EXPECT_EQ(checked["rows"], Parse("[[8,59,15,250]]"));
    ASSERT_EQ(checked["findings"].size(), 1u) << check->body;
    EXPECT_EQ(checked["findings"][0]["pointer"], "/1");
    EXPECT_EQ(checked["findings"][0]["kind"], "out-of-range");
    EXPECT_EQ(Rows("JXTIME_HMS"), time);

    auto one = Put("/api/config/JXTIME_HMS/0", Parse("[23,59,59,999]"));
    ASSERT_TRUE(one);
    ASSERT_EQ(one->status, 200) << one->body;
    EXPECT_EQ(Parse(one->body)["value"], Parse("[23,59,59,999]"));

    // Each record takes rows of its own kind only, and the refusal names it.
    struct Case {
        const char* path;
        const char* body;
        const char* error;
    };
    const Case cases[] = {
        {"/api/config/JXTIME_HMS", R"({"rows": [{}]})", "row 0 is not an array"},
        {"/api/config/JXTIME_HMS/check", R"({"rows": [[1,2,3,4], {"hour": 1}]})", "row 1 is not an array"},
        {"/api/config/JXTIME_HMS/0", R"({"hour": 1})", "the body is one row, an array"},
        {"/api/config/ZEBCFG_SYS", R"({"rows": [[1]]})", "row 0 is not an object"},
        {"/api/config/ZEBCFG_SYS/0", "[1]", "the body is one row, an object"},
    };
    for (const Case& c : cases) {
        const bool post = std::string(c.path).find("/check") != std::string::npos;
        auto r = post ? Post(c.path, c.body) : cli->Put(c.path, c.body, "application/json");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 400) << c.path << " " << c.body;
        EXPECT_EQ(Parse(r->body)["error"], c.error) << r->body;
    }
    EXPECT_EQ(Rows("JXTIME_HMS"), Parse("[[23,59,59,999]]"));

    // A profile holds them as arrays too.
    const Json::Value profile = Parse(R"({"format": "zebconfig-profile", "version": 1, "tables": [
        {"type": "JXTIME_HMS", "id": 0, "rows": [[7,0,0,0]]}]})");
    auto imported = cli->Put("/api/profile", Text(profile), "application/json");
    ASSERT_TRUE(imported);
    ASSERT_EQ(imported->status, 200) << imported->body;
    EXPECT_EQ(Rows("JXTIME_HMS"), Parse("[[7,0,0,0]]"));
}

TEST_F(ZebdApi, UnknownRoutesAndMethods) {
    struct Case {
        const char* method;
        const char* path;
        int status;
    };
    const Case cases[] = {
        {"GET", "/api/nothing", 404},
        {"GET", "/api/config/NO_SUCH_RECORD", 404},
        {"GET", "/api/config/zebcfg_sys", 404},  // names are exact
        {"GET", "/api/records/NO_SUCH_RECORD/schema", 404},
        {"GET", "/api/config/ZEBCFG_SYS/x", 404},
        {"GET", "/api/config/ZEBCFG_SYS/0/extra", 404},
        {"GET", "/nothing-here", 404},
        {"DELETE", "/api/config/ZEBCFG_SYS", 405},
        {"POST", "/api/config/ZEBCFG_SYS", 405},
        {"GET", "/api/config/ZEBCFG_SYS/reset", 405},
        {"GET", "/api/commands/GetSYSCfg", 405},
        {"PUT", "/api/events", 405},
        {"POST", "/health", 405},
        {"POST", "/api/commands/NoSuchCommand", 404},
    };
    for (const Case& c : cases) {
        httplib::Request req;
        req.method = c.method;
        req.path = c.path;
        auto r = cli->send(req);
        ASSERT_TRUE(r) << c.method << " " << c.path;
        EXPECT_EQ(r->status, c.status) << c.method << " " << c.path << " " << r->body;
        EXPECT_TRUE(Parse(r->body)["error"].isString()) << c.path << " " << r->body;
        if (c.status == 405) {
            EXPECT_FALSE(r->get_header_value("Allow").empty()) << c.path;
        }
    }
}

// ------------------------------------------------------------------ events

TEST_F(ZebdApi, EventsArriveForEveryCommitInOrder) {
    zebdtest::EventReader a(*zebd), b(*zebd);
    ASSERT_TRUE(a.Open());
    ASSERT_TRUE(b.Open());
    std::vector<std::pair<std::string, std::string>> commits;  // type, etag
    for (int i = 0; i < 20; ++i) {
        const std::string type = i % 2 ? "ZEBCFG_OSD" : "ZEBCFG_SYS";
        Json::Value rows = Rows(type);
        if (i % 2)
            rows[i % 4]["idx"] = i;
        else
            rows[0]["hostname"] = "host" + std::to_string(i);
        auto r = Put("/api/config/" + type, RowsBody(rows));
        ASSERT_TRUE(r && r->status == 200);
        commits.emplace_back(type, r->get_header_value("ETag"));
    }
    // An unchanged PUT commits nothing and tells nobody.
    ASSERT_EQ(Put("/api/config/ZEBCFG_SYS", RowsBody(Rows("ZEBCFG_SYS")))->status, 200);
    ASSERT_EQ(Post("/api/config/ZEBCFG_OSD/reset")->status, 200);
    commits.emplace_back("ZEBCFG_OSD", "");

    for (auto* reader : {&a, &b}) {
        const auto events = reader->Wait(commits.size());
        ASSERT_EQ(events.size(), commits.size());
        const auto ids = reader->Ids();
        for (std::size_t i = 0; i < events.size(); ++i) {
            EXPECT_EQ(events[i]["seq"].asUInt64(), events[0]["seq"].asUInt64() + i);
            EXPECT_EQ(ids[i], "id: " + std::to_string(events[i]["seq"].asUInt64()));
            EXPECT_EQ(events[i]["type"], commits[i].first);
            EXPECT_EQ(events[i]["id"], 0);
            if (!commits[i].second.empty()) {
                EXPECT_EQ(events[i]["etag"], commits[i].second) << i;
            }
        }
        EXPECT_EQ(Text(events[1]["rows"]), "[1]");
        EXPECT_EQ(Text(events[0]["rows"]), "[0]");
    }
}

TEST_F(ZebdApi, ASubscriberThatLeavesHarmsNothing) {
    {
        zebdtest::EventReader gone(*zebd);
        ASSERT_TRUE(gone.Open());
    }
    zebdtest::EventReader stays(*zebd);
    ASSERT_TRUE(stays.Open());
    Json::Value rows = Rows("ZEBCFG_SYS");
    rows[0]["hostname"] = "after";
    ASSERT_EQ(Put("/api/config/ZEBCFG_SYS", RowsBody(rows))->status, 200);
    EXPECT_EQ(stays.Wait(1).size(), 1u);
    EXPECT_EQ(cli->Get("/health")->status, 200);
}

// ------------------------------------------------------------------ commands

Json::Value Call(httplib::Client& cli, const std::string& name, const Json::Value& param, int expect = 200,
                 const std::string& query = "") {
    auto r = cli.Post(("/api/commands/" + name + query).c_str(), param.isNull() ? "" : Text(param),
                      "application/json");
    EXPECT_TRUE(r);
    if (!r) return Json::Value();
    EXPECT_EQ(r->status, expect) << name << " " << r->body;
    return Parse(r->body);
}

TEST_F(ZebdApi, TypedCommandsAnswerFromTheStore) {
    // Get commands: each answers its table's row, the integer being the channel.
    struct Get {
        const char* name;
        const char* type;
        int channel;
    };
    Json::Value osd = Rows("ZEBINFO_OSD");
    osd[3]["channel_name"] = "gate";
    ASSERT_EQ(Put("/api/config/ZEBINFO_OSD", RowsBody(osd))->status, 200);
    const Get gets[] = {{"GetChanURI", "ZEBCFG_CHANURI", 3}, {"GetSYSInfo", "ZEBINFO_SYS", 0},
                        {"GetSYSCfg", "ZEBCFG_SYS", 0},      {"GetOSDInfo", "ZEBINFO_OSD", 3},
                        {"GetStreamCfg", "ZEBCFG_STREAM", 2}, {"GetStreamVideoABI", "ZEBABI_STREAM_VIDEO", 1},
                        {"GetEncodeABI", "ZEBCFG_ABI_ENCODE", 0}};
    for (const Get& g : gets) {
        const Json::Value answer = Call(*cli, g.name, Json::Value(g.channel));
        EXPECT_EQ(answer["error"], 0) << g.name;
        EXPECT_TRUE(answer["response"].isObject()) << g.name;
    }
    EXPECT_EQ(Call(*cli, "GetOSDInfo", 3)["response"]["channel_name"], "gate");
    EXPECT_EQ(Call(*cli, "GetStreamCfg", 4)["error"], -3);  // no such channel
    EXPECT_EQ(Call(*cli, "GetSYSCfg", Json::Value())["error"], 0);  // empty body: 0
    Call(*cli, "GetStreamCfg", "two", 400);

    // Set commands write the table; the Get command and GET see it.
    Json::Value sys = Call(*cli, "GetSYSCfg", 0)["response"];
    sys["hostname"] = "recorder-7";
    sys["Language"] = 99;
    const Json::Value set = Call(*cli, "SetSYSCfg", sys);
    EXPECT_EQ(set["error"], 0);
    EXPECT_EQ(set["findings"][0]["pointer"], "/Language");
    EXPECT_EQ(Rows("ZEBCFG_SYS")[0]["hostname"], "recorder-7");
    EXPECT_EQ(Call(*cli, "GetSYSCfg", 0)["response"]["Language"], 63);

    Json::Value stream = Call(*cli, "GetStreamCfg", 2)["response"];
    stream["flag"] = 9;
    EXPECT_EQ(Call(*cli, "SetStreamCfg", stream, 200, "?channel=2")["response"], 2);
    EXPECT_EQ(Rows("ZEBCFG_STREAM")[2]["flag"], 9);
    EXPECT_EQ(Rows("ZEBCFG_STREAM")[1]["flag"], 0);
    Json::Value info = Call(*cli, "GetOSDInfo", 1)["response"];
    info["show_time"] = 1;
    EXPECT_EQ(Call(*cli, "SetOSDInfo", info, 200, "?channel=1")["error"], 0);
    EXPECT_EQ(Call(*cli, "GetOSDInfo", 1)["response"]["show_time"], 1);
    Call(*cli, "SetSYSCfg", 5, 400);

    // Profiles travel as the text of ZEBCFG_PROFILE_IE.
    const Json::Value exported = Call(*cli, "ExportProfile", Json::Value(Json::objectValue));
    EXPECT_EQ(exported["error"], 0);
    const std::string text = exported["profile"]["Text"].asString();
    EXPECT_EQ(exported["response"].asUInt(), text.size());
    Json::Value profile = Parse(text);
    EXPECT_EQ(profile["format"], "zebconfig-profile");
    for (auto& t : profile["tables"])
        if (t["type"] == "ZEBCFG_SYS") t["rows"][0]["hostname"] = "imported";
    Json::Value ie(Json::objectValue);
    ie["Value"] = 0;
    ie["Text"] = Text(profile);
    EXPECT_EQ(Call(*cli, "ImportProfile", ie)["error"], 0);
    EXPECT_EQ(Rows("ZEBCFG_SYS")[0]["hostname"], "imported");
    ie["Text"] = "{not json";
    EXPECT_EQ(Call(*cli, "ImportProfile", ie)["error"], -8);
    EXPECT_EQ(Rows("ZEBCFG_SYS")[0]["hostname"], "imported");
}

TEST(ZebdCommands, OneThatTimesOutAnswers504) {
    const std::string dir = zebdtest::TempDir();
    Zebd zebd(dir);
    ASSERT_TRUE(zebd.Start({"--command-delay-ms", "600", "--command-timeout-ms", "150"})) << zebd.Logs();
    auto cli = zebd.Client();
    auto r = cli->Post("/api/commands/SetSYSCfg", "{\"hostname\":\"late\"}", "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 504);
    EXPECT_TRUE(Parse(r->body)["error"].isString());
    // The worker finds the time-out expired and does nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    auto rows = cli->Get("/api/config/ZEBCFG_SYS");
    ASSERT_TRUE(rows);
    EXPECT_EQ(Parse(rows->body)["rows"][0]["hostname"], "LocalHost");
    EXPECT_EQ(zebd.Stop(), 0);
}

// ------------------------------------------------------------------ life cycle

TEST(ZebdLifecycle, StopFinishesRequestsInFlightAndTheStoreKeepsCommits) {
    const std::string dir = zebdtest::TempDir();
    std::string etag;
    {
        Zebd zebd(dir);
        ASSERT_TRUE(zebd.Start({"--command-delay-ms", "700", "--access-log", "1000"})) << zebd.Logs();
        auto cli = zebd.Client();
        auto put = cli->Put("/api/config/ZEBCFG_SYS/0", "{\"hostname\":\"kept\"}", "application/json");
        ASSERT_TRUE(put && put->status == 200);
        etag = put->get_header_value("ETag");
        int slowStatus = 0;
        std::string slowBody;
        std::thread call([&] {
            auto slow = zebd.Client()->Post("/api/commands/GetSYSCfg", "", "application/json");
            if (slow) {
                slowStatus = slow->status;
                slowBody = slow->body;
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(zebd.Stop(SIGTERM), 0);
        call.join();
        EXPECT_EQ(slowStatus, 200);
        EXPECT_EQ(Parse(slowBody)["response"]["hostname"], "kept");
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
        EXPECT_NE(zebd.LogsWith("POST /api/commands/GetSYSCfg 200").find("POST /api/commands/GetSYSCfg 200"),
                  std::string::npos)
            << zebd.Logs();
    }
    Zebd again(dir);
    ASSERT_TRUE(again.Start()) << again.Logs();
    auto r = again.Client()->Get("/api/config/ZEBCFG_SYS");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->get_header_value("ETag"), etag);
    EXPECT_EQ(Parse(r->body)["rows"][0]["hostname"], "kept");
    EXPECT_EQ(again.Stop(SIGINT), 0);
}

TEST(ZebdLifecycle, RowCountsFromAConfigFile) {
    const std::string dir = zebdtest::TempDir();
    zebdtest::WriteFile(dir + "/counts.json", "{\"channels\": 2, \"rows\": {\"ZEBCFG_ETH\": 8, \"ZEBCFG_STREAM\": 3}}");
    Zebd zebd(dir);
    ASSERT_TRUE(zebd.Start({"--config", dir + "/counts.json"})) << zebd.Logs();
    const Json::Value records = Parse(zebd.Client()->Get("/api/records")->body)["records"];
    std::map<std::string, int> counts;
    for (const auto& rec : records) counts[rec["name"].asString()] = rec["tables"][0]["count"].asInt();
    EXPECT_EQ(counts["ZEBCFG_ETH"], 8);
    EXPECT_EQ(counts["ZEBCFG_STREAM"], 6);
    EXPECT_EQ(counts["ZEBCFG_OSD"], 2);
    EXPECT_EQ(counts["ZEBCFG_SYS"], 1);
    EXPECT_EQ(zebd.Stop(), 0);

    zebdtest::WriteFile(dir + "/bad.json", "{\"rows\": {\"NO_SUCH\": 2}}");
    Zebd bad(dir);
    EXPECT_FALSE(bad.Start({"--config", dir + "/bad.json"}));
    EXPECT_EQ(bad.Wait(), 2);
    EXPECT_NE(bad.Logs().find("NO_SUCH"), std::string::npos);
}

}  // namespace
