// SPDX-License-Identifier: MIT
// Power cuts: the store commits random edits (now and then a factory reset
// or a profile import) through the fault VFS, the power goes at a random
// operation (nothing more reaches the disk), every write since the last
// sync is dropped (or the last one torn in half, or a random part of them
// kept), and the store, reopened through the plain VFS,
// must open cleanly and hold for every table the last acknowledged commit or,
// for all tables of the commit in flight, that commit.
//
// ZEB_STOREFAULT_CUTS sets the number of cuts of each kind (default 100; at
// least 50, then fewer when the time budget of storefault::Budget runs out).
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "faultvfs.h"
#include "storefault_support.h"
#include "storefault_tables.h"

using namespace storefault;

namespace {

void CutAtRandomMoments(FaultVfs::CutMode mode) {
    std::string why;
    if (!StoreWorks(&why)) GTEST_SKIP() << "the store cannot open a file in this build: " << why;
    const long cuts = FromEnvironment("ZEB_STOREFAULT_CUTS", 100);
    long seedSetting = FromEnvironment("ZEB_STOREFAULT_SEED", 0);
    const uint64_t seed = seedSetting ? static_cast<uint64_t>(seedSetting) : std::random_device()();
    std::mt19937_64 random(seed);
    TempDir dir;
    const std::string db = dir.Path("power.db");
    FaultVfs vfs("storefault-power");

    // The operations of a few commits and a close (which checkpoints the
    // WAL into the database file), to spread the cuts over.
    uint64_t span = 0;
    {
        ZEBStoreError error;
        auto store = OpenStore(db, vfs.Name(), &error);
        ASSERT_TRUE(store) << error.message;
        Writer writer(*store);
        ASSERT_TRUE(writer.Attach(&why)) << why;
        vfs.ResetCounts();
        for (int i = 0; i < 4; ++i) writer.Step(random, [](const std::vector<std::pair<size_t, std::string>>&) {}, &why);
        store.reset();
        span = vfs.GetCounts().Total();
    }
    ASSERT_GT(span, 0u);

    std::vector<std::string> found;
    {
        ZEBStoreError error;
        auto store = OpenStore(db, "", &error);
        ASSERT_TRUE(store) << error.message;
        found = StoredDigests(*store, &why);
        ASSERT_FALSE(found.empty()) << why;
    }
    long acknowledged = 0, cutInOpen = 0, inFlightLanded = 0, undone = 0, c = 0;
    for (Budget budget; c < cuts && budget.Left(c, 50); ++c) {
        Expected expected;
        expected.acknowledged = found;
        const bool duringOpen = random() % 8 == 0;
        if (duringOpen) vfs.CutAfter(1 + random() % 40);
        {
            ZEBStoreError error;
            auto store = OpenStore(db, vfs.Name(), &error);
            Writer* writer = nullptr;
            std::unique_ptr<Writer> owner;
            if (store) {
                owner.reset(new Writer(*store));
                if (owner->Attach(&why)) writer = owner.get();
            }
            if (!writer) {
                ASSERT_TRUE(vfs.Dead()) << "cut " << c << ": " << (store ? why : error.message);
                ++cutInOpen;
            } else {
                if (!duringOpen) {
                    for (uint64_t i = random() % 3; i > 0; --i) {
                        auto tell = [&](const std::vector<std::pair<size_t, std::string>>& p) { expected.Begin(p); };
                        Writer::Outcome o = writer->Any(random, tell, &why);
                        ASSERT_TRUE(o == Writer::Acknowledged || o == Writer::Skipped) << why;
                        if (o == Writer::Acknowledged) {
                            expected.Acknowledge();
                            ++acknowledged;
                        }
                    }
                    vfs.CutAfter(1 + random() % (span + 1));
                }
                const int commits = 1 + static_cast<int>(random() % 6);
                for (int i = 0; i < commits && !vfs.Dead(); ++i) {
                    auto tell = [&](const std::vector<std::pair<size_t, std::string>>& p) { expected.Begin(p); };
                    Writer::Outcome o = writer->Any(random, tell, &why);
                    ASSERT_NE(Writer::Wrong, o) << "cut " << c << ": " << why;
                    if (o == Writer::Acknowledged) {
                        expected.Acknowledge();
                        ++acknowledged;
                    }
                    if (o == Writer::Refused) break;  // the one in flight stays in flight
                }
                // Closed before the power goes, when it has not gone yet: the
                // checkpoint of the close may be cut too.
                owner.reset();
                store.reset();
            }
            vfs.Kill();
        }  // the store closes with the power gone
        undone += static_cast<long>(vfs.PowerCut(mode, random()));

        ZEBStoreError error;
        auto store = OpenStore(db, "", &error);
        ASSERT_TRUE(store) << "cut " << c << " (seed " << seed << "): " << error.message;
        std::vector<std::string> now = StoredDigests(*store, &why);
        ASSERT_FALSE(now.empty()) << "cut " << c << " (seed " << seed << "): " << why;
        ASSERT_EQ("", expected.Check(now)) << "cut " << c << " (seed " << seed << ")";
        std::vector<std::string> problems;
        ASSERT_TRUE(store->Verify(&problems, &error))
            << "cut " << c << ": " << error.message << (problems.empty() ? "" : ": " + problems[0]);
        if (!expected.inFlight.empty() && now != expected.acknowledged) ++inFlightLanded;
        found = now;
        if ((c + 1) % 1000 == 0) std::cout << c + 1 << " power cuts so far, nothing lost" << std::endl;
    }
    std::cout << c << " power cuts (" << (mode == FaultVfs::Drop ? "drop" : mode == FaultVfs::TearLast ? "tear" : "keep some")
              << ", seed " << seed << "): " << cutInOpen << " while opening, " << acknowledged
              << " commits acknowledged, " << undone << " unsynced changes undone, " << inFlightLanded
              << " commits in flight stored; nothing lost\n";
}

TEST(StoreFaultPower, DroppingUnsyncedWritesLeavesTheLastAcknowledgedCommitOrTheOneInFlight) {
    CutAtRandomMoments(FaultVfs::Drop);
}

TEST(StoreFaultPower, TearingTheLastWriteLeavesTheLastAcknowledgedCommitOrTheOneInFlight) {
    CutAtRandomMoments(FaultVfs::TearLast);
}

TEST(StoreFaultPower, KeepingSomeUnsyncedWritesLeavesTheLastAcknowledgedCommitOrTheOneInFlight) {
    CutAtRandomMoments(FaultVfs::KeepSome);
}

}  // namespace

