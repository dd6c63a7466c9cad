// zebd under load and under faults: many clients at once for a bounded
// time, and a kill in the middle of a write storm. These measure nothing;
// they check that nothing is lost, reordered or half written.
#include "harness.h"

#include <atomic>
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

}  // namespace
