// SPDX-License-Identifier: MIT
// The store's state shared by its files: the stored form of a table, the
// open file, the table handed out, and the helpers every part uses.
// Private to the store library.
#ifndef ZEBSTORE_STORE_IMPL_H
#define ZEBSTORE_STORE_IMPL_H

#include <json/value.h>

#include <algorithm>
#include <chrono>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ZEBStore.h"
#include "store/sql.h"
#include "store/wal.h"

namespace zebstore {

// Format 2 added the table "meta" (the store's ID and generation); a file of
// format 1 is read as it is and becomes format 2 at its first write.
const int kFormatVersion = 2;
const int64_t kApplicationId = 0x5A454243;  // "ZEBC"
const char* const kProfileFormat = "zebconfig-profile";
const int kProfileVersion = 1;
const int kCommitted = 0;
const int kDefault = 1;

#define ZEBSTORE_TABLES_SQL                                                                    \
    "CREATE TABLE tables("                                                                     \
    " type TEXT NOT NULL, id INTEGER NOT NULL, count INTEGER NOT NULL, used INTEGER NOT NULL," \
    " defused INTEGER NOT NULL, checksum INTEGER NOT NULL, PRIMARY KEY(type, id)) WITHOUT ROWID"
#define ZEBSTORE_ROWS_SQL                                                                  \
    "CREATE TABLE rows("                                                                   \
    " type TEXT NOT NULL, id INTEGER NOT NULL, kind INTEGER NOT NULL, row INTEGER NOT NULL," \
    " json TEXT NOT NULL, checksum INTEGER NOT NULL, PRIMARY KEY(type, id, kind, row)) WITHOUT ROWID"
// The schema, and each table's CREATE text as SQLite keeps it in sqlite_master.
#define ZEBSTORE_META_SQL \
    "CREATE TABLE meta(key TEXT NOT NULL PRIMARY KEY, value INTEGER NOT NULL, checksum INTEGER NOT NULL) WITHOUT ROWID"
const char* const kSchema = ZEBSTORE_TABLES_SQL ";" ZEBSTORE_ROWS_SQL ";" ZEBSTORE_META_SQL ";";
const char* const kMetaSql = ZEBSTORE_META_SQL;
const char* const kTablesSql = ZEBSTORE_TABLES_SQL;
const char* const kRowsSql = ZEBSTORE_ROWS_SQL;
#undef ZEBSTORE_TABLES_SQL
#undef ZEBSTORE_ROWS_SQL
#undef ZEBSTORE_META_SQL

inline bool Fail(ZEBStoreError* error, ZEBStoreCode code, const std::string& message) {
    if (error != nullptr) {
        error->code = code;
        error->message = message;
    }
    return false;
}

// ------------------------------------------------------------------ checksums (encoding.cpp)

int64_t RowSum(const std::string& type, int64_t id, int kind, int64_t row, const std::string& json);
int64_t TableSum(const std::string& type, int64_t id, int64_t count, int64_t used, int64_t defused);

// ------------------------------------------------------------------ JSON text (encoding.cpp)

std::string CompactText(const Json::Value& value);
// A stored row's text read strictly; throws std::bad_alloc for want of memory.
bool ParseStrict(const std::string& text, Json::Value& out);
// A stored row whose checksum matched, read by the fastest reader that is
// strict; the same result as ParseStrict.
bool ParseStored(const std::string& text, Json::Value& out);
// A record's lossless form against its default and the built-in reset values.
// `written`, when not null, is entry.WriteLossless(rec, def) made already.
bool Lossless(const IZEBCatalogEntry& entry, Json::Value& json, void* rec, const void* def,
              Json::Value* written = nullptr);

// ------------------------------------------------------------------ records

// Records of one entry, destroyed with the holder.
class Records {
 public:
    explicit Records(const IZEBCatalogEntry& entry) : m_entry(entry) {}
    ~Records() {
        for (void* rec : m_recs) m_entry.Destroy(rec);
    }
    Records(const Records&) = delete;
    Records& operator=(const Records&) = delete;

