// SPDX-License-Identifier: MIT
// The child of the crash test: opens a store, attaches the test tables and
// commits random edits in a loop (now and then a factory reset or a profile
// import instead) until it is killed, telling its parent on
// standard output, one line each, written at once:
//
//   BASE d0 d1 ...          the digests of the tables as it found them
//   PENDING n i:d i:d ...   commit n is about to start: table i will hold d
//   ACK n                   commit n returned success
//   FAIL n what             something failed (the child then exits 3)
//
// The digests are those of storefault::CommittedDigest.
//
//   crash_child DB SEED [COMMITS]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "storefault_tables.h"

using namespace storefault;

namespace {

void Say(const std::string& line) {
    std::string text = line + "\n";
    // One write per line: a kill leaves at most the last line incomplete.
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(1, p, left);
        if (n <= 0) _exit(9);
        p += n;
        left -= static_cast<size_t>(n);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: crash_child DB SEED [COMMITS]\n");
        return 2;
    }
    std::mt19937_64 random(std::strtoull(argv[2], nullptr, 10));
    const long limit = argc > 3 ? std::strtol(argv[3], nullptr, 10) : -1;

    ZEBStoreError error;
    std::unique_ptr<IZEBStore> store = OpenStore(argv[1], "", &error);
    if (!store) {
        Say("FAIL 0 open: " + error.message);
        return 3;
    }
    Writer writer(*store);
    std::string why;
    if (!writer.Attach(&why)) {
        Say("FAIL 0 " + why);
        return 3;
    }
    std::string base = "BASE";
    for (const std::string& d : writer.Digests()) base += " " + d;
    Say(base);

    for (long n = 1; limit < 0 || n <= limit; ++n) {
        auto tell = [n](const std::vector<std::pair<size_t, std::string>>& pending) {
            std::string line = "PENDING " + std::to_string(n);
            for (const auto& t : pending) line += " " + std::to_string(t.first) + ":" + t.second;
            Say(line);
        };
        Writer::Outcome outcome = writer.Any(random, tell, &why);
        if (outcome == Writer::Refused || outcome == Writer::Wrong) {
            Say("FAIL " + std::to_string(n) + " " + why);
            return 3;
        }
        if (outcome == Writer::Acknowledged) Say("ACK " + std::to_string(n));
    }
    return 0;
}
