// SPDX-License-Identifier: MIT
// Making and rebuilding a store whole, and a store's file taken away under
// it: init and recover cut by a power cut at every file operation leave no
// store or the complete one (recover: the old file or the complete new
// one); recovery keeps every table that verifies; a file replaced or
// removed under an open store fails the next commit and is never written.
//
// ZEB_STOREFAULT_SETUP_ROUNDS repeats each sweep with other cut modes and
// seeds (default 1), for long runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "faultvfs.h"
#include "storefault_support.h"
#include "storefault_tables.h"

#ifdef ZEBCFG_PROGRAM
#include "tools/run_tool.h"
#endif

using namespace storefault;

namespace {

// A known profile and its table digests, built in memory, are the yardstick for what follows: a
// file is either compared byte for byte with one saved earlier, or opened and its digests compared
// with those expected. The sweeps arm the fault VFS to stop at operation n, run one create or
// recover, settle the unsynced writes, then inspect what is left, raising n until a run finishes
// uncut. Damage is made by finding the marker text in the database file and changing a byte of it,
// so the marker has to be stored in exactly the table that the tests expect to lose.
const char kMarker[] = "storefault-setup-marker.example";

// A profile of every test table after a few random edits, the e-mail
// table's row holding a marker text, and the digests it gives.
void MakeProfile(Json::Value& profile, std::vector<std::string>& digests) {
    ZEBStoreError error;
    auto store = OpenStore(":memory:", "", &error);
    ASSERT_TRUE(store) << error.message;
    Writer writer(*store);
    std::string why;
    ASSERT_TRUE(writer.Attach(&why)) << why;
    // The fixed seed makes the edits repeat from run to run, so a failing cut number can be tried
    // again against the same profile.
    std::mt19937_64 random(5);
    auto none = [](const std::vector<std::pair<size_t, std::string>>&) {};
    for (int i = 0; i < 8; ++i) writer.Step(random, none, &why);
    // Index 3 must be the e-mail table both here and in kTables, because Salvaged puts the
    // defaults at that same index. Reordering the tables means changing both.
    IZEBCatalogTable& email = *writer.tables[3];
    Json::Value rows;
    email.GetTable(rows);
    rows[0]["SMTP"] = kMarker;
    email.SetTable(rows);
    ASSERT_FALSE(email.Commit(-1, 0) & ZEBCFG_TABLE_NOTSTORED);
    // Digests and export are taken after the marker is committed, so both describe the same rows
    // and a store built from the profile must give these digests exactly.
    digests = writer.Digests();
    ASSERT_TRUE(store->Export(profile, true, &error)) << error.message;
}

IZEBStore::Setup SetupOf(const Json::Value* profile) {
    IZEBStore::Setup setup;
    // The setup is handed the address of the caller's profile, so the profile has to outlive every
    // use of the setup. The fixture's member does.
    setup.profile = profile;
    for (const TableShape& shape : kTables) setup.tables.emplace_back(&EntryOf(shape), shape.id);
    return setup;
}

// The digests of the store in `db` through the plain VFS, or empty with `why`.
std::vector<std::string> DigestsOf(const std::string& db, std::string& why) {
    ZEBStoreError error;
    auto store = OpenStore(db, "", &error, false);
    if (!store) {
        why = error.message;
        return {};
    }
    std::vector<std::string> digests = StoredDigests(*store, &why);
    // Digests that can be read are not enough: a store that fails verification also returns the
    // empty list, so the caller's comparison with real digests fails and prints the reason in why.
    if (!store->Verify(nullptr, &error)) {
        why = "does not verify: " + error.message;
        return {};
    }
    return digests;
}

FaultVfs::CutMode ModeOf(uint64_t n) {
    // Callers pass n plus the round, so a given cut point meets another mode in each round. Cut 4
    // gets 4 % 3 = 1, TearLast, in round 0, then KeepSome in round 1 and Drop in round 2; three
    // rounds cover every mode at every point.
    const FaultVfs::CutMode modes[] = {FaultVfs::Drop, FaultVfs::TearLast, FaultVfs::KeepSome};
    return modes[n % 3];
}

// Googletest builds a new fixture object for each test, so each has its own directory and a newly
// made profile. A skip in SetUp returns before the profile is made and keeps the test body from
// running.
class StoreFaultSetup : public ::testing::Test {
 protected:
    void SetUp() override {
        std::string why;
        if (!StoreWorks(&why)) GTEST_SKIP() << "the store cannot open a file in this build: " << why;
        MakeProfile(m_profile, m_digests);
    }