    // A new record at its reset values (against `def`); null on memory failure.
    void* Add(const void* def) {
        void* rec = m_entry.Create();
        if (rec == nullptr) return nullptr;
        Json::Value scratch;
        if (!m_entry.Exchange(scratch, rec, 3, def)) {
            m_entry.Destroy(rec);
            return nullptr;
        }
        Keep(rec);
        return rec;
    }
    void* AddCopy(const void* src) {
        void* rec = m_entry.Create();
        if (rec == nullptr) return nullptr;
        if (!m_entry.Copy(rec, src)) {
            m_entry.Destroy(rec);
            return nullptr;
        }
        Keep(rec);
        return rec;
    }
    // `n` null records: a table's working rows not made yet, for SwapRows.
    void AddUnmade(size_t n) { m_recs.resize(m_recs.size() + n, nullptr); }
    void** Data() { return m_recs.data(); }
    void* At(size_t i) const { return m_recs[i]; }
    size_t Size() const { return m_recs.size(); }

 private:
    void Keep(void* rec) {
        try {
            m_recs.push_back(rec);
        } catch (...) {
            m_entry.Destroy(rec);
            throw;
        }
    }
    const IZEBCatalogEntry& m_entry;
    std::vector<void*> m_recs;
};
// ------------------------------------------------------------------ files (files.cpp)

std::string Errno(int err);
bool Exists(const std::string& path);
std::string DirOf(const std::string& path);
// The time now as in the names of files set aside: "YYYYMMDDTHHMMSS" (UTC).
std::string StampNow();
// "PATH-walmark": beside a log that holds acknowledged commits the file
// could not take, the store ID and generation it must bring the file to.
inline std::string MarkOf(const std::string& path) { return path + "-walmark"; }
// Syncs the folder of `path`: 0, or the errno of the failure.
int SyncDir(const std::string& path);
// Renames `from` to `to` unless `to` exists; never replaces a file.
bool RenameNoReplace(const std::string& from, const std::string& to);
// Creates an empty file only its owner may read or write, whatever the umask.
bool CreatePrivateFile(const std::string& path);
// The fault in the first bytes of a file that should be a store, or "".
std::string HeaderFault(const std::string& path, bool* notDatabase);

// ------------------------------------------------------------------ stored tables

struct Key {
    std::string type;
    int id;
    bool operator<(const Key& other) const { return type != other.type ? type < other.type : id < other.id; }
};

// One table as the file holds it, its rows' texts checked.
struct Stored {
    bool exists = false;
    int count = 0, used = 0, defused = 0;
    std::vector<std::string> rows[2];  // by kind, then row; "" where the file has none
};

class StoreTable;

// ------------------------------------------------------------------ the store's state

struct StoreState {
    std::string path;
    sqlite3* db = nullptr;
    int lockFd = -1;
    std::map<Key, std::unique_ptr<StoreTable>> tables;
    // Inside CommitTables: the tables write into one open transaction and
    // their notifications wait until it is durable.
    bool batching = false;
    // Tables whose header the open transaction wrote: told at its end
    // whether it stands (commit.cpp).
    std::vector<StoreTable*> headersWritten;
    struct Notice {
        StoreTable* table;
        int id;
        int result;
        std::vector<u8> marks;
    };
    std::vector<Notice> notices;
    // Why the last commit of a table could not be stored.
    ZEBStoreError lastWrite;
    // A notice of the batch could not be kept (memory): the batch is undone.
    bool noticeLost = false;
    // Inside CommitGroup: the tables that committed (their replaced rows are
    // kept until the group is durable) and whether a write failed.
    bool grouping = false;
    bool groupFailed = false;
    std::vector<StoreTable*> held;

    // Opened for reading only (readonly.cpp): no write reaches the file.
    // SQLite opens `sqlName` when set: the file immutable, or a private copy
    // of it and its log in the folder `scratch`, removed with the store.
    bool readOnly = false;
    std::string sqlName;
    std::string scratch;

    // The statements every write uses, prepared once.
    std::map<std::string, std::unique_ptr<Stmt>> prepared;
    Stmt& Prepared(const char* sql) {
        std::unique_ptr<Stmt>& stmt = prepared[sql];
        if (!stmt || !stmt->Ok())
            stmt.reset(new Stmt(db, sql));
        else
            stmt->Reset();
        return *stmt;
    }

    ~StoreState();

