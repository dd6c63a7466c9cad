// SPDX-License-Identifier: MIT
// Process crashes: a child commits random edits to several tables and says
// which commits were acknowledged; it is killed (SIGKILL) at a random
// moment, and the store, reopened, must hold for every table exactly the
// last acknowledged commit, or, for all tables of the commit in flight, that
// commit: never a mix, never defaults where committed rows existed.
//
// ZEB_STOREFAULT_KILLS sets the number of kills (default 500; at least 200,
// then fewer when the time budget of storefault::Budget runs out);
// scripts/crash-soak runs many more.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <iostream>
#include <vector>

#include "storefault_support.h"
#include "storefault_tables.h"

using namespace storefault;

namespace {

uint64_t Seed() {
    long seed = FromEnvironment("ZEB_STOREFAULT_SEED", 0);
    return seed ? static_cast<uint64_t>(seed) : std::random_device()();
}

struct ChildRun {
    std::string output;
    int status = 0;
};

// When to kill the child: `delay` after it said its `acks`-th ACK (0: its
// BASE line; -1: after it started). Never, with `kill` false: it runs its
// `commits` commits and ends.
struct KillPlan {
    bool kill = true;
    long acks = 0;
    std::chrono::microseconds delay{0};
    long commits = -1;
};

ChildRun RunChild(const std::string& db, uint64_t seed, const KillPlan& plan) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        std::string s = std::to_string(seed), c = std::to_string(plan.commits);
        execl(STOREFAULT_CHILD, STOREFAULT_CHILD, db.c_str(), s.c_str(), plan.commits >= 0 ? c.c_str() : nullptr,
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    ChildRun run;
    using Clock = std::chrono::steady_clock;
    bool armed = plan.kill && plan.acks < 0, killed = !plan.kill;
    Clock::time_point deadline = Clock::now() + plan.delay;
    long seen = 0;  // BASE, then each ACK
    size_t scanned = 0;
    char buffer[4096];
    for (;;) {
        timespec wait{0, 0};
        timespec* timeout = nullptr;
        if (armed && !killed) {
            auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                kill(pid, SIGKILL);
                killed = true;
            } else {
                wait.tv_sec = left / 1000000000;
                wait.tv_nsec = left % 1000000000;
                timeout = &wait;
            }
        }
        pollfd p{out[0], POLLIN, 0};
        if (ppoll(&p, 1, timeout, nullptr) > 0) {
            ssize_t n = read(out[0], buffer, sizeof buffer);
            if (n <= 0) break;
            run.output.append(buffer, static_cast<size_t>(n));
            for (size_t end; (end = run.output.find('\n', scanned)) != std::string::npos; scanned = end + 1) {
                std::string word = run.output.substr(scanned, 4);
                if (word == "BASE" || word == "ACK ") ++seen;
            }
            if (plan.kill && !armed && seen > plan.acks) {
                armed = true;
                deadline = Clock::now() + plan.delay;
            }
        }
    }
    close(out[0]);
    waitpid(pid, &run.status, 0);
    return run;
}

// Reads the child's lines into `expected`; false (and `error`) when the
// child reported a failure or a starting state other than `found`.
bool Follow(const std::string& output, const std::vector<std::string>& found, Expected& expected, bool* inFlight,
            long* acknowledged, std::string* error) {
    std::istringstream in(output);
    std::string line;
    *inFlight = false;
    while (std::getline(in, line)) {
        if (in.eof()) break;  // the last line, cut by the kill
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "BASE") {
            std::vector<std::string> base;
            while (words >> word) base.push_back(word);
            if (base != found) {
                *error = "the child found other rows than the parent: " + line;
                return false;
            }
        } else if (word == "PENDING") {
            long n;
            words >> n;
            std::vector<std::pair<size_t, std::string>> tables;
            while (words >> word) {
                size_t colon = word.find(':');
                tables.emplace_back(std::stoul(word.substr(0, colon)), word.substr(colon + 1));
            }
            expected.Begin(tables);
            *inFlight = true;
        } else if (word == "ACK") {
            expected.Acknowledge();
            *inFlight = false;
            ++*acknowledged;
        } else {
            *error = "the child said: " + line;
            return false;
        }
    }
    return true;
}

