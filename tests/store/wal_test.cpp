// SPDX-License-Identifier: MIT
// The write-ahead log beside a store: what a commit depends on is checked
// like the rows are. A store whose main file cannot take checkpoints keeps
// its acknowledged commits in the log, with a mark beside it of how far the
// log must bring the file; that log, damaged, cut, stale or of another
// store, is refused with every file left as it was, or, without the mark (a
// last commit not acknowledged), a cut in its last commit opens with the
// commits before it.
#include <gtest/gtest.h>

#include <iostream>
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

uint32_t Be32(const std::string& b, size_t at) {
    return (static_cast<uint32_t>(static_cast<unsigned char>(b[at])) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8) |
           static_cast<unsigned char>(b[at + 3]);
}

// A store's main file and the log that holds its last commits.
struct Logged {
    std::string main, wal;
    std::string mark;  // the store's note of how far the log must bring the file
    std::string early;  // the main file after the first commit, before the log was begun
    std::vector<std::vector<std::string>> states;  // digests: [0] the main file's, then after each commit in the log
    size_t frameSize = 0;
    std::vector<size_t> commitFrames;  // index of each commit's last frame
};

// Makes a store in `db`, commits a few edits that reach the main file, then
// `commits` more while the main file takes no checkpoint: those stay in the
// log. The files are left as the machine left them.
void MakeLogged(const std::string& db, int commits, uint64_t seed, Logged& out) {
    std::string why;
    FaultVfs vfs("storefault-log");
    std::mt19937_64 random(seed);
    {
        ZEBStoreError error;
        auto store = OpenStore(db, vfs.Name(), &error);
        ASSERT_TRUE(store) << error.message;
        Writer writer(*store);
        ASSERT_TRUE(writer.Attach(&why)) << why;
        auto none = [](const std::vector<std::pair<size_t, std::string>>&) {};
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(Writer::Acknowledged, writer.Step(random, none, &why)) << why;
            if (i == 0) {
                ASSERT_TRUE(store->Checkpoint(0, &error)) << error.message;
                out.early = ReadFile(db);
            }
        }
        // Brought into the file: the log holds nothing acknowledged.
        ASSERT_TRUE(store->Checkpoint(0, &error)) << error.message;
        struct stat st;
        ASSERT_TRUE(::stat((db + "-wal").c_str(), &st) != 0 || st.st_size == 0);
        out.states.push_back(writer.Digests());
        vfs.FailMainWrites(true);
        auto logSize = [&]() {
            struct stat log;
            return ::stat((db + "-wal").c_str(), &log) == 0 ? log.st_size : 0;
        };
        for (int i = 0, tries = 0; i < commits && tries < 100; ++tries) {
            const off_t before = logSize();
            ASSERT_EQ(Writer::Acknowledged, writer.Step(random, none, &why)) << why;
            if (logSize() == before) continue;  // the edit changed nothing: no commit was written
            // The main file takes no checkpoint: the mark names the commit.
            ASSERT_FALSE(store->Checkpoint(0, &error));
            out.states.push_back(writer.Digests());
            ++i;
        }
        vfs.Kill();  // closed with the power gone: nothing is written back
    }
    vfs.Disarm();
    out.main = ReadFile(db);
    out.wal = ReadFile(db + "-wal");
    out.mark = ReadFile(db + "-walmark");
    ASSERT_FALSE(out.mark.empty()) << "no mark beside a log of acknowledged commits";
    ASSERT_GT(out.wal.size(), 32u);
    out.frameSize = 24 + Be32(out.wal, 8);
    for (size_t i = 0; 32 + (i + 1) * out.frameSize <= out.wal.size(); ++i)
        if (Be32(out.wal, 32 + i * out.frameSize + 4) != 0) out.commitFrames.push_back(i);
    ASSERT_EQ(out.commitFrames.size(), static_cast<size_t>(commits));
}

class StoreFaultLog : public ::testing::Test {
 protected:
    void SetUp() override {
        std::string why;
        if (!StoreWorks(&why)) GTEST_SKIP() << "the store cannot open a file in this build: " << why;
        m_db = m_dir.Path("store.db");
        MakeLogged(m_db, 3, 7, m_logged);
    }