    // A store of the profile in `db`, then one byte of the e-mail row's
    // text flipped in the file: that table no longer verifies.
    std::string MakeDamaged(const std::string& db) {
        ZEBStoreError error;
        IZEBStore::Setup setup = SetupOf(&m_profile);
        EXPECT_TRUE(IZEBStore::Create(db, IZEBStore::Options(), setup, nullptr, &error)) << error.message;
        // Only the database file itself is read, not a log beside it, so the search relies on
        // Create having left the row in that file when it returns. The check on the position
        // catches the case where it has not.
        std::string bytes = ReadFile(db);
        const size_t at = bytes.find(kMarker);
        EXPECT_NE(std::string::npos, at);
        // The fourth letter of the marker changes from r (0x72) to s (0x73), giving
        // "stosefault-...". The length stays the same and the text stays readable, so the damage
        // shows only when the content is checked.
        if (at != std::string::npos) bytes[at + 3] ^= 0x01;
        WriteFile(db, bytes);
        // The damaged bytes are returned so that tests can lay down further copies and later prove
        // that a file was left untouched.
        return bytes;
    }

    // What recovery of MakeDamaged's store gives: every table as it was,
    // the e-mail table at its defaults.
    std::vector<std::string> Salvaged() const {
        std::vector<std::string> out = m_digests;
        out[3] = DefaultDigest(kTables[3]);
        return out;
    }

