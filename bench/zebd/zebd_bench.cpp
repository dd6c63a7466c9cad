// SPDX-License-Identifier: MIT
// Requests per second of zebd beside the floor of its transport: the same
// HTTP library, in a process of its own with the same settings, answering
// a fixed body of the same size. Two operations: GET of one type's rows and
// PUT of one changed row (which includes a durable commit), each at 1 and
// 16 concurrent clients over kept-alive connections. Sides are measured in
// turn, several rounds, and each side's best round counts.
//
//   zebd_bench ZEBD_PROGRAM [--smoke] [--seconds S] [--rounds N]
//
// Prints one line per case, "ZEBD/OP/CLIENTS zebd R/s floor R/s ratio X",
// then "zebd targets met: K of N"; exit 0 when all are met (or, with
// --smoke, when every case ran).
#include <httplib.h>
#include <json/json.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <ftw.h>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "child.h"
namespace {

using zebbench::Child;
using zebbench::Spawn;

// The floor: a server of the same library and settings answering fixed bodies.
pid_t Floor(const std::string& getBody, const std::string& putBody, int& port) {
    int ports[2];
    if (::pipe(ports) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ports[0]);
        httplib::Server server;
        server.new_task_queue = [] { return new httplib::ThreadPool(96); };
        server.set_keep_alive_timeout(3);
        // A kept-alive connection is never closed under a client that is sending:
        // the client would see its next request fail.
        server.set_keep_alive_max_count(std::numeric_limits<int>::max());
        server.set_tcp_nodelay(true);
        server.set_payload_max_length(16u << 20);
        server.Get("/fixed", [&](const httplib::Request&, httplib::Response& res) {
            res.set_content(getBody, "application/json");
        });
        server.Put("/fixed", [&](const httplib::Request&, httplib::Response& res) {
            res.set_content(putBody, "application/json");
        });
        const int p = server.bind_to_any_port("127.0.0.1");
        (void)!::write(ports[1], &p, sizeof p);
        server.listen_after_bind();
        ::_exit(0);
    }
    ::close(ports[1]);
    if (::read(ports[0], &port, sizeof port) != sizeof port) port = 0;
    ::close(ports[0]);
    return pid;
}

// `row` (a JSON object) with its "PortrtspW" set from `n`: a changed row.
std::string Changed(const std::string& row, long n) {
    Json::Value v;
    Json::Reader().parse(row, v);
    v["PortrtspW"] = static_cast<int>(n % 65536);
    Json::StreamWriterBuilder b;
    b["indentation"] = "";
    return Json::writeString(b, v);
}

// A JSON body of exactly `size` bytes.
std::string FixedJson(std::size_t size) {
    const std::string head = "{\"x\":\"", tail = "\"}";
    return head + std::string(size > head.size() + tail.size() ? size - head.size() - tail.size() : 0, 'a') + tail;
}

