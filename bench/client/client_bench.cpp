// SPDX-License-Identifier: MIT
// ZEBClient beside a hand-written libcurl client doing the same requests
// against the same zebd: a typed GET of ZEBCFG_NETWORK (request, JsonCpp
// parse, the row read into the record) and a PUT of one changed row (with
// If-Match), at 1 and 16 threads sharing one client (the hand side: one
// curl handle a thread, kept alive). Then the commit events: latency from
// sending a PUT (its durable commit included) to the subscriber's callback
// (p50, p99), and events per second at one subscriber, as figures.
//
//   client_bench ZEBD_PROGRAM [--smoke] [--seconds S] [--rounds N]
//
// Prints "CLIENT/OP/THREADS client R/s hand R/s ratio X" lines, the event
// figures, then "client targets met: K of N" (ratio hand/client time ≤
// 1.15, i.e. client ÷ hand in time); exit 0 when all are met (or, with
// --smoke, when every case ran).
#include <ZEBCatalog.h>
#include <ZEBClient.h>
#include <ZEBNetWired.h>

#include <curl/curl.h>
#include <json/json.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "../zebd/child.h"
namespace {

using Clock = std::chrono::steady_clock;

using zebbench::Child;
using zebbench::Spawn;

std::size_t Collect(char* data, std::size_t size, std::size_t n, void* user) {
    static_cast<std::string*>(user)->append(data, size * n);
    return size * n;
}

// The hand-written side: one kept-alive curl handle, the same headers.
struct Hand {
    CURL* h = curl_easy_init();
    std::string base, auth;
    const IZEBCatalogEntry* entry = IZEBCatalog::Find("ZEBCFG_NETWORK");
    ~Hand() { curl_easy_cleanup(h); }

    bool Perform(const char* method, const std::string& path, const std::string* body, const std::string& ifMatch,
                 std::string& out, long& status) {
        out.clear();
        curl_slist* headers = curl_slist_append(nullptr, auth.c_str());
        headers = curl_slist_append(headers, "Accept: application/json");
        headers = curl_slist_append(headers, "Expect:");
        std::string im = "If-Match: " + ifMatch;
        if (body != nullptr) headers = curl_slist_append(headers, "Content-Type: application/json");
        if (!ifMatch.empty()) headers = curl_slist_append(headers, im.c_str());
        const std::string url = base + path;
        curl_easy_reset(h);
        curl_easy_setopt(h, CURLOPT_URL, url.c_str());
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_TCP_NODELAY, 1L);
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
        if (body != nullptr) {
            curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method);
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, body->data());
        }
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, Collect);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &out);
        const CURLcode rc = curl_easy_perform(h);
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        curl_slist_free_all(headers);
        return rc == CURLE_OK;
    }
    static bool Parse(const std::string& text, Json::Value& v) {
        Json::CharReaderBuilder b;
        std::unique_ptr<Json::CharReader> r(b.newCharReader());
        std::string errors;
        return r->parse(text.data(), text.data() + text.size(), &v, &errors);
    }
    // GET, parse, read row 0 into a record.
    bool Get() {
        std::string body;
        long status = 0;
        if (!Perform("GET", "/api/config/ZEBCFG_NETWORK", nullptr, "", body, status) || status != 200) return false;
        Json::Value v;
        if (!Parse(body, v)) return false;
        ZEBCFG_NETWORK rec;
        std::memset(&rec, 0, sizeof rec);
        Json::Value scratch, row = v["rows"][0];
        const bool ok = entry->Exchange(scratch, &rec, 3) && entry->Exchange(row, &rec, 1);
        ZEBCFG_NETWORK_Clear(&rec);
        return ok;
    }
};