    bool Sql(ZEBStoreError* error, const std::string& what, int code) {
        return zebstore::SqlFail(error, path, what, db, code);
    }
    bool Damaged(ZEBStoreError* error, const std::string& what) {
        return Fail(error, ZEBSTORE_DAMAGED, path + ": damaged: " + what);
    }
    // A write transaction (commit.cpp): refused when the file was replaced
    // or removed since it was opened; raises the store's generation.
    bool Begin(ZEBStoreError* error);
    // Commits: durable in the log once it returns. The log is brought into
    // the main file when it has held commits for kCheckpointAfter or grown
    // past kCheckpointPages, when the owner says it is idle
    // (IZEBStore::Checkpoint), and on closing.
    bool Commit(ZEBStoreError* error);
    void Rollback();

    // The SQLite VFS the file was opened through ("" for the default).
    std::string vfs;
    // The store's ID and generation as the file holds them (after a commit).
    Meta meta;
    // The file as it was when opened and after this opener's last write.
    FileId fileId;
    // Why the file may no longer be written ("" while it may).
    std::string gone;
    // While a new store is built: every write joins the one transaction of
    // the building, and a failure anywhere fails the whole.
    bool building = false;
    bool buildFailed = false;

    // The log beside an existing file checked, and its identity against the
    // main file's, before anything is written (commit.cpp).
    bool CheckLog(ZEBStoreError* error);
    // After a successful open: the file noted, a replayed log checkpointed.
    bool CheckIdentity(ZEBStoreError* error);
    void Opened();
    // Before the file is closed: a file replaced or removed is not written.
    void BeforeClose();
    // Brings what the log holds into the main file and notes the file; false
    // when it could not (the commits stand in the log, the mark names them).
    // TRUNCATE leaves an empty log; RESTART keeps its file for the next.
    bool Checkpoint(int mode = SQLITE_CHECKPOINT_TRUNCATE);
    // Commits in the log that the main file does not hold yet, since when,
    // and the log's size in pages after the last commit.
    bool logOwes = false;
    std::chrono::steady_clock::time_point owedSince, lastCommit;
    int logPages = 0;
    // The generation the main file is at: the base of the log's commits.
    int64_t fileGeneration = 0;
    // A log of a file replaced or removed, moved aside once closed.
    bool logAside = false;
    void SetLogAside();
    // True while the file is the one opened; otherwise notes why not in
    // `gone` and keeps this connection from writing into it again.
    bool NoteIfGone();
    // What CheckLog found: a log SQLite replays, and the main file's own
    // identity beside it.
    bool logReplays = false;
    Meta logMain;
    // The mark beside the log (MarkOf) as found, when the file alone does
    // not meet it; and whether a mark of this opener's may stand.
    Meta logMark;
    bool marked = false;
    int64_t pendingGeneration = 0, pendingStore = 0;

    bool Load(const std::string& type, int id, Stored& out, ZEBStoreError* error);
    // The tables the check on opening read and verified, kept (up to
    // kCheckedAtOpenBytes of text) for the first Load of each, as an owner
    // that opens a store attaches its tables next: a large store is read
    // once, not twice. A table's is dropped when anything of it is written.
    std::map<Key, Stored> checkedAtOpen;
    size_t checkedBytes = 0;
    void Written(const std::string& type, int id) {
        if (!checkedAtOpen.empty()) checkedAtOpen.erase(Key{type, id});
    }
    bool WriteHeader(const std::string& type, int id, int count, int used, int defused, ZEBStoreError* error);
    // `written`, when not null, is the row's WriteLossless against `def`, made already.
    bool WriteRow(const IZEBCatalogEntry& entry, int id, int kind, int row, void* rec, const void* def,
                  ZEBStoreError* error, Json::Value* written = nullptr);
    bool DeleteRows(const std::string& type, int id, ZEBStoreError* error);
    bool WriteWhole(const IZEBCatalogEntry& entry, int id, int count, int used, int defused, void* const* committed,
                    void* const* defaults, ZEBStoreError* error);
    bool CheckAll(ZEBStoreError* error);
    bool ListTables(std::vector<ZEBStoreTableInfo>& out, ZEBStoreError* error);
};
// ------------------------------------------------------------------ the table handed out

// The table the store hands out: its commits are written before they stand.
class StoreTable : public IZEBCatalogTable {
 public:
    StoreTable(StoreState& store, const IZEBCatalogEntry& entry, unsigned id, unsigned count, unsigned used,
               int defused, IZEBCatalogTableListener* listener)
        : IZEBCatalogTable(entry, id, count, used, listener),
          m_store(store),
          m_defused(defused),
          m_storedUsed(static_cast<int>(used)),
          m_writtenUsed(static_cast<int>(used)) {}