// Requests per second of `clients` threads for `seconds`; -1 when one failed.
double Rate(int port, const std::string& token, bool put, const std::string& path, int clients, double seconds,
            const std::string& row) {
    std::atomic<bool> stop{false};
    std::atomic<long> done{0};
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            httplib::Client cli("127.0.0.1", port);
            cli.set_keep_alive(true);
            cli.set_tcp_nodelay(true);
            if (!token.empty()) cli.set_default_headers({{"Authorization", "Bearer " + token}});
            long n = 0;
            while (!stop) {
                const std::string body = put ? Changed(row, c * 7919 + n) : std::string();
                auto once = [&] {
                    return put ? cli.Put(path.c_str(), body, "application/json") : cli.Get(path.c_str());
                };
                httplib::Result r = once();
                if (!r) {
                    // A connection the server dropped (the floor's accept
                    // queue overflows on a busy machine) is made again once,
                    // as a client would; a second failure counts.
                    std::fprintf(stderr, "%s %s: %s, asked again\n", put ? "PUT" : "GET", path.c_str(),
                                 httplib::to_string(r.error()).c_str());
                    r = once();
                }
                if (!r || r->status != 200) {
                    // Said once, so that a failed run tells what failed.
                    if (!failed.exchange(true))
                        std::fprintf(stderr, "%s %s: %s\n", put ? "PUT" : "GET", path.c_str(),
                                     r ? (std::to_string(r->status) + " " + r->body).c_str()
                                       : httplib::to_string(r.error()).c_str());
                    break;
                }
                ++n;
                ++done;
            }
        });
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop = true;
    for (auto& t : threads) t.join();
    return failed ? -1 : done / seconds;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: zebd_bench ZEBD_PROGRAM [--smoke] [--seconds S] [--rounds N]\n");
        return 2;
    }
    bool smoke = false;
    double seconds = 1.0;
    int rounds = 3;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--smoke") smoke = true;
        if (a == "--seconds" && i + 1 < argc) seconds = std::atof(argv[++i]);
        if (a == "--rounds" && i + 1 < argc) rounds = std::atoi(argv[++i]);
    }
    if (smoke) {
        seconds = 0.1;
        rounds = 1;
    }
    char tmpl[] = "/tmp/zebd-bench-XXXXXX";
    const std::string dir = ::mkdtemp(tmpl) != nullptr ? tmpl : "/tmp";
    Child zebd;
    if (!Spawn({argv[1], "--store", dir + "/zebd.db", "--listen", "127.0.0.1:0", "--token-file", dir + "/token"}, zebd)) {
        std::fprintf(stderr, "zebd did not start\n");
        return 1;
    }
    std::ifstream in(dir + "/token");
    std::string token;
    std::getline(in, token);

    // The type read and the row written, and the answers' sizes for the floor.
    const std::string getPath = "/api/config/ZEBCFG_NETPORT";
    const std::string putPath = "/api/config/ZEBCFG_NETPORT/0";
    httplib::Client cli("127.0.0.1", zebd.port);
    cli.set_default_headers({{"Authorization", "Bearer " + token}});
    auto g = cli.Get(getPath.c_str());
    auto one = cli.Get(putPath.c_str());
    if (!g || !one || g->status != 200 || one->status != 200) {
        std::fprintf(stderr, "zebd did not answer\n");
        return 1;
    }
    // The row object of GET .../0 ({"type":..,"value":{...}}).
    const std::string& body = one->body;
    const std::size_t v = body.find("\"value\":");
    const std::string row = body.substr(v + 8, body.size() - v - 9);
    auto p = cli.Put(putPath.c_str(), Changed(row, 1), "application/json");
    if (!p || p->status != 200) {
        std::fprintf(stderr, "zebd refused the PUT: %s\n", p ? p->body.c_str() : "no answer");
        return 1;
    }
    int floorPort = 0;
    const pid_t floor = Floor(FixedJson(g->body.size()), FixedJson(p->body.size()), floorPort);
    if (floor <= 0 || floorPort <= 0) return 1;

    struct Case {
        const char* name;
        bool put;
        int clients;
        double target;
    };
    const Case cases[] = {{"ZEBD/GET/1", false, 1, 1.5}, {"ZEBD/GET/16", false, 16, 1.5},
                          {"ZEBD/PUT/1", true, 1, 3.0},  {"ZEBD/PUT/16", true, 16, 3.0}};
    int met = 0, total = 0, ran = 0;
    std::printf("  %-14s %12s %12s  (%zu-byte GET answer, %zu-byte PUT answer)\n", "", "zebd req/s", "floor req/s",
                g->body.size(), p->body.size());
    for (const Case& c : cases) {
        double best = 0, bestFloor = 0;
        for (int r = 0; r < rounds; ++r) {
            const double z = Rate(zebd.port, token, c.put, c.put ? putPath : getPath, c.clients, seconds, row);
            const double f = Rate(floorPort, "", c.put, "/fixed", c.clients, seconds, row);
            if (z > best) best = z;
            if (f > bestFloor) bestFloor = f;
        }
        ++total;
        if (best <= 0 || bestFloor <= 0) {
            std::printf("%-16s FAILED\n", c.name);
            continue;
        }
        ++ran;
        const double ratio = bestFloor / best;
        const bool ok = ratio <= c.target;
        met += ok;
        std::printf("%-16s %12.0f %12.0f   floor/zebd %6.3f   target <= %.2f   %s\n", c.name, best, bestFloor, ratio,
                    c.target, ok ? "met" : "MISSED");
    }
    ::kill(floor, SIGTERM);
    ::waitpid(floor, nullptr, 0);
    // The store goes with the run.
    ::kill(zebd.pid, SIGTERM);
    ::waitpid(zebd.pid, nullptr, 0);
    zebd.pid = -1;
    ::nftw(dir.c_str(), [](const char* path, const struct stat*, int, FTW*) { return ::remove(path); }, 16,
           FTW_DEPTH | FTW_PHYS);
    std::printf("zebd targets met: %d of %d\n", met, total);
    if (smoke) return ran == total ? 0 : 1;
    return met == total ? 0 : 1;
}
