// SPDX-License-Identifier: MIT
// zebd's durable PUTs: at one client beside a floor that does the least a
// durable answer needs (a cpp-httplib server, thread per connection, each
// PUT's body written into a file and fdatasync'd on the connection's own
// thread before the answer), and acknowledged
// PUTs per second of 16 writers, each on its own table, beside one writer
// that writes the same 16 tables in turn.
// Sides are measured in turn, several rounds; each side's best round counts.
//
//   zebd_commit_bench ZEBD_PROGRAM [--smoke] [--seconds S] [--rounds N]
//
// Prints one line per case, then "zebd commit targets met: K of N"; exit 0
// when all are met (or, with --smoke, when every case ran).
#include <httplib.h>
#include <json/json.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <ftw.h>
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

// The floor: a cpp-httplib server whose PUT writes the body into `file`
// and fdatasyncs it, then answers `answer`. (zebd's own transport hands a
// write from its event loop to a worker and back; the floor does not.)
pid_t Floor(const std::string& file, const std::string& answer, int& port) {
    int ports[2];
    if (::pipe(ports) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ports[0]);
        const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY, 0600);
        httplib::Server server;
        server.new_task_queue = [] { return new httplib::ThreadPool(96); };
        server.set_keep_alive_timeout(3);
        // A kept-alive connection is never closed under a client that is sending:
        // the client would see its next request fail.
        server.set_keep_alive_max_count(std::numeric_limits<int>::max());
        server.set_tcp_nodelay(true);
        server.set_payload_max_length(16u << 20);
        server.Put("/fixed", [&](const httplib::Request& req, httplib::Response& res) {
            if (::pwrite(fd, req.body.data(), req.body.size(), 0) != static_cast<ssize_t>(req.body.size()) ||
                ::fdatasync(fd) != 0) {
                res.status = 503;
                return;
            }
            res.set_content(answer, "application/json");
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

std::string Compact(const Json::Value& v) {
    Json::StreamWriterBuilder b;
    b["indentation"] = "";
    return Json::writeString(b, v);
}

Json::Value Parse(const std::string& text) {
    Json::Value v;
    Json::CharReaderBuilder b;
    std::unique_ptr<Json::CharReader> r(b.newCharReader());
    std::string errors;
    if (!r->parse(text.data(), text.data() + text.size(), &v, &errors)) return Json::Value();
    return v;
}

// Row 0 of a table in two forms that differ in one member: PUTting them in
// turn changes the row every time.
struct Target {
    std::string path;  // /api/config/TYPE/0
    std::string body[2];
};

bool FindTarget(httplib::Client& cli, const std::string& type, Target& out) {
    const std::string path = "/api/config/" + type + "/0";
    auto g = cli.Get(path.c_str());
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
        auto p = cli.Put(path.c_str(), Compact(changed), "application/json");
        if (!p || p->status != 200 || Parse(p->body)["value"][m] != other) continue;
        out.path = path;
        out.body[0] = Compact(row);
        out.body[1] = Compact(changed);
        return true;
    }
    return false;
}

// Acknowledged PUTs per second for `seconds` of one client per target
// (`each`), or of one client that writes the targets in turn; -1 when one
// failed.
double Rate(int port, const std::string& token, const std::vector<Target>& targets, double seconds,
            bool each = true) {
    std::atomic<bool> stop{false};
    std::atomic<long> done{0};
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    const std::size_t clients = each ? targets.size() : 1;
    for (std::size_t c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            httplib::Client cli("127.0.0.1", port);
            cli.set_keep_alive(true);
            cli.set_tcp_nodelay(true);
            if (!token.empty()) cli.set_default_headers({{"Authorization", "Bearer " + token}});
            for (long n = 0; !stop; ++n) {
                const Target& t = each ? targets[c] : targets[static_cast<std::size_t>(n) % targets.size()];
                const long turn = each ? n : n / static_cast<long>(targets.size());
                httplib::Result r = cli.Put(t.path.c_str(), t.body[turn % 2], "application/json");
                if (!r) {
                    // A connection the server dropped (the floor's accept
                    // queue overflows on a busy machine) is made again once,
                    // as a client would; a second failure counts.
                    std::fprintf(stderr, "PUT %s: %s, asked again\n", t.path.c_str(),
                                 httplib::to_string(r.error()).c_str());
                    r = cli.Put(t.path.c_str(), t.body[turn % 2], "application/json");
                }
                if (!r || r->status != 200) {
                    failed = true;
                    break;
                }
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
        std::fprintf(stderr, "usage: zebd_commit_bench ZEBD_PROGRAM [--smoke] [--seconds S] [--rounds N]\n");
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
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base != nullptr ? base : "/tmp") + "/zebd-commit-bench-XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) return 1;
    const std::string dir = name.data();
    int status = 1;
    {
        Child zebd;
        if (!Spawn({argv[1], "--store", dir + "/zebd.db", "--listen", "127.0.0.1:0", "--token-file", dir + "/token"},
                   zebd)) {
            std::fprintf(stderr, "zebd did not start\n");
        } else {
            std::ifstream in(dir + "/token");
            std::string token;
            std::getline(in, token);
            httplib::Client cli("127.0.0.1", zebd.port);
            cli.set_default_headers({{"Authorization", "Bearer " + token}});
            std::vector<Target> targets;
            const Json::Value records = Parse(cli.Get("/api/records")->body)["records"];
            // Sixteen records of the everyday size (rows of up to 1 KB in all,
            // as most settings are), the same ones on both sides.
            for (const Json::Value& r : records) {
                const std::string type = r["name"].asString();
                auto g = cli.Get(("/api/config/" + type).c_str());
                Target t;
                if (targets.size() < 16 && g && g->body.size() <= 1024 && FindTarget(cli, type, t))
                    targets.push_back(t);
            }
            // The one-client case writes the row the transport benchmark writes.
            Target one;
            std::string answer;
            if (targets.size() == 16 && FindTarget(cli, "ZEBCFG_NETPORT", one)) {
                auto p = cli.Put(one.path.c_str(), one.body[1], "application/json");
                if (p && p->status == 200) answer = p->body;
            }
            int floorPort = 0;
            const pid_t floor = !answer.empty() ? Floor(dir + "/floor", answer, floorPort) : -1;
            if (floor <= 0 || floorPort <= 0) {
                std::fprintf(stderr, "zebd refused the benchmark's PUTs\n");
            } else {
                Target fixed{"/fixed", {one.body[0], one.body[1]}};
                double z1 = 0, f1 = 0, w1 = 0, w16 = 0;
                for (int r = 0; r < rounds; ++r) {
                    z1 = std::max(z1, Rate(zebd.port, token, {one}, seconds));
                    f1 = std::max(f1, Rate(floorPort, "", {fixed}, seconds));
                    w1 = std::max(w1, Rate(zebd.port, token, targets, seconds, false));
                    w16 = std::max(w16, Rate(zebd.port, token, targets, seconds));
                }
                ::kill(floor, SIGTERM);
                ::waitpid(floor, nullptr, 0);
                int met = 0, ran = 0;
                if (z1 > 0 && f1 > 0) {
                    ++ran;
                    const double ratio = f1 / z1;
                    met += ratio <= 1.5;
                    std::printf("%-22s zebd %8.0f PUT/s   floor (write + fdatasync) %8.0f PUT/s   floor/zebd %6.3f   "
                                "target <= 1.50   %s\n",
                                "ZEBD/PUT/1 durable", z1, f1, ratio, ratio <= 1.5 ? "met" : "MISSED");
                } else {
                    std::printf("%-22s FAILED\n", "ZEBD/PUT/1 durable");
                }
                if (w1 > 0 && w16 > 0) {
                    ++ran;
                    const double gain = w16 / w1;
                    met += gain >= 6;
                    std::printf("%-22s 16 writers %8.0f PUT/s   1 writer %8.0f PUT/s   16/1 %6.3f   "
                                "target >= 6.00   %s\n",
                                "ZEBD/PUT/16x16 tables", w16, w1, gain, gain >= 6 ? "met" : "MISSED");
                } else {
                    std::printf("%-22s FAILED\n", "ZEBD/PUT/16x16 tables");
                }
                std::printf("zebd commit targets met: %d of 2\n", met);
                status = smoke ? (ran == 2 ? 0 : 1) : (met == 2 ? 0 : 1);
            }
        }
    }
    ::nftw(dir.c_str(), [](const char* path, const struct stat*, int, FTW*) { return ::remove(path); }, 16,
           FTW_DEPTH | FTW_PHYS);
    return status;
}