    // Puts `main`, `wal` and `mark` (none when empty: the log's last commit
    // was not acknowledged) in place and opens the store through the plain
    // VFS. Returns the digests it holds; empty when it refused, then with
    // every file checked unchanged and the message in `refusal`.
    std::vector<std::string> Try(const std::string& main, const std::string& wal, std::string* refusal = nullptr,
                                 const std::string& mark = "") {
        for (const char* side : {"", "-wal", "-shm", "-journal", "-walmark"}) ::unlink((m_db + side).c_str());
        WriteFile(m_db, main);
        WriteFile(m_db + "-wal", wal);
        if (!mark.empty()) WriteFile(m_db + "-walmark", mark);
        ZEBStoreError error;
        std::vector<std::string> digests;
        {
            auto store = OpenStore(m_db, "", &error, false);
            if (store) {
                std::string why;
                digests = StoredDigests(*store, &why);
                EXPECT_FALSE(digests.empty()) << why;
                EXPECT_TRUE(store->Verify(nullptr, &error)) << error.message;
                return digests;
            }
        }
        EXPECT_EQ(ZEBSTORE_DAMAGED, error.code) << error.message;
        EXPECT_EQ(0u, error.message.rfind(m_db + ": ", 0)) << error.message;
        EXPECT_NE(std::string::npos, error.message.find(m_db + "-wal")) << error.message;
        EXPECT_TRUE(ReadFile(m_db) == main) << "the main file changed";
        EXPECT_TRUE(ReadFile(m_db + "-wal") == wal) << "the log changed";
        EXPECT_TRUE(mark.empty() || ReadFile(m_db + "-walmark") == mark) << "the mark changed";
        EXPECT_FALSE(Exists(m_db + "-shm"));
        if (refusal) *refusal = error.message;
        return digests;
    }

    size_t FrameAt(size_t frame) const { return 32 + frame * m_logged.frameSize; }

    TempDir m_dir;
    std::string m_db;
    Logged m_logged;
};

TEST_F(StoreFaultLog, ALogOfAcknowledgedCommitsIsReplayedWhole) {
    EXPECT_EQ(m_logged.states.back(), Try(m_logged.main, m_logged.wal, nullptr, m_logged.mark));
    // Once open, the log is brought into the main file and owes nothing.
    struct stat st;
    EXPECT_TRUE(::stat((m_db + "-wal").c_str(), &st) != 0 || st.st_size == 0);
    EXPECT_FALSE(Exists(m_db + "-walmark"));
    // A mark the file meets already asks nothing of the log.
    const std::string caughtUp = ReadFile(m_db);
    EXPECT_EQ(m_logged.states.back(), Try(caughtUp, "", nullptr, m_logged.mark));
}

TEST_F(StoreFaultLog, AFlippedByteBeforeTheLastCommitIsRefused) {
    const size_t first = m_logged.commitFrames[0];
    const size_t second = m_logged.commitFrames[1];
    const struct {
        const char* name;
        size_t at;
    } flips[] = {
        {"the page of the first frame", FrameAt(0) + 24 + 100},
        {"the page number of the first frame", FrameAt(0) + 3},
        {"a salt of the first frame", FrameAt(0) + 9},
        {"the checksum of the first frame", FrameAt(0) + 17},
        {"the page of the first commit's commit frame", FrameAt(first) + 24 + 2000},
        {"the page of a frame of the second commit", FrameAt(second) + 24 + 7},
    };
    for (const auto& f : flips) {
        std::string wal = m_logged.wal;
        wal[f.at] = static_cast<char>(wal[f.at] ^ 0x10);
        std::string refusal;
        EXPECT_TRUE(Try(m_logged.main, wal, &refusal).empty()) << f.name;
        EXPECT_NE(std::string::npos, refusal.find("does not match its checksum")) << f.name << ": " << refusal;
    }
}

TEST_F(StoreFaultLog, EveryByteOfAFlippedHeaderIsRefused) {
    for (size_t at = 0; at < 32; ++at) {
        std::string wal = m_logged.wal;
        wal[at] = static_cast<char>(wal[at] ^ 0x01);
        std::string refusal;
        EXPECT_TRUE(Try(m_logged.main, wal, &refusal).empty()) << "header byte " << at;
        EXPECT_NE(std::string::npos, refusal.find("header")) << "header byte " << at << ": " << refusal;
    }
}

