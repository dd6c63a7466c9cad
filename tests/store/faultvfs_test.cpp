// SPDX-License-Identifier: MIT
// The fault-injecting VFS against plain SQLite and plain files: what a power
// cut keeps, that an injected failure surfaces, and what it counts.
#include "faultvfs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "storefault_support.h"

namespace {

using storefault::ReadFile;
using storefault::TempDir;

// Opens `path` through the shim's own xOpen, as SQLite would a database.
struct RawFile {
    RawFile(sqlite3_vfs* vfs, const std::string& path) : vfs(vfs), file(static_cast<sqlite3_file*>(malloc(vfs->szOsFile))) {
        int out = 0;
        rc = vfs->xOpen(vfs, path.c_str(), file, SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_CREATE | SQLITE_OPEN_READWRITE, &out);
    }
    ~RawFile() {
        if (file->pMethods) file->pMethods->xClose(file);
        free(file);
    }
    int Write(const std::string& bytes, sqlite3_int64 offset) {
        return file->pMethods->xWrite(file, bytes.data(), static_cast<int>(bytes.size()), offset);
    }
    int Sync() { return file->pMethods->xSync(file, SQLITE_SYNC_NORMAL); }
    sqlite3_vfs* vfs;
    sqlite3_file* file;
    int rc = SQLITE_ERROR;
};

// A delete with dirSync syncs the folder, as SQLite's unix VFS does it.
void SyncFolder(sqlite3_vfs* vfs, const TempDir& dir) {
    { RawFile marker(vfs, dir.Path("marker")); }
    ASSERT_EQ(SQLITE_OK, vfs->xDelete(vfs, dir.Path("marker").c_str(), 1));
}

TEST(StoreFaultVfs, PowerCutTakesFilesBackToTheirSyncedBytes) {
    TempDir dir;
    const std::string path = dir.Path("data");
    const std::string a(4096, 'a'), b(4096, 'b'), c(4096, 'c');
    struct Case {
        FaultVfs::CutMode mode;
        std::string expected;
    } cases[] = {
        {FaultVfs::Drop, a},
        // The last unsynced write (c, which grew the file) reached the disk in
        // its first half; the one before it (b) not at all.
        {FaultVfs::TearLast, a + std::string(2048, 'c')},
    };
    for (const Case& t : cases) {
        FaultVfs vfs("faultvfs-bytes");
        {
            RawFile f(sqlite3_vfs_find("faultvfs-bytes"), path);
            ASSERT_EQ(SQLITE_OK, f.rc);
            ASSERT_EQ(SQLITE_OK, f.Write(a, 0));
            ASSERT_EQ(SQLITE_OK, f.Sync());
            SyncFolder(f.vfs, dir);
            ASSERT_EQ(SQLITE_OK, f.Write(b, 0));
            ASSERT_EQ(SQLITE_OK, f.Write(c, 4096));
            EXPECT_EQ(2u, vfs.Pending());
        }
        EXPECT_TRUE(b + c == ReadFile(path));
        vfs.PowerCut(t.mode);
        std::string after = ReadFile(path);
        EXPECT_TRUE(t.expected == after) << "mode " << t.mode << ": " << after.size() << " bytes";
        ::unlink(path.c_str());
    }
}

TEST(StoreFaultVfs, PowerCutUndoesCreationsAndDeletionsItsFolderSyncDidNotCover) {
    TempDir dir;
    FaultVfs vfs("faultvfs-names");
    sqlite3_vfs* v = sqlite3_vfs_find("faultvfs-names");
    const std::string kept = dir.Path("kept"), fresh = dir.Path("fresh");
    {
        RawFile f(v, kept);
        ASSERT_EQ(SQLITE_OK, f.Write("synced", 0));
        ASSERT_EQ(SQLITE_OK, f.Sync());
    }
    SyncFolder(v, dir);  // "kept" is there for good
    {
        RawFile f(v, fresh);
        ASSERT_EQ(SQLITE_OK, f.Write("new", 0));
        ASSERT_EQ(SQLITE_OK, f.Sync());
    }
    ASSERT_EQ(SQLITE_OK, v->xDelete(v, kept.c_str(), 0));
    EXPECT_FALSE(storefault::Exists(kept));
    EXPECT_TRUE(storefault::Exists(fresh));
    EXPECT_GE(vfs.GetCounts().dirSyncs, 1u);

    vfs.PowerCut(FaultVfs::Drop);
    EXPECT_EQ("synced", ReadFile(kept));
    EXPECT_FALSE(storefault::Exists(fresh));
}

// A small database through the shim: rows 1..`rows` committed.
void Fill(sqlite3* db, int from, int to) {
    for (int i = from; i <= to; ++i) {
        std::string sql = "INSERT INTO t VALUES(" + std::to_string(i) + ", randomblob(700))";
        ASSERT_EQ(SQLITE_OK, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr)) << sqlite3_errmsg(db);
    }
}

