// The store: tables kept in one SQLite file, each row as lossless JSON with
// a checksum; commits written before anyone hears of them; profiles.
#include <fcntl.h>
#include <json/reader.h>
#include <json/writer.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <new>
#include <set>
#include <sstream>

#include "ZEBStore.h"
#include "check.h"
#include "strict_json.h"
#include "store/sql.h"

using zebstore::Stmt;

namespace {

// CreateFile writes this number as user_version. OpenExisting refuses a file with a higher one as
// a newer format, and calls a number below 1 damage.
const int kFormatVersion = 1;
const int64_t kApplicationId = 0x5A454243;  // "ZEBC"
const char* const kProfileFormat = "zebconfig-profile";
const int kProfileVersion = 1;
// These two numbers are both the index into Stored::rows and the value in the `kind` column. They
// belong to the file format: swapping them would make every existing file's default rows read as
// committed rows, and the row checksums cover them too.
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
const char* const kSchema = ZEBSTORE_TABLES_SQL ";" ZEBSTORE_ROWS_SQL ";";
// These are kept without the closing semicolon, as sqlite_master keeps the text. OpenExisting
// compares them as exact strings, so even a change of spacing in the macros would make existing
// stores look damaged.
const char* const kTablesSql = ZEBSTORE_TABLES_SQL;
const char* const kRowsSql = ZEBSTORE_ROWS_SQL;
#undef ZEBSTORE_TABLES_SQL
#undef ZEBSTORE_ROWS_SQL

// Returning false lets callers write `return Fail(...)` in one step. A null `error` is allowed,
// and then the reason is dropped.
bool Fail(ZEBStoreError* error, ZEBStoreCode code, const std::string& message) {
    if (error != nullptr) {
        error->code = code;
        error->message = message;
    }
    return false;
}

// ------------------------------------------------------------------ checksums

// 64-bit FNV-1a.
uint64_t Fnv(const std::string& text, uint64_t hash = 14695981039346656037ull) {
    // The loop variable is unsigned, so a byte such as 0xE9 enters the hash as 233 and not as a
    // sign-extended negative number. Stored sums depend on this and on both constants.
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

// SQLite integers are signed 64-bit, so the sum is kept bit for bit in an int64_t. A sum with all
// bits set is stored as -1. Sums are compared for equality, so the sign has no meaning.
int64_t AsStored(uint64_t sum) {
    int64_t out;
    std::memcpy(&out, &sum, sizeof out);
    return out;
}

// A row's checksum covers its key as well as its text, so that a flipped
// byte that moves a row to another place is found too.
int64_t RowSum(const std::string& type, int64_t id, int kind, int64_t row, const std::string& json) {
    std::string key = type;
    // The NUL between the parts keeps neighbouring numbers apart: ID 1 with kind 10 and ID 11 with
    // kind 0 would otherwise both read "110".
    key += '\0';
    key += std::to_string(id) + '\0' + std::to_string(kind) + '\0' + std::to_string(row) + '\0';
    // The hash of the key is the starting value for the text, which gives the same sum as hashing
    // key and text joined, without building the joined string.
    return AsStored(Fnv(json, Fnv(key)));
}

// The header's counts are covered as well as its key, so any change to `used` or `defused` has to
// go through WriteHeader, which computes the sum anew.
int64_t TableSum(const std::string& type, int64_t id, int64_t count, int64_t used, int64_t defused) {
    std::string key = type;
    key += '\0';
    key += std::to_string(id) + '\0' + std::to_string(count) + '\0' + std::to_string(used) + '\0' +
           std::to_string(defused);
    return AsStored(Fnv(key));
}

// ------------------------------------------------------------------ JSON text

std::string CompactText(const Json::Value& value) {
    // One writer and stream per thread: making a writer reads its settings
    // from a JSON object, which cost as much as writing a small row.
    struct Writer {
        std::unique_ptr<Json::StreamWriter> writer;
        std::ostringstream out;
        Writer() {
            Json::StreamWriterBuilder builder;
            builder["indentation"] = "";
            builder["commentStyle"] = "None";
            builder["emitUTF8"] = true;
            writer.reset(builder.newStreamWriter());
        }
    };
    thread_local Writer w;
    // The stream outlives the call, so both its text and its error flags are cleared; otherwise
    // one row's text would run on into the next.
    w.out.str(std::string());
    w.out.clear();
    try {
        w.writer->write(value, &w.out);
    } catch (...) {
        // Whatever was written before the exception is dropped, so a thread that failed once does
        // not hold on to half a row.
        w.out.str(std::string());
        w.out.clear();
        throw;
    }
    return w.out.str();
}

// A stored row: the store's own writing, read by the shared strict reader.
// Its texts keep the bytes the library gave them, which need not be UTF-8,
// so only the syntax is checked. Throws std::bad_alloc when the reader
// cannot allocate: a row is never called damaged for want of memory.
bool ParseStrict(const std::string& text, Json::Value& out) {
    zebcheck::StrictOptions options;
    options.requireUtf8 = false;
    zebcheck::StrictError error;
    // A syntax fault gives false and want of memory throws, so callers that report "damaged" on
    // false need an outer catch for std::bad_alloc. The public methods that use it have one, and
    // turn it into ZEBSTORE_NO_MEMORY.
    if (zebcheck::ParseStrictJson(text, out, error, options)) return true;
    if (error.kind == zebcheck::StrictError::kNoMemory) throw std::bad_alloc();
    return false;
}

// Adds every "" text of `extra` that `out` lacks (the two are the written
// forms of one record and differ only in such texts).
void AddEmptyTexts(Json::Value& out, const Json::Value& extra) {
    // The walk goes down both values together. With `out` {"a":1} and `extra` {"a":1,"b":""},
    // `out` gains "b":"". A member missing from `out` whose value is not an empty text is left
    // missing, and values of different shapes are left alone.
    if (out.isObject() && extra.isObject()) {
        for (auto it = extra.begin(); it != extra.end(); ++it) {
            const std::string key = it.name();
            if (!out.isMember(key)) {
                if (it->isString() && it->asString().empty()) out[key] = "";
            } else {
                AddEmptyTexts(out[key], *it);
            }
        }
    } else if (out.isArray() && extra.isArray()) {
        // Arrays are walked up to the shorter length, so no element is ever added to `out`.
        const Json::ArrayIndex n = out.size() < extra.size() ? out.size() : extra.size();
        for (Json::ArrayIndex i = 0; i < n; ++i) AddEmptyTexts(out[i], extra[i]);
    }
}

// The lossless form against both the row's default and the built-in reset
// values, so that the text reads back the same onto either (a profile may
// be imported where the defaults are others).
bool Lossless(const IZEBCatalogEntry& entry, Json::Value& json, void* rec, const void* def) {
    // Two forms are written when there is a default: one against `def`, one against the reset
    // values. An empty text that the first form omits but the second holds is added, since
    // otherwise it would be lost when the row is read onto other defaults. `json` is touched after
    // both have succeeded.
    Json::Value out;
    if (!entry.WriteLossless(out, rec, def)) return false;
    if (def != nullptr) {
        Json::Value plain;
        if (!entry.WriteLossless(plain, rec, nullptr)) return false;
        AddEmptyTexts(out, plain);
    }
    json.swap(out);
    return true;
}

// ------------------------------------------------------------------ records

// Records of one entry, destroyed with the holder.
class Records {
 public:
    explicit Records(const IZEBCatalogEntry& entry) : m_entry(entry) {}
    ~Records() {
        // Whatever pointers the array holds at this moment are destroyed. Data() hands out the
        // array itself, so code that exchanges pointers in it also changes which records this
        // holder frees.
        for (void* rec : m_recs) m_entry.Destroy(rec);
    }
    Records(const Records&) = delete;
    Records& operator=(const Records&) = delete;

    // A new record at its reset values (against `def`); null on memory failure.
    void* Add(const void* def) {
        void* rec = m_entry.Create();
        if (rec == nullptr) return nullptr;
        Json::Value scratch;
        // Mode 3 brings the fresh record to its reset values; the JSON argument is just a required
        // partner here. On failure the record is not in m_recs yet, so it is destroyed by hand.
        if (!m_entry.Exchange(scratch, rec, 3, def)) {
            m_entry.Destroy(rec);
            return nullptr;
        }
        Keep(rec);
        return rec;
    }
    // Like Add, but filled from an existing record of the same entry. The copy belongs to this
    // holder and `src` stays with its owner.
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
    void** Data() { return m_recs.data(); }
    void* At(size_t i) const { return m_recs[i]; }
    size_t Size() const { return m_recs.size(); }

 private:
    // Takes ownership even when it fails: if the vector cannot grow, the record is destroyed
    // before the exception goes on, so the callers need no cleanup of their own.
    void Keep(void* rec) {
        try {
            m_recs.push_back(rec);
        } catch (...) {
            m_entry.Destroy(rec);
            throw;
        }
    }
    // The entry is held by reference and used in the destructor, so it has to outlive the holder.
    const IZEBCatalogEntry& m_entry;
    std::vector<void*> m_recs;
};

// ------------------------------------------------------------------ files

std::string Errno(int err) { return std::strerror(err); }

// False means that stat failed for whatever reason, not strictly that the file is absent. Open
// therefore looks at errno itself where the difference counts.
bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// "a.db" gives ".", "/a.db" gives "/", and "dir/a.db" gives "dir".
std::string DirOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// A rename is durable after a crash once its directory has been synced. This is a best effort: a
// directory that cannot be opened is passed over, and callers are not told.
void SyncDir(const std::string& path) {
    const int fd = ::open(DirOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Renames `from` to `to` unless `to` exists; never replaces a file.
bool RenameNoReplace(const std::string& from, const std::string& to) {
    // link fails with EEXIST when the target is there, in one step in the kernel, where a test
    // followed by rename could replace a file made in between. For a moment both names point to
    // the same file.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    if (::unlink(from.c_str()) != 0) {
        // The failed unlink's errno is saved, because removing the new name again may change it
        // and callers build their message from it.
        const int err = errno;
        ::unlink(to.c_str());
        errno = err;
        return false;
    }
    return true;
}

// The fault in the first bytes of a file that should be a store, or "".
// Only checks what SQLite's own messages would leave unclear.
std::string HeaderFault(const std::string& path, bool* notDatabase) {
    *notDatabase = true;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "cannot be read: " + Errno(errno);
    unsigned char head[100];
    ssize_t got = 0;
    // A read may return fewer bytes than asked or be interrupted, so it is repeated until the 100
    // bytes are there or the file ends. A read error also ends the loop and leaves `got` at what
    // came before.
    while (got < static_cast<ssize_t>(sizeof head)) {
        const ssize_t n = ::read(fd, head + got, sizeof head - static_cast<size_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += n;
    }
    struct stat st;
    const bool statted = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (got == 0) return "empty file, not a store";
    bool zeros = true;
    for (ssize_t i = 0; i < got; ++i) zeros = zeros && head[i] == 0;
    if (zeros) return "not a database (the file starts with zero bytes)";
    static const char kMagic[] = "SQLite format 3";
    // The array's 16 bytes include the terminating NUL, which is part of the signature. The length
    // test comes first, so that bytes which were never read are not compared.
    if (got < 16 || std::memcmp(head, kMagic, 16) != 0) {
        // A file with no control characters besides tab, newline and carriage return is called
        // text, which helps someone who named a configuration file by mistake. Bytes from 0x80
        // count as text too, so UTF-8 passes.
        bool text = true;
        for (ssize_t i = 0; i < got; ++i) {
            const unsigned char c = head[i];
            text = text && (c == '\t' || c == '\n' || c == '\r' || c >= 0x20);
        }
        return text ? "not a database (a text file)" : "not a database";
    }
    *notDatabase = false;
    // The signature matched, so from here on a fault means a damaged store and no longer a foreign
    // file.
    if (got < 100) return "truncated (" + std::to_string(got) + " bytes, shorter than a database header)";
    // The page size is two big-endian bytes. 65536 does not fit in them, so the format writes it
    // as 1.
    unsigned pageSize = (static_cast<unsigned>(head[16]) << 8) | head[17];
    if (pageSize == 1) pageSize = 65536;
    const uint32_t pages = (static_cast<uint32_t>(head[28]) << 24) | (static_cast<uint32_t>(head[29]) << 16) |
                           (static_cast<uint32_t>(head[30]) << 8) | head[31];
    // The page count in the header can be relied on when the change counter at offset 24 equals
    // the one noted at offset 92 with the count. Otherwise the count is ignored and just the
    // whole-page test below is made.
    const bool pagesValid = std::memcmp(head + 24, head + 92, 4) == 0 && pages > 0;
    // A log beside the file may hold the pages a cut left half written;
    // SQLite replays it on opening, and quick_check judges the result.
    struct stat log;
    const bool hasLog = (::stat((path + "-wal").c_str(), &log) == 0 && log.st_size > 0) || Exists(path + "-journal");
    // With 4096-byte pages and a count of 10 the file needs 40960 bytes. A file of 36864 bytes is
    // nine whole pages and passes the remainder test, but is still too short. A larger file is
    // accepted. The lower bound of 512 also keeps a page size of zero out of the division.
    if (statted && pageSize >= 512 && !hasLog) {
        const uint64_t size = static_cast<uint64_t>(st.st_size);
        if (size % pageSize != 0 || (pagesValid && size < static_cast<uint64_t>(pages) * pageSize))
            return "truncated (" + std::to_string(size) + " bytes" +
                   (pagesValid ? ", the header says " + std::to_string(static_cast<uint64_t>(pages) * pageSize) : "") +
                   ")";
    }
    return "";
}

// ------------------------------------------------------------------ stored tables

struct Key {
    std::string type;
    int id;
    // Orders by type first and ID second, so that type "A" with ID 9 comes before type "B" with ID
    // 1. Both parts are needed, as IDs repeat between types.
    bool operator<(const Key& other) const { return type != other.type ? type < other.type : id < other.id; }
};

// One table as the file holds it, its rows' texts checked.
struct Stored {
    // False means the file has no header for the table; the counts are then 0 and both row lists
    // empty.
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
    // Attach hands out raw pointers to these tables. They stay valid as the map grows, since it
    // holds pointers to the objects, and entries leave it when the store is destroyed.
    std::map<Key, std::unique_ptr<StoreTable>> tables;
    // Inside CommitTables: the tables write into one open transaction and
    // their notifications wait until it is durable.
    bool batching = false;
    // What a listener has to be told later. The marks are a copy of their own because the notice
    // is delivered after the commit that supplied them has returned.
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
    // StoreRows adds a table here once, however often it commits in the group. CommitGroup then
    // goes through the list to put each table's earlier rows back or to let go of them.
    std::vector<StoreTable*> held;

    // The statements every write uses, prepared once.
    std::map<std::string, std::unique_ptr<Stmt>> prepared;
    // The SQL text is the key, so equal texts share one statement. A statement that failed to
    // prepare is tried again on the next use. One that is found ready is reset, which also drops
    // the values bound before. The reference is good until `prepared` is cleared.
    Stmt& Prepared(const char* sql) {
        std::unique_ptr<Stmt>& stmt = prepared[sql];
        if (!stmt || !stmt->Ok())
            stmt.reset(new Stmt(db, sql));
        else
            stmt->Reset();
        return *stmt;
    }

    ~StoreState();

    // The message is taken from the connection's latest error, so this has to be called before
    // another SQLite call replaces it.
    bool Sql(ZEBStoreError* error, const std::string& what, int code) {
        return zebstore::SqlFail(error, path, what, db, code);
    }
    bool Damaged(ZEBStoreError* error, const std::string& what) {
        return Fail(error, ZEBSTORE_DAMAGED, path + ": damaged: " + what);
    }
    bool Begin(ZEBStoreError* error) {
        // IMMEDIATE takes the write lock at once, so a conflict shows here rather than halfway
        // through the writes. SQLite does not nest BEGIN: a call while a transaction is open
        // fails.
        const int rc = zebstore::Exec(db, "BEGIN IMMEDIATE");
        return rc == SQLITE_OK || Sql(error, "cannot begin a transaction", rc);
    }
    bool Commit(ZEBStoreError* error) {
        const int rc = zebstore::Exec(db, "COMMIT");
        if (rc == SQLITE_OK) return true;
        // A COMMIT that fails can leave the transaction open, and the next Begin would then fail
        // as well.
        Rollback();
        return Sql(error, "cannot commit", rc);
    }
    void Rollback() {
        // SQLite ends a transaction by itself after some errors, such as a full disk. Autocommit
        // is off while one is open, so the test makes this call harmless when there is nothing to
        // undo, and the catch blocks may call it blindly.
        if (!sqlite3_get_autocommit(db)) zebstore::Exec(db, "ROLLBACK");
    }

    bool Load(const std::string& type, int id, Stored& out, ZEBStoreError* error);
    bool WriteHeader(const std::string& type, int id, int count, int used, int defused, ZEBStoreError* error);
    bool WriteRow(const IZEBCatalogEntry& entry, int id, int kind, int row, void* rec, const void* def,
                  ZEBStoreError* error);
    bool DeleteRows(const std::string& type, int id, ZEBStoreError* error);
    bool WriteWhole(const IZEBCatalogEntry& entry, int id, int count, int used, int defused, void* const* committed,
                    void* const* defaults, ZEBStoreError* error);
    bool CheckAll(ZEBStoreError* error);
    bool ListTables(std::vector<ZEBStoreTableInfo>& out, ZEBStoreError* error);
};

}  // namespace

struct IZEBStore::Impl : StoreState {};

namespace {

// The table the store hands out: its commits are written before they stand.
class StoreTable : public IZEBCatalogTable {
 public:
    StoreTable(StoreState& store, const IZEBCatalogEntry& entry, unsigned id, unsigned count, unsigned used,
               int defused, IZEBCatalogTableListener* listener)
        : IZEBCatalogTable(entry, id, count, used, listener), m_store(store), m_defused(defused) {}

    using IZEBCatalogTable::DropKept;
    using IZEBCatalogTable::HoldKept;
    using IZEBCatalogTable::Notify;
    using IZEBCatalogTable::RestoreKept;
    using IZEBCatalogTable::SwapRows;
    using IZEBCatalogTable::TableLock;

    int Defused() const { return m_defused; }
    void SetDefused(int defused) { m_defused = defused; }
    int CountCommittedNow() { return CountCommitted; }

    // Called for a commit with the rows' change marks. Outside a batch the listener is told
    // directly. Inside one, the notice is queued, and CommitTables or CommitGroup delivers it
    // after the transaction is durable or drops it when the batch is undone.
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
                    // The commit itself cannot be refused any more at this point. The flag makes
                    // the batch fail as a whole later, rather than leaving a listener without word
                    // of a change that stands.
                    m_store.noticeLost = true;
                }
                return;
            }
        }
        // Outside the guard's scope, so this method does not hold its own lock while the listener
        // runs.
        Notify(id, result, changed);
    }