// Acknowledged, the last commit is named by the mark: a log cut or
// flipped inside it, or gone, is refused.
TEST_F(StoreFaultLog, ALogThatLostAnAcknowledgedLastCommitIsRefused) {
    const size_t lastEnd = m_logged.commitFrames.back();
    std::string refusal;
    EXPECT_TRUE(Try(m_logged.main, m_logged.wal.substr(0, FrameAt(lastEnd) + 10), &refusal, m_logged.mark).empty());
    EXPECT_NE(std::string::npos, refusal.find("lost acknowledged commits")) << refusal;
    std::string wal = m_logged.wal;
    wal[FrameAt(lastEnd) + 24 + 300] ^= 0x40;
    EXPECT_TRUE(Try(m_logged.main, wal, &refusal, m_logged.mark).empty());
    EXPECT_TRUE(Try(m_logged.main, "", &refusal, m_logged.mark).empty());
    EXPECT_NE(std::string::npos, refusal.find("holds none of the acknowledged commits")) << refusal;
}

// Unacknowledged (no mark), a flip or a cut in the last commit looks like a
// power cut in its writing: that commit is lost, every one before it is kept.
TEST_F(StoreFaultLog, ACutOrFlipInTheLastCommitKeepsTheCommitsBeforeIt) {
    const std::vector<std::string>& before = m_logged.states[m_logged.states.size() - 2];
    const size_t lastStart = m_logged.commitFrames[m_logged.commitFrames.size() - 2] + 1;
    const size_t lastEnd = m_logged.commitFrames.back();
    for (size_t cut : {FrameAt(lastStart), FrameAt(lastStart) + 24 + 512, FrameAt(lastEnd) + 10, FrameAt(lastEnd + 1) - 1})
        EXPECT_EQ(before, Try(m_logged.main, m_logged.wal.substr(0, cut))) << "cut at " << cut;
    std::string wal = m_logged.wal;
    wal[FrameAt(lastEnd) + 24 + 300] ^= 0x40;
    EXPECT_EQ(before, Try(m_logged.main, wal));
}

TEST_F(StoreFaultLog, AStaleLogBesideALaterStateIsRefused) {
    // Opened: the log is brought into the file.
    ASSERT_EQ(m_logged.states.back(), Try(m_logged.main, m_logged.wal));
    // A log of the state the file is at already is harmless: its pages are the file's.
    EXPECT_EQ(m_logged.states.back(), Try(ReadFile(m_db), m_logged.wal));
    {
        ZEBStoreError error;
        auto store = OpenStore(m_db, "", &error, false);
        ASSERT_TRUE(store) << error.message;
        Writer writer(*store);
        std::string why;
        ASSERT_TRUE(writer.Attach(&why)) << why;
        std::mt19937_64 random(99);
        auto none = [](const std::vector<std::pair<size_t, std::string>>&) {};
        for (int i = 0; i < 4; ++i) ASSERT_EQ(Writer::Acknowledged, writer.Step(random, none, &why)) << why;
    }
    std::string refusal;
    EXPECT_TRUE(Try(ReadFile(m_db), m_logged.wal, &refusal).empty());
    EXPECT_NE(std::string::npos, refusal.find("older state")) << refusal;
}

// The file put back from a copy of an earlier moment (a restore by cp)
// while the log held commits begun on a later one: replaying the log's pages
// onto it would mix two states, so it is refused.
TEST_F(StoreFaultLog, ALogBegunOnALaterStateOfTheFileIsRefused) {
    ASSERT_FALSE(m_logged.early.empty());
    std::string refusal;
    EXPECT_TRUE(Try(m_logged.early, m_logged.wal, &refusal).empty());
    EXPECT_NE(std::string::npos, refusal.find("later state of this file")) << refusal;
}

TEST_F(StoreFaultLog, TheLogOfAnotherStoreIsRefused) {
    TempDir other;
    Logged foreign;
    MakeLogged(other.Path("other.db"), 2, 8, foreign);
    std::string refusal;
    EXPECT_TRUE(Try(m_logged.main, foreign.wal, &refusal).empty());
    EXPECT_NE(std::string::npos, refusal.find("another store")) << refusal;
}

