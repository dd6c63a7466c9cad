// SPDX-License-Identifier: MIT
// zebd's start-up, from its start to "listening", on a store that holds a
// table of 100,000 rows (ZEBCFG_ETH, each row different) beside its
// start-up on a fresh store (none there yet: zebd makes it). Sides are
// measured in turn, several rounds; each side's least time counts. Also
// prints zebd's resident memory once listening on the large store.
//
//   zebd_startup_bench ZEBD_PROGRAM [--smoke] [--rounds N]
//
// Prints one line, then "zebd start-up targets met: K of 1"; exit 0 when
// met (or, with --smoke, when it ran).
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <json/value.h>

#include "ZEBCatalog.h"
#include "ZEBStore.h"
#include "child.h"
#include "../eth_rows.h"

namespace {

const double kTarget = 15;

// A store of one ZEBCFG_ETH table of `rows` rows, each row its own.
bool MakeStore(const std::string& path, int rows) {
    IZEBStore::Options options;
    ZEBStoreError error;
    auto store = IZEBStore::Open(path, options, &error);
    const IZEBCatalogEntry* eth = IZEBCatalog::Find("ZEBCFG_ETH");
    IZEBCatalogTable* table = store && eth ? store->Attach(*eth, 0, static_cast<unsigned>(rows), nullptr, &error) : nullptr;
    if (table == nullptr) {
        std::fprintf(stderr, "cannot make the store: %s\n", error.message.c_str());
        return false;
    }
    Json::Value json = bench::EthRows(rows);
    table->SetTable(json);
    return (table->Commit(-1, 0) & ZEBCFG_TABLE_NOTSTORED) == 0;
}

long ResidentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// Seconds from starting zebd to its "listening"; -1 when it did not start.
double StartUp(const std::vector<std::string>& args, long* rssKb) {
    const auto t0 = std::chrono::steady_clock::now();
    zebbench::Child child;
    if (!zebbench::Spawn(args, child)) return -1;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (rssKb != nullptr) *rssKb = ResidentKb(child.pid);
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: zebd_startup_bench ZEBD_PROGRAM [--smoke] [--rounds N]\n");
        return 2;
    }
    const std::string zebd = argv[1];
    bool smoke = false;
    int rounds = 5;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--smoke") smoke = true;
        else if (a == "--rounds" && i + 1 < argc) rounds = std::atoi(argv[++i]);
    }
    const int rows = smoke ? 1000 : 100000;
    if (smoke) rounds = 1;

    const char* base = std::getenv("TMPDIR");
    std::string dir = std::string(base && *base ? base : "/tmp") + "/zebd-startup-XXXXXX";
    if (::mkdtemp(&dir[0]) == nullptr) return 1;
    struct Cleanup {
        std::string dir;
        ~Cleanup() {
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        }
    } cleanup{dir};

    const std::string large = dir + "/large.db", counts = dir + "/counts.json", token = dir + "/token";
    if (!MakeStore(large, rows)) return 1;
    std::ofstream(counts) << "{\"rows\": {\"ZEBCFG_ETH\": " << rows << "}}\n";
    ::sync();  // what making it wrote reaches the disk now, not during a measurement

    double bestLarge = -1, bestFresh = -1;
    long rss = 0;
    for (int r = 0; r < rounds; ++r) {
        long kb = 0;
        const double l = StartUp({zebd, "--store", large, "--listen", "127.0.0.1:0", "--token-file", token,
                                  "--config", counts},
                                 &kb);
        const std::string fresh = dir + "/fresh" + std::to_string(r) + ".db";
        const double f = StartUp({zebd, "--store", fresh, "--listen", "127.0.0.1:0", "--token-file", token}, nullptr);
        if (l < 0 || f < 0) {
            std::fprintf(stderr, "zebd did not start\n");
            return 1;
        }
        if (bestLarge < 0 || l < bestLarge) {
            bestLarge = l;
            rss = kb;
        }
        if (bestFresh < 0 || f < bestFresh) bestFresh = f;
    }
    const double ratio = bestLarge / bestFresh;
    const bool met = ratio <= kTarget;
    std::printf("ZEBD/startup %d rows %8.1f ms (RSS %ld kB)   fresh store %6.1f ms   ratio %6.2f   target <= %.0f   %s\n",
                rows, bestLarge * 1e3, rss, bestFresh * 1e3, ratio, kTarget, met ? "met" : "MISSED");
    std::printf("zebd start-up targets met: %d of 1\n", met ? 1 : 0);
    return smoke || met ? 0 : 1;
}
