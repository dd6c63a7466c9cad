// SPDX-License-Identifier: MIT
// A write transaction and what it depends on: the file still the one that
// was opened, the store's generation raised, checkpoints so that the log
// holds at most the last moments; and, on opening, the log beside the file
// checked and matched against the file before it is used.
//
// A commit is one write to the log and one sync of it. Bringing the log
// into the main file costs a sync of the log, writes into the file and a
// sync of it; done after every commit it is most of a commit's cost, so it
// is done for a run of commits at once: when the oldest has waited
// kCheckpointAfter, when the log has grown past kCheckpointPages, when the
// owner is idle (IZEBStore::Checkpoint, which also empties the log) and
// when the store is closed.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "store/store_impl.h"

namespace zebstore {

namespace {

bool IsMemory(const std::string& path) { return path == ":memory:"; }

const std::chrono::milliseconds kCheckpointAfter(1000);
const int kCheckpointPages = 1024;

// Counts the log's pages after each commit; being set, it also keeps
// SQLite from checkpointing on its own behind the store's back.
int OnLogWritten(void* state, sqlite3*, const char*, int pages) {
    static_cast<StoreState*>(state)->logPages = pages;
    return SQLITE_OK;
}

// The page size in the header of the main file, 0 when unreadable.
uint32_t PageSizeOf(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    unsigned char head[18];
    const ssize_t n = ::pread(fd, head, sizeof head, 0);
    ::close(fd);
    if (n != static_cast<ssize_t>(sizeof head)) return 0;
    const uint32_t size = (static_cast<uint32_t>(head[16]) << 8) | head[17];
    return size == 1 ? 65536 : size;
}

// The mark: "zebstore-walmark STORE GENERATION SUM", SUM the MetaSum of
// the two.
std::string MarkText(const Meta& m) {
    const std::string both = std::to_string(m.store) + " " + std::to_string(m.generation);
    return "zebstore-walmark " + both + " " + std::to_string(MetaSum("walmark", m.store ^ m.generation)) + "\n";
}

bool ReadMark(const std::string& path, Meta& out) {
    out = Meta();
    const int fd = ::open(MarkOf(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[128];
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0) return false;
    buf[n] = '\0';
    long long store = 0, generation = 0, sum = 0;
    if (std::sscanf(buf, "zebstore-walmark %lld %lld %lld", &store, &generation, &sum) != 3) return false;
    Meta m;
    m.present = true;
    m.store = store;
    m.generation = generation;
    if (MarkText(m) != std::string(buf, static_cast<size_t>(n))) return false;
    out = m;
    return true;
}

// Written whole: a temporary file synced, renamed into place, the folder synced.
bool WriteMark(const std::string& path, const Meta& m, const FileOps& ops) {
    const std::string mark = MarkOf(path), temp = mark + ".new";
    const std::string text = MarkText(m);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    if (!written || ops.fsyncPath(temp.c_str(), nullptr) != 0 || ops.rename(temp.c_str(), mark.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return ops.syncDir(DirOf(path).c_str(), nullptr) == 0;
}

// A statement without parameters that every commit runs, prepared once:
// SQLITE_OK when it ran.
int RunPrepared(StoreState& s, const char* sql) {
    Stmt& stmt = s.Prepared(sql);
    const int rc = stmt.Step();
    stmt.Reset();
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

bool PutMeta(StoreState& s, const char* key, int64_t value, ZEBStoreError* error) {
    Stmt& put = s.Prepared("INSERT OR REPLACE INTO meta(key, value, checksum) VALUES(?, ?, ?)");
    put.Bind(1, std::string(key)).Bind(2, value).Bind(3, MetaSum(key, value));
    const int rc = put.Step();
    put.Reset();
    return rc == SQLITE_DONE || s.Sql(error, "cannot write the store's generation", rc);
}

}  // namespace

bool StoreState::Begin(ZEBStoreError* error) {
    if (readOnly) return Fail(error, ZEBSTORE_IO, path + ": opened read-only; nothing can be written");
    if (building) return true;
    if (!IsMemory(path)) NoteIfGone();
    if (!gone.empty())
        return Fail(error, ZEBSTORE_REPLACED,
                    path + ": " + gone + "; nothing was committed (reopen the store" +
                        (logOwes ? "; the commits its log holds are moved aside to " + path + "-wal.aside-* then)"
                                 : ")"));
    int rc = RunPrepared(*this, "BEGIN IMMEDIATE");
    if (rc != SQLITE_OK) return Sql(error, "cannot begin a transaction", rc);
    // Every write transaction writes the generation, so the log's last
    // commit always carries the store's ID and point of history.
    pendingStore = meta.present ? meta.store : NewStoreId();
    pendingGeneration = meta.present ? meta.generation + 1 : 1;
    bool ok = true;
    if (!meta.present) {
        // A file of format 1 (or a store in memory) gains its identity.
        Stmt has(db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'meta'");
        rc = has.Step();
        ok = rc == SQLITE_ROW || Sql(error, "cannot read", rc);
        if (ok && has.Int(0) == 0) {
            rc = zebstore::Exec(db, kMetaSql);
            ok = rc == SQLITE_OK || Sql(error, "cannot write the store's generation", rc);
        }
        if (ok) {
            rc = zebstore::Exec(db, ("PRAGMA user_version=" + std::to_string(kFormatVersion)).c_str());
            ok = rc == SQLITE_OK || Sql(error, "cannot write the store's generation", rc);
        }
        ok = ok && PutMeta(*this, "store", pendingStore, error);
    }
    ok = ok && PutMeta(*this, "generation", pendingGeneration, error);
    // The first commit of a log names the state of the file it builds on.
    if (ok && meta.base != fileGeneration && !IsMemory(path)) ok = PutMeta(*this, "base", fileGeneration, error);
    if (!ok) zebstore::Exec(db, "ROLLBACK");
    return ok;
}

bool StoreState::Commit(ZEBStoreError* error) {
    if (building) return true;
    const int rc = RunPrepared(*this, "COMMIT");
    if (rc != SQLITE_OK) {
        Rollback();
        return Sql(error, "cannot commit", rc);
    }
    for (StoreTable* t : headersWritten) t->HeaderSettled(true);
    headersWritten.clear();
    meta.present = true;
    meta.store = pendingStore;
    meta.generation = pendingGeneration;
    if (!IsMemory(path)) meta.base = fileGeneration;
    const auto now = std::chrono::steady_clock::now();
    lastCommit = now;
    if (!logOwes) {
        logOwes = true;
        owedSince = now;
    }
    // While commits keep coming, the log is begun again from its start and
    // its file kept at its size: a commit then overwrites what the file has
    // already, and its sync need not also write the file's new size. The
    // log is emptied when its owner falls idle and on closing.
    if (now - owedSince >= kCheckpointAfter || logPages >= kCheckpointPages) Checkpoint(SQLITE_CHECKPOINT_RESTART);
    return true;
}

void StoreState::Rollback() {
    if (building) {
        buildFailed = true;
        return;
    }
    if (!sqlite3_get_autocommit(db)) zebstore::Exec(db, "ROLLBACK");
    for (StoreTable* t : headersWritten) t->HeaderSettled(false);
    headersWritten.clear();
}

bool StoreState::Checkpoint(int mode) {
    if (IsMemory(path)) return true;
    // The log's pages are never written into a file that took this one's place.
    if (!NoteIfGone()) return false;
    const int rc = sqlite3_wal_checkpoint_v2(db, nullptr, mode, nullptr, nullptr);
    const FileOps ops = OpsFor(vfs);
    if (rc == SQLITE_OK) {
        // Everything acknowledged is in the file: the log owes nothing.
        logOwes = false;
        logPages = 0;
        fileGeneration = meta.generation;
        if (marked && ops.unlink(MarkOf(path).c_str(), nullptr) == 0) marked = false;
    } else if (meta.present) {
        // The commit is durable in the log already and stands; the mark
        // says, before it is acknowledged, how far the log must bring the
        // file, so that a log that lost it is refused, not taken as a cut.
        // The next commit's checkpoint tries again.
        if (WriteMark(path, meta, ops)) marked = true;
        // Tried again at the next commit, not a run of commits later.
        owedSince = std::chrono::steady_clock::now() - kCheckpointAfter;
    }
    FileId now;
    if (IdOf(path, now)) fileId = now;
    return rc == SQLITE_OK;
}

bool StoreState::CheckLog(ZEBStoreError* error) {
    logReplays = false;
    logMain = Meta();
    logMark = Meta();
    const std::string wal = path + "-wal";
    WalCheck check;
    std::string why;
    if (!CheckWal(wal, path, PageSizeOf(path), check, why)) return Fail(error, ZEBSTORE_IO, path + ": " + why);
    if (!check.damage.empty()) return Damaged(error, check.damage + "; the files are left as they are");
    logReplays = check.replays;
    if (Exists(MarkOf(path))) {
        marked = true;
        if (!ReadMark(path, logMark)) return Damaged(error, MarkOf(path) + " is not a mark of this store's log");
    }
    if ((logReplays || logMark.present) && !ReadMainMeta(path, vfs, logMain, why)) logMain = Meta();
    // A mark of this store that the file alone does not meet: the log must
    // meet it. (A mark of another store was left by the file this one replaced.)
    if (logMark.present && logMain.present &&
        (logMark.store != logMain.store || logMain.generation >= logMark.generation))
        logMark = Meta();
    if (logMark.present && !logReplays)
        return Damaged(error, wal + " holds none of the acknowledged commits that " + MarkOf(path) +
                                  " names (up to generation " + std::to_string(logMark.generation) +
                                  "); the files are left as they are");
    return true;
}

bool StoreState::NoteIfGone() {
    if (gone.empty()) {
        const std::string why = Changed(path, fileId);
        if (why.empty()) return true;
        gone = "the store file was " + why + " while this program had it open";
    }
    // Whatever this connection still holds must not reach the new file.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    return false;
}

void StoreState::SetLogAside() {
    const std::string stamp = StampNow();
    const std::string wal = path + "-wal";
    for (int n = 0; n < 1000; ++n) {
        const std::string aside = wal + ".aside-" + stamp + (n ? "-" + std::to_string(n) : "");
        if (Exists(aside)) continue;
        const FileOps ops = OpsFor(vfs);
        if (ops.rename(wal.c_str(), aside.c_str()) == 0) ops.syncDir(DirOf(path).c_str(), nullptr);
        return;
    }
}

bool StoreState::CheckIdentity(ZEBStoreError* error) {
    Stmt version(db, "PRAGMA user_version");
    if (version.Step() != SQLITE_ROW) return Sql(error, "cannot read", sqlite3_errcode(db));
    if (version.Int(0) < 2) return true;  // format 1: no identity yet
    std::string why;
    int rc = SQLITE_OK;
    if (!ReadMeta(db, meta, why, rc)) {
        // The disk or memory failing is said so; anything else is the file's fault.
        const int primary = rc & 0xff;
        if (primary == SQLITE_IOERR || primary == SQLITE_NOMEM || primary == SQLITE_BUSY || primary == SQLITE_LOCKED ||
            primary == SQLITE_CANTOPEN || primary == SQLITE_PERM)
            return Sql(error, "cannot read", rc);
        return Damaged(error, why);
    }
    const std::string wal = path + "-wal";
    if (logMark.present && logMark.store == meta.store && meta.generation < logMark.generation)
        return Damaged(error, wal + " has lost acknowledged commits: it brings the file to generation " +
                                  std::to_string(meta.generation) + ", " + MarkOf(path) + " names " +
                                  std::to_string(logMark.generation) + "; the files are left as they are");
    fileGeneration = meta.generation;
    if (!logReplays || !logMain.present) return true;
    if (logMain.store != meta.store)
        return Damaged(error, wal + " belongs to another store; the files are left as they are");
    if (meta.generation < logMain.generation)
        return Damaged(error, wal + " is of an older state of this store (generation " +
                                  std::to_string(meta.generation) + ", the file is at " +
                                  std::to_string(logMain.generation) + "); the files are left as they are");
    // A log begun on another state of the file: the file was put back from
    // a copy of another moment while the log held commits.
    if (meta.base >= 0 && logMain.generation < meta.base)
        return Damaged(error, wal + " was written on a later state of this file (generation " +
                                  std::to_string(meta.base) + ", the file is at " +
                                  std::to_string(logMain.generation) + "); the files are left as they are");
    fileGeneration = logMain.generation;
    return true;
}

void StoreState::Opened() {
    if (IsMemory(path)) return;
    sqlite3_wal_hook(db, OnLogWritten, this);
    if (logReplays) {
        logOwes = true;
        Checkpoint();
    }
    FileId now;
    if (IdOf(path, now)) fileId = now;
}

void StoreState::BeforeClose() {
    if (db == nullptr || IsMemory(path)) return;
    if (!NoteIfGone()) {
        // Its last commits belong to the file that is gone: the log is
        // moved aside once closed, never replayed onto what is there now.
        logAside = logOwes;
        return;
    }
    // Closed with its commits in the file, or with the mark naming them.
    if (logOwes && !readOnly) Checkpoint();
}

}  // namespace zebstore

bool IZEBStore::Checkpoint(double idleSeconds, ZEBStoreError* error) {
    try {
        CJXGuard guard(zebstore::Lock());
        Impl& s = *m_impl;
        if (s.readOnly || !s.logOwes) return true;
        const auto idle = std::chrono::duration<double>(std::chrono::steady_clock::now() - s.lastCommit);
        if (idle.count() < idleSeconds) return true;
        if (s.Checkpoint()) return true;
        if (!s.gone.empty())
            return zebstore::Fail(error, ZEBSTORE_REPLACED, s.path + ": " + s.gone + "; the log was not brought into it");
        return zebstore::Fail(error, ZEBSTORE_IO,
                    s.path + ": cannot bring the log into the file: " + sqlite3_errmsg(s.db) +
                        "; its commits stand in " + s.path + "-wal");
    } catch (...) {
        return zebstore::Fail(error, ZEBSTORE_NO_MEMORY, m_impl->path + ": out of memory");
    }
}