    using IZEBCatalogTable::DropKept;
    using IZEBCatalogTable::HoldKept;
    using IZEBCatalogTable::Notify;
    using IZEBCatalogTable::RestoreKept;
    using IZEBCatalogTable::ShareDefaultRow;
    using IZEBCatalogTable::SwapRows;
    using IZEBCatalogTable::TableLock;

    int Defused() const { return m_defused; }
    void SetDefused(int defused) { m_defused = defused; }
    // After the whole table was stored with `used` rows in use.
    void SetStoredUsed(int used) { m_storedUsed = m_writtenUsed = used; }
    // The end of a transaction that wrote the header: it stands, or the
    // file keeps the header it had.
    void HeaderSettled(bool stands) {
        if (stands) m_storedUsed = m_writtenUsed;
        else m_writtenUsed = m_storedUsed;
    }
    int CountCommittedNow() { return CountCommitted; }

    void OnCommit(IZEBCFGTable*, int id, int* result, const u8* changed) override {
        {
            // Inside CommitTables this thread holds the lock still, and the
            // notice waits until the whole batch is durable. A plain commit
            // waits here for any batch of another thread to end.
            CJXGuard guard(TableLock());
            if (m_store.batching) {
                try {
                    StoreState::Notice notice{this, id, *result, {}};
                    notice.marks.assign(changed, changed + (GetCount() > 0 ? GetCount() : 0));
                    m_store.notices.push_back(std::move(notice));
                } catch (...) {
                    m_store.noticeLost = true;
                }
                return;
            }
        }
        Notify(id, result, changed);
    }

 protected:
    bool StoreRows(const u8* changed, int rows) override {
        // Called from Commit, which lets nothing through: every failure is false.
        const bool own = !m_store.batching;
        ZEBStoreError& why = m_store.lastWrite;
        try {
            why = ZEBStoreError();
            if (m_store.grouping) {
                // After a failed write the transaction may be gone: nothing
                // more of the group may reach the file on its own.
                if (m_store.groupFailed || sqlite3_get_autocommit(m_store.db)) {
                    m_store.groupFailed = true;
                    why.code = ZEBSTORE_IO;
                    why.message = m_store.path + ": an earlier write of the group failed";
                    return false;
                }
                // Kept until the group is durable or undone.
                HoldKept(true);
                if (std::find(m_store.held.begin(), m_store.held.end(), this) == m_store.held.end())
                    m_store.held.push_back(this);
            }
            if (own && !m_store.Begin(&why)) return false;
            bool ok = Write(changed, rows, &why);
            if (own) ok = ok ? m_store.Commit(&why) : (m_store.Rollback(), false);
            if (!ok && m_store.grouping) m_store.groupFailed = true;
            return ok;
        } catch (...) {
            if (own) m_store.Rollback();
            if (m_store.grouping) m_store.groupFailed = true;
            why.code = ZEBSTORE_NO_MEMORY;
            return false;
        }
    }