    TempDir m_dir;
    Json::Value m_profile;
    std::vector<std::string> m_digests;
};

TEST_F(StoreFaultSetup, ACutAtEveryOperationOfInitLeavesNoStoreOrTheCompleteOne) {
    const long rounds = FromEnvironment("ZEB_STOREFAULT_SETUP_ROUNDS", 1);
    FaultVfs vfs("storefault-init");
    IZEBStore::Options options;
    options.vfs = vfs.Name();
    const IZEBStore::Setup setup = SetupOf(&m_profile);
    long none = 0, complete = 0;
    for (long round = 0; round < rounds; ++round) {
        for (uint64_t n = 1;; ++n) {
            // Each cut gets a file name of its own, so nothing left by an earlier cut can pass for
            // the result of this one.
            const std::string db = m_dir.Path("init" + std::to_string(round) + "-" + std::to_string(n) + ".db");
            vfs.CutAfter(n);
            ZEBStoreError error;
            const bool made = IZEBStore::Create(db, options, setup, nullptr, &error);
            // Whether the armed cut struck has to be read before Kill, which turns the power off
            // in any case. Read afterwards, it could no longer tell the last, uncut run from the
            // others, and the sweep would not end.
            const bool cut = vfs.Dead();
            vfs.Kill();
            // Mode and seed depend only on n and the round, so a failure can be repeated: n = 2 in
            // round 1 gives mode 3 % 3 = 0, Drop, with seed 63.
            vfs.PowerCut(ModeOf(n + static_cast<uint64_t>(round)), n * 31 + static_cast<uint64_t>(round));
            EXPECT_TRUE(made || cut) << "cut at " << n << ": " << error.message;
            if (!Exists(db)) {
                // Success reported by Create is a promise that the store is on disk, so a missing
                // file is allowed only when Create did not report success.
                EXPECT_FALSE(made) << "cut at " << n << ": made, then lost";
                ++none;
            } else {
                std::string why;
                // This holds even when Create reported failure: the cut may come after the file
                // got its final name, and then the file must already be complete.
                ASSERT_EQ(m_digests, DigestsOf(db, why)) << "cut at " << n << ": " << why;
                ++complete;
            }
            // The exit comes after the checks, so the first run that finishes without a cut is
            // checked and counted too.
            if (!cut) break;
        }
    }
    std::cout << none + complete << " cuts while a store was made: " << none << " left no store, " << complete
              << " the complete one\n";
    // At least one early cut must leave nothing; otherwise the sweep may not have interrupted the
    // creation at all.
    EXPECT_GT(none, 0);
}

TEST_F(StoreFaultSetup, ACutAtEveryOperationOfRecoverLeavesTheOldFileOrTheCompleteNewOne) {
    const long rounds = FromEnvironment("ZEB_STOREFAULT_SETUP_ROUNDS", 1);
    const std::string model = m_dir.Path("model.db");
    const std::string damaged = MakeDamaged(model);
    const std::vector<std::string> salvaged = Salvaged();
    FaultVfs vfs("storefault-recover");
    IZEBStore::Options options;
    options.vfs = vfs.Name();
    long old = 0, rebuilt = 0;
    for (long round = 0; round < rounds; ++round) {
        for (uint64_t n = 1;; ++n) {
            // A new directory for each cut matters here because recovery can leave the old file
            // under another name, and the scan below would also pick up those of earlier cuts.
            TempDir dir;
            const std::string db = dir.Path("store.db");
            WriteFile(db, damaged);
            vfs.CutAfter(n);
            std::string movedTo;
            ZEBStoreError error;
            bool made = false;
            {
                // The recovered store closes at the end of this block, before the cut is looked
                // up, so the sweep also reaches the operations of the close. That is why made and
                // cut can both be true.
                auto store = IZEBStore::Recover(db, options, nullptr, &movedTo, nullptr, &error);
                made = store != nullptr;
            }
            const bool cut = vfs.Dead();
            vfs.Kill();
            vfs.PowerCut(ModeOf(n + static_cast<uint64_t>(round)), n * 17 + static_cast<uint64_t>(round));
            EXPECT_TRUE(made || cut) << "cut at " << n << ": " << error.message;
            // Unlike init, there was a store at this path to begin with, so there is no moment at
            // which the path may be empty.
            ASSERT_TRUE(Exists(db)) << "cut at " << n << ": no store left";
            if (ReadFile(db) == damaged) {
                EXPECT_FALSE(made) << "cut at " << n << ": recovered, then lost";
                ++old;
            } else {
                std::string why;
                // No profile is given to Recover, so the damaged table can only return at its
                // defaults; the expected digests are the salvaged ones, not those of the profile.
                ASSERT_EQ(salvaged, DigestsOf(db, why)) << "cut at " << n << ": " << why;
                ++rebuilt;
            }
            // Whatever name the old file has, it is the damaged file.
            for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
                const std::string name = entry.path().string();
                // Names containing -wal are passed over, since a log is not expected to equal the
                // database file.
                if (name.find(".damaged-") != std::string::npos && name.find("-wal") == std::string::npos) {
                    EXPECT_TRUE(ReadFile(name) == damaged) << "cut at " << n;
                }
            }
            if (!cut) break;
        }
    }
    std::cout << old + rebuilt << " cuts while a store was recovered: " << old << " left the old file, " << rebuilt
              << " the complete new one\n";
    EXPECT_GT(old, 0);
}