struct Mode {
    const char* journal;
    const char* synchronous;
    bool durable;  // a commit that returned OK survives a power cut
};

const Mode kModes[] = {
    {"WAL", "FULL", true},
    {"DELETE", "EXTRA", true},
    // The journal's unlink, which commits, is not followed by a folder sync:
    // after a power cut the journal comes back and rolls the commit back.
    {"DELETE", "FULL", false},
};

sqlite3* OpenWith(const std::string& path, const char* vfs, const Mode& mode) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, vfs) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    std::string pragmas = std::string("PRAGMA journal_mode=") + mode.journal + "; PRAGMA synchronous=" + mode.synchronous +
                          "; CREATE TABLE IF NOT EXISTS t(k INTEGER PRIMARY KEY, v BLOB);";
    if (sqlite3_exec(db, pragmas.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

// After a power cut at every moment of a commit of rows 11..20 onto rows
// 1..10, the database opens sound with the rows before or after it, and
// with the rows after it whenever the commit returned OK (in a durable mode).
TEST(StoreFaultVfs, PowerCutAtEveryMomentOfACommitLeavesASoundDatabase) {
    TempDir dir;
    for (const Mode& mode : kModes) {
        for (FaultVfs::CutMode cut : {FaultVfs::Drop, FaultVfs::TearLast, FaultVfs::KeepSome}) {
            bool lostAcknowledged = false;
            int cuts = 0;
            for (uint64_t n = 1;; ++n) {
                const std::string path = dir.Path("db" + std::to_string(n));
                FaultVfs vfs("faultvfs-cut");
                sqlite3* db = OpenWith(path, "faultvfs-cut", mode);
                ASSERT_NE(nullptr, db);
                Fill(db, 1, 10);
                vfs.CutAfter(n);
                int rc = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
                for (int i = 11; rc == SQLITE_OK && i <= 20; ++i) {
                    std::string sql = "INSERT INTO t VALUES(" + std::to_string(i) + ", randomblob(700))";
                    rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
                }
                if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
                bool acknowledged = rc == SQLITE_OK;
                bool cutHappened = vfs.Dead();
                if (!cutHappened) vfs.Kill();  // the cut right after the commit returned
                sqlite3_close(db);
                vfs.PowerCut(cut, n);
                ++cuts;

                sqlite3* plain = nullptr;
                ASSERT_EQ(SQLITE_OK, sqlite3_open_v2(path.c_str(), &plain, SQLITE_OPEN_READWRITE, nullptr));
                std::string check = storefault::QueryText(plain, "PRAGMA integrity_check");
                std::string count = storefault::QueryText(plain, "SELECT count(*) FROM t");
                sqlite3_close(plain);
                EXPECT_EQ("ok", check) << mode.journal << "/" << mode.synchronous << " cut " << cut << " at " << n;
                if (acknowledged && count != "20") lostAcknowledged = true;
                if (mode.durable) {
                    EXPECT_TRUE(count == "10" || count == "20") << count << " rows; cut at " << n;
                    EXPECT_FALSE(acknowledged && count != "20")
                        << mode.journal << "/" << mode.synchronous << " lost a commit; cut " << cut << " at " << n;
                }
                for (const char* suffix : {"", "-journal", "-wal", "-shm"}) ::unlink((path + suffix).c_str());
                if (!cutHappened) break;
            }
            EXPECT_GT(cuts, 5);
            if (!mode.durable) {
                EXPECT_TRUE(lostAcknowledged) << mode.journal << "/" << mode.synchronous;
            }
        }
    }
}

// Every write, sync, read, lock or open of a commit failed in turn: the
// commit reports the error, and the database keeps the rows from before it
// (or the commit succeeded around the failure and the rows are its own).
TEST(StoreFaultVfs, AFailedOperationOfACommitSurfacesAndLeavesTheRowsBefore) {
    TempDir dir;
    struct Fault {
        FaultVfs::Kind kind;
        int error;
    } faults[] = {
        {FaultVfs::Write, SQLITE_IOERR_WRITE}, {FaultVfs::Write, SQLITE_FULL}, {FaultVfs::Sync, SQLITE_IOERR_FSYNC},
        {FaultVfs::Read, SQLITE_IOERR_READ},   {FaultVfs::Lock, SQLITE_IOERR_LOCK}, {FaultVfs::Lock, SQLITE_BUSY},
        {FaultVfs::Open, SQLITE_CANTOPEN},
    };
    for (const Mode& mode : {kModes[0], kModes[1]}) {
        const bool wal = std::string(mode.journal) == "WAL";
        for (Fault fault : faults) {
            // An open connection in WAL mode holds its file lock and has its
            // WAL open: a commit takes the WAL index's locks.
            if (wal && fault.kind == FaultVfs::Open) continue;
            if (wal && fault.kind == FaultVfs::Lock) fault.kind = FaultVfs::ShmLock;
            int failures = 0;
            for (uint64_t k = 1;; ++k) {
                const std::string path = dir.Path("f" + std::to_string(k));
                FaultVfs vfs("faultvfs-fail");
                sqlite3* db = OpenWith(path, "faultvfs-fail", mode);
                ASSERT_NE(nullptr, db);
                Fill(db, 1, 10);
                // A fresh connection, so the commit reads the file again.
                sqlite3_close(db);
                db = OpenWith(path, "faultvfs-fail", mode);
                ASSERT_NE(nullptr, db);
                vfs.Fail(fault.kind, k, fault.error);
                int rc = sqlite3_exec(db, "BEGIN IMMEDIATE; INSERT INTO t VALUES(11, randomblob(5000)); COMMIT;", nullptr,
                                      nullptr, nullptr);
                bool fired = vfs.Fired();
                if (rc != SQLITE_OK) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                sqlite3_close(db);
                vfs.Disarm();
                if (fired) {
                    ++failures;
                    // SQLite works around a failed WAL index lock (it tries
                    // another reader slot); a failed read, write or sync it cannot.
                    if (fault.kind == FaultVfs::Read || fault.kind == FaultVfs::Write || fault.kind == FaultVfs::Sync) {
                        EXPECT_NE(SQLITE_OK, rc) << FaultVfs::KindName(fault.kind) << " " << k;
                    }
                }
                sqlite3* plain = nullptr;
                ASSERT_EQ(SQLITE_OK, sqlite3_open_v2(path.c_str(), &plain, SQLITE_OPEN_READWRITE, nullptr));
                EXPECT_EQ("ok", storefault::QueryText(plain, "PRAGMA integrity_check"));
                EXPECT_EQ(rc == SQLITE_OK ? "11" : "10", storefault::QueryText(plain, "SELECT count(*) FROM t"))
                    << FaultVfs::KindName(fault.kind) << " " << k << " rc " << rc;
                sqlite3_close(plain);
                for (const char* suffix : {"", "-journal", "-wal", "-shm"}) ::unlink((path + suffix).c_str());
                if (!fired) break;
            }
            EXPECT_GE(failures, 1) << mode.journal << " " << FaultVfs::KindName(fault.kind);
        }
    }
}

TEST(StoreFaultVfs, CountsTheFsyncsOfACommitFolderSyncsIncluded) {
    TempDir dir;
    FaultVfs vfs("faultvfs-count");
    sqlite3* db = OpenWith(dir.Path("count"), "faultvfs-count", kModes[1]);  // DELETE, EXTRA
    ASSERT_NE(nullptr, db);
    vfs.ResetCounts();
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(db, "INSERT INTO t VALUES(1, 'x')", nullptr, nullptr, nullptr));
    FaultVfs::Counts counts = vfs.GetCounts();
    sqlite3_close(db);
    // The journal's sync, the database's, the journal's folder at its
    // creation and at its unlink.
    EXPECT_GE(counts[FaultVfs::Sync], 2u);
    EXPECT_GE(counts.dirSyncs, 2u);
    EXPECT_EQ(counts[FaultVfs::Sync] + counts.dirSyncs, counts.Fsyncs());
    EXPECT_GE(counts[FaultVfs::Write], 2u);
    EXPECT_GE(counts[FaultVfs::Lock], 1u);
}

}  // namespace
