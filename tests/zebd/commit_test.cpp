// SPDX-License-Identifier: MIT
// zebd's group commit under concurrent writers: PUTs that wait together
// share a commit, yet each keeps its own If-Match check, ETag and event,
// events follow commit order, refused PUTs leave no trace and every
// acknowledged PUT survives a kill. Run under ThreadSanitizer too.
#include "harness.h"

#include <atomic>
#include <map>
#include <numeric>
#include <set>

using zebdtest::Parse;
using zebdtest::Text;
using zebdtest::Zebd;

namespace {

// A member of row 0 of `type` that takes both `a` and `b` (an int member
// with its value and a neighbour, or a bool flipped): PUTting the two in
// turn changes the row each time.
struct Toggle {
    std::string type, member;
    Json::Value row, a, b;
};

bool FindToggle(httplib::Client& cli, const std::string& type, Toggle& out) {
    auto g = cli.Get(("/api/config/" + type + "/0").c_str());
    if (!g || g->status != 200) return false;
    const Json::Value row = Parse(g->body)["value"];
    if (!row.isObject()) return false;
    for (const std::string& m : row.getMemberNames()) {
        const Json::Value& v = row[m];
        Json::Value other;
        if (v.isBool())
            other = !v.asBool();
        else if (v.isInt())
            other = v.asInt() % 2 == 0 ? v.asInt() + 1 : v.asInt() - 1;
        else
            continue;
        Json::Value changed = row;
        changed[m] = other;
        auto p = cli.Put(("/api/config/" + type + "/0").c_str(), Text(changed), "application/json");
        if (!p || p->status != 200 || Parse(p->body)["value"][m] != other) continue;
        out = Toggle{type, m, row, v, other};
        return true;
    }
    return false;
}

std::vector<std::string> ObjectTypes(httplib::Client& cli) {
    std::vector<std::string> types;
    auto r = cli.Get("/api/records");
    const Json::Value records = Parse(r ? r->body : "")["records"];
    for (const Json::Value& rec : records) types.push_back(rec["name"].asString());
    return types;
}

// Waits, after the expected `n` events, a moment longer so that an extra
// one would be seen too.
std::vector<Json::Value> AllEvents(zebdtest::EventReader& reader, std::size_t n) {
    reader.Wait(n);
    return reader.Wait(n + 1, std::chrono::milliseconds(300));
}

TEST(ZebdCommit, SixteenWritersOnSixteenTablesEachPutOneEventInCommitOrder) {
    const std::string dir = zebdtest::TempDir();
    Zebd zebd(dir);
    ASSERT_TRUE(zebd.Start()) << zebd.Logs();
    auto cli = zebd.Client();
    std::vector<Toggle> toggles;
    for (const std::string& type : ObjectTypes(*cli)) {
        Toggle t;
        if (toggles.size() < 16 && FindToggle(*cli, type, t)) toggles.push_back(t);
    }
    ASSERT_EQ(toggles.size(), 16u);

    zebdtest::EventReader reader(zebd);
    ASSERT_TRUE(reader.Open());
    constexpr int kPuts = 40;
    std::vector<std::vector<std::string>> etags(toggles.size());
    std::atomic<int> failures{0};
    std::vector<std::thread> writers;
    for (std::size_t w = 0; w < toggles.size(); ++w)
        writers.emplace_back([&, w] {
            auto c = zebd.Client();
            c->set_keep_alive(true);
            const Toggle& t = toggles[w];
            Json::Value row = t.row;
            for (int n = 0; n < kPuts; ++n) {
                row[t.member] = n % 2 == 0 ? t.a : t.b;  // the row now holds b: every PUT changes it
                auto p = c->Put(("/api/config/" + t.type + "/0").c_str(), Text(row), "application/json");
                if (!p || p->status != 200 || Parse(p->body)["value"][t.member] != row[t.member]) {
                    ++failures;
                    return;
                }
                etags[w].push_back(p->get_header_value("ETag"));
            }
        });
    for (auto& t : writers) t.join();
    ASSERT_EQ(failures, 0);

    const auto events = AllEvents(reader, toggles.size() * kPuts);
    ASSERT_EQ(events.size(), toggles.size() * kPuts);
    std::map<std::string, std::vector<std::string>> byType;
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i]["seq"].asUInt64(), events[0]["seq"].asUInt64() + i);
        byType[events[i]["type"].asString()].push_back(events[i]["etag"].asString());
    }
    // Each table's events are its PUTs' answers, one for one, in the order
    // the writer made them; and what it reads now is the last of them.
    for (std::size_t w = 0; w < toggles.size(); ++w) {
        EXPECT_EQ(byType[toggles[w].type], etags[w]) << toggles[w].type;
        auto g = cli->Get(("/api/config/" + toggles[w].type).c_str());
        EXPECT_EQ(g->get_header_value("ETag"), etags[w].back()) << toggles[w].type;
    }
    EXPECT_EQ(zebd.Stop(), 0);
}

