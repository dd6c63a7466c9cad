// SPDX-License-Identifier: MIT
// zebd stays available to everyone while many clients, idle event streams,
// slow and hostile clients hold connections: a fresh client's health check
// and an authenticated read are answered within a second throughout, and
// memory stays bounded. Each case runs for a few seconds
// (ZEBD_LOAD_SECONDS makes it longer).
#include "harness.h"
#include "wire.h"

using zebdtest::Zebd;
using namespace zebdtest::wire;

namespace {

// What a sanitizer adds to every allocation and thread.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kRssScale = 4;
#else
constexpr std::size_t kRssScale = 1;
#endif

int Seconds() {
    const char* s = std::getenv("ZEBD_LOAD_SECONDS");
    const int n = s != nullptr ? std::atoi(s) : 0;
    return n > 0 ? n : 3;
}

struct Probe {
    int port;
    std::string host, auth;
    // One fresh connection's answer to `req`, and how long it took.
    void Once(const std::string& req, const char* when) {
        const auto start = std::chrono::steady_clock::now();
        Wire w(port);
        ASSERT_TRUE(w.Ok()) << when;
        w.Send(req);
        const std::string answer =
            w.ReadUntil([](const std::string& t) { return !Statuses(t).empty(); }, std::chrono::milliseconds(2000));
        EXPECT_EQ(Status(answer), 200) << when << ": " << req.substr(0, 24);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000)) << when;
    }
    void Serving(const char* when) {
        Once("GET /health HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n", when);
        Once("GET /api/config/ZEBCFG_SYS HTTP/1.1\r\n" + host + auth + "Connection: close\r\n\r\n", when);
    }
};

class ZebdAvailability : public ::testing::Test {
 protected:
    void Begin(std::vector<std::string> extra = {}) {
        dir = zebdtest::TempDir();
        zebd = std::make_unique<Zebd>(dir);
        ASSERT_TRUE(zebd->Start(extra)) << zebd->Logs();
        probe = Probe{zebd->Port(), "Host: 127.0.0.1:" + std::to_string(zebd->Port()) + "\r\n",
                      "Authorization: Bearer " + zebd->Token() + "\r\n"};
    }
    void TearDown() override {
        if (zebd) {
            EXPECT_EQ(zebd->Stop(), 0) << zebd->Logs();
        }
    }
    std::string dir;
    std::unique_ptr<Zebd> zebd;
    Probe probe;
};