TEST_F(StoreFaultSetup, RecoveryKeepsEveryTableThatVerifiesAndSaysWhichWereLost) {
    const std::string db = m_dir.Path("store.db");
    const std::string damaged = MakeDamaged(db);
    {
        ZEBStoreError error;
        EXPECT_FALSE(OpenStore(db, "", &error, false));
        EXPECT_EQ(ZEBSTORE_DAMAGED, error.code) << error.message;
    }
    // Salvage reads what verifies and changes nothing.
    Json::Value profile, lost(Json::arrayValue);
    ZEBStoreError error;
    ASSERT_TRUE(IZEBStore::Salvage(db, IZEBStore::Options(), profile, false, &lost, &error)) << error.message;
    EXPECT_TRUE(ReadFile(db) == damaged);
    EXPECT_FALSE(Exists(db + "-wal"));
    ASSERT_EQ(kTableCount - 1, profile["tables"].size());
    for (const Json::Value& t : profile["tables"]) EXPECT_NE("ZEBCFG_EMAIL", t["type"].asString());
    ASSERT_EQ(1u, lost.size()) << lost.toStyledString();
    EXPECT_EQ("lost-table", lost[0]["kind"].asString());
    EXPECT_EQ("ZEBCFG_EMAIL", lost[0]["type"].asString());
    // The marker sits in row 0 of the table, so the message must point at that row.
    EXPECT_NE(std::string::npos, lost[0]["message"].asString().find("row 0")) << lost[0]["message"].asString();

    // Recovery keeps those tables, rebuilds the lost one from the defaults,
    // and keeps the damaged file aside.
    std::string movedTo;
    Json::Value findings(Json::arrayValue);
    // Starts as true so that the false expected below must have been written by Recover.
    bool sound = true;
    {
        auto store = IZEBStore::Recover(db, IZEBStore::Options(), nullptr, &movedTo, &findings, &error, &sound);
        ASSERT_TRUE(store) << error.message;
        EXPECT_FALSE(sound);
        std::string why;
        EXPECT_EQ(Salvaged(), StoredDigests(*store, &why)) << why;
        EXPECT_TRUE(store->Verify(nullptr, &error)) << error.message;
    }
    EXPECT_TRUE(ReadFile(movedTo) == damaged);
    ASSERT_EQ(1u, findings.size()) << findings.toStyledString();
    EXPECT_NE(std::string::npos, findings[0]["message"].asString().find("rebuilt from the defaults"));

    // With a profile, the lost table comes from it: everything is back.
    WriteFile(db, damaged);
    {
        // The profile was exported from the undamaged rows, marker included, so the full digests
        // are expected this time.
        auto store = IZEBStore::Recover(db, IZEBStore::Options(), &m_profile, &movedTo, &findings, &error);
        ASSERT_TRUE(store) << error.message;
        std::string why;
        EXPECT_EQ(m_digests, StoredDigests(*store, &why)) << why;
    }

    // A sound store is left as it is.
    const std::string before = ReadFile(db);
    {
        // Both results hold old values on entry: sound is false from the first recovery and
        // movedTo names the file set aside by the last one. The checks therefore show that Recover
        // sets them even when it has nothing to do.
        auto store = IZEBStore::Recover(db, IZEBStore::Options(), nullptr, &movedTo, &findings, &error, &sound);
        ASSERT_TRUE(store) << error.message;
        EXPECT_TRUE(sound);
        EXPECT_TRUE(movedTo.empty());
    }
    EXPECT_TRUE(ReadFile(db) == before);
}

#ifdef ZEBCFG_PROGRAM
// The exit statuses follow the outcome: 2 when a plain export meets the damage, 1 when salvage or
// recovery succeeds but a table was lost, 0 when the store is sound. The second recover runs on
// the rebuilt file and must leave its bytes alone.
TEST_F(StoreFaultSetup, ZebcfgRecoverAndSalvageExport) {
    const std::string db = m_dir.Path("tool.db");
    const std::string damaged = MakeDamaged(db);
    zebtest::ToolResult r = zebtest::RunZebcfg({"store", "export", db});
    EXPECT_EQ(2, r.status) << r.err;
    r = zebtest::RunZebcfg({"store", "export", "--salvage", db});
    EXPECT_EQ(1, r.status) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("ZEBCFG_EMAIL table 0")) << r.err;
    EXPECT_NE(std::string::npos, r.out.find("ZEBCFG_ETH")) << r.out;
    EXPECT_TRUE(ReadFile(db) == damaged);
    r = zebtest::RunZebcfg({"store", "recover", db});
    EXPECT_EQ(1, r.status) << r.err;
    EXPECT_NE(std::string::npos, r.out.find("ZEBCFG_EMAIL table 0: damaged")) << r.out;
    EXPECT_NE(std::string::npos, r.err.find("kept as")) << r.err;
    const std::string rebuilt = ReadFile(db);
    r = zebtest::RunZebcfg({"store", "recover", db});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ(db + ": sound, nothing to recover\n", r.out);
    EXPECT_TRUE(ReadFile(db) == rebuilt);
}
#endif

// ------------------------------------------------------------------ the file taken away