 private:
    // What a commit changed, and only that: the header when the number of
    // rows in use changed, the marked rows, or every row when none is marked
    // (the number of rows in use changed). The marks are found by memchr, so
    // that a one-row commit does not walk a large table row by row.
    bool Write(const u8* changed, int rows, ZEBStoreError* why) {
        const IZEBCatalogEntry& entry = Entry();
        const int id = GetID();
        // The header as the open transaction has it: written again only
        // when the number of rows in use differs.
        if (CountCommitted != m_writtenUsed) {
            if (std::find(m_store.headersWritten.begin(), m_store.headersWritten.end(), this) ==
                m_store.headersWritten.end())
                m_store.headersWritten.push_back(this);
            if (!m_store.WriteHeader(entry.Name(), id, GetCount(), CountCommitted, m_defused, why)) return false;
            m_writtenUsed = CountCommitted;
        }
        const int count = GetCount();
        const size_t marks = static_cast<size_t>(rows < count ? (rows > 0 ? rows : 0) : count);
        const u8* first = static_cast<const u8*>(std::memchr(changed, 1, marks));
        if (first == nullptr) {
            for (int i = 0; i < count; ++i)
                if (!m_store.WriteRow(entry, id, kCommitted, i, GetCommittedRow(i), PeekDefaultRow(i), why))
                    return false;
            return true;
        }
        for (const u8* at = first; at != nullptr;) {
            const int i = static_cast<int>(at - changed);
            void* rec = GetCommittedRow(i);
            const void* def = PeekDefaultRow(i);
            Json::Value checked;
            const bool have = TakeCheckedLossless(i, rec, def, checked);
            if (!m_store.WriteRow(entry, id, kCommitted, i, rec, def, why, have ? &checked : nullptr)) return false;
            const size_t next = static_cast<size_t>(i) + 1;
            at = next < marks ? static_cast<const u8*>(std::memchr(changed + next, 1, marks - next)) : nullptr;
        }
        return true;
    }

    StoreState& m_store;
    int m_defused;
    // The number of rows in use as the file's header holds it, and as the
    // open transaction has written it.
    int m_storedUsed;
    int m_writtenUsed;
};
// The process-wide lock every table and the store share (state.cpp).
CJXMutex& Lock();

// ------------------------------------------------------------------ reading rows (rows.cpp)

bool ReadRows(const IZEBCatalogEntry& entry, int count, const Stored* stored, const Json::Value* given,
              Records& committed, Records& defaults, const std::string& file, ZEBStoreError* error);
// The same read into the rows of a table not yet handed out (at their reset
// values, as the table made them), its working rows then as its committed.
bool ReadRowsInto(StoreTable& table, const Stored* stored, const Json::Value* given, const std::string& file,
                  ZEBStoreError* error);
bool Marks(StoreTable& table, Records& committed, int used, std::vector<u8>& marks);

// ------------------------------------------------------------------ checking (verify.cpp)

// One stored table loaded into `stored` and every row read back; each
// problem appended to `found`. False only when the check itself failed
// (memory, I/O), with `error`.
bool CheckTable(StoreState& s, const ZEBStoreTableInfo& info, Stored& stored, std::vector<std::string>& found,
                ZEBStoreError* error);

// ------------------------------------------------------------------ opening (create.cpp, lock.cpp)

// Creates a new store file in `path` atomically.
bool CreateFile(const std::string& path, const IZEBStore::Options& options, ZEBStoreError* error);
// How an opener takes the lock beside the store (lock.cpp): shared for a
// reader, and how long to wait for a holder to let go.
struct LockRequest {
    bool shared = false;
    double wait = 0;
};
// Takes the lock beside the store for this opener; a refusal names the holder.
bool TakeLock(const std::string& path, int& fd, const LockRequest& how, ZEBStoreError* error);
inline bool TakeLock(const std::string& path, int& fd, ZEBStoreError* error) {
    return TakeLock(path, fd, LockRequest(), error);
}
// The lock request of an opener with `options`: exclusive, waiting as asked.
inline LockRequest Waiting(const IZEBStore::Options& options) {
    LockRequest how;
    how.wait = options.wait;
    return how;
}
// Writes the holder's note into the lock file `fd`: its pid, program and address.
bool WriteHolderNote(int fd, const std::string& program, const std::string& url);

// Opens the file of an existing store and checks it without writing to it (open.cpp).
bool OpenExisting(StoreState& s, const IZEBStore::Options& options, ZEBStoreError* error);
// Removes the private folder of a reader's copy and what is in it (readonly.cpp).
void RemoveScratch(const std::string& folder);
// Opens an existing store for reading only (readonly.cpp).
// `locked`: the lock beside the file is taken already.
bool OpenReadOnly(StoreState& s, const IZEBStore::Options& options, bool locked, ZEBStoreError* error);
struct HeldLock;

}  // namespace zebstore

struct IZEBStore::Impl : zebstore::StoreState {};

#endif  // ZEBSTORE_STORE_IMPL_H