TEST(StoreFaultCrash, AKilledWriterLeavesTheLastAcknowledgedCommitOrTheOneInFlight) {
    std::string why;
    if (!StoreWorks(&why)) GTEST_SKIP() << "the store cannot open a file in this build: " << why;
    const long kills = FromEnvironment("ZEB_STOREFAULT_KILLS", 500);
    const uint64_t seed = Seed();
    std::mt19937_64 random(seed);
    TempDir dir;
    const std::string db = dir.Path("crash.db");

    // How long the child needs to start, and to make a commit: kills fall
    // while it opens the store, and over its first commits.
    KillPlan run20;
    run20.kill = false;
    run20.commits = 20;
    ChildRun probe = RunChild(db, seed, run20);
    ASSERT_TRUE(WIFEXITED(probe.status) && WEXITSTATUS(probe.status) == 0) << probe.output;
    auto start = std::chrono::steady_clock::now();
    probe = RunChild(db, seed + 1, run20);
    auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    ASSERT_TRUE(WIFEXITED(probe.status) && WEXITSTATUS(probe.status) == 0) << probe.output;
    const uint64_t commitSpan = static_cast<uint64_t>(took.count()) / 20 + 1;
    const uint64_t startSpan = static_cast<uint64_t>(took.count()) / 2 + 1;

    std::vector<std::string> found;
    {
        ZEBStoreError error;
        auto store = OpenStore(db, "", &error);
        ASSERT_TRUE(store) << error.message;
        found = StoredDigests(*store, &why);
        ASSERT_FALSE(found.empty()) << why;
    }
    long acknowledged = 0, withCommitInFlight = 0, inFlightLanded = 0, k = 0;
    for (Budget budget; k < kills && budget.Left(k, 200); ++k) {
        Expected expected;
        expected.acknowledged = found;
        KillPlan plan;
        if (random() % 6 == 0) {  // while it opens and attaches
            plan.acks = -1;
            plan.delay = std::chrono::microseconds(random() % startSpan);
        } else {
            plan.acks = static_cast<long>(random() % 4);
            plan.delay = std::chrono::microseconds(random() % (3 * commitSpan));
        }
        ChildRun run = RunChild(db, random(), plan);
        ASSERT_TRUE(WIFSIGNALED(run.status)) << "kill " << k << ": the child ended by itself:\n" << run.output;
        bool inFlight = false;
        ASSERT_TRUE(Follow(run.output, found, expected, &inFlight, &acknowledged, &why)) << "kill " << k << ": " << why;

        ZEBStoreError error;
        auto store = OpenStore(db, "", &error);
        ASSERT_TRUE(store) << "kill " << k << ": " << error.message;
        std::vector<std::string> now = StoredDigests(*store, &why);
        ASSERT_FALSE(now.empty()) << "kill " << k << ": " << why;
        std::string wrong = expected.Check(now);
        ASSERT_EQ("", wrong) << "kill " << k << " (seed " << seed << ")";
        std::vector<std::string> problems;
        ASSERT_TRUE(store->Verify(&problems, &error)) << "kill " << k << ": " << error.message
                                                      << (problems.empty() ? "" : ": " + problems[0]);
        if (inFlight) {
            ++withCommitInFlight;
            if (now != expected.acknowledged) ++inFlightLanded;
        }
        found = now;
        if ((k + 1) % 1000 == 0) std::cout << k + 1 << " kills so far, nothing lost" << std::endl;
    }
    std::cout << k << " kills (seed " << seed << "), " << acknowledged << " commits acknowledged, "
              << withCommitInFlight << " kills with a commit in flight (" << inFlightLanded
              << " of them stored), nothing lost\n";
}

}  // namespace
