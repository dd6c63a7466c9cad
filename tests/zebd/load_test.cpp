// SPDX-License-Identifier: MIT
// zebd under load and under faults: many clients at once for a bounded
// time, and a kill in the middle of a write storm. These measure nothing;
// they check that nothing is lost, reordered or half written.
#include "harness.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <map>

using zebdtest::Parse;
using zebdtest::Text;
using zebdtest::Zebd;

namespace {

// The first failure, to say what it was.
std::mutex g_failMutex;
std::string g_firstFailure;
void Failed(std::atomic<int>& failures, const httplib::Result& r, const char* what) {
    ++failures;
    std::lock_guard<std::mutex> lock(g_failMutex);
    if (g_firstFailure.empty())
        g_firstFailure = std::string(what) + ": " +
                         (r ? std::to_string(r->status) + " " + r->body : httplib::to_string(r.error()));
}

// Seconds of the load, from ZEBD_LOAD_SECONDS (longer runs by hand).
int LoadSeconds(int fallback) {
    const char* s = std::getenv("ZEBD_LOAD_SECONDS");
    return s != nullptr && std::atoi(s) > 0 ? std::atoi(s) : fallback;
}

// Adds one to counter `field` of row `row` of ZEBCFG_RECCHAN, with If-Match,
// again after each 412. The number of acknowledged increments is returned
// through `acked`; any other failure is counted in `failures`.
void Increment(httplib::Client& cli, int row, std::atomic<int>& acked, std::atomic<int>& conflicts,
               std::atomic<int>& failures) {
    for (;;) {
        auto g = cli.Get("/api/config/ZEBCFG_RECCHAN");
        if (!g || g->status != 200) {
            Failed(failures, g, "GET before PUT");
            return;
        }
        Json::Value rows = Parse(g->body)["rows"];
        rows[row]["Quota0"] = rows[row]["Quota0"].asInt() + 1;
        Json::Value body(Json::objectValue);
        body["rows"] = rows;
        httplib::Headers h{{"If-Match", g->get_header_value("ETag")}};
        auto p = cli.Put("/api/config/ZEBCFG_RECCHAN", h, Text(body), "application/json");
        if (p && p->status == 412) {
            ++conflicts;
            continue;
        }
        if (!p || p->status != 200) {
            Failed(failures, p, "PUT");
            return;
        }
        ++acked;
        return;
    }
}

TEST(ZebdLoad, ManyClientsMixingReadsWritesAndSubscriptions) {
    const std::string dir = zebdtest::TempDir();
    Zebd zebd(dir);
    ASSERT_TRUE(zebd.Start({"--channels", "4"})) << zebd.Logs();

    constexpr int kSubscribers = 8, kWriters = 16, kReaders = 16;  // 40 clients
    std::vector<std::unique_ptr<zebdtest::EventReader>> subs;
    for (int i = 0; i < kSubscribers; ++i) {
        subs.push_back(std::make_unique<zebdtest::EventReader>(zebd));
        ASSERT_TRUE(subs.back()->Open());
    }
    std::atomic<bool> stop{false};
    std::atomic<int> acked[4] = {}, conflicts{0}, failures{0}, reads{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w)
        threads.emplace_back([&, w] {
            auto cli = zebd.Client();
            cli->set_keep_alive(true);
            while (!stop) Increment(*cli, w % 4, acked[w % 4], conflicts, failures);
        });
    const char* types[] = {"ZEBCFG_SYS", "ZEBCFG_RECCHAN", "ZEBCFG_NETWORK", "ZEBCFG_STREAM"};
    for (int r = 0; r < kReaders; ++r)
        threads.emplace_back([&, r] {
            auto cli = zebd.Client();
            cli->set_keep_alive(true);
            int i = r;
            while (!stop) {
                const std::string path = i % 5 == 4 ? "/api/records" : std::string("/api/config/") + types[i % 4];
                auto g = cli->Get(path.c_str());
                if (g && g->status == 200)
                    ++reads;
                else
                    Failed(failures, g, "GET");
                ++i;
                // Readers are answered from a copy made once per commit, so
                // fast that unpaced they would leave the writers no time.
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    std::this_thread::sleep_for(std::chrono::seconds(LoadSeconds(4)));
    stop = true;
    for (auto& t : threads) t.join();

    const int writes = acked[0] + acked[1] + acked[2] + acked[3];
    std::printf("load: %d acknowledged writes, %d conflicts (412), %d reads, %d failures, %d subscribers\n", writes,
                conflicts.load(), reads.load(), failures.load(), kSubscribers);
    EXPECT_EQ(failures, 0) << g_firstFailure;
    EXPECT_GT(writes, 0);
    EXPECT_GT(reads, 0);

    // The committed state is the sum of the acknowledged writes.
    auto g = zebd.Client()->Get("/api/config/ZEBCFG_RECCHAN");
    ASSERT_TRUE(g);
    const Json::Value rows = Parse(g->body)["rows"];
    for (int row = 0; row < 4; ++row) EXPECT_EQ(rows[row]["Quota0"].asInt(), acked[row].load()) << row;

    // Every subscriber saw every commit, in order, none lost.
    for (auto& s : subs) {
        const auto events = s->Wait(static_cast<std::size_t>(writes));
        ASSERT_EQ(events.size(), static_cast<std::size_t>(writes));
        for (std::size_t i = 0; i < events.size(); ++i) {
            EXPECT_EQ(events[i]["seq"].asUInt64(), events[0]["seq"].asUInt64() + i);
            EXPECT_EQ(events[i]["type"], "ZEBCFG_RECCHAN");
        }
        EXPECT_EQ(events.back()["etag"], g->get_header_value("ETag"));
    }
    subs.clear();
    EXPECT_EQ(zebd.Stop(), 0);
}

TEST(ZebdFault, KillDuringAWriteStormLosesNoAcknowledgedWrite) {
    const std::string dir = zebdtest::TempDir();
    constexpr int kWriters = 8;
    std::vector<int> lastAcked(kWriters, 0), lastSent(kWriters, 0);
    for (int round = 0; round < 2; ++round) {
        Zebd zebd(dir);
        ASSERT_TRUE(zebd.Start({"--channels", "8"})) << zebd.Logs();
        std::atomic<bool> stop{false};
        std::vector<std::thread> threads;
        for (int w = 0; w < kWriters; ++w)
            threads.emplace_back([&, w] {
                auto cli = zebd.Client();
                cli->set_read_timeout(2, 0);
                // Each writer owns a row: both quotas carry the same number,
                // so a half-written row would show two.
                while (!stop) {
                    const int n = lastSent[w] + 1;
                    lastSent[w] = n;
                    Json::Value row(Json::objectValue);
                    row["Quota0"] = n;
                    row["Quota1"] = n;
                    auto p = cli->Put(("/api/config/ZEBCFG_RECCHAN/" + std::to_string(w)).c_str(), Text(row),
                                      "application/json");
                    if (!p) break;  // the service is gone
                    if (p->status == 200) lastAcked[w] = n;
                }
            });
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        ::kill(zebd.Pid(), SIGKILL);
        stop = true;
        for (auto& t : threads) t.join();
        zebd.Wait();

        Zebd again(dir);
        ASSERT_TRUE(again.Start({"--channels", "8"})) << again.Logs();
        auto g = again.Client()->Get("/api/config/ZEBCFG_RECCHAN");
        ASSERT_TRUE(g);
        const Json::Value rows = Parse(g->body)["rows"];
        int total = 0;
        for (int w = 0; w < kWriters; ++w) {
            const int q0 = rows[w]["Quota0"].asInt(), q1 = rows[w]["Quota1"].asInt();
            EXPECT_EQ(q0, q1) << "half-written row " << w;
            // Acknowledged is there; at most the one in flight is beyond it.
            EXPECT_GE(q0, lastAcked[w]) << w;
            EXPECT_LE(q0, lastSent[w]) << w;
            lastSent[w] = q0;
            lastAcked[w] = q0;
            total += q0;
        }
        std::printf("kill round %d: %d acknowledged writes in all survived\n", round, total);
        EXPECT_EQ(again.Stop(), 0);
    }
}

TEST(ZebdFault, ACommitTheStoreCannotKeepAnswers503AndChangesNothing) {
    const std::string dir = zebdtest::TempDir();
    {
        Zebd first(dir);  // makes the store; a clean stop folds its log into the file
        ASSERT_TRUE(first.Start()) << first.Logs();
        EXPECT_EQ(first.Stop(), 0);
    }
    struct stat st;
    ASSERT_EQ(::stat((dir + "/zebd.db").c_str(), &st), 0);
    // Less room than the write-ahead log needs once it holds a few commits.
    Zebd zebd(dir);
    zebd.LimitFileSize(8192);
    ASSERT_TRUE(zebd.Start()) << zebd.Logs();
    auto cli = zebd.Client();
    std::string acked = "LocalHost";
    int refused = -1;
    for (int i = 0; i < 500 && refused < 0; ++i) {
        const std::string name = std::string(200, 'h') + std::to_string(i);
        Json::Value row(Json::objectValue);
        row["hostname"] = name;
        auto p = cli->Put("/api/config/ZEBCFG_SYS/0", Text(row), "application/json");
        ASSERT_TRUE(p);
        if (p->status == 200) {
            acked = Parse(p->body)["value"]["hostname"].asString();
            continue;
        }
        EXPECT_EQ(p->status, 503) << p->body;
        EXPECT_NE(Parse(p->body)["error"].asString().find("could not be stored"), std::string::npos) << p->body;
        refused = i;
    }
    ASSERT_GE(refused, 0) << "no commit ever failed";
    std::printf("store full: commit %d refused with 503\n", refused);
    // Nothing changed, in memory or for a later reader, and the service serves.
    auto g = cli->Get("/api/config/ZEBCFG_SYS");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->status, 200);
    EXPECT_EQ(Parse(g->body)["rows"][0]["hostname"], acked);
    EXPECT_EQ(cli->Get("/health")->status, 200);
    EXPECT_EQ(zebd.Stop(), 0);
    Zebd again(dir);
    ASSERT_TRUE(again.Start()) << again.Logs();
    EXPECT_EQ(Parse(again.Client()->Get("/api/config/ZEBCFG_SYS")->body)["rows"][0]["hostname"], acked);
    EXPECT_EQ(again.Stop(), 0);
}

// Commits are durable in the store's log; once zebd is idle they are in the
// store file and the log is empty.
TEST(ZebdFault, OnceIdleTheCommitsAreInTheFileAndTheLogIsEmpty) {
    const std::string dir = zebdtest::TempDir();
    const std::string wal = dir + "/zebd.db-wal";
    Zebd zebd(dir);
    ASSERT_TRUE(zebd.Start()) << zebd.Logs();
    auto cli = zebd.Client();
    for (int i = 0; i < 20; ++i) {
        Json::Value row(Json::objectValue);
        row["hostname"] = "idle-" + std::to_string(i);
        auto p = cli->Put("/api/config/ZEBCFG_SYS/0", Text(row), "application/json");
        ASSERT_TRUE(p);
        ASSERT_EQ(p->status, 200) << p->body;
    }
    auto logSize = [&]() {
        struct stat st;
        return ::stat(wal.c_str(), &st) == 0 ? st.st_size : 0;
    };
    for (int waited = 0; waited < 50 && logSize() > 0; ++waited) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(logSize(), 0) << "the log still holds commits after 5 s of rest";
    EXPECT_EQ(zebd.Stop(), 0);
}

// A store file replaced under zebd (a restore by cp, in place) or removed:
// the next PUT is answered 503 with nothing acknowledged, in memory or on
// disk, the log says why, and nothing of zebd's reaches the new file.
TEST(ZebdFault, AStoreFileReplacedOrRemovedUnderZebdAnswers503AndAcknowledgesNothing) {
    for (const bool remove : {false, true}) {
        const std::string dir = zebdtest::TempDir();
        const std::string db = dir + "/zebd.db";
        {
            Zebd first(dir);
            ASSERT_TRUE(first.Start()) << first.Logs();
            EXPECT_EQ(first.Stop(), 0);
        }
        std::string copy;
        {
            std::ifstream in(db, std::ios::binary);
            copy.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        ASSERT_FALSE(copy.empty());
        Zebd zebd(dir);
        ASSERT_TRUE(zebd.Start()) << zebd.Logs();
        auto cli = zebd.Client();
        auto put = [&](const std::string& name) {
            Json::Value row(Json::objectValue);
            row["hostname"] = name;
            return cli->Put("/api/config/ZEBCFG_SYS/0", Text(row), "application/json");
        };
        auto p = put("before");
        ASSERT_TRUE(p);
        ASSERT_EQ(p->status, 200) << p->body;
        if (remove) {
            ASSERT_EQ(::unlink(db.c_str()), 0);
        } else {
            std::ofstream(db, std::ios::binary | std::ios::trunc) << copy;
        }
        for (int i = 0; i < 2; ++i) {
            p = put("after" + std::to_string(i));
            ASSERT_TRUE(p);
            EXPECT_EQ(p->status, 503) << p->body;
            EXPECT_NE(Parse(p->body)["error"].asString().find(remove ? "removed" : "overwritten"), std::string::npos)
                << p->body;
        }
        auto g = cli->Get("/api/config/ZEBCFG_SYS");
        ASSERT_TRUE(g);
        EXPECT_EQ(Parse(g->body)["rows"][0]["hostname"], "before");
        const std::string logs = zebd.LogsWith("nothing was acknowledged");
        EXPECT_NE(logs.find("nothing was acknowledged: " + db + ": the store file was"), std::string::npos) << logs;
        EXPECT_EQ(zebd.Stop(), 0);
        if (!remove) {
            std::ifstream in(db, std::ios::binary);
            const std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_TRUE(now == copy) << "zebd wrote into the file that replaced its store";
        }
        // Started again, zebd serves the file in place: the replacement, or a new store.
        Zebd again(dir);
        ASSERT_TRUE(again.Start()) << again.Logs();
        g = again.Client()->Get("/api/config/ZEBCFG_SYS");
        ASSERT_TRUE(g);
        EXPECT_NE(Parse(g->body)["rows"][0]["hostname"].asString().rfind("after", 0), 0u) << g->body;
        EXPECT_EQ(again.Stop(), 0);
    }
}

}  // namespace