TEST(StoreFaultGone, AFileReplacedOrRemovedUnderAnOpenStoreFailsTheNextCommit) {
    std::string why;
    if (!StoreWorks(&why)) GTEST_SKIP() << "the store cannot open a file in this build: " << why;
    // The cases differ in what an open handle sees. Overwriting keeps the same file with other
    // content, so a late write would land in the replacement; after a rename or removal the handle
    // still refers to the old file, which no longer has the name.
    const struct {
        const char* name;
        void (*take)(const std::string& db, const std::string& other);
        const char* says;
    } cases[] = {
        {"overwritten in place (a restore by cp)",
         [](const std::string& db, const std::string& other) { WriteFile(db, ReadFile(other)); }, "overwritten"},
        {"renamed over", [](const std::string& db, const std::string& other) { ::rename(other.c_str(), db.c_str()); },
         "replaced"},
        {"removed", [](const std::string& db, const std::string&) { ::unlink(db.c_str()); }, "removed"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string db = dir.Path("store.db"), other = dir.Path("other.db");
        {
            ZEBStoreError error;
            auto replacement = OpenStore(other, "", &error);
            ASSERT_TRUE(replacement) << error.message;
            Writer writer(*replacement);
            ASSERT_TRUE(writer.Attach(&why)) << why;
        }
        // Read after the block above has closed the replacement store, so these are its final
        // bytes.
        const std::string replacementBytes = ReadFile(other);
        ZEBStoreError error;
        auto store = OpenStore(db, "", &error);
        ASSERT_TRUE(store) << error.message;
        Writer writer(*store);
        ASSERT_TRUE(writer.Attach(&why)) << why;
        std::mt19937_64 random(3);
        auto none = [](const std::vector<std::pair<size_t, std::string>>&) {};
        // One commit has to be acknowledged before the file is taken, so that there is a log whose
        // fate can be checked at the end.
        ASSERT_EQ(Writer::Acknowledged, writer.Step(random, none, &why)) << why;
        c.take(db, other);
        IZEBCatalogTable& sys = *writer.tables[0];
        // Repeated to show that the refusal lasts: a failed commit must not make the store accept
        // the next one. The host name differs each time, so there is a real change to store.
        for (int i = 0; i < 3; ++i) {
            Json::Value rows;
            sys.GetTable(rows);
            rows[0]["hostname"] = "after-" + std::to_string(i);
            sys.SetTable(rows);
            EXPECT_TRUE(sys.Commit(-1, 0) & ZEBCFG_TABLE_NOTSTORED) << c.name;
            const ZEBStoreError last = store->LastWriteError();
            EXPECT_EQ(ZEBSTORE_REPLACED, last.code) << c.name << ": " << last.message;
            EXPECT_NE(std::string::npos, last.message.find(c.says)) << c.name << ": " << last.message;
            // Searching backwards from position 0 can match only at the start, so this requires
            // the message to begin with the path.
            EXPECT_EQ(0u, last.message.rfind(db + ": ", 0)) << last.message;
        }
        EXPECT_EQ(Writer::Refused, writer.Step(random, none, &why)) << c.name;
        EXPECT_FALSE(store->CommitTables({writer.tables[0], writer.tables[1]}, nullptr, &error)) << c.name;
        EXPECT_EQ(ZEBSTORE_REPLACED, error.code) << error.message;
        EXPECT_FALSE(store->Reset(nullptr, -1, &error)) << c.name;
        EXPECT_EQ(ZEBSTORE_REPLACED, error.code);
        // Closed before the file is examined, because a close normally checkpoints the log into
        // the database and could still write to the wrong file.
        store.reset();
        // Nothing of the old store reached the file that took its place.
        if (Exists(db)) {
            EXPECT_TRUE(ReadFile(db) == replacementBytes) << c.name;
        }
        // A log with content left under this name would sit beside the replacement and could be
        // replayed into it on the next open. An absent or empty one is accepted.
        EXPECT_FALSE(Exists(db + "-wal") && ReadFile(db + "-wal").size() > 0) << c.name;
        // The log of the commit acknowledged before is kept, aside.
        bool aside = false;
        for (const auto& e : std::filesystem::directory_iterator(dir.Path("")))
            aside = aside || e.path().filename().string().rfind("store.db-wal.aside-", 0) == 0;
        EXPECT_TRUE(aside) << c.name;
    }
}

}  // namespace