 protected:
    // The write that lets a commit stand or fail. A plain commit opens and ends its own
    // transaction here; in a batch the rows join the one already open, and the batch's owner ends
    // it. On failure the reason stays in lastWrite, which LastWriteError and the batch methods
    // read.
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
            // On a failed write the comma expression rolls back and gives false. In a batch
            // neither branch runs, because a rollback here would take the other tables' writes
            // with it.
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
    bool Write(const u8* changed, int rows, ZEBStoreError* why) {
        const IZEBCatalogEntry& entry = Entry();
        const int id = GetID();
        // The header is written even if a single row changed, since the number of used rows is in
        // it and its checksum covers that number.
        if (!m_store.WriteHeader(entry.Name(), id, GetCount(), CountCommitted, m_defused, why)) return false;
        bool any = false;
        // No mark at all means "everything may have changed", as when the number of used rows
        // differs, and then all rows are written. With marks {0,1,0} row 1 alone is written; a row
        // beyond `rows` counts as unmarked.
        for (int i = 0; i < rows; ++i) any = any || changed[i] != 0;
        for (int i = 0; i < GetCount(); ++i) {
            if (any && (i >= rows || changed[i] == 0)) continue;
            if (!m_store.WriteRow(entry, id, kCommitted, i, GetCommittedRow(i), GetDefaultRow(i), why)) return false;
        }
        return true;
    }

    // The state has to outlive its tables. Its destructor therefore clears the table map before
    // anything else.
    StoreState& m_store;
    int m_defused;
};

CJXMutex& Lock() {
    // Every table's lock is the same process-wide lock.
    struct Access : IZEBCatalogTable {
        // Deriving from IZEBCatalogTable gives access to TableLock without a table object in hand.
        static CJXMutex& Get() { return TableLock(); }
    };
    return Access::Get();
}

}  // namespace

// Tables go first, as they refer to this state. The statements are finalized before the connection
// is closed, because sqlite3_close_v2 keeps a connection alive while statements remain. The file
// lock goes last, so that another opener cannot get in while this connection still has the file.
StoreState::~StoreState() {
    tables.clear();
    prepared.clear();
    if (db != nullptr) sqlite3_close_v2(db);
    if (lockFd >= 0) ::close(lockFd);  // releases the lock
}

bool StoreState::Load(const std::string& type, int id, Stored& out, ZEBStoreError* error) {
    out = Stored();
    const std::string name = type + " table " + std::to_string(id);
    {
        Stmt head(db, "SELECT count, used, defused, checksum FROM tables WHERE type = ? AND id = ?");
        head.Bind(1, type).Bind(2, id);
        const int rc = head.Step();
        // No header row is not an error: the result is true with out.exists false. Attach takes
        // that as a new table, Rows as "not found".
        if (rc == SQLITE_DONE) return true;
        if (rc != SQLITE_ROW) return Sql(error, "cannot read " + name, rc);
        const int64_t count = head.Int(0), used = head.Int(1), defused = head.Int(2);
        // The checksum is tested before the ranges, so a flipped byte in a count is reported as a
        // mismatch. The ranges then guard the casts to int and the size of the row lists.
        if (TableSum(type, id, count, used, defused) != head.Int(3))
            return Damaged(error, name + " does not match its checksum");
        if (count < 1 || count > ZEBSTORE_MAX_ROWS || used < 0 || used > count || defused < 0 || defused > count)
            return Damaged(error, name + " has impossible row counts");
        out.exists = true;
        out.count = static_cast<int>(count);
        out.used = static_cast<int>(used);
        out.defused = static_cast<int>(defused);
    }
    // Each place starts as "". A row that the file lacks stays that way and is not reported here:
    // Verify calls it missing, and ReadRows falls back to a default.
    out.rows[0].assign(static_cast<size_t>(out.count), std::string());
    out.rows[1].assign(static_cast<size_t>(out.count), std::string());
    Stmt rows(db, "SELECT kind, row, json, checksum FROM rows WHERE type = ? AND id = ?");
    rows.Bind(1, type).Bind(2, id);
    int rc;
    while ((rc = rows.Step()) == SQLITE_ROW) {
        const int64_t kind = rows.Int(0), row = rows.Int(1);
        std::string json = rows.Text(2);
        const std::string where = "row " + std::to_string(row) + " of the " +
                                  (kind == kDefault ? "default" : "committed") + " rows of " + name;
        // Tested before anything is indexed by these numbers. With a count of 4 the valid rows are
        // 0 to 3.
        if ((kind != kCommitted && kind != kDefault) || row < 0 || row >= out.count)
            return Damaged(error, "a row of " + name + " out of place");
        if (RowSum(type, id, static_cast<int>(kind), row, json) != rows.Int(3))
            return Damaged(error, where + " does not match its checksum");
        // "" stands for an absent row in Stored, so a stored empty text would be taken for one
        // that is missing.
        if (json.empty()) return Damaged(error, where + " is empty");
        out.rows[kind][static_cast<size_t>(row)] = std::move(json);
    }
    // The loop ends on any code other than a row, so an error in the middle of reading has to be
    // told apart from the regular end.
    if (rc != SQLITE_DONE) return Sql(error, "cannot read " + name, rc);
    return true;
}