// Every byte of the log flipped in turn (ZEB_STOREFAULT_LOG_STRIDE: every
// byte of its headers and every n-th of its pages, default 61; 1 for all; ZEB_STOREFAULT_LOG_ROUNDS logs
// of other edits, default 1): refused with the files unchanged, or, for a
// byte of the last commit, opened with the commits before it. Never any
// other state.
TEST(StoreFaultLogFlips, EveryByteOfALogFlippedIsRefusedOrLosesOnlyTheLastCommit) {
    std::string why;
    if (!StoreWorks(&why)) GTEST_SKIP() << "the store cannot open a file in this build: " << why;
    const long stride = FromEnvironment("ZEB_STOREFAULT_LOG_STRIDE", 61) > 0 ? FromEnvironment("ZEB_STOREFAULT_LOG_STRIDE", 61) : 1;
    const long rounds = FromEnvironment("ZEB_STOREFAULT_LOG_ROUNDS", 1);
    long refusedCount = 0, lastLost = 0, markRefused = 0, flips = 0;
    Budget budget;  // a slow build stops early, never before 500 flips
    for (long round = 0; round < rounds && budget.Left(flips, 500); ++round) {
        TempDir dir;
        const std::string db = dir.Path("store.db");
        Logged logged;
        MakeLogged(db, 3, 100 + static_cast<uint64_t>(round), logged);
        if (::testing::Test::HasFatalFailure()) return;
        const size_t lastStart = logged.commitFrames[logged.commitFrames.size() - 2] + 1;
        for (size_t at = 0; at < logged.wal.size(); ++at) {
            // Every byte of the log's and the frames' headers, every n-th of the pages.
            const bool header = at < 32 || (at - 32) % logged.frameSize < 24;
            if (!header && (at + static_cast<size_t>(round)) % static_cast<size_t>(stride) != 0) continue;
            if (!budget.Left(flips, 500)) break;
            std::string wal = logged.wal;
            wal[at] = static_cast<char>(wal[at] ^ (1 << (at % 8)));
            for (const char* side : {"", "-wal", "-shm", "-journal", "-walmark"}) ::unlink((db + side).c_str());
            WriteFile(db, logged.main);
            WriteFile(db + "-wal", wal);
            const bool inLast = at >= 32 && (at - 32) / logged.frameSize >= lastStart;
            ZEBStoreError error;
            std::vector<std::string> digests;
            {
                auto store = OpenStore(db, "", &error, false);
                if (store) {
                    digests = StoredDigests(*store, &why);
                    ASSERT_TRUE(store->Verify(nullptr, &error)) << "byte " << at << ": " << error.message;
                }
            }
            ++flips;
            if (digests.empty()) {
                ASSERT_EQ(ZEBSTORE_DAMAGED, error.code) << "byte " << at << ": " << error.message;
                ASSERT_TRUE(ReadFile(db) == logged.main && ReadFile(db + "-wal") == wal) << "byte " << at;
                ++refusedCount;
            } else {
                ASSERT_TRUE(inLast) << "byte " << at << " of frame " << (at - 32) / logged.frameSize
                                    << ", before the last commit: opened instead of refused";
                ASSERT_EQ(logged.states[logged.states.size() - 2], digests) << "byte " << at;
                ++lastLost;
                // Acknowledged, with its mark beside the log: refused.
                for (const char* side : {"", "-wal", "-shm", "-journal"}) ::unlink((db + side).c_str());
                WriteFile(db, logged.main);
                WriteFile(db + "-wal", wal);
                WriteFile(db + "-walmark", logged.mark);
                ASSERT_FALSE(OpenStore(db, "", &error, false)) << "byte " << at << " with the mark: opened";
                ASSERT_EQ(ZEBSTORE_DAMAGED, error.code) << "byte " << at << ": " << error.message;
                ::unlink((db + "-walmark").c_str());
                ++markRefused;
            }
        }
    }
    std::cout << flips << " flipped bytes of a log: " << refusedCount << " refused with the files unchanged, "
              << lastLost << " in the last commit, which without its mark was lost with every earlier one kept and"
              << " with it (acknowledged) was refused (" << markRefused << "); 0 silent\n";
}

#ifdef ZEBCFG_PROGRAM
TEST_F(StoreFaultLog, ZebcfgRefusesADamagedLogWithExitTwoAndChangesNothing) {
    std::string wal = m_logged.wal;
    wal[FrameAt(0) + 24 + 100] ^= 0x10;
    for (const char* side : {"", "-wal"}) ::unlink((m_db + side).c_str());
    WriteFile(m_db, m_logged.main);
    WriteFile(m_db + "-wal", wal);
    for (const char* command : {"verify", "show"}) {
        zebtest::ToolResult r = zebtest::RunZebcfg({"store", command, m_db});
        EXPECT_EQ(2, r.status) << command << ": " << r.err;
        EXPECT_NE(std::string::npos, r.err.find(m_db + "-wal")) << r.err;
        EXPECT_TRUE(ReadFile(m_db) == m_logged.main);
        EXPECT_TRUE(ReadFile(m_db + "-wal") == wal);
    }
}
#endif

}  // namespace
