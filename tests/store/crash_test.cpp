// Process crashes: a child commits random edits to several tables and says
// which commits were acknowledged; it is killed (SIGKILL) at a random
// moment, and the store, reopened, must hold for every table exactly the
// last acknowledged commit, or, for all tables of the commit in flight, that
// commit: never a mix, never defaults where committed rows existed.
//
// ZEB_STOREFAULT_KILLS sets the number of kills (default 200);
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
#include <thread>
#include <vector>

#include "storefault_support.h"
#include "storefault_tables.h"

using namespace storefault;

namespace {

long FromEnvironment(const char* name, long fallback) {
    const char* value = getenv(name);
    return value && *value ? std::strtol(value, nullptr, 10) : fallback;
}

uint64_t Seed() {
    long seed = FromEnvironment("ZEB_STOREFAULT_SEED", 0);
    return seed ? static_cast<uint64_t>(seed) : std::random_device()();
}

struct ChildRun {
    std::string output;
    int status = 0;
};

// Runs the child on `db`, kills it after `delay` (or lets it run `commits`
// commits when delay is negative), and returns what it said.
ChildRun RunChild(const std::string& db, uint64_t seed, std::chrono::microseconds delay, long commits = -1) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        std::string s = std::to_string(seed), c = std::to_string(commits);
        execl(STOREFAULT_CHILD, STOREFAULT_CHILD, db.c_str(), s.c_str(), commits >= 0 ? c.c_str() : nullptr,
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    ChildRun run;
    auto deadline = std::chrono::steady_clock::now() + delay;
    char buffer[4096];
    bool killed = delay.count() < 0;
    for (;;) {
        int wait = -1;
        if (!killed) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                kill(pid, SIGKILL);
                killed = true;
            } else {
                wait = static_cast<int>(left.count());
            }
        }
        pollfd p{out[0], POLLIN, 0};
        int ready = poll(&p, 1, wait);
        if (ready > 0) {
            ssize_t n = read(out[0], buffer, sizeof buffer);
            if (n <= 0) break;
            run.output.append(buffer, static_cast<size_t>(n));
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
    const long kills = FromEnvironment("ZEB_STOREFAULT_KILLS", 200);
    const uint64_t seed = Seed();
    std::mt19937_64 random(seed);
    TempDir dir;
    const std::string db = dir.Path("crash.db");

    // How long the child needs to start and make its first commits: kills
    // fall over that span and a little beyond.
    ChildRun probe = RunChild(db, seed, std::chrono::microseconds(-1), 20);
    ASSERT_TRUE(WIFEXITED(probe.status) && WEXITSTATUS(probe.status) == 0) << probe.output;
    auto start = std::chrono::steady_clock::now();
    probe = RunChild(db, seed + 1, std::chrono::microseconds(-1), 20);
    auto span = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    ASSERT_TRUE(WIFEXITED(probe.status) && WEXITSTATUS(probe.status) == 0) << probe.output;

    std::vector<std::string> found;
    {
        ZEBStoreError error;
        auto store = OpenStore(db, "", &error);
        ASSERT_TRUE(store) << error.message;
        found = StoredDigests(*store, &why);
        ASSERT_FALSE(found.empty()) << why;
    }
    long acknowledged = 0, withCommitInFlight = 0, inFlightLanded = 0;
    for (long k = 0; k < kills; ++k) {
        Expected expected;
        expected.acknowledged = found;
        auto delay = std::chrono::microseconds(random() % static_cast<uint64_t>(span.count() + 1));
        ChildRun run = RunChild(db, random(), delay);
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
    }
    RecordProperty("kills", static_cast<int>(kills));
    std::cout << kills << " kills (seed " << seed << "), " << acknowledged << " commits acknowledged, "
              << withCommitInFlight << " kills with a commit in flight (" << inFlightLanded
              << " of them stored), nothing lost\n";
}

}  // namespace