namespace {

// A cut at every moment while a store is first made and its tables stored:
// reopened, it opens, each table at its defaults.
// The sweep's torn writes include the last page of a checkpoint half
// written, which the WAL, replayed on opening, makes whole again.
TEST(StoreFaultPower, ACutWhileTheStoreIsMadeLeavesAStoreThatOpens) {
    std::string why;
    if (!StoreWorks(&why)) GTEST_SKIP() << "the store cannot open a file in this build: " << why;
    TempDir dir;
    FaultVfs vfs("storefault-create");
    long cuts = 0;
    for (uint64_t n = 1;; ++n) {
        const std::string db = dir.Path("new" + std::to_string(n) + ".db");
        vfs.CutAfter(n);
        {
            ZEBStoreError error;
            auto store = OpenStore(db, vfs.Name(), &error);
            if (store) {
                Writer writer(*store);
                writer.Attach(&why);
            }
        }
        const bool cut = vfs.Dead();
        vfs.Kill();
        vfs.PowerCut(n % 2 ? FaultVfs::Drop : FaultVfs::TearLast, n);
        ZEBStoreError error;
        auto store = OpenStore(db, "", &error);
        ASSERT_TRUE(store) << "cut at " << n << ": " << error.message << " (" << ReadFile(db).size() << " bytes left)";
        std::vector<std::string> digests = StoredDigests(*store, &why);
        ASSERT_FALSE(digests.empty()) << "cut at " << n << ": " << why;
        for (size_t t = 0; t < kTableCount; ++t) ASSERT_EQ(DefaultDigest(kTables[t]), digests[t]) << "cut at " << n;
        ++cuts;
        if (!cut) break;
    }
    std::cout << cuts << " cuts while a store was made; each opened\n";
}

}  // namespace