bool StoreState::WriteHeader(const std::string& type, int id, int count, int used, int defused, ZEBStoreError* error) {
    // OR REPLACE makes this both the insert of a new table and the update of a known one, by the
    // primary key of type and ID.
    Stmt& s =
        Prepared("INSERT OR REPLACE INTO tables(type, id, count, used, defused, checksum) VALUES(?, ?, ?, ?, ?, ?)");
    s.Bind(1, type)
        .Bind(2, id)
        .Bind(3, count)
        .Bind(4, used)
        .Bind(5, defused)
        .Bind(6, TableSum(type, id, count, used, defused));
    const int rc = s.Step();
    // The error is built before Reset, because SqlFail reads the connection's current message.
    const bool ok = rc == SQLITE_DONE || Sql(error, "cannot write " + type + " table " + std::to_string(id), rc);
    s.Reset();  // done with it: no statement stays open between writes
    return ok;
}

bool StoreState::WriteRow(const IZEBCatalogEntry& entry, int id, int kind, int row, void* rec, const void* def,
                          ZEBStoreError* error) {
    std::string text;
    try {
        Json::Value json;
        // Serializing is done before the statement is touched, so a row that cannot be turned into
        // text leaves the file as it was. Failure of Lossless is reported as want of memory.
        if (!Lossless(entry, json, rec, def)) return Fail(error, ZEBSTORE_NO_MEMORY, path + ": out of memory");
        text = CompactText(json);
    } catch (...) {
        return Fail(error, ZEBSTORE_NO_MEMORY, path + ": out of memory");
    }
    const std::string type = entry.Name();
    Stmt& s = Prepared("INSERT OR REPLACE INTO rows(type, id, kind, row, json, checksum) VALUES(?, ?, ?, ?, ?, ?)");
    s.Bind(1, type).Bind(2, id).Bind(3, kind).Bind(4, row).Bind(5, text).Bind(6, RowSum(type, id, kind, row, text));
    const int rc = s.Step();
    const bool ok = rc == SQLITE_DONE || Sql(error, "cannot write " + type + " table " + std::to_string(id), rc);
    s.Reset();  // done with it: no statement stays open between writes
    return ok;
}

bool StoreState::DeleteRows(const std::string& type, int id, ZEBStoreError* error) {
    Stmt& s = Prepared("DELETE FROM rows WHERE type = ? AND id = ?");
    s.Bind(1, type).Bind(2, id);
    const int rc = s.Step();
    const bool ok = rc == SQLITE_DONE || Sql(error, "cannot write " + type + " table " + std::to_string(id), rc);
    s.Reset();  // done with it: no statement stays open between writes
    return ok;
}

bool StoreState::WriteWhole(const IZEBCatalogEntry& entry, int id, int count, int used, int defused,
                            void* const* committed, void* const* defaults, ZEBStoreError* error) {
    // The old rows are deleted so that a table going from 8 rows to 5 keeps no rows 5 to 7, which
    // Load would refuse as out of place. The steps are not atomic by themselves: the callers open
    // a transaction around them and roll it back on false.
    if (!DeleteRows(entry.Name(), id, error) || !WriteHeader(entry.Name(), id, count, used, defused, error))
        return false;
    for (int i = 0; i < count; ++i) {
        // The default is written against null and the committed row against that default, the same
        // bases that ReadRows uses to read them back.
        if (!WriteRow(entry, id, kDefault, i, defaults[i], nullptr, error) ||
            !WriteRow(entry, id, kCommitted, i, committed[i], defaults[i], error))
            return false;
    }
    return true;
}

bool StoreState::ListTables(std::vector<ZEBStoreTableInfo>& out, ZEBStoreError* error) {
    std::vector<ZEBStoreTableInfo> list;
    Stmt s(db, "SELECT type, id, count, used FROM tables ORDER BY type, id");
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW) {
        ZEBStoreTableInfo info;
        info.type = s.Text(0);
        info.id = static_cast<int>(s.Int(1));
        info.count = static_cast<int>(s.Int(2));
        info.used = static_cast<int>(s.Int(3));
        list.push_back(std::move(info));
    }
    if (rc != SQLITE_DONE) return Sql(error, "cannot list the tables", rc);
    // The caller's list is replaced once the reading has ended without error; on failure it is
    // left alone.
    out.swap(list);
    return true;
}

// Every table's header and rows against their checksums, and every type known.
bool StoreState::CheckAll(ZEBStoreError* error) {
    std::vector<ZEBStoreTableInfo> list;
    if (!ListTables(list, error)) return false;
    for (const ZEBStoreTableInfo& info : list) {
        // A type missing from the catalog would leave rows that cannot be read or written here, so
        // the store is refused as damaged.
        if (IZEBCatalog::Find(info.type.c_str()) == nullptr)
            return Damaged(error, "unknown record type \"" + info.type + "\"");
        Stored stored;
        if (!Load(info.type, info.id, stored, error)) return false;
    }
    // Load looks rows up by a listed table's key, so rows whose table has no header are never seen
    // by it. This counts them.
    Stmt orphans(db,
                 "SELECT COUNT(*) FROM rows WHERE NOT EXISTS"
                 " (SELECT 1 FROM tables WHERE tables.type = rows.type AND tables.id = rows.id)");
    const int rc = orphans.Step();
    if (rc != SQLITE_ROW) return Sql(error, "cannot read the rows", rc);
    if (orphans.Int(0) != 0) return Damaged(error, "rows of a table the file does not list");
    return true;
}

// ------------------------------------------------------------------ reading rows

namespace {

// Rows of one table as a device reads them: `count` default rows (stored
// texts, else `given` defaults, else reset values) and committed rows
// (stored texts read onto their defaults, else the defaults).
bool ReadRows(const IZEBCatalogEntry& entry, int count, const Stored* stored, const Json::Value* given,
              Records& committed, Records& defaults, const std::string& file, ZEBStoreError* error) {
    const std::string name = std::string(entry.Name());
    for (int i = 0; i < count; ++i) {
        const size_t r = static_cast<size_t>(i);
        // Each default starts from the reset values, so members that its JSON does not mention
        // have a defined value.
        void* def = defaults.Add(nullptr);
        if (def == nullptr) return Fail(error, ZEBSTORE_NO_MEMORY, file + ": out of memory");
        Json::Value json;
        bool have = false;
        // The size tests allow `stored` to have fewer rows than `count`. When a table grows from 4
        // rows to 6, rows 4 and 5 have no stored text and come from `given` or keep the reset
        // values. Texts beyond `count` are not read.
        if (stored != nullptr && r < stored->rows[kDefault].size() && !stored->rows[kDefault][r].empty()) {
            if (!ParseStrict(stored->rows[kDefault][r], json) || !(json.isObject() || json.isArray()))
                return Fail(
                    error, ZEBSTORE_DAMAGED,
                    file + ": damaged: default row " + std::to_string(i) + " of " + name + " is not a JSON object");
            have = true;
        } else if (given != nullptr && given->isArray() && r < given->size()) {
            json = (*given)[static_cast<Json::ArrayIndex>(i)];
            have = true;
        }
        // Mode 1 reads the JSON into the record. A false result is treated as want of memory,
        // since the shape of a stored text has been tested above.
        if (have && !entry.Exchange(json, def, 1, nullptr))
            return Fail(error, ZEBSTORE_NO_MEMORY, file + ": out of memory");

        if (stored != nullptr && r < stored->rows[kCommitted].size() && !stored->rows[kCommitted][r].empty()) {
            Json::Value row;
            if (!ParseStrict(stored->rows[kCommitted][r], row) || !(row.isObject() || row.isArray()))
                return Fail(error, ZEBSTORE_DAMAGED,
                            file + ": damaged: row " + std::to_string(i) + " of " + name + " is not a JSON object");
            // The committed record is reset against its default before its text is read, because
            // the stored form was written relative to that default.
            void* rec = committed.Add(def);
            if (rec == nullptr || !entry.Exchange(row, rec, 1, def))
                return Fail(error, ZEBSTORE_NO_MEMORY, file + ": out of memory");
        } else if (committed.AddCopy(def) == nullptr) {
            return Fail(error, ZEBSTORE_NO_MEMORY, file + ": out of memory");
        }
    }
    return true;
}

// Change marks of new committed rows against a table's, as a commit gives
// them: none marked when the number of used rows changes. False when nothing changed.
bool Marks(StoreTable& table, Records& committed, int used, std::vector<u8>& marks) {
    const int count = table.GetCount();
    // At least one element is kept, so that data() gives a usable pointer even for a table without
    // rows.
    marks.assign(static_cast<size_t>(count > 0 ? count : 1), 0);
    if (used != table.CountCommittedNow()) return true;
    bool any = false;
    // Rows are compared by the entry's Equals, not by their text. This has to run before the new
    // rows are swapped in, or they would be compared with themselves.
    for (int i = 0; i < count && static_cast<size_t>(i) < committed.Size(); ++i) {
        if (!table.Entry().Equals(table.GetCommittedRow(i), committed.At(static_cast<size_t>(i)))) {
            marks[static_cast<size_t>(i)] = 1;
            any = true;
        }
    }
    return any;
}

// ------------------------------------------------------------------ profiles

struct ProfileTable {
    const IZEBCatalogEntry* entry = nullptr;
    int id = 0;
    int count = 0;
    int used = 0;
    int defused = 0;
    std::unique_ptr<Records> committed, defaults;
};

void AddFinding(Json::Value* findings, const std::string& pointer, const std::string& path, const std::string& kind,
                const std::string& message) {
    if (findings == nullptr) return;
    Json::Value f(Json::objectValue);
    f["path"] = path;
    f["pointer"] = pointer;
    f["kind"] = kind;
    f["message"] = message;
    findings->append(f);
}

// Names the table and row of the last finding, so that a reader of the
// findings need not take the profile's pointer apart.
void NameRow(Json::Value* findings, const char* type, int id, int row) {
    // Works on the last element, so it has to follow directly on the append of the finding it
    // names. An empty list is left alone.
    if (findings == nullptr || findings->empty()) return;
    Json::Value& f = (*findings)[findings->size() - 1];
    f["type"] = type;
    f["id"] = id;
    f["row"] = row;
}

}  // namespace

// ------------------------------------------------------------------ opening