TEST(ZebdCommit, WritersOnOneTableWithIfMatchAddUpAndStaleOnesLeaveNoTrace) {
    const std::string dir = zebdtest::TempDir();
    Zebd zebd(dir);
    ASSERT_TRUE(zebd.Start({"--channels", "2"})) << zebd.Logs();
    const std::string path = "/api/config/ZEBCFG_RECCHAN";
    auto cli = zebd.Client();
    const std::string stale = cli->Get(path.c_str())->get_header_value("ETag");

    zebdtest::EventReader reader(zebd);
    ASSERT_TRUE(reader.Open());
    constexpr int kWriters = 16, kStale = 4, kEach = 12;
    std::mutex mutex;
    std::map<std::string, int> valueOf;  // ETag of each acknowledged PUT -> the count it stored
    std::atomic<int> failures{0}, refused{0};
    std::string firstFailure;  // what the first failure was
    auto fail = [&](const char* what, const httplib::Result& r) {
        ++failures;
        std::lock_guard<std::mutex> lock(mutex);
        if (firstFailure.empty())
            firstFailure = std::string(what) + ": " +
                           (r ? std::to_string(r->status) + " " + r->body : httplib::to_string(r.error()));
    };
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w)
        threads.emplace_back([&] {
            auto c = zebd.Client();
            c->set_keep_alive(true);
            for (int done = 0; done < kEach;) {
                auto g = c->Get(path.c_str());
                if (!g || g->status != 200) {
                    fail("GET", g);
                    return;
                }
                Json::Value rows = Parse(g->body)["rows"];
                const int next = rows[0]["Quota0"].asInt() + 1;
                rows[0]["Quota0"] = next;
                Json::Value body(Json::objectValue);
                body["rows"] = rows;
                auto p = c->Put(path.c_str(), {{"If-Match", g->get_header_value("ETag")}}, Text(body),
                                "application/json");
                if (p && p->status == 412) continue;
                if (!p || p->status != 200) {
                    fail("PUT", p);
                    return;
                }
                std::lock_guard<std::mutex> lock(mutex);
                valueOf[p->get_header_value("ETag")] = next;
                ++done;
            }
        });
    // Writers whose If-Match never names the current state: every one is
    // refused, in whatever group it lands, and nothing of it is kept.
    for (int s = 0; s < kStale; ++s)
        threads.emplace_back([&] {
            auto c = zebd.Client();
            auto g = c->Get(path.c_str());
            if (!g || g->status != 200) {
                fail("stale GET", g);
                return;
            }
            Json::Value rows = Parse(g->body)["rows"];
            rows[0]["Quota0"] = 7777777;
            rows[1]["Quota0"] = 7777777;
            Json::Value body(Json::objectValue);
            body["rows"] = rows;
            for (int n = 0; n < 40; ++n) {
                auto p = c->Put(path.c_str(), {{"If-Match", stale}}, Text(body), "application/json");
                if (p && p->status == 412 && Parse(p->body)["etag"].isString())
                    ++refused;
                else
                    fail("stale PUT", p);
            }
        });
    for (auto& t : threads) t.join();
    ASSERT_EQ(failures, 0) << firstFailure;
    EXPECT_EQ(refused, kStale * 40);

    const int total = kWriters * kEach;
    const Json::Value rows = Parse(cli->Get(path.c_str())->body)["rows"];
    EXPECT_EQ(rows[0]["Quota0"].asInt(), total);
    EXPECT_EQ(rows[1]["Quota0"].asInt(), 0);
    // One event for each acknowledged PUT, in the order of the counts they stored.
    ASSERT_EQ(valueOf.size(), static_cast<std::size_t>(total));
    const auto events = AllEvents(reader, static_cast<std::size_t>(total));
    ASSERT_EQ(events.size(), static_cast<std::size_t>(total));
    for (int i = 0; i < total; ++i) EXPECT_EQ(valueOf[events[i]["etag"].asString()], i + 1) << i;
    EXPECT_EQ(zebd.Stop(), 0);
}

