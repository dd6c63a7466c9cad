// SPDX-License-Identifier: MIT
// New store files made whole: built under a temporary name in one
// transaction, synced, put in place, the folder synced. Recovery: what
// verifies in a damaged file kept, the rest rebuilt, the new file swapped in
// the same way and the old one kept aside. Salvage: a damaged file read
// without changing it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>

#include "store/store_impl.h"

using namespace zebstore;

namespace {

// Suffixes of the files that can stand beside a store. SwapIn moves each of them with the old
// file, AsideName wants all of them free, and Recover takes any one of them as a sign of an old
// store even when the main file is gone.
const char* const kSides[] = {"-wal", "-journal", "-shm", "-walmark"};

// The temporary file lies in the store's own folder because link and rename work only within one
// file system. The name is fixed, "a.db" giving "a.db.new", so a leftover is found by the next
// building, and two buildings of one path must not overlap.
std::string TempOf(const std::string& path) { return path + ".new"; }

// Results are ignored because most of these names are usually absent. The empty suffix stands for
// the temporary file itself.
void RemoveTemp(const FileOps& ops, const std::string& temp) {
    for (const char* side : {"", "-journal", "-wal"}) ops.unlink((temp + side).c_str(), nullptr);
}

// Takes the error number as an argument instead of reading errno, so calls made in between cannot
// change what is reported.
bool OsFail(ZEBStoreError* error, const std::string& path, const std::string& what, int err) {
    return Fail(error, ZEBSTORE_IO, path + ": " + what + ": " + Errno(err));
}

// Runs twice in a building, so it makes its own statement instead of taking one from s.Prepared as
// commit.cpp does.
bool PutMeta(StoreState& s, const char* key, int64_t value, ZEBStoreError* error) {
    Stmt put(s.db, "INSERT OR REPLACE INTO meta(key, value, checksum) VALUES(?, ?, ?)");
    put.Bind(1, std::string(key)).Bind(2, value).Bind(3, MetaSum(key, value));
    const int rc = put.Step();
    return rc == SQLITE_DONE || s.Sql(error, "cannot create", rc);
}

// Opens a new file at `temp` and begins the one transaction of its
// building, the schema and the store's identity in it. `s.path` stays the
// store's own name, for the messages.
bool BeginBuild(StoreState& s, const std::string& temp, const IZEBStore::Options& options, const FileOps& ops,
                ZEBStoreError* error) {
    RemoveTemp(ops, temp);  // the leftover of a building that did not finish
    s.vfs = options.vfs;
    // Made here, 0600 whatever the umask; SQLite gives its log the same mode.
    if (!CreatePrivateFile(temp)) return Fail(error, ZEBSTORE_IO, s.path + ": cannot create: " + Errno(errno));
    // The file exists but is empty, which SQLite accepts as a new database. NOMUTEX leaves out the
    // connection's own locking, so two threads must never use it at once.
    int rc = sqlite3_open_v2(temp.c_str(), &s.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             options.vfs.empty() ? nullptr : options.vfs.c_str());
    if (rc != SQLITE_OK) return s.Sql(error, "cannot create", rc);
    // Result codes now carry their detail above the low byte: a failed sync is 1034
    // (SQLITE_IOERR_FSYNC), and 1034 & 0xff gives back 10, SQLITE_IOERR. Comparisons with primary
    // codes need that mask, as in CheckIdentity.
    sqlite3_extended_result_codes(s.db, 1);
    // Nothing of the file counts until it is complete and in place: its
    // rollback journal can stay in memory.
    const std::string script = std::string(
                                   "PRAGMA locking_mode=EXCLUSIVE; PRAGMA journal_mode=MEMORY; PRAGMA synchronous=FULL;"
                                   "BEGIN IMMEDIATE;") +
                               kSchema + "PRAGMA application_id=" + std::to_string(kApplicationId) +
                               "; PRAGMA user_version=" + std::to_string(kFormatVersion) + ";";
    // The journal mode and synchronous setting have to come before BEGIN, since SQLite does not
    // change them inside a transaction. The script leaves the transaction open: schema,
    // application ID and format version become part of the file only with the COMMIT in EndBuild.
    rc = zebstore::Exec(s.db, script.c_str());
    if (rc != SQLITE_OK) return s.Sql(error, "cannot create", rc);
    s.meta.present = true;
    s.meta.store = NewStoreId();
    // A new store starts at generation 1. The building counts as that one generation however much
    // is imported, and the first ordinary transaction afterwards writes 2.
    s.meta.generation = 1;
    if (!PutMeta(s, "store", s.meta.store, error) || !PutMeta(s, "generation", s.meta.generation, error))
        return false;
    // From here StoreState::Begin and Commit return true without touching the database, so
    // whatever Import, Attach or WriteKept write joins the one open transaction. It is set last,
    // once that transaction and the identity are in place.
    s.building = true;
    return true;
}

// Commits the building, turns the file to WAL, closes and syncs it.
bool EndBuild(StoreState& s, const std::string& temp, const FileOps& ops, ZEBStoreError* error) {
    s.building = false;
    // While building, Rollback cannot undo only its own part, so it just sets this flag. One
    // failed write therefore spoils the whole file, and the COMMIT below is never reached.
    if (s.buildFailed) return Fail(error, ZEBSTORE_IO, s.path + ": cannot create: a write failed");
    // Statements must be finalized before the close below. With one still open, sqlite3_close_v2
    // returns SQLITE_OK yet keeps the connection alive, and the log would not be written back
    // before the sync.
    s.tables.clear();
    s.prepared.clear();
    int rc = zebstore::Exec(s.db, "COMMIT");
    if (rc != SQLITE_OK) return s.Sql(error, "cannot create", rc);
    {
        Stmt mode(s.db, "PRAGMA journal_mode=WAL");
        rc = mode.Step();
        if (rc != SQLITE_ROW) return s.Sql(error, "cannot create", rc);
        if (mode.Text(0) != "wal") return Fail(error, ZEBSTORE_IO, s.path + ": cannot set the journal mode to WAL");
    }
    rc = sqlite3_close_v2(s.db);
    // Cleared whatever the result, so that nobody closes or uses the handle again. That is also
    // why the message below is made without a connection.
    s.db = nullptr;
    if (rc != SQLITE_OK) return zebstore::SqlFail(error, s.path, "cannot create", nullptr, rc);
    // Closing checkpoints the log into the file and removes it.
    if (Exists(temp + "-wal")) return Fail(error, ZEBSTORE_IO, s.path + ": cannot create: the log was not written back");
    // The sync comes after the close so that it also covers the pages the closing checkpoint
    // wrote. Only a file that got this far may be given the store's name.
    const int err = ops.fsyncPath(temp.c_str(), nullptr);
    if (err != 0) return OsFail(error, s.path, "cannot sync " + temp, err);
    return true;
}

// Puts a complete new file in place where there is none.
bool PlaceNew(const FileOps& ops, const std::string& temp, const std::string& path, ZEBStoreError* error) {
    // A link is used because it fails with EEXIST when the path is taken, where a rename would
    // silently replace the file there. For a moment the new file has both names.
    int err = ops.link(temp.c_str(), path.c_str());
    if (err != 0) {
        return err == EEXIST ? Fail(error, ZEBSTORE_EXISTS, path + ": exists already")
                             : OsFail(error, path, "cannot create", err);
    }
    ops.unlink(temp.c_str(), nullptr);  // a leftover name is removed by the next building
    // Syncing the file made its content durable, but not its name. The name is an entry in the
    // folder, so the folder needs a sync of its own.
    err = ops.syncDir(DirOf(path).c_str(), nullptr);
    if (err != 0) {
        // Not known durable: not made.
        ops.unlink(path.c_str(), nullptr);
        return OsFail(error, path, "cannot sync its folder", err);
    }
    return true;
}

// A name "PATH.damaged-STAMP[-N]" free for the file and each side file.
std::string AsideName(const std::string& path) {
    // One stamp serves all tries, and the number is added only on a clash: first
    // "a.db.damaged-STAMP", then "a.db.damaged-STAMP-1", up to "-999".
    const std::string stamp = StampNow();
    for (int n = 0; n < 1000; ++n) {
        std::string candidate = path + ".damaged-" + stamp + (n ? "-" + std::to_string(n) : "");
        bool free = !Exists(candidate);
        // A name counts as free only when all five files could take it. Otherwise a link in SwapIn
        // would fail halfway, with some files moved already.
        for (const char* side : kSides) free = free && !Exists(candidate + side);
        if (free) return candidate;
    }
    // An empty name means that all 1000 candidates were taken. Recover turns it into an error
    // before anything is moved.
    return "";
}

// Moves the old file's side files aside, gives the old file its aside name
// too, then renames the new file over the path and syncs the folder: at
// every moment the path names the old file or the complete new one.
bool SwapIn(const FileOps& ops, const std::string& temp, const std::string& path, const std::string& aside,
            bool& moved, ZEBStoreError* error) {
    moved = false;
    // Side files go first, before the new file has the path. An old log left there would stand
    // beside the new file as if it were its own.
    for (const char* side : kSides) {
        const std::string from = path + side;
        if (!Exists(from)) continue;
        // Link and then unlink, not rename, so that a file that already has the aside name makes
        // this fail instead of being overwritten.
        int err = ops.link(from.c_str(), (aside + side).c_str());
        if (err == 0) err = ops.unlink(from.c_str(), nullptr);
        if (err != 0) return OsFail(error, path, "cannot move " + from + " aside", err);
        moved = true;
    }
    if (Exists(path)) {
        // The old file keeps its own name as well as the aside one, so the path is never without a
        // file.
        const int err = ops.link(path.c_str(), aside.c_str());
        if (err != 0) return OsFail(error, path, "cannot keep the old file as " + aside, err);
        moved = true;
    }
    // The rename replaces the path in one step. It takes only this name from the old file, whose
    // content lives on under the aside name.
    int err = ops.rename(temp.c_str(), path.c_str());
    if (err != 0) return OsFail(error, path, "cannot put the rebuilt store in place", err);
    err = ops.syncDir(DirOf(path).c_str(), nullptr);
    if (err != 0) return OsFail(error, path, "cannot sync its folder", err);
    return true;
}

// ------------------------------------------------------------------ salvage

struct Kept {
    // Type, ID and row counts as ListTables gave them. Type and ID are the key by which Recover
    // matches a kept table with those of the profile.
    ZEBStoreTableInfo info;
    // What CheckTable read: rows[kind][i] is the JSON text of row i, and the counts are those that
    // go back into the header.
    Stored stored;
};

void AddLost(Json::Value* findings, const std::string& kind, const std::string& path, const std::string& message,
             const std::string& type = "", int id = -1) {
    // Findings are optional. The members "type" and "id" are set only when one particular table is
    // meant, and Recover relies on their presence to pick the findings it completes with how the
    // table was rebuilt.
    if (findings == nullptr) return;
    Json::Value f(Json::objectValue);
    f["kind"] = kind;
    f["path"] = path;
    f["pointer"] = "";
    f["message"] = message;
    if (!type.empty()) {
        f["type"] = type;
        f["id"] = id;
    }
    findings->append(f);
}

// Opens a store that may be damaged for reading only: with its log when the
// log checks out and belongs to the file, else the main file alone.
bool OpenForSalvage(StoreState& r, const IZEBStore::Options& options, Json::Value* findings, ZEBStoreError* error) {
    const std::string& path = r.path;
    r.vfs = options.vfs;
    ZEBStoreError why;
    // A log that fails the check does not end the salvage; it only becomes a finding. A log with
    // nothing to replay is not a fault, and the main file alone is then enough.
    bool withLog = r.CheckLog(&why) && r.logReplays;
    if (!why.message.empty())
        AddLost(findings, "lost-log", path + "-wal", why.message.substr(path.size() + 2) + "; its commits are left out");
    const bool walBefore = Exists(path + "-wal");
    const char* vfs = options.vfs.empty() ? nullptr : options.vfs.c_str();
    if (withLog) {
        int rc = sqlite3_open_v2(path.c_str(), &r.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, vfs);
        if (rc == SQLITE_OK) {
            // Without this, closing the connection would write the log's pages into the damaged
            // file and delete the log, while salvage has to leave both as they are.
            sqlite3_db_config(r.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            sqlite3_extended_result_codes(r.db, 1);
            // Exclusive locking set before the first read makes SQLite keep the log's index in its
            // own memory, so no "-shm" file is created. query_only makes any statement that would
            // write fail.
            rc = zebstore::Exec(r.db, "PRAGMA locking_mode=EXCLUSIVE; PRAGMA query_only=ON;");
        }
        ZEBStoreError identity;
        // Here the log is already applied to what is read, so its identity can be compared with
        // that of the main file. On failure the connection is dropped and the branch below reads
        // the main file alone. The reason goes into the findings, not into the caller's error.
        if (rc != SQLITE_OK || !r.CheckIdentity(&identity)) {
            if (!identity.message.empty())
                AddLost(findings, "lost-log", path + "-wal",
                        identity.message.substr(path.size() + 2) + "; its commits are left out");
            sqlite3_close_v2(r.db);
            r.db = nullptr;
            withLog = false;
        }
        struct stat st;
        if (!walBefore && ::stat((path + "-wal").c_str(), &st) == 0 && st.st_size == 0)
            ::unlink((path + "-wal").c_str());
    }
    if (!withLog) {
        std::string uri = path[0] == '/' ? "file://" : "file:";
        for (char c : path) {
            static const char hex[] = "0123456789abcdef";
            if (c == '%' || c == '?' || c == '#') {
                uri += '%';
                uri += hex[(static_cast<unsigned char>(c) >> 4) & 15];
                uri += hex[static_cast<unsigned char>(c) & 15];
            } else {
                uri += c;
            }
        }
        // With immutable=1 SQLite takes no locks and ignores any log or journal, so a file in WAL
        // mode can be read without creating files beside it. It also expects that nobody changes
        // the file meanwhile, and the callers hold the store's lock for that.
        uri += "?immutable=1";
        const int rc =
            sqlite3_open_v2(uri.c_str(), &r.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, vfs);
        if (rc != SQLITE_OK) return r.Sql(error, "cannot read", rc);
        sqlite3_extended_result_codes(r.db, 1);
    }
    return true;
}

// Every table of the damaged file whose rows all verify; a finding for each
// one that does not. False only when the check itself failed (memory, I/O).
bool SalvageTables(StoreState& r, std::vector<Kept>& kept, std::set<Key>& lost, Json::Value* findings,
                   ZEBStoreError* error) {
    std::vector<ZEBStoreTableInfo> list;
    ZEBStoreError why;
    // An unreadable list is a result, not a failure: the method returns true with nothing kept,
    // and the finding names no table.
    if (!r.ListTables(list, &why)) {
        AddLost(findings, "lost-table", r.path,
                "the list of tables cannot be read (" + why.message.substr(r.path.size() + 2) + "); nothing is kept");
        return true;
    }
    for (const ZEBStoreTableInfo& info : list) {
        Kept k;
        k.info = info;
        std::vector<std::string> problems;
        // Two outcomes are kept apart: false means that the check could not be carried out and
        // ends the salvage, while entries in problems mean that it ran and this table is damaged.
        if (!CheckTable(r, info, k.stored, problems, error)) return false;
        // A table is kept whole or not at all; one bad row loses the others with it, so a kept
        // table never mixes old rows with rebuilt ones.
        if (problems.empty()) {
            kept.push_back(std::move(k));
            continue;
        }
        lost.insert(Key{info.type, info.id});
        std::string message = "damaged (";
        for (size_t i = 0; i < problems.size(); ++i) message += (i ? "; " : "") + problems[i];
        message += "): its " + std::to_string(info.used) + " rows are lost";
        AddLost(findings, "lost-table", info.type + " table " + std::to_string(info.id), message, info.type, info.id);
    }
    return true;
}

// Writes a kept table's header and rows as they were stored.
bool WriteKept(StoreState& s, const Kept& k, ZEBStoreError* error) {
    const Stored& st = k.stored;
    // Needs a store between BeginBuild and EndBuild, as the header and all rows go into that open
    // transaction.
    if (!s.WriteHeader(k.info.type, k.info.id, st.count, st.used, st.defused, error)) return false;
    Stmt put(s.db, "INSERT INTO rows(type, id, kind, row, json, checksum) VALUES(?, ?, ?, ?, ?, ?)");
    for (int kind : {kCommitted, kDefault}) {
        for (size_t i = 0; i < st.rows[kind].size(); ++i) {
            const std::string& text = st.rows[kind][i];
            // Empty text marks a row that was not stored. It is skipped but still counts, so row
            // numbers stay as they were: of the texts "1", "" and "3", rows 0 and 2 are written.
            if (text.empty()) continue;
            const int64_t row = static_cast<int64_t>(i);
            // SQLite refuses new bindings on a statement that has been stepped and not reset. On
            // the first round the reset has nothing to do.
            put.Reset();
            put.Bind(1, k.info.type)
                .Bind(2, k.info.id)
                .Bind(3, kind)
                .Bind(4, row)
                .Bind(5, text)
                .Bind(6, RowSum(k.info.type, k.info.id, kind, row, text));
            const int rc = put.Step();
            if (rc != SQLITE_DONE) return s.Sql(error, "cannot write " + k.info.type, rc);
        }
    }
    return true;
}

}  // namespace

namespace zebstore {

// Makes a store with the schema and identity but no tables. It takes no lock itself, so the caller
// must see to it that nobody else builds at the same path. The inner block ends the StoreState
// before the file is placed or removed.
bool CreateFile(const std::string& path, const IZEBStore::Options& options, ZEBStoreError* error) {
    const FileOps ops = OpsFor(options.vfs);
    const std::string temp = TempOf(path);
    bool ok;
    {
        StoreState s;
        s.path = path;
        ok = BeginBuild(s, temp, options, ops, error) && EndBuild(s, temp, ops, error);
    }
    ok = ok && PlaceNew(ops, temp, path, error);
    if (!ok) RemoveTemp(ops, temp);
    return ok;
}

}  // namespace zebstore

bool IZEBStore::Create(const std::string& path, const Options& options, const Setup& setup, Json::Value* findings,
                       ZEBStoreError* error) {
    try {
        if (path.empty() || path == ":memory:") return Fail(error, ZEBSTORE_BAD_ARGUMENT, "a new store needs a file");
        if (!options.vfs.empty() && sqlite3_vfs_find(options.vfs.c_str()) == nullptr)
            return Fail(error, ZEBSTORE_BAD_ARGUMENT, path + ": no SQLite VFS named \"" + options.vfs + "\"");
        if (setup.profile != nullptr) {
            // The profile is first tried against an empty store in memory, so a bad one is refused
            // before any file is created or locked.
            std::unique_ptr<IZEBStore> scratch = Open(":memory:", Options(), error);
            if (!scratch || !scratch->CheckProfile(*setup.profile, nullptr, error)) return false;
        }
        int lockFd = -1;
        if (!TakeLock(path, lockFd, Waiting(options), error)) return false;
        // Closes the lock's descriptor on every way out, exceptions included. It is declared
        // before the store, so it is destroyed after it, and the building, placing and cleaning up
        // all happen under the lock.
        struct Unlock {
            int fd;
            ~Unlock() { ::close(fd); }
        } unlock{lockFd};
        // Asked only once the lock is held, since another program may have created the store
        // during the wait. Should a file still appear later, the link in PlaceNew refuses to
        // replace it.
        if (Exists(path)) return Fail(error, ZEBSTORE_EXISTS, path + ": exists already");
        // A log or journal without its main file may hold the last of a lost store's data, and
        // SQLite could apply it to a new file of the same name. So nothing is created beside it.
        for (const char* side : {"-wal", "-journal"})
            if (Exists(path + side))
                return Fail(error, ZEBSTORE_DAMAGED, path + ": damaged: the file is missing but " + path + side + " exists");
        const FileOps ops = OpsFor(options.vfs);
        const std::string temp = TempOf(path);
        bool ok;
        {
            std::unique_ptr<Impl> impl(new Impl);
            impl->path = path;
            ok = BeginBuild(*impl, temp, options, ops, error);
            // The store takes over the Impl even when BeginBuild failed, so that one owner cleans
            // up in both cases. That is why ok is tested again before each later step.
            std::unique_ptr<IZEBStore> store(new IZEBStore(impl.release()));
            Json::Value found(Json::arrayValue);
            if (ok && setup.profile != nullptr) ok = store->Import(*setup.profile, &found, error);
            // Tables are attached after the import, while the building is still open, so their
            // first rows are in the file when it gets its name.
            for (const auto& t : setup.tables) {
                if (!ok) break;
                ok = t.first != nullptr && store->Attach(*t.first, t.second, 0, nullptr, error) != nullptr;
            }
            ok = ok && EndBuild(*store->m_impl, temp, ops, error);
            if (ok && findings != nullptr) {
                if (!findings->isArray()) *findings = Json::Value(Json::arrayValue);
                for (const Json::Value& f : found) findings->append(f);
            }
        }
        ok = ok && PlaceNew(ops, temp, path, error);
        if (!ok) RemoveTemp(ops, temp);
        return ok;
    } catch (...) {
        return Fail(error, ZEBSTORE_NO_MEMORY, path + ": out of memory");
    }
}

bool IZEBStore::Salvage(const std::string& path, const Options& options, Json::Value& profile, bool withDefaults,
                        Json::Value* findings, ZEBStoreError* error) {
    try {
        if (path.empty() || path == ":memory:") return Fail(error, ZEBSTORE_BAD_ARGUMENT, "salvage needs a store file");
        if (!Exists(path)) return Fail(error, ZEBSTORE_NOT_FOUND, path + ": no such store");
        Impl r;
        r.path = path;
        if (!TakeLock(path, r.lockFd, Waiting(options), error)) return false;
        bool notDatabase = false;
        const std::string fault = HeaderFault(path, &notDatabase);
        // Only a file that is no database at all stops here. Other header faults are passed over,
        // because single tables may still verify.
        if (notDatabase) return Fail(error, ZEBSTORE_NOT_DATABASE, path + ": " + fault);
        // Findings are collected apart and appended near the end, so a salvage that fails leaves
        // the caller's list as it was.
        Json::Value found(Json::arrayValue);
        if (!OpenForSalvage(r, options, &found, error)) return false;
        std::vector<Kept> kept;
        std::set<Key> lost;
        if (!SalvageTables(r, kept, lost, &found, error)) return false;
        Json::Value out(Json::objectValue);
        out["format"] = kProfileFormat;
        out["version"] = kProfileVersion;
        Json::Value& tables = out["tables"] = Json::Value(Json::arrayValue);
        for (const Kept& k : kept) {
            Json::Value t(Json::objectValue);
            t["type"] = k.info.type;
            t["id"] = k.info.id;
            for (int kind : {kCommitted, kDefault}) {
                if (kind == kDefault && !withDefaults) continue;
                Json::Value rows(Json::arrayValue);
                // The two kinds have separate counts: "used" for the committed rows and "defused"
                // for the defaults.
                const int n = kind == kCommitted ? k.stored.used : k.stored.defused;
                for (int i = 0; i < n; ++i) {
                    Json::Value row;
                    ParseStrict(k.stored.rows[kind][static_cast<size_t>(i)], row);  // verified already
                    rows.append(std::move(row));
                }
                t[kind == kCommitted ? "rows" : "defaults"] = std::move(rows);
            }
            tables.append(std::move(t));
        }
        if (findings != nullptr) {
            if (!findings->isArray()) *findings = Json::Value(Json::arrayValue);
            for (const Json::Value& f : found) findings->append(f);
        }
        // The caller's profile is replaced only now, when the new one is complete; on any failure
        // before this it keeps its old value.
        profile.swap(out);
        return true;
    } catch (...) {
        return Fail(error, ZEBSTORE_NO_MEMORY, path + ": out of memory");
    }
}

std::unique_ptr<IZEBStore> IZEBStore::Recover(const std::string& path, const Options& options,
                                              const Json::Value* profile, std::string* movedTo, Json::Value* findings,
                                              ZEBStoreError* error, bool* wasSound) {
    try {
        // Both results are set before anything can return, so the caller never reads a leftover of
        // an earlier call.
        if (movedTo != nullptr) movedTo->clear();
        if (wasSound != nullptr) *wasSound = false;
        if (path.empty() || path == ":memory:") {
            Fail(error, ZEBSTORE_BAD_ARGUMENT, "recovery needs a store file");
            return nullptr;
        }
        // The profile is read first: a bad one leaves the damaged file where it is.
        if (profile != nullptr) {
            std::unique_ptr<IZEBStore> scratch = Open(":memory:", Options(), error);
            if (!scratch || !scratch->CheckProfile(*profile, nullptr, error)) return nullptr;
        }
        // When the main file is missing there is nothing to open or verify, and the store is
        // rebuilt from the profile or left without tables. The store opened here is gone at the
        // end of this block, before the lock is taken and the files are moved.
        if (Exists(path)) {
            // A store that opens and verifies needs no recovery.
            Options existing = options;
            existing.create = false;
            existing.mustCreate = false;
            ZEBStoreError why;
            std::unique_ptr<IZEBStore> store = Open(path, existing, &why);
            // Being in use or short of memory says nothing about the state of the file, so
            // recovery stops. After any other failure to open, it goes on to salvage.
            if (!store && (why.code == ZEBSTORE_IN_USE || why.code == ZEBSTORE_NO_MEMORY)) {
                Fail(error, why.code, why.message);
                return nullptr;
            }
            if (store && store->Verify(nullptr, &why)) {
                if (wasSound != nullptr) *wasSound = true;
                return store;
            }
            // The store opened but could not be verified for a reason other than damage, such as a
            // read error. Rebuilding then could throw away rows that are sound.
            if (store && why.code != ZEBSTORE_DAMAGED) {
                Fail(error, why.code, why.message);
                return nullptr;
            }
        }

        const FileOps ops = OpsFor(options.vfs);
        const std::string temp = TempOf(path);
        std::string aside;
        bool ok = true;
        bool moved = false;
        {
            int lockFd = -1;
            if (!TakeLock(path, lockFd, Waiting(options), error)) return nullptr;
            struct Unlock {
                int fd;
                ~Unlock() { ::close(fd); }
            } unlock{lockFd};

            // What the old file still holds that verifies.
            Json::Value found(Json::arrayValue);
            std::vector<Kept> kept;
            std::set<Key> lost;
            bool any = Exists(path);
            // A lone side file counts too: it must be moved aside, or the new store would start
            // with a foreign file beside it.
            for (const char* side : kSides) any = any || Exists(path + side);
            if (Exists(path)) {
                // This reader lives only in this block, so its connection to the damaged file is
                // closed before the new file is built.
                Impl r;
                r.path = path;
                bool notDatabase = false;
                const std::string fault = HeaderFault(path, &notDatabase);
                ZEBStoreError why;
                if (notDatabase || !OpenForSalvage(r, options, &found, &why) ||
                    !SalvageTables(r, kept, lost, &found, &why)) {
                    // Only a lack of memory ends the recovery here, since a later try may read
                    // more. Any other reason means that the file yields nothing.
                    if (why.code == ZEBSTORE_NO_MEMORY) {
                        Fail(error, why.code, why.message);
                        return nullptr;
                    }
                    // SalvageTables may have kept some tables before it failed. They are dropped
                    // so that the finding "every table is rebuilt" holds.
                    kept.clear();
                    AddLost(&found, "lost-table", path,
                            "nothing can be read (" +
                                (notDatabase ? fault
                                             : why.message.size() > path.size() + 2 ? why.message.substr(path.size() + 2)
                                                                                    : why.message) +
                                "); every table is rebuilt");
                }
            }

            // The new store: the kept tables as they were, then the tables of
            // the profile that were not kept.
            std::unique_ptr<Impl> impl(new Impl);
            impl->path = path;
            ok = BeginBuild(*impl, temp, options, ops, error);
            std::unique_ptr<IZEBStore> store(new IZEBStore(impl.release()));
            for (const Kept& k : kept) {
                if (!ok) break;
                ok = WriteKept(*store->m_impl, k, error);
            }
            if (ok && profile != nullptr) {
                Json::Value rest = *profile;
                Json::Value tables(Json::arrayValue);
                // Tables already kept are left out of the import, so the profile never overwrites
                // rows that survived. With table 1 of a type kept and the profile naming 1 and 2,
                // only 2 is imported.
                for (const Json::Value& t : (*profile)["tables"]) {
                    bool isKept = false;
                    // The JSON types are tested before the values are read, because JsonCpp throws
                    // when a value cannot be converted.
                    for (const Kept& k : kept)
                        isKept = isKept || (t["type"].isString() && t["type"].asString() == k.info.type &&
                                            t["id"].isIntegral() && t["id"].asLargestInt() == k.info.id);
                    if (!isKept) tables.append(t);
                }
                rest["tables"] = tables;
                ok = store->Import(rest, &found, error);
            }
            for (Json::Value& f : found) {
                // Passes over findings about the log and the one about the whole file, which names
                // no table. The rest are told where their new rows come from.
                if (f["kind"].asString() != "lost-table" || !f.isMember("type")) continue;
                bool fromProfile = false;
                if (profile != nullptr)
                    for (const Json::Value& t : (*profile)["tables"])
                        fromProfile = fromProfile || (t["type"] == f["type"] && t["id"] == f["id"]);
                f["message"] = f["message"].asString() +
                               (fromProfile ? "; rebuilt from the profile" : "; rebuilt from the defaults");
            }
            ok = ok && EndBuild(*store->m_impl, temp, ops, error);
            // Ends the store object before files are renamed, so nothing here still refers to the
            // temporary name.
            store.reset();
            if (ok && any) {
                aside = AsideName(path);
                if (aside.empty()) ok = Fail(error, ZEBSTORE_IO, path + ": no free name to keep the damaged file as");
            }
            // With an old file or side file present the new store is swapped in; otherwise it is
            // placed as in Create, which fails if a file has appeared at the path.
            if (ok) ok = any ? SwapIn(ops, temp, path, aside, moved, error) : PlaceNew(ops, temp, path, error);
            if (!ok) RemoveTemp(ops, temp);
            if (ok && findings != nullptr) {
                if (!findings->isArray()) *findings = Json::Value(Json::arrayValue);
                for (const Json::Value& f : found) findings->append(f);
            }
        }
        if (!ok) return nullptr;
        // Set before the store is reopened, so the caller learns where the old file went even if
        // opening fails.
        if (movedTo != nullptr && moved) *movedTo = aside;
        Options reopen = options;
        // The lock ended with the block above, so Open can take the path afresh. With both flags
        // off, a file that has vanished since is an error instead of being replaced by an empty
        // store.
        reopen.create = false;
        reopen.mustCreate = false;
        return Open(path, reopen, error);
    } catch (...) {
        Fail(error, ZEBSTORE_NO_MEMORY, path + ": out of memory");
        return nullptr;
    }
}