TEST_F(ZebdAvailability, TwoThousandKeepAliveClientsAndFiveHundredIdleStreams) {
    const std::size_t clients = 2000, streams = 500;
    if (!RaiseFileLimit(clients + streams + 200)) GTEST_SKIP() << "cannot open enough descriptors";
    Begin({"--max-per-peer", "4000"});
    const std::size_t rssBefore = RssKb(zebd->Pid());
    std::vector<std::unique_ptr<Wire>> sub;
    for (std::size_t i = 0; i < streams; ++i) {
        sub.push_back(std::make_unique<Wire>(probe.port));
        ASSERT_TRUE(sub.back()->Ok()) << i;
        sub.back()->Send("GET /api/events HTTP/1.1\r\n" + probe.host + probe.auth + "\r\n");
    }
    std::vector<std::unique_ptr<Wire>> keep;
    for (std::size_t i = 0; i < clients; ++i) {
        keep.push_back(std::make_unique<Wire>(probe.port));
        ASSERT_TRUE(keep.back()->Ok()) << i;
    }
    probe.Serving("with every connection open");
    // Each client asks once a second, spread over the second.
    const std::string get = "GET /api/config/ZEBCFG_SYS HTTP/1.1\r\n" + probe.host + probe.auth + "\r\n";
    std::atomic<bool> stop{false};
    std::vector<std::size_t> answered(clients, 0);
    std::thread load([&] {
        std::vector<std::string> tails(clients);
        const auto start = std::chrono::steady_clock::now();
        std::size_t sent = 0;
        while (!stop) {
            const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const std::size_t due = static_cast<std::size_t>(elapsed * static_cast<double>(clients));
            for (; sent < due; ++sent) keep[sent % clients]->Send(get);
            for (std::size_t i = 0; i < clients; ++i) answered[i] += DrainCount(keep[i]->Fd(), tails[i]);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    std::size_t rssPeak = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds());
    while (std::chrono::steady_clock::now() < end) {
        probe.Serving("under load");
        rssPeak = std::max(rssPeak, RssKb(zebd->Pid()));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    stop = true;
    load.join();
    std::size_t total = 0;
    for (std::size_t n : answered) total += n;
    // Every client was answered about once a second (the last second's may be on the way).
    EXPECT_GE(total, clients * static_cast<std::size_t>(Seconds() - 1));
    // 2,500 connections with their buffers: well under 40 KB each.
    EXPECT_LT(rssPeak - std::min(rssPeak, rssBefore), kRssScale * 100u * 1024)
        << "RSS grew from " << rssBefore << " KB";
    std::printf("RSS %zu KB -> peak %zu KB with %zu connections\n", rssBefore, rssPeak, clients + streams);
    // The streams are all still open.
    for (auto& s : sub) EXPECT_FALSE(s->Closed());
}

TEST_F(ZebdAvailability, NoMemoryIsSpentOnBodiesOrHeadsBeforeTheToken) {
    Begin();
    const std::size_t rssBefore = RssKb(zebd->Pid());
    std::atomic<std::size_t> rssPeak{rssBefore};
    std::atomic<bool> stop{false};
    std::thread watch([&] {
        while (!stop) {
            std::size_t now = RssKb(zebd->Pid());
            std::size_t peak = rssPeak.load();
            while (now > peak && !rssPeak.compare_exchange_weak(peak, now)) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    // 60 connections each sending a 16 MiB body without a token.
    const std::string chunk(1u << 20, '[');
    std::vector<std::thread> senders;
    std::atomic<int> refused{0};
    for (int i = 0; i < 60; ++i)
        senders.emplace_back([&, i] {
            Wire w(probe.port);
            const std::string path = i % 2 == 0 ? "/api/config/ZEBCFG_SYS" : "/health";
            w.Send((i % 2 == 0 ? "PUT " : "GET ") + path + " HTTP/1.1\r\n" + probe.host +
                   "Content-Type: application/json\r\nContent-Length: 16777216\r\n\r\n");
            for (int k = 0; k < 16 && w.Send(chunk); ++k) {
            }
            const int status = Status(w.ReadAll(std::chrono::milliseconds(3000)));
            if (status == 401 || status == 413) ++refused;
        });
    // And a head of 200,000 lines.
    std::thread lines([&] {
        Wire w(probe.port);
        std::string head = "GET /health HTTP/1.1\r\n" + probe.host;
        for (int i = 0; i < 200000; ++i) head += "X-Line: " + std::to_string(i) + "\r\n";
        w.Send(head + "\r\n");
        EXPECT_EQ(Status(w.ReadAll(std::chrono::milliseconds(3000))), 431);
    });
    probe.Serving("while bodies and heads are sent");
    for (auto& t : senders) t.join();
    lines.join();
    probe.Serving("after them");
    stop = true;
    watch.join();
    EXPECT_GE(refused.load(), 50);  // the rest may have seen only the reset
    EXPECT_LT(rssPeak.load() - rssBefore, 100u * 1024) << "RSS " << rssBefore << " KB -> " << rssPeak.load() << " KB";
}

TEST_F(ZebdAvailability, SlowlorisFromTheFirstSecond) {
    Begin({"--max-per-peer", "4000"});
    if (!RaiseFileLimit(1200)) GTEST_SKIP() << "cannot open enough descriptors";
    std::vector<std::unique_ptr<Wire>> slow;
    for (int i = 0; i < 1000; ++i) {
        slow.push_back(std::make_unique<Wire>(probe.port));
        slow.back()->Send(i % 2 == 0 ? std::string("GET /health HTTP/1.1\r\nX-a: ")
                                     : "PUT /api/config/ZEBCFG_SYS HTTP/1.1\r\n" + probe.host + probe.auth +
                                           "Content-Type: application/json\r\nContent-Length: 1000\r\n\r\n{");
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds());
    while (std::chrono::steady_clock::now() < end) {
        probe.Serving("under slowloris");
        for (auto& w : slow) w->Send("a");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

}  // namespace
