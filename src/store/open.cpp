// SPDX-License-Identifier: MIT
// Opening a store: the file checked without writing to it, then settled
// for use; the store's lifetime and its last write error.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "store/store_impl.h"

using namespace zebstore;

// ------------------------------------------------------------------ opening

namespace {

bool ReadPragma(sqlite3* db, const char* sql, int64_t& value, int& rc) {
    Stmt s(db, sql);
    rc = s.Step();
    if (rc != SQLITE_ROW) return false;
    value = s.Int(0);
    return true;
}

}  // namespace

// Opens the file of an existing store and checks it without writing to it.
// The lock of an opener until the store owns it.
struct zebstore::HeldLock {
    int fd = -1;
    bool held = false;
    ~HeldLock() {
        if (fd >= 0) ::close(fd);
    }
};

bool zebstore::OpenExisting(StoreState& s, const IZEBStore::Options& options, ZEBStoreError* error) {
    const std::string& path = s.path;
    // A reader opens the file immutable, or its private copy (readonly.cpp).
    const bool immutable = s.readOnly && s.scratch.empty();
    const int flags = immutable ? SQLITE_OPEN_READONLY | SQLITE_OPEN_URI : SQLITE_OPEN_READWRITE;
    int rc = sqlite3_open_v2(s.sqlName.empty() ? path.c_str() : s.sqlName.c_str(), &s.db, flags | SQLITE_OPEN_NOMUTEX,
                             options.vfs.empty() ? nullptr : options.vfs.c_str());
    if (rc != SQLITE_OK) return s.Sql(error, "cannot open", rc);
    // Until the file is known sound, closing must not write to it.
    sqlite3_db_config(s.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_extended_result_codes(s.db, 1);
    // Exclusive locking before the first read: no shared-memory file, and no
    // other SQLite user can write while the store is open.
    rc = zebstore::Exec(s.db, "PRAGMA locking_mode=EXCLUSIVE; PRAGMA busy_timeout=1000;");
    if (rc != SQLITE_OK) return s.Sql(error, "cannot open", rc);
    int64_t app = 0, version = 0;
    if (!ReadPragma(s.db, "PRAGMA application_id", app, rc)) {
        if ((rc & 0xff) == SQLITE_NOTADB) return Fail(error, ZEBSTORE_NOT_DATABASE, path + ": not a database");
        if ((rc & 0xff) == SQLITE_CORRUPT) return s.Damaged(error, sqlite3_errmsg(s.db));
        if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
            return Fail(error, ZEBSTORE_IN_USE, path + ": in use by another program (the database is locked)");
        return s.Sql(error, "cannot read", rc);
    }
    if (!ReadPragma(s.db, "PRAGMA user_version", version, rc)) return s.Sql(error, "cannot read", rc);
    if (app != kApplicationId)
        return Fail(error, ZEBSTORE_NOT_DATABASE, path + ": not a store (a database of another program)");
    if (version > kFormatVersion)
        return Fail(error, ZEBSTORE_NEWER_FORMAT,
                    path + ": format version " + std::to_string(version) + " is newer than this program's " +
                        std::to_string(kFormatVersion));
    if (version < 1) return s.Damaged(error, "format version " + std::to_string(version));
    // The log replayed must be this store's, at this point of its history.
    if (!s.CheckIdentity(error)) return false;
    {
        // Exactly the store's two tables, as created: a damaged schema is
        // found here rather than as a failing statement later.
        Stmt schema(s.db, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name");
        std::vector<std::string> found;
        while ((rc = schema.Step()) == SQLITE_ROW)
            found.push_back(schema.Text(0) + "|" + schema.Text(1) + "|" + schema.Text(2) + "|" + schema.Text(3));
        if (rc != SQLITE_DONE) {
            if ((rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB || (rc & 0xff) == SQLITE_ERROR)
                return s.Damaged(error, sqlite3_errmsg(s.db));
            return s.Sql(error, "cannot read", rc);
        }
        std::vector<std::string> expected = {std::string("table|rows|rows|") + kRowsSql,
                                             std::string("table|tables|tables|") + kTablesSql};
        if (version >= 2) expected.insert(expected.begin(), std::string("table|meta|meta|") + kMetaSql);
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
        const std::string first = check.Text(0);
        if (first != "ok") return s.Damaged(error, first);
    }
    if (!s.CheckAll(error)) {
        if (error != nullptr && error->code != ZEBSTORE_DAMAGED && error->code != ZEBSTORE_NO_MEMORY &&
            ((sqlite3_errcode(s.db) & 0xff) == SQLITE_CORRUPT)) {
            error->code = ZEBSTORE_DAMAGED;
        }
        return false;
    }
    return true;
}

namespace {

// The settings of a store in use. WAL with synchronous=FULL: a commit is one
// append to the log and one sync of it.
bool Settle(StoreState& s, bool file, ZEBStoreError* error) {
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
    sqlite3_db_config(s.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return true;
}

}  // namespace

IZEBStore::IZEBStore(Impl* impl) : m_impl(impl) {}

IZEBStore::~IZEBStore() {
    CJXGuard guard(Lock());
    delete m_impl;
}

std::unique_ptr<IZEBStore> IZEBStore::Open(const std::string& path, const Options& options, ZEBStoreError* error) {
    // An opener that waits for another to let go takes the lock beside the
    // file before the store's own lock, which would hold up every other
    // store and table of the process while it waits.
    HeldLock early;
    if (options.wait > 0 && !path.empty() && path != ":memory:" &&
        ((options.create && !options.readOnly) || Exists(path))) {
        LockRequest how;
        how.shared = options.readOnly;
        how.wait = options.wait;
        try {
            if (!TakeLock(path, early.fd, how, error)) return nullptr;
        } catch (...) {
            Fail(error, ZEBSTORE_NO_MEMORY, path + ": out of memory");
            return nullptr;
        }
        early.held = true;
    }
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
            if (rc == SQLITE_OK) rc = zebstore::Exec(s->db, kSchema);
            if (rc != SQLITE_OK) {
                s->Sql(error, "cannot create", rc);
                return nullptr;
            }
            if (!Settle(*s, false, error)) return nullptr;
            return std::unique_ptr<IZEBStore>(new IZEBStore(s.release()));
        }
        if (early.held) std::swap(s->lockFd, early.fd);
        if (options.readOnly) {
            if (!OpenReadOnly(*s, options, early.held, error)) return nullptr;
            return std::unique_ptr<IZEBStore>(new IZEBStore(s.release()));
        }
        if (!options.create && !Exists(path)) {
            const int err = errno;
            if (err == ENOENT) Fail(error, ZEBSTORE_NOT_FOUND, path + ": no such store");
            else Fail(error, ZEBSTORE_IO, path + ": cannot open: " + Errno(err));
            return nullptr;
        }
        LockRequest how;
        how.wait = options.wait;
        if (!early.held && !TakeLock(path, s->lockFd, how, error)) return nullptr;
        struct stat st;
        if (::stat(path.c_str(), &st) != 0) {
            if (errno != ENOENT) {
                Fail(error, ZEBSTORE_IO, path + ": " + Errno(errno));
                return nullptr;
            }
            for (const char* side : {"-wal", "-journal"}) {
                // An empty log holds nothing of a file that is gone.
                struct stat sideSt;
                if (::stat((path + side).c_str(), &sideSt) == 0 && sideSt.st_size > 0) {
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
        // A file this user may not read and write is said to be so.
        if (::faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) != 0 && errno != ENOENT) {
            Fail(error, ZEBSTORE_IO, path + ": cannot open for writing: " + Errno(errno));
            return nullptr;
        }
        bool notDatabase = false;
        const std::string fault = HeaderFault(path, &notDatabase);
        if (!fault.empty()) {
            Fail(error, notDatabase ? ZEBSTORE_NOT_DATABASE : ZEBSTORE_DAMAGED,
                 path + ": " + (notDatabase ? "" : "damaged: ") + fault);
            return nullptr;
        }
        const bool walBefore = Exists(path + "-wal");
        s->vfs = options.vfs;
        if (!s->CheckLog(error) || !OpenExisting(*s, options, error) || !Settle(*s, true, error)) {
            // Reading a WAL database makes an empty log beside it; a file
            // refused is left as it was found.
            sqlite3_close_v2(s->db);
            s->db = nullptr;
            struct stat wal;
            if (!walBefore && ::stat((path + "-wal").c_str(), &wal) == 0 && wal.st_size == 0)
                ::unlink((path + "-wal").c_str());
            return nullptr;
        }
        s->Opened();
        return std::unique_ptr<IZEBStore>(new IZEBStore(s.release()));
    } catch (...) {
        Fail(error, ZEBSTORE_NO_MEMORY, path + ": out of memory");
        return nullptr;
    }
}
const std::string& IZEBStore::Path() const { return m_impl->path; }

bool IZEBStore::Announce(const std::string& program, const std::string& url, ZEBStoreError* error) {
    CJXGuard guard(Lock());
    if (m_impl->readOnly || m_impl->lockFd < 0)
        return Fail(error, ZEBSTORE_BAD_ARGUMENT, m_impl->path + ": no lock file of this opener to write to");
    if (!WriteHolderNote(m_impl->lockFd, program, url))
        return Fail(error, ZEBSTORE_IO, m_impl->path + ": cannot write the lock file: " + Errno(errno));
    return true;
}

ZEBStoreError IZEBStore::LastWriteError() {
    try {
        CJXGuard guard(Lock());
        return m_impl->lastWrite;
    } catch (...) {
        ZEBStoreError error;
        error.code = ZEBSTORE_NO_MEMORY;
        return error;
    }
}