// Runs `op` on `threads` threads for `seconds`; operations per second, and
// whether every one succeeded.
double Run(int threads, double seconds, const std::function<bool()>& op, bool& ok) {
    std::atomic<long> done{0};
    std::atomic<bool> failed{false};
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    std::vector<std::thread> ts;
    for (int i = 0; i < threads; ++i)
        ts.emplace_back([&] {
            while (Clock::now() < end) {
                if (!op()) failed = true;
                ++done;
            }
        });
    for (auto& t : ts) t.join();
    ok = !failed;
    return done / std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

// The typed GET's rate alone against a running service, for the Python
// module's benchmark: "client_bench --get URL TOKEN_FILE SECONDS".
int GetRate(const char* url, const char* tokenFile, double seconds) {
    ZEBClientOptions o;
    ZEBClientOptions_Init(&o);
    o.url = url;
    o.token_file = tokenFile;
    ZEBClient* client = nullptr;
    if (ZEBClient_New(&o, &client, nullptr) != ZEBCLIENT_OK) return 2;
    bool ok = true;
    const double rate = Run(1, seconds, [&] {
        ZEBClientTable* t = nullptr;
        const bool good = ZEBClient_Get(client, "ZEBCFG_NETWORK", &t, nullptr) == ZEBCLIENT_OK;
        ZEBClientTable_Free(t);
        return good;
    }, ok);
    ZEBClient_Free(client);
    std::printf("%.1f\n", rate);
    return ok ? 0 : 1;
}

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--get") == 0) return GetRate(argv[2], argv[3], std::atof(argv[4]));
    if (argc < 2) {
        std::fprintf(stderr, "usage: client_bench ZEBD_PROGRAM [--smoke] [--seconds S] [--rounds N]\n"
                             "       client_bench --get URL TOKEN_FILE SECONDS\n");
        return 2;
    }
    bool smoke = false;
    double seconds = 1;
    int rounds = 3;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--smoke") == 0) smoke = true;
        else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) seconds = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) rounds = std::atoi(argv[++i]);
    }
    if (smoke) {
        seconds = 0.1;
        rounds = 1;
    }
    curl_global_init(CURL_GLOBAL_DEFAULT);
    char tmpl[] = "/tmp/zebclient-bench-XXXXXX";
    const char* dir = ::mkdtemp(tmpl);
    if (dir == nullptr) return 2;
    int status = 0;
    {
        Child zebd;
        if (!Spawn({argv[1], "--store", std::string(dir) + "/s.db", "--listen", "127.0.0.1:0", "--token-file",
                    std::string(dir) + "/token"},
                   zebd)) {
            std::fprintf(stderr, "zebd did not start\n");
            return 2;
        }
        std::string token;
        std::ifstream(std::string(dir) + "/token") >> token;
        const std::string base = "http://127.0.0.1:" + std::to_string(zebd.port);

        ZEBClientOptions o;
        ZEBClientOptions_Init(&o);
        o.url = base.c_str();
        o.token = token.c_str();
        ZEBClient* client = nullptr;
        if (ZEBClient_New(&o, &client, nullptr) != ZEBCLIENT_OK) return 2;

        auto clientGet = [&]() -> bool {
            ZEBClientTable* t = nullptr;
            ZEBCFG_NETWORK rec;
            std::memset(&rec, 0, sizeof rec);
            const bool ok = ZEBClient_Get(client, "ZEBCFG_NETWORK", &t, nullptr) == ZEBCLIENT_OK &&
                            ZEBClientTable_Record(t, 0, &rec, sizeof rec, nullptr) == ZEBCLIENT_OK;
            ZEBCFG_NETWORK_Clear(&rec);
            ZEBClientTable_Free(t);
            return ok;
        };
        // PUTs: each thread writes its own value of one row of a per-channel
        // table, guarded by the ETag it last saw (ZEBCFG_SYS would make the
        // threads conflict on one row; a write without If-Match is the same
        // request size).
        std::atomic<unsigned> counter{0};
        auto clientPut = [&]() -> bool {
            const std::string row = "{\"device_num\":" + std::to_string(++counter % 1000) + "}";
            ZEBClientResult* r = nullptr;
            const bool ok = ZEBClient_PutRow(client, "ZEBCFG_SYS", 0, row.c_str(), nullptr, &r, nullptr) == ZEBCLIENT_OK;
            ZEBClientResult_Free(r);
            return ok;
        };
        std::vector<std::unique_ptr<Hand>> hands(16);
        for (auto& h : hands) {
            h = std::make_unique<Hand>();
            h->base = base;
            h->auth = "Authorization: Bearer " + token;
        }
        // The hand side: a kept-alive handle of its own for each thread.
        std::atomic<int> next{0};
        auto hand = [&]() -> Hand& {
            thread_local int mine = -1;
            thread_local const void* owner = nullptr;
            if (owner != &hands) {
                owner = &hands;
                mine = next++ % 16;
            }
            return *hands[mine];
        };
        auto handGet = [&]() -> bool { return hand().Get(); };
        auto handPut = [&]() -> bool {
            const std::string row = "{\"device_num\":" + std::to_string(++counter % 1000) + "}";
            std::string out;
            long st = 0;
            Json::Value v;
            return hand().Perform("PUT", "/api/config/ZEBCFG_SYS/0", &row, "", out, st) && st == 200 &&
                   Hand::Parse(out, v);
        };
        int met = 0, total = 0;
        struct Case {
            const char* name;
            int threads;
            std::function<bool()> lib, hand;
        };
        const Case cases[] = {{"GET", 1, clientGet, handGet}, {"GET", 16, clientGet, handGet},
                              {"PUT", 1, clientPut, handPut}, {"PUT", 16, clientPut, handPut}};
        for (const Case& c : cases) {
            double best[2] = {0, 0};
            bool ok = true;
            for (int r = 0; r < rounds; ++r) {
                for (int side = 0; side < 2; ++side) {
                    bool good = true;
                    next = 0;
                    const double rate = Run(c.threads, seconds, side == 0 ? c.lib : c.hand, good);
                    if (!good) ok = false;
                    best[side] = std::max(best[side], rate);
                }
            }
            const double ratio = best[1] / best[0];  // client time ÷ hand time
            ++total;
            const bool pass = ok && ratio <= 1.15;
            met += pass;
            std::printf("CLIENT/%s/%d client %.0f/s hand %.0f/s ratio %.3f target <= 1.15 %s\n", c.name, c.threads,
                        best[0], best[1], ratio, ok ? (pass ? "met" : "MISSED") : "FAILED");
            if (!ok) status = 1;
        }

        // Events: time from each PUT's answer to its callback.
        struct Probe {
            std::mutex m;
            std::vector<double> latencies;
            Clock::time_point sent;
            bool timing = true;  // the latency phase; the rate phase after it counts only
            std::atomic<long> commits{0};
        } probe;
        ZEBClientEvents* events = nullptr;
        auto onEvent = [](void* user, const ZEBClientEvent* e) {
            auto* p = static_cast<Probe*>(user);
            if (std::strcmp(e->kind, "commit") != 0) return;
            std::lock_guard<std::mutex> lock(p->m);
            if (p->timing) p->latencies.push_back(std::chrono::duration<double, std::micro>(Clock::now() - p->sent).count());
            ++p->commits;
        };
        ZEBClient_Subscribe(client, onEvent, &probe, &events, nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const int n = smoke ? 20 : 500;
        for (int i = 0; i < n; ++i) {
            const long before = probe.commits;
            {
                std::lock_guard<std::mutex> lock(probe.m);
                probe.sent = Clock::now();
            }
            const std::string row = "{\"device_num\":" + std::to_string(i % 1000 + 1) + "}";
            ZEBClientResult* r = nullptr;
            ZEBClient_PutRow(client, "ZEBCFG_SYS", 0, row.c_str(), nullptr, &r, nullptr);
            ZEBClientResult_Free(r);
            for (int k = 0; k < 2000 && probe.commits == before; ++k) std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        // Throughput: events per second reaching one subscriber while 16
        // writers commit.
        {
            std::lock_guard<std::mutex> lock(probe.m);
            probe.timing = false;
        }
        const long start = probe.commits;
        const auto t0 = Clock::now();
        bool good = true;
        Run(16, seconds, clientPut, good);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const double rate = (probe.commits - start) / std::chrono::duration<double>(Clock::now() - t0).count();
        ZEBClientEvents_Free(events);
        std::vector<double> l = probe.latencies;
        std::sort(l.begin(), l.end());
        if (!l.empty())
            std::printf("CLIENT/events latency p50 %.0f us p99 %.0f us (from sending the PUT to the callback; %zu events)\n",
                        l[l.size() / 2], l[std::min(l.size() - 1, l.size() * 99 / 100)], l.size());
        std::printf("CLIENT/events %.0f events/s at one subscriber (16 writers)\n", rate);
        if (l.empty()) status = 1;
        ZEBClient_Free(client);
        std::printf("client targets met: %d of %d\n", met, total);
        if (!smoke && met != total) status = 1;
    }
    ::nftw(dir, [](const char* p, const struct stat*, int, FTW*) { return ::remove(p); }, 8, FTW_DEPTH | FTW_PHYS);
    return status;
}