TEST(ZebdCommit, EveryAcknowledgedRowOfSixteenWritersSurvivesAKill) {
    // Sixteen writers, each counting in its own row of one table: PUTs of
    // one row that share a commit must each keep the others' rows.
    const std::string dir = zebdtest::TempDir();
    constexpr int kWriters = 16;
    std::vector<int> acked(kWriters, 0);
    for (int round = 0; round < 2; ++round) {
        Zebd zebd(dir);
        ASSERT_TRUE(zebd.Start({"--channels", "16"})) << zebd.Logs();
        {
            auto g = zebd.Client()->Get("/api/config/ZEBCFG_RECCHAN");
            ASSERT_TRUE(g);
            const Json::Value rows = Parse(g->body)["rows"];
            for (int w = 0; w < kWriters; ++w) {
                const int now = rows[w]["Quota0"].asInt();
                // The last acknowledged count, or the one in flight at the kill.
                EXPECT_TRUE(now == acked[w] || now == acked[w] + 1) << "row " << w << ": " << now << " vs " << acked[w];
                acked[w] = now;
            }
        }
        const int before = std::accumulate(acked.begin(), acked.end(), 0);
        std::atomic<bool> stop{false};
        std::atomic<int> failures{0};
        std::vector<std::thread> threads;
        for (int w = 0; w < kWriters; ++w)
            threads.emplace_back([&, w] {
                auto c = zebd.Client();
                c->set_keep_alive(true);
                const std::string path = "/api/config/ZEBCFG_RECCHAN/" + std::to_string(w);
                auto g = c->Get(path.c_str());
                if (!g) return;  // killed before it began
                Json::Value row = Parse(g->body)["value"];
                while (!stop) {
                    row["Quota0"] = acked[w] + 1;
                    auto p = c->Put(path.c_str(), Text(row), "application/json");
                    if (!p) return;  // killed
                    if (p->status != 200) {
                        ++failures;
                        return;
                    }
                    acked[w] = row["Quota0"].asInt();
                }
            });
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        zebd.Kill();
        stop = true;
        for (auto& t : threads) t.join();
        EXPECT_EQ(failures, 0);
        EXPECT_GT(std::accumulate(acked.begin(), acked.end(), 0), before) << "nothing was acknowledged";
    }
    Zebd zebd(dir);
    ASSERT_TRUE(zebd.Start({"--channels", "16"})) << zebd.Logs();
    const Json::Value rows = Parse(zebd.Client()->Get("/api/config/ZEBCFG_RECCHAN")->body)["rows"];
    for (int w = 0; w < kWriters; ++w) {
        const int now = rows[w]["Quota0"].asInt();
        EXPECT_TRUE(now == acked[w] || now == acked[w] + 1) << "row " << w << ": " << now << " vs " << acked[w];
    }
    EXPECT_EQ(zebd.Stop(), 0);
}