namespace {

// `value` is set when a row came back. Otherwise the code is left in `rc`, so that the caller can
// tell a foreign file from a locked or damaged one.
bool ReadPragma(sqlite3* db, const char* sql, int64_t& value, int& rc) {
    Stmt s(db, sql);
    rc = s.Step();
    if (rc != SQLITE_ROW) return false;
    value = s.Int(0);
    return true;
}

// Creates a new store file in `path` atomically: built beside it, synced,
// then renamed into place, so that a crash never leaves a half-made store.
bool CreateFile(const std::string& path, const IZEBStore::Options& options, ZEBStoreError* error) {
    // The name is fixed, not random. Open takes the store's lock before it calls this, so two
    // creators do not work on the same temporary file.
    const std::string temp = path + ".new";
    ::unlink(temp.c_str());  // a leftover of a creation that did not finish
    ::unlink((temp + "-journal").c_str());
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             options.vfs.empty() ? nullptr : options.vfs.c_str());
    bool ok = rc == SQLITE_OK;
    if (!ok) zebstore::SqlFail(error, path, "cannot create", db, rc);
    // The schema and both identifying numbers go in as one transaction, under a rollback journal.
    // WAL is switched on last; that setting is kept in the file, so later openers find it.
    const std::string script = std::string("PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; BEGIN;") + kSchema +
                               "PRAGMA application_id=" + std::to_string(kApplicationId) +
                               "; PRAGMA user_version=" + std::to_string(kFormatVersion) +
                               "; COMMIT; PRAGMA journal_mode=WAL;";
    if (ok) {
        rc = zebstore::Exec(db, script.c_str());
        ok = rc == SQLITE_OK;
        if (!ok) zebstore::SqlFail(error, path, "cannot create", db, rc);
    }
    rc = sqlite3_close_v2(db);
    // The handle has been given up by the close, so the error is built from the result code alone,
    // with no connection to ask for a message.
    if (ok && rc != SQLITE_OK) ok = zebstore::SqlFail(error, path, "cannot create", nullptr, rc);
    if (ok) {
        // The file is synced under its temporary name before it gets the real one. The other order
        // could leave the final name on a file whose contents never reached the disk.
        const int fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
        ok = fd >= 0 && ::fsync(fd) == 0;
        if (fd >= 0) ::close(fd);
        if (!ok) Fail(error, ZEBSTORE_IO, path + ": cannot create: " + Errno(errno));
    }
    if (ok && !RenameNoReplace(temp, path)) {
        // EEXIST means that something already has the final name. It is kept and reported as
        // existing, not overwritten.
        ok = Fail(error, errno == EEXIST ? ZEBSTORE_EXISTS : ZEBSTORE_IO, path + ": cannot create: " + Errno(errno));
    }
    if (!ok) {
        ::unlink(temp.c_str());
        ::unlink((temp + "-journal").c_str());
        ::unlink((temp + "-wal").c_str());
        return false;
    }
    // This makes the new name itself survive a crash; the sync above covered the contents.
    SyncDir(path);
    return true;
}

// Takes the lock beside the store for this opener. The lock file itself may
// stay behind: only the kernel's lock counts, and a process that ends,
// however it ends, loses it.
bool TakeLock(const std::string& path, int& fd, ZEBStoreError* error) {
    const std::string lock = path + ".lock";
    // O_CLOEXEC matters here: a program started by this process would otherwise inherit the
    // descriptor and keep the lock after the store is closed. ENOENT despite O_CREAT points to a
    // missing directory, hence "not found".
    fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return Fail(error, errno == ENOENT ? ZEBSTORE_NOT_FOUND : ZEBSTORE_IO,
                    path + ": cannot open the lock file " + lock + ": " + Errno(errno));
    // LOCK_NB makes a second opener fail at once instead of waiting. flock belongs to the open
    // file description, so a second Open of the same path within this process is refused too.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // errno is saved before close, which may change it. Setting `fd` to -1 keeps the
        // destructor of the state from closing the number a second time.
        const int err = errno;
        ::close(fd);
        fd = -1;
        if (err == EWOULDBLOCK) return Fail(error, ZEBSTORE_IN_USE, path + ": in use by another opener");
        return Fail(error, ZEBSTORE_IO, path + ": cannot lock " + lock + ": " + Errno(err));
    }
    return true;
}

// Opens the file of an existing store and checks it without writing to it.
bool OpenExisting(StoreState& s, const IZEBStore::Options& options, ZEBStoreError* error) {
    const std::string& path = s.path;
    int rc = sqlite3_open_v2(path.c_str(), &s.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                             options.vfs.empty() ? nullptr : options.vfs.c_str());
    if (rc != SQLITE_OK) return s.Sql(error, "cannot open", rc);
    // Until the file is known sound, closing must not write to it.
    sqlite3_db_config(s.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // With extended codes on, results carry detail above the low byte, so the comparisons below
    // mask with 0xff. SQLITE_BUSY_SNAPSHOT, 517, is 5 after the mask, which is SQLITE_BUSY.
    sqlite3_extended_result_codes(s.db, 1);
    // Exclusive locking before the first read: no shared-memory file, and no
    // other SQLite user can write while the store is open.
    rc = zebstore::Exec(s.db, "PRAGMA locking_mode=EXCLUSIVE; PRAGMA busy_timeout=1000;");
    if (rc != SQLITE_OK) return s.Sql(error, "cannot open", rc);
    int64_t app = 0, version = 0;
    // This is the first read of the file, so a wrong format, damage or another user's lock shows
    // here, and each gets its own error code.
    if (!ReadPragma(s.db, "PRAGMA application_id", app, rc)) {
        if ((rc & 0xff) == SQLITE_NOTADB) return Fail(error, ZEBSTORE_NOT_DATABASE, path + ": not a database");
        if ((rc & 0xff) == SQLITE_CORRUPT) return s.Damaged(error, sqlite3_errmsg(s.db));
        if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
            return Fail(error, ZEBSTORE_IN_USE, path + ": in use by another program (the database is locked)");
        return s.Sql(error, "cannot read", rc);
    }
    if (!ReadPragma(s.db, "PRAGMA user_version", version, rc)) return s.Sql(error, "cannot read", rc);
    // The owner is tested before the version, so that another program's database is not described
    // as a newer or damaged store.
    if (app != kApplicationId)
        return Fail(error, ZEBSTORE_NOT_DATABASE, path + ": not a store (a database of another program)");
    if (version > kFormatVersion)
        return Fail(error, ZEBSTORE_NEWER_FORMAT,
                    path + ": format version " + std::to_string(version) + " is newer than this program's " +
                        std::to_string(kFormatVersion));
    // CreateFile sets the version in the same transaction as the application ID, so an ID without
    // a version of at least 1 is not something it produces.
    if (version < 1) return s.Damaged(error, "format version " + std::to_string(version));
    {
        // Exactly the store's two tables, as created: a damaged schema is
        // found here rather than as a failing statement later.
        Stmt schema(s.db, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name");
        std::vector<std::string> found;
        // The parts are joined and compared with two exact strings. ORDER BY name puts "rows"
        // before "tables", the order of `expected`. An additional index, view or trigger makes the
        // lists differ and is refused as well.
        while ((rc = schema.Step()) == SQLITE_ROW)
            found.push_back(schema.Text(0) + "|" + schema.Text(1) + "|" + schema.Text(2) + "|" + schema.Text(3));
        if (rc != SQLITE_DONE) {
            // In this query even the general SQLITE_ERROR counts as damage, since the statement's
            // text is fixed and the schema is what it reads.
            if ((rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB || (rc & 0xff) == SQLITE_ERROR)
                return s.Damaged(error, sqlite3_errmsg(s.db));
            return s.Sql(error, "cannot read", rc);
        }
        const std::vector<std::string> expected = {std::string("table|rows|rows|") + kRowsSql,
                                                   std::string("table|tables|tables|") + kTablesSql};
        if (found != expected) return s.Damaged(error, "the file's tables are not those of a store");
    }
    {
        Stmt check(s.db, "PRAGMA quick_check");
        rc = check.Step();
        if (rc != SQLITE_ROW) {
            if ((rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB)
                return s.Damaged(error, sqlite3_errmsg(s.db));
            return s.Sql(error, "cannot check", rc);
        }
        // quick_check gives the single row "ok" for a sound file. Otherwise the first problem it
        // names becomes the message.
        const std::string first = check.Text(0);
        if (first != "ok") return s.Damaged(error, first);
    }
    if (!s.CheckAll(error)) {
        // A failure that was given another code is still called damage when the connection's
        // latest error is corruption. Want of memory keeps its own code.
        if (error != nullptr && error->code != ZEBSTORE_DAMAGED && error->code != ZEBSTORE_NO_MEMORY &&
            ((sqlite3_errcode(s.db) & 0xff) == SQLITE_CORRUPT)) {
            error->code = ZEBSTORE_DAMAGED;
        }
        return false;
    }
    return true;
}

// The settings of a store in use. WAL with synchronous=FULL: a commit is one
// append to the log and one sync of it.
bool Settle(StoreState& s, bool file, ZEBStoreError* error) {
    // An in-memory database cannot use WAL, so Open passes false for it and skips this step.
    if (file) {
        Stmt mode(s.db, "PRAGMA journal_mode=WAL");
        const int rc = mode.Step();
        if (rc != SQLITE_ROW) return s.Sql(error, "cannot set the journal mode", rc);
        if (mode.Text(0) != "wal") return Fail(error, ZEBSTORE_IO, s.path + ": cannot set the journal mode to WAL");
    }
    const int rc = zebstore::Exec(s.db,
                                  "PRAGMA synchronous=FULL; PRAGMA cell_size_check=ON; PRAGMA trusted_schema=OFF;"
                                  "PRAGMA busy_timeout=1000;");
    if (rc != SQLITE_OK) return s.Sql(error, "cannot open", rc);
    // OpenExisting switched off the checkpoint on close while the file was in doubt. It is now
    // accepted, so closing may fold the log back into it.
    sqlite3_db_config(s.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return true;
}

}  // namespace

IZEBStore::IZEBStore(Impl* impl) : m_impl(impl) {}

IZEBStore::~IZEBStore() {
    // Destroying the state also destroys its tables, so the lock that guards all tables is held.
    // Pointers from Attach and Find are dead afterwards.
    CJXGuard guard(Lock());
    delete m_impl;
}

// Takes the process-wide lock, then the file lock, and creates the file if allowed. The header is
// judged before SQLite sees the file, then SQLite's checks and CheckAll run, and Settle comes
// last. On any failure the result is null and the state's destructor releases what was taken.
std::unique_ptr<IZEBStore> IZEBStore::Open(const std::string& path, const Options& options, ZEBStoreError* error) {
    try {
        CJXGuard guard(Lock());
        if (path.empty()) {
            Fail(error, ZEBSTORE_BAD_ARGUMENT, "no store file named");
            return nullptr;
        }
        if (!options.vfs.empty() && sqlite3_vfs_find(options.vfs.c_str()) == nullptr) {
            Fail(error, ZEBSTORE_BAD_ARGUMENT, path + ": no SQLite VFS named \"" + options.vfs + "\"");
            return nullptr;
        }
        std::unique_ptr<Impl> s(new Impl);
        s->path = path;
        if (path == ":memory:") {
            int rc =
                sqlite3_open_v2(":memory:", &s->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                options.vfs.empty() ? nullptr : options.vfs.c_str());
            // Nothing can be there already, so the schema is run directly. No application ID,
            // version or file lock is needed, as the database ends with the connection.
            if (rc == SQLITE_OK) rc = zebstore::Exec(s->db, kSchema);
            if (rc != SQLITE_OK) {
                s->Sql(error, "cannot create", rc);
                return nullptr;
            }
            if (!Settle(*s, false, error)) return nullptr;
            return std::unique_ptr<IZEBStore>(new IZEBStore(s.release()));
        }
        // Tested before the lock is taken, so that a mistyped path does not leave a lock file
        // behind.
        if (!options.create && !Exists(path)) {
            Fail(error, ZEBSTORE_NOT_FOUND, path + ": no such store");
            return nullptr;
        }
        if (!TakeLock(path, s->lockFd, error)) return nullptr;
        struct stat st;
        // Looked at again under the lock, because another opener may have created or removed the
        // file since the first test. An error other than ENOENT says nothing about absence and
        // must not lead to creating a file.
        if (::stat(path.c_str(), &st) != 0) {
            if (errno != ENOENT) {
                Fail(error, ZEBSTORE_IO, path + ": " + Errno(errno));
                return nullptr;
            }
            // A log or journal without its database may hold the last trace of lost data. Creating
            // a new file beside it would let SQLite apply the old log to it or delete it, so this
            // is reported as damage even when creation is allowed.
            for (const char* side : {"-wal", "-journal"}) {
                if (Exists(path + side)) {
                    Fail(error, ZEBSTORE_DAMAGED,
                         path + ": damaged: the file is missing but " + path + side + " exists");
                    return nullptr;
                }
            }
            if (!options.create) {
                Fail(error, ZEBSTORE_NOT_FOUND, path + ": no such store");
                return nullptr;
            }
            if (!CreateFile(path, options, error)) return nullptr;
        } else if (options.mustCreate) {
            Fail(error, ZEBSTORE_EXISTS, path + ": exists already");
            return nullptr;
        } else if (!S_ISREG(st.st_mode)) {
            Fail(error, ZEBSTORE_NOT_DATABASE, path + ": not a regular file");
            return nullptr;
        }
        bool notDatabase = false;
        // A file just made by CreateFile passes through the same test as an old one.
        const std::string fault = HeaderFault(path, &notDatabase);
        if (!fault.empty()) {
            Fail(error, notDatabase ? ZEBSTORE_NOT_DATABASE : ZEBSTORE_DAMAGED,
                 path + ": " + (notDatabase ? "" : "damaged: ") + fault);
            return nullptr;
        }
        // Noted before SQLite opens the file, so that on refusal a log that was already there is
        // told apart from one made by this attempt.
        const bool walBefore = Exists(path + "-wal");
        if (!OpenExisting(*s, options, error) || !Settle(*s, true, error)) {
            // Reading a WAL database makes an empty log beside it; a file
            // refused is left as it was found.
            sqlite3_close_v2(s->db);
            s->db = nullptr;
            struct stat wal;
            if (!walBefore && ::stat((path + "-wal").c_str(), &wal) == 0 && wal.st_size == 0)
                ::unlink((path + "-wal").c_str());
            return nullptr;
        }
        return std::unique_ptr<IZEBStore>(new IZEBStore(s.release()));
    } catch (...) {
        Fail(error, ZEBSTORE_NO_MEMORY, path + ": out of memory");
        return nullptr;
    }
}

// Moves a damaged store aside under a new name and puts a fresh one in its place, filled from
// `profile` if one is given. Nothing is deleted, and `movedTo` gets the name of the old file, or
// stays empty if there was none.
std::unique_ptr<IZEBStore> IZEBStore::Recover(const std::string& path, const Options& options,
                                              const Json::Value* profile, std::string* movedTo, Json::Value* findings,
                                              ZEBStoreError* error) {
    try {
        if (movedTo != nullptr) movedTo->clear();
        if (path.empty() || path == ":memory:") {
            Fail(error, ZEBSTORE_BAD_ARGUMENT, "recovery needs a store file");
            return nullptr;
        }
        // The profile is read first: a bad one leaves the damaged file where it is.
        if (profile != nullptr) {
            // The profile is tried against an empty store in memory. That store has no tables, so
            // sizes come from the profile and its form is judged without the damaged file's help.
            std::unique_ptr<IZEBStore> scratch = Open(":memory:", Options(), error);
            if (!scratch || !scratch->CheckProfile(*profile, nullptr, error)) return nullptr;
        }
        int lockFd = -1;
        // Makes sure that no other opener has the store in use while its files are renamed.
        if (!TakeLock(path, lockFd, error)) return nullptr;
        char stamp[32];
        const std::time_t now = std::time(nullptr);
        struct tm tm;
        gmtime_r(&now, &tm);
        std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%S", &tm);
        std::string aside;
        bool moved = false;
        if (Exists(path) || Exists(path + "-wal") || Exists(path + "-journal")) {
            // The first try has no number, then "-1" up to "-999" follow, for recoveries within
            // the same second.
            for (int n = 0; n < 1000 && aside.empty(); ++n) {
                std::string candidate = path + ".damaged-" + stamp + (n ? "-" + std::to_string(n) : "");
                bool free = true;
                // A candidate counts as free when the names for all four files are unused. They
                // have to move under one base name, because SQLite finds a log by the name of its
                // database.
                for (const char* side : {"", "-wal", "-journal", "-shm"}) free = free && !Exists(candidate + side);
                if (free) aside = candidate;
            }
            if (aside.empty()) {
                ::close(lockFd);
                Fail(error, ZEBSTORE_IO, path + ": no free name to move the damaged file to");
                return nullptr;
            }
            for (const char* side : {"", "-wal", "-journal", "-shm"}) {
                const std::string from = path + side;
                if (!Exists(from)) continue;
                if (!RenameNoReplace(from, aside + side)) {
                    const int err = errno;
                    ::close(lockFd);
                    Fail(error, ZEBSTORE_IO, path + ": cannot move " + from + " aside: " + Errno(err));
                    return nullptr;
                }
                moved = true;
            }
            // The renames are made durable before a new file appears under the old name.
            SyncDir(path);
        }
        if (movedTo != nullptr && moved) *movedTo = aside;
        ::close(lockFd);
        Options fresh = options;
        // mustCreate makes Open fail if a file has appeared at the path in the meantime, rather
        // than adopt it as the recovered store. The lock descriptor was closed before this, since
        // Open takes the lock through a descriptor of its own and would be refused by the one held
        // here.
        fresh.create = true;
        fresh.mustCreate = true;
        std::unique_ptr<IZEBStore> store = Open(path, fresh, error);
        if (!store) return nullptr;
        if (profile != nullptr && !store->Import(*profile, findings, error)) return nullptr;
        return store;
    } catch (...) {
        Fail(error, ZEBSTORE_NO_MEMORY, path + ": out of memory");
        return nullptr;
    }
}

bool IZEBStore::ReadProfile(const std::string& file, Json::Value& profile, ZEBStoreError* error) {
    try {
        // Binary mode hands the reader the file's bytes unchanged.
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            const int err = errno;
            return Fail(error, err == ENOENT ? ZEBSTORE_NOT_FOUND : ZEBSTORE_IO, file + ": cannot open: " + Errno(err));
        }
        std::ostringstream text;
        text << in.rdbuf();
        if (in.bad()) return Fail(error, ZEBSTORE_IO, file + ": cannot read");
        zebcheck::StrictError fault;
        Json::Value value;
        if (!zebcheck::ParseStrictJson(text.str(), value, fault)) {
            // Want of memory is kept apart from a syntax fault, so that a good profile is not
            // called bad.
            if (fault.kind == zebcheck::StrictError::kNoMemory)
                return Fail(error, ZEBSTORE_NO_MEMORY, file + ": out of memory");
            return Fail(error, ZEBSTORE_BAD_PROFILE, file + ": not JSON: " + zebcheck::StrictErrorText(fault));
        }
        // `profile` is replaced after the whole text was parsed; on failure it keeps its old
        // value.
        profile.swap(value);
        return true;
    } catch (...) {
        return Fail(error, ZEBSTORE_NO_MEMORY, file + ": out of memory");
    }
}

const std::string& IZEBStore::Path() const { return m_impl->path; }

ZEBStoreError IZEBStore::LastWriteError() {
    try {
        CJXGuard guard(Lock());
        // Returned as a copy made under the lock, because the next commit of any table in this
        // store overwrites lastWrite.
        return m_impl->lastWrite;
    } catch (...) {
        ZEBStoreError error;
        error.code = ZEBSTORE_NO_MEMORY;
        return error;
    }
}

// ------------------------------------------------------------------ tables

IZEBCatalogTable* IZEBStore::Attach(const IZEBCatalogEntry& entry, unsigned int id, unsigned int count,
                                    IZEBCatalogTableListener* listener, ZEBStoreError* error,
                                    const Json::Value* defaults, int countUsed) {
    try {
        CJXGuard guard(Lock());
        Impl& s = *m_impl;
        // IDs are kept as int in Key and in the file's rows, so a larger one is refused before the
        // cast below could make it negative.
        if (id > static_cast<unsigned>(INT32_MAX) || count > ZEBSTORE_MAX_ROWS) {
            Fail(error, ZEBSTORE_BAD_ARGUMENT, s.path + ": table ID or row count out of range");
            return nullptr;
        }
        const Key key{entry.Name(), static_cast<int>(id)};
        auto found = s.tables.find(key);
        if (found != s.tables.end()) {
            StoreTable& table = *found->second;
            // A count of 0 means "as it is". Any other number has to match the attached table,
            // since its rows are in use and are not resized here.
            if (count != 0 && static_cast<int>(count) != table.GetCount()) {
                Fail(error, ZEBSTORE_BAD_ARGUMENT,
                     s.path + ": " + key.type + " table " + std::to_string(id) + " is attached with " +
                         std::to_string(table.GetCount()) + " rows");
                return nullptr;
            }
            // A null listener leaves the present one in place, so attaching again just to get the
            // pointer does not silence anyone.
            if (listener != nullptr) table.SetListener(listener);
            return &table;
        }
        Stored stored;
        if (!s.Load(key.type, key.id, stored, error)) return nullptr;
        int rows = static_cast<int>(count);
        // With no count given, the stored size is used, or a single row for a table the file does
        // not know.
        if (rows == 0) rows = stored.exists ? stored.count : 1;
        int used, defused;
        if (stored.exists) {
            // A table stored with 8 rows, 6 of them used, and attached with 4 gets used = 4.
            // Attached with 10 it keeps 6 used.
            used = stored.used < rows ? stored.used : rows;
            defused = stored.defused < rows ? stored.defused : rows;
        } else {
            // For a new table a negative or too large countUsed means that all rows are used. The
            // defaults start with the same number, and that is the one Reset goes back to.
            used = countUsed < 0 || countUsed > rows ? rows : countUsed;
            defused = used;
        }
        Records committed(entry), defs(entry);
        if (!ReadRows(entry, rows, stored.exists ? &stored : nullptr, defaults, committed, defs, s.path, error))
            return nullptr;
        std::unique_ptr<StoreTable> table(
            new StoreTable(s, entry, id, static_cast<unsigned>(rows), static_cast<unsigned>(used), defused, listener));
        if (!table->IsValid()) {
            Fail(error, ZEBSTORE_NO_MEMORY, s.path + ": out of memory");
            return nullptr;
        }
        // The table gets separate working records, so that edits before a commit do not touch the
        // committed ones.
        Records workCopies(entry);
        for (size_t i = 0; i < committed.Size(); ++i) {
            if (workCopies.AddCopy(committed.At(i)) == nullptr) {
                Fail(error, ZEBSTORE_NO_MEMORY, s.path + ": out of memory");
                return nullptr;
            }
        }
        // A stored table whose counts all fit is not written again, so attaching it costs no
        // transaction. Writing comes before the swap below: if it fails, no table is handed out
        // and none enters the map.
        if (!stored.exists || stored.count != rows || stored.used != used || stored.defused != defused) {
            // A new table, or one whose size changed: stored whole before it is used.
            if (!s.Begin(error)) return nullptr;
            if (!s.WriteWhole(entry, key.id, rows, used, defused, committed.Data(), defs.Data(), error)) {
                s.Rollback();
                return nullptr;
            }
            if (!s.Commit(error)) return nullptr;
        }
        // SwapRows takes both counts by address, so it is given copies rather than `used` itself.
        int usedSwap = used, committedSwap = used;
        table->SwapRows(committed.Data(), workCopies.Data(), defs.Data(), rows, &usedSwap, &committedSwap);
        IZEBCatalogTable* out = table.get();
        s.tables.emplace(key, std::move(table));
        return out;
    } catch (...) {
        // Covers an exception between Begin and Commit; without an open transaction it does
        // nothing.
        m_impl->Rollback();
        Fail(error, ZEBSTORE_NO_MEMORY, m_impl->path + ": out of memory");
        return nullptr;
    }
}

// Looks among the attached tables alone. A table that is stored but was not attached gives null,
// as does an ID out of range.
IZEBCatalogTable* IZEBStore::Find(const IZEBCatalogEntry& entry, unsigned int id) {
    try {
        CJXGuard guard(Lock());
        if (id > static_cast<unsigned>(INT32_MAX)) return nullptr;
        auto found = m_impl->tables.find(Key{entry.Name(), static_cast<int>(id)});
        return found == m_impl->tables.end() ? nullptr : found->second.get();
    } catch (...) {
        return nullptr;
    }
}

// Reads the list from the file, so tables that are stored but not attached appear too.
bool IZEBStore::Tables(std::vector<ZEBStoreTableInfo>& out, ZEBStoreError* error) {
    try {
        CJXGuard guard(Lock());
        return m_impl->ListTables(out, error);
    } catch (...) {
        return Fail(error, ZEBSTORE_NO_MEMORY, m_impl->path + ": out of memory");
    }
}

// Commits the listed tables as one unit. Each table's Commit writes through StoreRows into a
// shared transaction while its replaced rows are held. Then either the transaction is committed
// and the held rows dropped, or it is rolled back and they are restored. Listeners hear of it
// after the lock is left.
bool IZEBStore::CommitTables(const std::vector<IZEBCatalogTable*>& tables, std::vector<int>* results,
                             ZEBStoreError* error) {
    std::vector<StoreState::Notice> notices;
    std::vector<StoreTable*> held;
    bool ok = true;
    {
        CJXGuard guard(Lock());
        try {
            Impl& s = *m_impl;
            std::vector<StoreTable*> list;
            std::vector<int> words(tables.size(), 0);
            for (IZEBCatalogTable* t : tables) {
                StoreTable* mine = nullptr;
                // The pointers are compared with the store's own tables before anything is cast or
                // written, so a table of another store is refused before the transaction begins.
                // `results` is not touched in that case.
                for (auto& entry : s.tables)
                    if (entry.second.get() == t) mine = entry.second.get();
                if (mine == nullptr)
                    return Fail(error, ZEBSTORE_BAD_ARGUMENT, s.path + ": a table not attached to this store");
                list.push_back(mine);
            }
            if (!s.Begin(error)) return false;
            s.batching = true;
            s.notices.clear();
            std::set<StoreTable*> done;
            for (size_t i = 0; i < list.size() && ok; ++i) {
                // The second mention keeps the word 0, and the result of the commit stands at the
                // first one.
                if (!done.insert(list[i]).second) continue;  // listed twice: committed once
                // The hold has to be on before Commit, as that call replaces the rows that an undo
                // would need.
                list[i]->HoldKept(true);
                held.push_back(list[i]);
                words[i] = list[i]->Commit(-1, 0);
                // Any of these three bits ends the loop, so the tables after it are not committed.
                // For a failed write the reason is in lastWrite, left there by StoreRows.
                if (words[i] & (ZEBCFG_TABLE_INVALID | ZEBCFG_TABLE_NOMEMORY | ZEBCFG_TABLE_NOTSTORED)) {
                    ok = false;
                    if (words[i] & ZEBCFG_TABLE_NOTSTORED)
                        Fail(error, s.lastWrite.code, s.lastWrite.message);
                    else if ((words[i] & ZEBCFG_TABLE_NOMEMORY) || list[i]->LostMemory())
                        Fail(error, ZEBSTORE_NO_MEMORY, s.path + ": out of memory");
                    else
                        Fail(error, ZEBSTORE_INVALID,
                             s.path + ": " + list[i]->Entry().Name() + " table " + std::to_string(list[i]->GetID()) +
                                 " failed validation");
                }
            }
            s.batching = false;
            // Each table may have committed, yet a listener would miss its notice, so the batch
            // fails here while it can still be undone.
            if (ok && s.noticeLost) ok = Fail(error, ZEBSTORE_NO_MEMORY, s.path + ": out of memory");
            s.noticeLost = false;
            if (ok) {
                ok = s.Commit(error);
            } else {
                s.Rollback();
            }
            for (StoreTable* t : held) {
                // Restoring comes before dropping, because DropKept gives up the very rows that
                // RestoreKept needs. Ending the hold returns the table to plain commits.
                if (!ok) t->RestoreKept();
                t->DropKept();
                t->HoldKept(false);
            }
            if (ok) {
                notices.swap(s.notices);
            } else {
                // A table whose own commit succeeded, or was never reached, does not stand either
                // once the batch is undone. With words {0, INVALID, 0} the first and third are
                // marked NOTSTORED, while the second keeps its own reason.
                for (size_t i = 0; i < words.size(); ++i)
                    if ((words[i] & (ZEBCFG_TABLE_INVALID | ZEBCFG_TABLE_NOMEMORY | ZEBCFG_TABLE_NOTSTORED)) == 0)
                        words[i] |= ZEBCFG_TABLE_NOTSTORED;
            }
            s.notices.clear();
            if (results != nullptr) results->swap(words);
        } catch (...) {
            // Nothing of the batch stands: not on disk, not in memory.
            m_impl->batching = false;
            m_impl->noticeLost = false;
            m_impl->Rollback();
            for (StoreTable* t : held) {
                t->RestoreKept();
                t->DropKept();
                t->HoldKept(false);
            }
            m_impl->notices.clear();
            return Fail(error, ZEBSTORE_NO_MEMORY, m_impl->path + ": out of memory");
        }
    }  // the lock is left before anyone is told
    // `notices` is a local list filled under the lock, so another batch may start while listeners
    // run. The table pointers in it require the store to live until this loop ends.
    for (StoreState::Notice& n : notices) n.table->Notify(n.id, &n.result, n.marks.data());
    return ok;
}

// Like CommitTables, but the tables are not known beforehand: `work` commits whichever it likes,
// and StoreRows enters each in `held`. The lock is held throughout `work`, so other threads'
// commits wait for the whole group.
bool IZEBStore::CommitGroup(const std::function<bool()>& work, ZEBStoreError* error) {
    std::vector<StoreState::Notice> notices;
    bool ok = true;
    {
        CJXGuard guard(Lock());
        Impl& s = *m_impl;
        // The lock can be taken again by its owner, so `work` could get back here. The outer
        // group's flags and lists must not be reset by an inner one.
        if (s.batching) return Fail(error, ZEBSTORE_BAD_ARGUMENT, s.path + ": a group inside a group");
        // Puts every table of the group back as it was before it.
        auto undo = [&s] {
            // The flags go first, so that nothing after them is treated as part of the group. The
            // file is rolled back and then each held table, which brings both to the state before
            // the group.
            s.batching = s.grouping = false;
            s.Rollback();
            for (StoreTable* t : s.held) {
                t->RestoreKept();
                t->DropKept();
                t->HoldKept(false);
            }
            s.held.clear();
            s.notices.clear();
            s.noticeLost = s.groupFailed = false;
        };
        try {
            if (!s.Begin(error)) return false;
            s.batching = s.grouping = true;
            s.groupFailed = s.noticeLost = false;
            s.notices.clear();
            s.held.clear();
            bool done = false;
            try {
                done = work();
            } catch (...) {
                // An exception from `work` counts as its returning false; the group is undone and
                // the exception goes no further.
                done = false;
            }
            s.batching = s.grouping = false;
            // The flags are tested even when `work` returned true, as it may have ignored a failed
            // commit. A failed write is reported first, because it has the most exact reason.
            if (s.groupFailed)
                ok = Fail(error, s.lastWrite.code != ZEBSTORE_OK ? s.lastWrite.code : ZEBSTORE_IO,
                          s.lastWrite.message.empty() ? s.path + ": cannot write" : s.lastWrite.message);
            else if (s.noticeLost)
                ok = Fail(error, ZEBSTORE_NO_MEMORY, s.path + ": out of memory");
            else if (!done)
                ok = Fail(error, ZEBSTORE_NO_MEMORY, s.path + ": a commit of the group failed; none stands");
            // Until this succeeds the replaced rows are still held, so a failing COMMIT can be
            // undone in memory too.
            if (ok) ok = s.Commit(error);
            if (!ok) {
                undo();
                return false;
            }
            for (StoreTable* t : s.held) {
                t->DropKept();
                t->HoldKept(false);
            }
            s.held.clear();
            notices.swap(s.notices);
        } catch (...) {
            undo();
            return Fail(error, ZEBSTORE_NO_MEMORY, s.path + ": out of memory");
        }
    }  // the lock is left before anyone is told
    for (StoreState::Notice& n : notices) n.table->Notify(n.id, &n.result, n.marks.data());
    return true;
}

// Gives the committed rows in use as the file has them, so edits not yet committed do not show. Of
// 8 rows with 3 used, three are returned.
bool IZEBStore::Rows(const IZEBCatalogEntry& entry, unsigned int id, Json::Value& rows, ZEBStoreError* error) {
    try {
        CJXGuard guard(Lock());
        Impl& s = *m_impl;
        Stored stored;
        if (id > static_cast<unsigned>(INT32_MAX) || !s.Load(entry.Name(), static_cast<int>(id), stored, error))
            return false;
        if (!stored.exists)
            return Fail(error, ZEBSTORE_NOT_FOUND,
                        s.path + ": no " + std::string(entry.Name()) + " table " + std::to_string(id));
        Json::Value out(Json::arrayValue);
        for (int i = 0; i < stored.used; ++i) {
            Json::Value row;
            // A row the file lacks is "" here, which does not parse, so it is reported as damage
            // and not skipped. Skipping would shift the index of the rows after it.
            if (!ParseStrict(stored.rows[kCommitted][static_cast<size_t>(i)], row))
                return s.Damaged(error, "row " + std::to_string(i) + " of " + entry.Name() + " is not JSON");
            out.append(std::move(row));
        }
        rows.swap(out);
        return true;
    } catch (...) {
        return Fail(error, ZEBSTORE_NO_MEMORY, m_impl->path + ": out of memory");
    }
}

// ------------------------------------------------------------------ reset, profiles

namespace {

// New state of one table, to be written and then swapped into its attached table.
struct Change {
    const IZEBCatalogEntry* entry = nullptr;
    int id = 0, count = 0, used = 0, defused = 0;
    // `work` holds the copies that become the table's working rows; ApplyChanges fills it for
    // attached tables.
    std::unique_ptr<Records> committed, defaults, work;
    // Null when the table is stored but not attached. Such a change is written to the file, and
    // there is nothing to swap and nobody to tell.
    StoreTable* table = nullptr;
    std::vector<u8> marks;
    bool notify = false;
};

}  // namespace

// Writes every change in one transaction, then swaps them into the attached
// tables and tells their listeners.
static bool ApplyChanges(StoreState& s, std::vector<Change>& changes, ZEBStoreError* error);

// The transaction of ApplyChanges is never left open, whatever is thrown.
static bool ApplyChangesOrRollBack(StoreState& s, std::vector<Change>& changes, ZEBStoreError* error) {
    try {
        return ApplyChanges(s, changes, error);
    } catch (...) {
        s.Rollback();
        throw;
    }
}

static bool ApplyChanges(StoreState& s, std::vector<Change>& changes, ZEBStoreError* error) {
    if (!s.Begin(error)) return false;
    for (Change& c : changes) {
        // Any failure undoes the tables written before it as well, so a profile or a reset takes
        // effect as a whole or not at all.
        if (!s.WriteWhole(*c.entry, c.id, c.count, c.used, c.defused, c.committed->Data(), c.defaults->Data(), error)) {
            s.Rollback();
            return false;
        }
    }
    for (Change& c : changes) {
        if (c.table == nullptr) continue;
        // The marks and working copies are made before Commit, because they need memory and can
        // fail. After Commit the file has the new state, and what is left is to swap the prepared
        // rows in. The marks also need the old rows, which the swap takes away.
        c.notify = Marks(*c.table, *c.committed, c.used, c.marks);
        c.work.reset(new Records(*c.entry));
        for (size_t i = 0; i < c.committed->Size(); ++i) {
            if (c.work->AddCopy(c.committed->At(i)) == nullptr) {
                s.Rollback();
                return Fail(error, ZEBSTORE_NO_MEMORY, s.path + ": out of memory");
            }
        }
    }
    if (!s.Commit(error)) return false;
    for (Change& c : changes) {
        if (c.table == nullptr) continue;
        int used = c.used, committed = c.used;
        c.table->SwapRows(c.committed->Data(), c.work->Data(), c.defaults->Data(), c.count, &used, &committed);
        c.table->SetDefused(c.defused);
    }
    return true;
}

// Runs after the callers have left the lock, so a listener may call the store without holding up
// other threads. Changes to tables that are not attached, or whose rows came out equal, are passed
// over.
static void NotifyChanges(std::vector<Change>& changes) {
    for (Change& c : changes) {
        if (c.table == nullptr || !c.notify) continue;
        int result = 0;
        c.table->Notify(c.id, &result, c.marks.data());
    }
}

// Puts tables back to their stored defaults. A null `entry` stands for all types and a negative
// `id` for all IDs. The changes are collected first and applied in one transaction.
bool IZEBStore::Reset(const IZEBCatalogEntry* entry, int id, ZEBStoreError* error) {
    std::vector<Change> changes;
    try {
        CJXGuard guard(Lock());
        Impl& s = *m_impl;
        std::vector<ZEBStoreTableInfo> list;
        if (!s.ListTables(list, error)) return false;
        for (const ZEBStoreTableInfo& info : list) {
            if (entry != nullptr && info.type != entry->Name()) continue;
            if (id >= 0 && info.id != id) continue;
            const IZEBCatalogEntry* e = IZEBCatalog::Find(info.type.c_str());
            if (e == nullptr) return s.Damaged(error, "unknown record type \"" + info.type + "\"");
            Stored stored;
            if (!s.Load(info.type, info.id, stored, error)) return false;
            Change c;
            c.entry = e;
            c.id = info.id;
            c.count = stored.count;
            c.defused = stored.defused;
            // The number of used rows goes back too: a table with 6 rows used and 3 default ones
            // has 3 used afterwards. The total row count stays.
            c.used = stored.defused;
            c.defaults.reset(new Records(*e));
            c.committed.reset(new Records(*e));
            // ReadRows builds committed rows along with the defaults. They are of no use here and
            // are destroyed with this holder.
            Records ignored(*e);
            if (!ReadRows(*e, stored.count, &stored, nullptr, ignored, *c.defaults, s.path, error)) return false;
            for (size_t i = 0; i < c.defaults->Size(); ++i)
                if (c.committed->AddCopy(c.defaults->At(i)) == nullptr)
                    return Fail(error, ZEBSTORE_NO_MEMORY, s.path + ": out of memory");
            auto found = s.tables.find(Key{info.type, info.id});
            if (found != s.tables.end()) c.table = found->second.get();
            changes.push_back(std::move(c));
        }
        // Finding nothing is an error when a type was asked for. With a null entry, an empty
        // result is a success.
        if (changes.empty() && entry != nullptr)
            return Fail(error, ZEBSTORE_NOT_FOUND,
                        s.path + ": no " + std::string(entry->Name()) + " table" +
                            (id >= 0 ? " " + std::to_string(id) : std::string()) + " stored");
        if (!ApplyChangesOrRollBack(s, changes, error)) return false;
    } catch (...) {
        return Fail(error, ZEBSTORE_NO_MEMORY, m_impl->path + ": out of memory");
    }
    NotifyChanges(changes);
    return true;
}

bool IZEBStore::Export(Json::Value& profile, bool withDefaults, ZEBStoreError* error) {
    try {
        CJXGuard guard(Lock());
        Impl& s = *m_impl;
        std::vector<ZEBStoreTableInfo> list;
        if (!s.ListTables(list, error)) return false;
        Json::Value out(Json::objectValue);
        out["format"] = kProfileFormat;
        out["version"] = kProfileVersion;
        // `tables` refers to a member inside `out`, so `out` must not be replaced while the loop
        // appends to it.
        Json::Value& tables = out["tables"] = Json::Value(Json::arrayValue);
        for (const ZEBStoreTableInfo& info : list) {
            Stored stored;
            if (!s.Load(info.type, info.id, stored, error)) return false;
            Json::Value t(Json::objectValue);
            t["type"] = info.type;
            t["id"] = info.id;
            for (int kind : {kCommitted, kDefault}) {
                if (kind == kDefault && !withDefaults) continue;
                Json::Value rows(Json::arrayValue);
                // Each kind has its own number of rows in use. With used = 3, defused = 2 and
                // count = 8, "rows" gets three elements and "defaults" two. Import takes its
                // counts from these array lengths.
                const int n = kind == kCommitted ? stored.used : stored.defused;
                for (int i = 0; i < n; ++i) {
                    Json::Value row;
                    if (!ParseStrict(stored.rows[kind][static_cast<size_t>(i)], row))
                        return s.Damaged(error, "row " + std::to_string(i) + " of " + info.type + " is not JSON");
                    rows.append(std::move(row));
                }
                t[kind == kCommitted ? "rows" : "defaults"] = std::move(rows);
            }
            tables.append(std::move(t));
        }
        // The caller's value is replaced once all tables were read, so a failure never leaves half
        // a profile there.
        profile.swap(out);
        return true;
    } catch (...) {
        return Fail(error, ZEBSTORE_NO_MEMORY, m_impl->path + ": out of memory");
    }
}

// Whether the record's JSON form is an array rather than an object.
static bool RowIsArray(const IZEBCatalogEntry& entry) {
    Json::Value schema;
    if (!entry.Schema(schema)) return false;
    const Json::Value& type = schema["type"];
    // The schema's "type" may be a single name or a list of names, and in a list the first one
    // decides. Without a schema the row is taken for an object.
    return (type.isString() && type.asString() == "array") || (type.isArray() && type[0].asString() == "array");
}

// Reads a whole profile into changes, as a device reads it, findings appended.
static bool ReadProfileTables(StoreState& s, const Json::Value& profile, std::vector<Change>& changes,
                              Json::Value* findings, ZEBStoreError* error) {
    const std::string name = "profile";
    // These first tests concern the profile as a whole, so a failure returns at once without
    // findings. Faults inside a table are collected instead, so that one run names them all.
    if (!profile.isObject()) return Fail(error, ZEBSTORE_BAD_PROFILE, name + ": not a JSON object");
    if (!profile["format"].isString() || profile["format"].asString() != kProfileFormat)
        return Fail(error, ZEBSTORE_BAD_PROFILE, name + ": \"format\" is not \"" + kProfileFormat + "\"");
    if (!profile["version"].isIntegral() || profile["version"].asLargestInt() != kProfileVersion)
        return Fail(error, ZEBSTORE_BAD_PROFILE, name + ": unsupported \"version\" (this program reads version 1)");
    const Json::Value& tables = profile["tables"];
    if (!tables.isArray()) return Fail(error, ZEBSTORE_BAD_PROFILE, name + ": \"tables\" is not an array");
    std::set<Key> seen;
    std::string firstBad;
    for (Json::ArrayIndex k = 0; k < tables.size(); ++k) {
        const Json::Value& t = tables[k];
        const std::string pointer = "/tables/" + std::to_string(k);
        const std::string path = "tables[" + std::to_string(k) + "]";
        auto bad = [&](const std::string& p, const std::string& q, const std::string& message) {
            AddFinding(findings, p, q, "bad-table", message);
            // The first fault found becomes the error message at the end; the others are in the
            // findings alone.
            if (firstBad.empty()) firstBad = q + ": " + message;
        };
        if (!t.isObject()) {
            bad(pointer, path, "not an object");
            continue;
        }
        const IZEBCatalogEntry* entry = t["type"].isString() ? IZEBCatalog::Find(t["type"].asCString()) : nullptr;
        if (entry == nullptr) {
            bad(pointer + "/type", path + ".type", "unknown record type");
            continue;
        }
        const Json::Value& idValue = t["id"];
        // isIntegral also accepts a number written as 2.0, which is read as 2, while 2.5 is
        // refused. The range keeps the cast to int below exact.
        if (!idValue.isIntegral() || idValue.asLargestInt() < 0 || idValue.asLargestInt() > INT32_MAX) {
            bad(pointer + "/id", path + ".id", "not a table ID (a whole number from 0)");
            continue;
        }
        const int id = static_cast<int>(idValue.asLargestInt());
        // Two entries for one table would each produce a change, and the later would silently win,
        // so the second is refused.
        if (!seen.insert(Key{entry->Name(), id}).second) {
            bad(pointer, path, "the same table as before in the profile");
            continue;
        }
        const Json::Value& rows = t["rows"];
        const bool hasDefaults = t.isMember("defaults");
        const Json::Value& defaults = t["defaults"];
        bool shapeOk = true;
        const bool arrayForm = RowIsArray(*entry);
        // Both lists are gone through before the table is given up, so each misshapen row gets its
        // own finding. "rows" is required, while "defaults" may be absent.
        for (const char* member : {"rows", "defaults"}) {
            const Json::Value& list = t[member];
            if (std::string(member) == "defaults" && !hasDefaults) continue;
            if (!list.isArray()) {
                bad(pointer + "/" + member, path + "." + member, "not an array");
                shapeOk = false;
                continue;
            }
            for (Json::ArrayIndex r = 0; r < list.size(); ++r) {
                if (arrayForm ? !list[r].isArray() : !list[r].isObject()) {
                    bad(pointer + "/" + member + "/" + std::to_string(r),
                        path + "." + member + "[" + std::to_string(r) + "]",
                        arrayForm ? "not an array" : "not an object");
                    shapeOk = false;
                }
            }
        }
        if (!shapeOk) continue;

        // The table's size: as attached or stored, else as the profile has it.
        Change c;
        c.entry = entry;
        c.id = id;
        Stored stored;
        if (!s.Load(entry->Name(), id, stored, error)) return false;
        auto found = s.tables.find(Key{entry->Name(), id});
        if (found != s.tables.end()) c.table = found->second.get();
        // The profile cannot resize a stored table. For a new one the longer of the two lists sets
        // the size, with at least 1 row and at most ZEBSTORE_MAX_ROWS.
        if (stored.exists) {
            c.count = stored.count;
        } else {
            size_t n = rows.size();
            if (hasDefaults && defaults.size() > n) n = defaults.size();
            c.count = n == 0 ? 1 : (n > ZEBSTORE_MAX_ROWS ? ZEBSTORE_MAX_ROWS : static_cast<int>(n));
        }
        for (const char* member : {"rows", "defaults"}) {
            const Json::Value& list = t[member];
            // Starts at the first row that does not fit. For a table of 4 rows and a list of 6,
            // rows 4 and 5 are reported as ignored; that is a finding, not a reason to refuse the
            // profile.
            for (Json::ArrayIndex r = static_cast<Json::ArrayIndex>(c.count); list.isArray() && r < list.size(); ++r)
            {
                AddFinding(findings, pointer + "/" + member + "/" + std::to_string(r),
                           path + "." + member + "[" + std::to_string(r) + "]", "extra-element",
                           "beyond the table's " + std::to_string(c.count) + " rows, ignored");
                NameRow(findings, entry->Name(), id, static_cast<int>(r));
            }
        }
        // The length of "rows" sets how many rows are used, up to the table's size: 6 rows for a
        // table of 4 give 4, and 2 rows give 2.
        c.used = rows.size() < static_cast<Json::ArrayIndex>(c.count) ? static_cast<int>(rows.size()) : c.count;
        if (hasDefaults)
            c.defused =
                defaults.size() < static_cast<Json::ArrayIndex>(c.count) ? static_cast<int>(defaults.size()) : c.count;
        else
            c.defused = stored.exists ? stored.defused : c.used;

        // Default rows: the profile's, else those stored; committed rows: the
        // profile's read onto them, rows beyond the profile's as stored.
        Stored base = stored;
        // When the profile has defaults, the stored ones are all dropped. Default rows beyond the
        // profile's list then get reset values and not a mixture of old and new.
        if (hasDefaults) base.rows[kDefault].clear();
        for (Json::ArrayIndex r = 0; r < rows.size() && r < static_cast<Json::ArrayIndex>(c.count); ++r)
            if (r < base.rows[kCommitted].size()) base.rows[kCommitted][r].clear();
        c.committed.reset(new Records(*entry));
        c.defaults.reset(new Records(*entry));
        if (!ReadRows(*entry, c.count, &base, hasDefaults ? &defaults : nullptr, *c.committed, *c.defaults, s.path,
                      error))
            return false;
        for (Json::ArrayIndex r = 0; r < rows.size() && r < static_cast<Json::ArrayIndex>(c.count); ++r) {
            void* def = c.defaults->At(r);
            void* rec = c.committed->At(r);
            Json::Value scratch;
            Json::Value row = rows[r];
            // The record is first reset against its default and then the profile's row is read
            // onto it. Exchange takes the JSON by writable reference, so it is given a copy, and
            // rows[r] stays as written for the check below.
            if (!entry->Exchange(scratch, rec, 3, def) || !entry->Exchange(row, rec, 1, def))
                return Fail(error, ZEBSTORE_NO_MEMORY, s.path + ": out of memory reading " + path);
            std::vector<zebcheck::Finding> found;
            std::string why;
            zebcheck::Options options;
            options.emptyTextReverts = false;  // the store keeps an emptied text
            // The check collects findings about the row's contents and does not stop the import. A
            // false result means that the check itself could not be done.
            if (!zebcheck::CheckRecord(*entry, rows[r], found, &why, options))
                return Fail(error, ZEBSTORE_NO_MEMORY, s.path + ": out of memory reading " + path);
            for (const zebcheck::Finding& f : found) {
                if (findings == nullptr) break;
                Json::Value v = zebcheck::ToJson(f);
                const std::string rp = pointer + "/rows/" + std::to_string(r);
                const std::string rq = path + ".rows[" + std::to_string(r) + "]";
                // A finding's place within the record is put behind the row's place: pointer "/x"
                // in row 2 of table 0 becomes "/tables/0/rows/2/x". In the path, an index such as
                // "[1]" is attached directly and a name with a dot, giving "tables[0].rows[2][1]"
                // or "tables[0].rows[2].x".
                v["pointer"] = rp + f.pointer;
                v["path"] = f.path.empty() ? rq : (f.path[0] == '[' ? rq + f.path : rq + "." + f.path);
                findings->append(v);
                NameRow(findings, entry->Name(), id, static_cast<int>(r));
            }
        }
        changes.push_back(std::move(c));
    }
    // `changes` may already hold the tables that were in order, so a caller must not apply it when
    // this returns false.
    if (!firstBad.empty()) return Fail(error, ZEBSTORE_BAD_PROFILE, name + ": " + firstBad);
    return true;
}

bool IZEBStore::Import(const Json::Value& profile, Json::Value* findings, ZEBStoreError* error) {
    std::vector<Change> changes;
    try {
        CJXGuard guard(Lock());
        // Findings go to a local list first and are handed over even when reading failed, because
        // that is when the caller needs them most.
        Json::Value found(Json::arrayValue);
        const bool read = ReadProfileTables(*m_impl, profile, changes, &found, error);
        if (findings != nullptr) {
            // Findings are added to what an array already has; a value of any other kind is
            // replaced by an array.
            if (!findings->isArray()) *findings = Json::Value(Json::arrayValue);
            for (const Json::Value& f : found) findings->append(f);
        }
        // Reading finishes for the whole profile before the first write, so a fault in the last
        // table keeps the earlier ones from being applied too.
        if (!read || !ApplyChangesOrRollBack(*m_impl, changes, error)) {
            if (error != nullptr) error->message += "; nothing was applied";
            return false;
        }
    } catch (...) {
        return Fail(error, ZEBSTORE_NO_MEMORY, m_impl->path + ": out of memory");
    }
    NotifyChanges(changes);
    return true;
}

// The same reading as Import with the changes thrown away, so it accepts what Import would read.
// It looks at stored sizes and defaults, and the answer therefore depends on this store and not on
// the profile alone.
bool IZEBStore::CheckProfile(const Json::Value& profile, Json::Value* findings, ZEBStoreError* error) {
    try {
        CJXGuard guard(Lock());
        std::vector<Change> changes;
        Json::Value found(Json::arrayValue);
        const bool read = ReadProfileTables(*m_impl, profile, changes, &found, error);
        if (findings != nullptr) {
            if (!findings->isArray()) *findings = Json::Value(Json::arrayValue);
            for (const Json::Value& f : found) findings->append(f);
        }
        return read;
    } catch (...) {
        return Fail(error, ZEBSTORE_NO_MEMORY, m_impl->path + ": out of memory");
    }
}

// Goes further than the checks on opening: it runs the full integrity_check, then reads each row
// into a record and writes it again. Problems are collected so that one call names many, while
// want of memory or a failed read ends it with an error.
bool IZEBStore::Verify(std::vector<std::string>* problems, ZEBStoreError* error) {
    try {
        CJXGuard guard(Lock());
        Impl& s = *m_impl;
        std::vector<std::string> found;
        {
            Stmt check(s.db, "PRAGMA integrity_check");
            int rc;
            while ((rc = check.Step()) == SQLITE_ROW) {
                const std::string line = check.Text(0);
                if (line != "ok") found.push_back(line);
            }
            if (rc != SQLITE_DONE) {
                // Damage that stops the check is itself a result and joins the list. Any other
                // failure says nothing about the file and is returned as an error.
                if ((rc & 0xff) != SQLITE_CORRUPT && (rc & 0xff) != SQLITE_NOTADB)
                    return s.Sql(error, "cannot check", rc);
                found.push_back(sqlite3_errmsg(s.db));
            }
        }
        std::vector<ZEBStoreTableInfo> list;
        // With damaged pages the table list is not read and stays empty, so the row checks below
        // are skipped and the page faults alone are reported.
        if (found.empty() && !s.ListTables(list, error)) return false;
        for (const ZEBStoreTableInfo& info : list) {
            const std::string name = info.type + " table " + std::to_string(info.id);
            const IZEBCatalogEntry* entry = IZEBCatalog::Find(info.type.c_str());
            if (entry == nullptr) {
                found.push_back(name + ": unknown record type");
                continue;
            }
            Stored stored;
            ZEBStoreError why;
            if (!s.Load(info.type, info.id, stored, &why)) {
                // `why` is separate from `error`, so that damage in one table is noted and the
                // next one still gets checked.
                if (why.code != ZEBSTORE_DAMAGED) return Fail(error, why.code, why.message);
                // The message begins with the path and ": ", which is why 2 is added: for "a.db"
                // six characters are cut and "damaged: ..." is left. The path is put back once, in
                // the final error.
                found.push_back(why.message.substr(s.path.size() + 2));
                continue;
            }
            // Every row read as a device reads it and written again gives its text back.
            Records defaults(*entry);
            // Defaults come first, since each committed row has to be read and written against its
            // own default.
            for (int kind : {kDefault, kCommitted}) {
                for (int i = 0; i < stored.count; ++i) {
                    const std::string& text = stored.rows[kind][static_cast<size_t>(i)];
                    const std::string where =
                        name + ": " + (kind == kDefault ? "default row " : "row ") + std::to_string(i);
                    if (text.empty()) {
                        found.push_back(where + " is missing");
                        if (kind == kDefault) defaults.Add(nullptr);
                        continue;
                    }
                    Json::Value json;
                    if (!ParseStrict(text, json) || !(json.isObject() || json.isArray())) {
                        found.push_back(where + " is not a JSON object or array");
                        if (kind == kDefault) defaults.Add(nullptr);
                        continue;
                    }
                    const void* def = kind == kDefault ? nullptr : defaults.At(static_cast<size_t>(i));
                    Records one(*entry);
                    void* rec = one.Add(def);
                    Json::Value again;
                    if (rec == nullptr || !entry->Exchange(json, rec, 1, def) || !Lossless(*entry, again, rec, def))
                        return Fail(error, ZEBSTORE_NO_MEMORY, s.path + ": out of memory");
                    // The comparison is by bytes, so it also catches a text that parses well but
                    // holds members or a form that the record does not give back.
                    if (CompactText(again) != text) found.push_back(where + " does not read back unchanged");
                    if (kind == kDefault && defaults.AddCopy(rec) == nullptr)
                        return Fail(error, ZEBSTORE_NO_MEMORY, s.path + ": out of memory");
                }
            }
        }
        const bool sound = found.empty();
        // New problems are added behind those already in the caller's list; the result depends on
        // what this call found.
        if (problems != nullptr) problems->insert(problems->end(), found.begin(), found.end());
        if (!sound) Fail(error, ZEBSTORE_DAMAGED, s.path + ": damaged: " + found.front());
        return sound;
    } catch (...) {
        return Fail(error, ZEBSTORE_NO_MEMORY, m_impl->path + ": out of memory");
    }
}