TEST(ZebdCommit, WhenTheStoreCannotKeepAGroupNoneOfItsPutsStands) {
    const std::string dir = zebdtest::TempDir();
    {
        Zebd first(dir);  // makes the store; a clean stop folds its log into the file
        ASSERT_TRUE(first.Start({"--channels", "16"})) << first.Logs();
        EXPECT_EQ(first.Stop(), 0);
    }
    struct stat st;
    ASSERT_EQ(::stat((dir + "/zebd.db").c_str(), &st), 0);
    // Room in the write-ahead log for a small group, not for a large one
    // (the log is folded into the file after each commit, so it never holds
    // more than one group): the larger groups fail to be written.
    Zebd zebd(dir);
    const long room = std::getenv("ZEB_COMMIT_TEST_ROOM") ? std::atol(std::getenv("ZEB_COMMIT_TEST_ROOM")) : 16500;
    zebd.LimitFileSize(room);  // no file may grow past it; the store file is larger already and need not grow
    ASSERT_GT(st.st_size, room);
    ASSERT_TRUE(zebd.Start({"--channels", "16"})) << zebd.Logs();
    constexpr int kWriters = 16;
    std::vector<int> acked(kWriters, 0);
    std::atomic<int> refused{0}, failures{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w)
        threads.emplace_back([&, w] {
            auto c = zebd.Client();
            c->set_keep_alive(true);
            const std::string path = "/api/config/ZEBCFG_RECCHAN/" + std::to_string(w);
            auto g = c->Get(path.c_str());
            if (!g || g->status != 200) {
                ++failures;
                return;
            }
            Json::Value row = Parse(g->body)["value"];
            for (int n = 1; n <= 2000 && refused < 64; ++n) {
                row["Quota0"] = n;
                auto p = c->Put(path.c_str(), Text(row), "application/json");
                if (p && p->status == 200) {
                    acked[w] = n;
                } else if (p && p->status == 503) {
                    ++refused;
                } else {
                    ++failures;
                    return;
                }
            }
        });
    for (auto& t : threads) t.join();
    ASSERT_EQ(failures, 0);
    ASSERT_GT(refused, 0) << "no commit ever failed";
    int stood = 0;
    for (int a : acked) stood += a;
    EXPECT_GT(stood, 0) << "no commit ever stood: the test shows nothing of groups that mix";
    // Each row holds its writer's last acknowledged count: no refused PUT
    // stands, whichever group it shared, in memory or in the file.
    auto check = [&](Zebd& z) {
        const Json::Value rows = Parse(z.Client()->Get("/api/config/ZEBCFG_RECCHAN")->body)["rows"];
        for (int w = 0; w < kWriters; ++w) EXPECT_EQ(rows[w]["Quota0"].asInt(), acked[w]) << "row " << w;
    };
    check(zebd);
    EXPECT_EQ(zebd.Stop(), 0);
    Zebd again(dir);
    ASSERT_TRUE(again.Start({"--channels", "16"})) << again.Logs();
    check(again);
    EXPECT_EQ(again.Stop(), 0);
}

TEST(ZebdCommit, AProfileOrPutNamingATableTheServiceLacksIsRefusedAndNothingStored) {
    const std::string dir = zebdtest::TempDir();
    Zebd zebd(dir);
    ASSERT_TRUE(zebd.Start()) << zebd.Logs();
    auto cli = zebd.Client();
    Json::Value profile = Parse(cli->Get("/api/profile")->body);
    for (auto& t : profile["tables"])
        if (t["type"] == "ZEBCFG_SYS") t["rows"][0]["hostname"] = "changed";
    Json::Value mask(Json::objectValue);
    mask["type"] = "JXMASK";
    mask["id"] = 7;
    mask["rows"].append(Json::Value(Json::arrayValue));
    profile["tables"].append(mask);
    const std::string where = "tables[" + std::to_string(profile["tables"].size() - 1) + "].id";

    for (const char* route : {"/api/profile/check", "/api/profile"}) {
        auto r = std::string(route) == "/api/profile" ? cli->Put(route, Text(profile), "application/json")
                                                      : cli->Post(route, Text(profile), "application/json");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 400) << route << ": " << r->body;
        const Json::Value body = Parse(r->body);
        ASSERT_TRUE(body.isObject()) << r->body;
        EXPECT_TRUE(body["error"].isString()) << r->body;
        const Json::Value findings = body["findings"];
        bool named = false;
        for (const Json::Value& f : findings)
            named = named || (f["kind"] == "bad-table" && f["path"] == where && f["type"] == "JXMASK" && f["id"] == 7);
        EXPECT_TRUE(named) << r->body;
    }
    // Nothing of the profile was applied, and no table 7 is kept.
    const Json::Value after = Parse(cli->Get("/api/profile")->body);
    for (const auto& t : after["tables"]) {
        EXPECT_EQ(t["id"], 0) << t["type"];
        if (t["type"] == "ZEBCFG_SYS") {
            EXPECT_NE(t["rows"][0]["hostname"], "changed");
        }
    }
    auto p = cli->Put("/api/config/NO_SUCH_RECORD", "{\"rows\":[]}", "application/json");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->status, 404);
    EXPECT_EQ(Parse(p->body)["findings"][0]["kind"], "bad-table") << p->body;
    EXPECT_EQ(zebd.Stop(), 0);
}

}  // namespace
