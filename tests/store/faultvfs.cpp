// SPDX-License-Identifier: MIT
#include "faultvfs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <set>
#include <stdexcept>

namespace {

// One unsynced change of a file: a write or a truncation, with what it
// replaced so that it can be undone and what it wrote so that it can be
// done again.
struct Change {
    bool truncate = false;
    int64_t offset = 0;      // write: where; truncate: the new size
    std::string oldBytes;    // the bytes it overwrote (or cut off), within oldSize
    int64_t oldSize = 0;     // the file's size before it
    std::string newBytes;    // write: the bytes written
    uint64_t seq = 0;        // order over all files
};

// Impl keeps one of these under the path the file is known by. An empty change list means the
// file's contents match its last sync, though the file itself may still vanish in a power cut
// while created is set.
struct FileRecord {
    std::string disk;             // where its bytes are now (a deleted file's lie aside)
    std::vector<Change> changes;  // since its last sync, oldest first
    bool created = false;         // created since its folder's last sync
};

// A link or rename the store made since its folder's last sync.
struct NameOp {
    bool rename = false;
    std::string from, to;
    std::string aside;  // rename: where the file it replaced is kept
};

// A file deleted since its folder's last sync, kept aside so a power cut can
// bring it back.
struct Deleted {
    std::string path;
    FileRecord record;
};

// The text before the last slash: "/t/a.db" gives "/t", "/a.db" gives "/", and "a.db" gives ".".
// Folders are compared as plain text elsewhere, so two spellings of one folder do not match.
std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// A stat that fails for some other reason, such as a missing permission, also reads as not there.
bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Plain POSIX file edits for undoing and redoing changes, with every file
// closed by SQLite.
void WriteAt(const std::string& path, int64_t offset, const char* data, size_t size) {
    // Without O_CREAT, a path that is not there makes this throw instead of quietly creating a
    // file.
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("faultvfs: cannot open " + path);
    size_t done = 0;
    // pwrite may take fewer bytes than asked, so go on from where it stopped. A result of zero
    // counts as a failure, since otherwise the loop might never end.
    while (done < size) {
        ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(offset + done));
        if (n <= 0) {
            ::close(fd);
            throw std::runtime_error("faultvfs: cannot write " + path);
        }
        done += static_cast<size_t>(n);
    }
    ::close(fd);
}

// Growing a file this way fills the new part with zeros, which Undo relies on before it writes
// cut-off bytes back.
void Resize(const std::string& path, int64_t size) {
    if (::truncate(path.c_str(), static_cast<off_t>(size)) != 0)
        throw std::runtime_error("faultvfs: cannot resize " + path);
}

// Takes the file from the state just after c to the state just before it. It is right only when
// every later change of the file is undone already, because oldBytes and oldSize describe that one
// moment.
void Undo(const std::string& path, const Change& c) {
    if (c.truncate) {
        Resize(path, c.oldSize);
        // For a truncation, offset is the new size, which is where the cut-off bytes began.
        // Cutting 8192 bytes to 4096 saved 4096 bytes, so the file grows to 8192 again and they go
        // back at 4096.
        if (!c.oldBytes.empty()) WriteAt(path, c.offset, c.oldBytes.data(), c.oldBytes.size());
    } else {
        // A write of 4096 bytes at 2048 into a 4096-byte file overwrote 2048 bytes and grew the
        // file to 6144. The 2048 old bytes go back first, then the resize to 4096 drops what was
        // appended. A pure append has no old bytes and needs just the resize.
        if (!c.oldBytes.empty()) WriteAt(path, c.offset, c.oldBytes.data(), c.oldBytes.size());
        Resize(path, c.oldSize);
    }
}

// Applies c to the file again. For a write, bytes limits how much of it lands, which is how
// PowerCut tears one; a truncation ignores it and is done whole.
void Redo(const std::string& path, const Change& c, size_t bytes) {
    if (c.truncate)
        Resize(path, c.offset);
    else
        WriteAt(path, c.offset, c.newBytes.data(), std::min(bytes, c.newBytes.size()));
}

// Must match the signature of the unix VFS's "openDirectory" system call, since pointers are cast
// to and from this type.
typedef int (*OpenDirectoryFn)(const char*, int*);

}  // namespace

// The state behind one registered shim. The VFS callbacks, the store's own file operations and the
// public methods all meet here: operations pass Enter, successful changes go into files, deleted
// and names, and PowerCut replays or drops them.
struct FaultVfs::Impl {
    sqlite3_vfs vfs;  // first: SQLite hands it back to the callbacks
    sqlite3_vfs* base = nullptr;
    std::string name;

    // Not recursive, so Enter, Errno and FolderSynced must be called without it. Where g_liveMutex
    // is needed too, that one is taken first.
    mutable std::mutex mutex;
    Counts counts;

    // Armed failure.
    bool armed = false;
    Kind failKind = Read;
    // An absolute count, not a distance from now; Fail works it out from the current count.
    uint64_t failAt = 0;  // count of failKind at which to fail
    int failError = 0;
    bool failSticky = false;
    bool fired = false;

    // Armed cut.
    bool cutArmed = false;
    uint64_t cutAt = 0;  // total count at which the power goes
    // Once set, every operation that passes Enter fails until Disarm or PowerCut clears it.
    bool dead = false;

    bool recording = true;
    // Raised before use, so the first change gets 1 and PowerCut can let 0 stand for no write at
    // all.
    uint64_t seq = 0;
    // Numbers the files kept aside, for deletions and replaced rename targets alike, so that two
    // asides of the same path get different names.
    uint64_t deletions = 0;
    std::map<std::string, FileRecord> files;
    std::vector<Deleted> deleted;
    std::vector<NameOp> names;
    bool mainWritesFail = false;

    // Decides whether an operation of `kind` reaches the file; *rc is its
    // error when it does not. Called with the mutex not held.
    bool Enter(Kind kind, int* rc) {
        // The operation is counted before the checks, so refused ones count too and the thresholds
        // include the current operation. With cutAt at 25, operations up to 24 pass and the 25th
        // is the first to find the power gone.
        std::lock_guard<std::mutex> lock(mutex);
        ++counts.of[kind];
        if (!dead && cutArmed && counts.Total() >= cutAt) dead = true;
        // Tested before the armed failure, so after a cut the kind's default error is returned,
        // even for the operation Fail had picked, and fired is left alone.
        if (dead) {
            *rc = DefaultError(kind);
            return false;
        }
        // A plain failure hits exactly one operation, the one whose count equals failAt. A sticky
        // one also hits every later operation of that kind.
        if (armed && kind == failKind && (counts.of[kind] == failAt || (failSticky && counts.of[kind] > failAt))) {
            fired = true;
            *rc = failError;
            return false;
        }
        return true;
    }

    // The folder `folder` was synced: what was created or deleted in it is durable.
    void FolderSynced(const std::string& folder) {
        std::lock_guard<std::mutex> lock(mutex);
        // Separate from the per-kind counts: a folder sync seen through the hook raises this
        // without passing Enter, so it does not move a cut closer.
        ++counts.dirSyncs;
        for (auto& entry : files)
            if (FolderOf(entry.first) == folder) entry.second.created = false;
        // These deletions can no longer be taken back, so the files kept aside for them go for
        // good.
        for (auto it = deleted.begin(); it != deleted.end();) {
            if (FolderOf(it->path) == folder) {
                ::unlink(it->record.disk.c_str());
                it = deleted.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = names.begin(); it != names.end();) {
            // Only the folder of the new name is looked at, so a rename between folders is settled
            // by syncing its target folder.
            if (FolderOf(it->to) == folder) {
                if (!it->aside.empty()) ::unlink(it->aside.c_str());
                it = names.erase(it);
            } else {
                ++it;
            }
        }
    }

    // The error number of an operation of the store's own that does not reach the disk.
    int Errno(Kind kind) {
        // Enter sets rc only when it refuses the operation. Apart from SQLITE_FULL, every armed
        // SQLite error turns into EIO here, so arming SQLITE_BUSY for a link gives EIO.
        int rc;
        if (Enter(kind, &rc)) return 0;
        return rc == SQLITE_FULL ? ENOSPC : EIO;
    }
};

namespace {

std::mutex g_liveMutex;
// The shims that exist now. It tells the hook whom to notify, tells the constructor and destructor
// when to install and remove the hook, and lets OpsImpl check its pointer.
std::set<FaultVfs::Impl*> g_live;
OpenDirectoryFn g_openDirectory = nullptr;  // the unix VFS's own

// The unix VFS opens a folder only to fsync it (after the first sync of a
// journal or WAL it created, and for a delete with dirSync). `file` is a
// path inside that folder.
int HookedOpenDirectory(const char* file, int* fd) {
    int rc = g_openDirectory(file, fd);
    if (rc == SQLITE_OK) {
        std::string folder = FolderOf(file);
        std::lock_guard<std::mutex> lock(g_liveMutex);
        // The hook gets no VFS argument, so every live shim is told, and each one picks out the
        // files in that folder. FolderSynced takes the shim's mutex, so no caller may reach this
        // hook while holding it.
        for (FaultVfs::Impl* impl : g_live) impl->FolderSynced(folder);
    }
    return rc;
}

// SQLite allocates szOsFile raw bytes for this and runs no constructor or destructor. That is why
// it holds plain pointers, which VfsOpen must set and FileClose must release. The base VFS's own
// file object follows directly behind it.
struct ShimFile {
    sqlite3_file base;
    FaultVfs::Impl* impl;
    sqlite3_file* real;
    std::string* path;  // null for a file that is not kept (temporary, no name)
    bool main;          // a main database file
};

// Valid because vfs is the first member of Impl, just as base is the first member of ShimFile.
FaultVfs::Impl* ImplOf(sqlite3_vfs* vfs) { return reinterpret_cast<FaultVfs::Impl*>(vfs); }
ShimFile* Shim(sqlite3_file* file) { return reinterpret_cast<ShimFile*>(file); }
sqlite3_file* Real(sqlite3_file* file) { return Shim(file)->real; }

int FileClose(sqlite3_file* file) {
    ShimFile* f = Shim(file);
    int rc = f->real->pMethods ? f->real->pMethods->xClose(f->real) : SQLITE_OK;
    delete f->path;
    f->path = nullptr;
    return rc;
}

int FileRead(sqlite3_file* file, void* buf, int amount, sqlite3_int64 offset) {
    int rc;
    if (!Shim(file)->impl->Enter(FaultVfs::Read, &rc)) return rc;
    return Real(file)->pMethods->xRead(Real(file), buf, amount, offset);
}

int FileWrite(sqlite3_file* file, const void* buf, int amount, sqlite3_int64 offset) {
    ShimFile* f = Shim(file);
    int rc;
    // Returns before Enter, so a write refused here is neither counted nor able to trigger an
    // armed failure or cut.
    if (f->main && f->impl->mainWritesFail) return SQLITE_IOERR_WRITE;
    if (!f->impl->Enter(FaultVfs::Write, &rc)) return rc;
    sqlite3_file* real = f->real;
    // Held from reading the old contents until the change is stored, so that sequence numbers
    // follow the order in which writes reach the file.
    std::lock_guard<std::mutex> lock(f->impl->mutex);
    if (f->impl->recording && f->path) {
        Change c;
        c.offset = offset;
        sqlite3_int64 size = 0;
        // These reads go straight to the real file. Through the shim they would be counted and
        // could fail in place of an operation SQLite asked for.
        rc = real->pMethods->xFileSize(real, &size);
        if (rc != SQLITE_OK) return rc;
        c.oldSize = size;
        if (offset < size) {
            // Only the part inside the current file has old bytes. Writing 4096 bytes at 2048 into
            // a 4096-byte file overlaps by 2048; a write starting at or past the end saves none.
            int overlap = static_cast<int>(std::min<sqlite3_int64>(amount, size - offset));
            c.oldBytes.resize(static_cast<size_t>(overlap));
            rc = real->pMethods->xRead(real, &c.oldBytes[0], overlap, offset);
            if (rc != SQLITE_OK) return rc;
        }
        c.newBytes.assign(static_cast<const char*>(buf), static_cast<size_t>(amount));
        rc = real->pMethods->xWrite(real, buf, amount, offset);
        // Only a write that succeeded gets a number and a record.
        if (rc == SQLITE_OK) {
            c.seq = ++f->impl->seq;
            FileRecord& rec = f->impl->files[*f->path];
            if (rec.disk.empty()) rec.disk = *f->path;
            rec.changes.push_back(std::move(c));
        }
        return rc;
    }
    return real->pMethods->xWrite(real, buf, amount, offset);
}

int FileTruncate(sqlite3_file* file, sqlite3_int64 size) {
    ShimFile* f = Shim(file);
    int rc;
    if (!f->impl->Enter(FaultVfs::Truncate, &rc)) return rc;
    sqlite3_file* real = f->real;
    std::lock_guard<std::mutex> lock(f->impl->mutex);
    if (f->impl->recording && f->path) {
        Change c;
        c.truncate = true;
        c.offset = size;
        sqlite3_int64 old = 0;
        rc = real->pMethods->xFileSize(real, &old);
        if (rc != SQLITE_OK) return rc;
        c.oldSize = old;
        // A truncation to the same or a larger size cuts nothing off, so oldBytes stays empty and
        // Undo just restores the old size.
        if (old > size) {
            c.oldBytes.resize(static_cast<size_t>(old - size));
            rc = real->pMethods->xRead(real, &c.oldBytes[0], static_cast<int>(old - size), size);
            if (rc != SQLITE_OK) return rc;
        }
        rc = real->pMethods->xTruncate(real, size);
        if (rc == SQLITE_OK) {
            c.seq = ++f->impl->seq;
            FileRecord& rec = f->impl->files[*f->path];
            if (rec.disk.empty()) rec.disk = *f->path;
            rec.changes.push_back(std::move(c));
        }
        return rc;
    }
    return real->pMethods->xTruncate(real, size);
}

int FileSync(sqlite3_file* file, int flags) {
    ShimFile* f = Shim(file);
    int rc;
    if (!f->impl->Enter(FaultVfs::Sync, &rc)) return rc;
    // The mutex is not held here, because the first sync of a new journal can make the unix VFS
    // open its folder, and that hook takes the mutex.
    rc = f->real->pMethods->xSync(f->real, flags);
    if (rc == SQLITE_OK && f->path) {
        std::lock_guard<std::mutex> lock(f->impl->mutex);
        // The contents are durable now, so nothing is left to undo. The created flag stays, since
        // the file's name becomes durable only when its folder is synced.
        auto it = f->impl->files.find(*f->path);
        if (it != f->impl->files.end()) it->second.changes.clear();
    }
    return rc;
}

int FileFileSize(sqlite3_file* file, sqlite3_int64* size) {
    int rc;
    if (!Shim(file)->impl->Enter(FaultVfs::FileSize, &rc)) return rc;
    return Real(file)->pMethods->xFileSize(Real(file), size);
}

int FileLock(sqlite3_file* file, int level) {
    int rc;
    if (!Shim(file)->impl->Enter(FaultVfs::Lock, &rc)) return rc;
    return Real(file)->pMethods->xLock(Real(file), level);
}

// Passes straight through, uncounted, so locks can be released even after a cut.
int FileUnlock(sqlite3_file* file, int level) { return Real(file)->pMethods->xUnlock(Real(file), level); }

int FileCheckReservedLock(sqlite3_file* file, int* out) {
    int rc;
    // SQLITE_BUSY suits a refused xLock, but this call reports a lock held elsewhere through out,
    // so an armed SQLITE_BUSY is turned into an I/O error.
    if (!Shim(file)->impl->Enter(FaultVfs::Lock, &rc)) return rc == SQLITE_BUSY ? SQLITE_IOERR_CHECKRESERVEDLOCK : rc;
    return Real(file)->pMethods->xCheckReservedLock(Real(file), out);
}

int FileControl(sqlite3_file* file, int op, void* arg) {
    // Memory-mapped I/O would bypass xRead and xWrite; the shim wants to see them.
    if (op == SQLITE_FCNTL_MMAP_SIZE) {
        if (arg) *static_cast<sqlite3_int64*>(arg) = 0;
        return SQLITE_OK;
    }
    return Real(file)->pMethods->xFileControl(Real(file), op, arg);
}

int FileSectorSize(sqlite3_file* file) { return Real(file)->pMethods->xSectorSize(Real(file)); }

int FileDeviceCharacteristics(sqlite3_file* file) {
    return Real(file)->pMethods->xDeviceCharacteristics(Real(file));
}

int FileShmMap(sqlite3_file* file, int page, int size, int extend, void volatile** out) {
    int rc;
    if (!Shim(file)->impl->Enter(FaultVfs::ShmMap, &rc)) return rc;
    // Version 1 method tables end before the shared-memory methods, so those pointers must not be
    // read.
    if (Real(file)->pMethods->iVersion < 2) return SQLITE_IOERR_SHMMAP;
    return Real(file)->pMethods->xShmMap(Real(file), page, size, extend, out);
}

int FileShmLock(sqlite3_file* file, int offset, int n, int flags) {
    // Giving a shared-memory lock back is neither counted nor failed; taking one is.
    if (!(flags & SQLITE_SHM_UNLOCK)) {
        int rc;
        if (!Shim(file)->impl->Enter(FaultVfs::ShmLock, &rc)) return rc;
    }
    return Real(file)->pMethods->xShmLock(Real(file), offset, n, flags);
}

void FileShmBarrier(sqlite3_file* file) { Real(file)->pMethods->xShmBarrier(Real(file)); }

int FileShmUnmap(sqlite3_file* file, int deleteFlag) {
    if (Real(file)->pMethods->iVersion < 2) return SQLITE_OK;
    return Real(file)->pMethods->xShmUnmap(Real(file), deleteFlag);
}

int FileFetch(sqlite3_file*, sqlite3_int64, int, void** out) {
    *out = nullptr;  // no mapping: SQLite reads through xRead
    return SQLITE_OK;
}

int FileUnfetch(sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; }

const sqlite3_io_methods kMethods = {
    3,
    FileClose,
    FileRead,
    FileWrite,
    FileTruncate,
    FileSync,
    FileFileSize,
    FileLock,
    FileUnlock,
    FileCheckReservedLock,
    FileControl,
    FileSectorSize,
    FileDeviceCharacteristics,
    FileShmMap,
    FileShmLock,
    FileShmBarrier,
    FileShmUnmap,
    FileFetch,
    FileUnfetch,
};

int VfsOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    FaultVfs::Impl* impl = ImplOf(vfs);
    ShimFile* f = Shim(file);
    // SQLite calls xClose only when pMethods is set, so leaving it null until the end keeps
    // FileClose away from a file that failed to open.
    f->base.pMethods = nullptr;
    f->impl = impl;
    // The base VFS's file object lives in the same allocation; the constructor makes szOsFile
    // large enough for both.
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    f->path = nullptr;
    f->main = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    int rc;
    if (!impl->Enter(FaultVfs::Open, &rc)) return rc;
    // Only files that matter after a power cut are tracked: main databases, their journals and
    // WALs, and super-journals. Temporary files still count their operations, but their changes
    // are not recorded.
    bool kept = name && !(flags & SQLITE_OPEN_DELETEONCLOSE) &&
                (flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL | SQLITE_OPEN_SUPER_JOURNAL));
    // Must be asked before xOpen, since afterwards the file exists either way.
    bool creates = kept && (flags & SQLITE_OPEN_CREATE) && !Exists(name);
    rc = impl->base->xOpen(impl->base, name, f->real, flags, outFlags);
    if (rc != SQLITE_OK) {
        if (f->real->pMethods) f->real->pMethods->xClose(f->real);
        return rc;
    }
    if (kept) {
        f->path = new std::string(name);
        std::lock_guard<std::mutex> lock(impl->mutex);
        // Reopening a known file keeps its record, with its unsynced changes and its created flag.
        FileRecord& rec = impl->files[name];
        if (rec.disk.empty()) rec.disk = name;
        if (creates && Exists(name)) rec.created = true;
    }
    f->base.pMethods = &kMethods;
    return SQLITE_OK;
}

int VfsDelete(sqlite3_vfs* vfs, const char* name, int dirSync) {
    FaultVfs::Impl* impl = ImplOf(vfs);
    int rc;
    if (!impl->Enter(FaultVfs::Delete, &rc)) return rc;
    {
        std::unique_lock<std::mutex> lock(impl->mutex);
        auto it = impl->files.find(name);
        // Set aside only what a power cut could bring back. With dirSync the base VFS syncs the
        // folder itself, so the deletion is durable at once. A file created since the last folder
        // sync would be lost in a cut anyway, so it is deleted outright.
        if (impl->recording && !dirSync && it != impl->files.end() && !it->second.created && Exists(name)) {
            // Kept aside, not deleted, until its folder is synced.
            FileRecord rec = std::move(it->second);
            impl->files.erase(it);
            // The first aside for "a.db-journal" is "a.db-journal-faultvfs-deleted-1", in the same
            // folder, so the rename never has to cross file systems.
            rec.disk = std::string(name) + "-faultvfs-deleted-" + std::to_string(++impl->deletions);
            if (::rename(name, rec.disk.c_str()) != 0) return SQLITE_IOERR_DELETE;
            impl->deleted.push_back(Deleted{name, std::move(rec)});
            return SQLITE_OK;
        }
        if (it != impl->files.end()) impl->files.erase(it);
    }
    // The mutex is released by now, because with dirSync the base VFS opens the folder and the
    // hook takes the mutex.
    return impl->base->xDelete(impl->base, name, dirSync);
}

int VfsAccess(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
    FaultVfs::Impl* impl = ImplOf(vfs);
    int rc;
    if (!impl->Enter(FaultVfs::Access, &rc)) return rc;
    return impl->base->xAccess(impl->base, name, flags, out);
}

int VfsFullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
    return ImplOf(vfs)->base->xFullPathname(ImplOf(vfs)->base, name, size, out);
}
void* VfsDlOpen(sqlite3_vfs* vfs, const char* name) { return ImplOf(vfs)->base->xDlOpen(ImplOf(vfs)->base, name); }
void VfsDlError(sqlite3_vfs* vfs, int size, char* out) { ImplOf(vfs)->base->xDlError(ImplOf(vfs)->base, size, out); }
void (*VfsDlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void) {
    return ImplOf(vfs)->base->xDlSym(ImplOf(vfs)->base, handle, symbol);
}
void VfsDlClose(sqlite3_vfs* vfs, void* handle) { ImplOf(vfs)->base->xDlClose(ImplOf(vfs)->base, handle); }
int VfsRandomness(sqlite3_vfs* vfs, int size, char* out) {
    return ImplOf(vfs)->base->xRandomness(ImplOf(vfs)->base, size, out);
}
int VfsSleep(sqlite3_vfs* vfs, int micro) { return ImplOf(vfs)->base->xSleep(ImplOf(vfs)->base, micro); }
int VfsCurrentTime(sqlite3_vfs* vfs, double* out) { return ImplOf(vfs)->base->xCurrentTime(ImplOf(vfs)->base, out); }
int VfsGetLastError(sqlite3_vfs* vfs, int size, char* out) {
    return ImplOf(vfs)->base->xGetLastError(ImplOf(vfs)->base, size, out);
}
int VfsCurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) {
    return ImplOf(vfs)->base->xCurrentTimeInt64(ImplOf(vfs)->base, out);
}

// ------------------------------------------------------------------ the store's own file operations

// The shim whose system calls were asked for last: the store asks just
// before it uses them.
FaultVfs::Impl* g_opsImpl = nullptr;

// Null when no shim was asked or the one asked is gone; the operations below then act as plain
// system calls. Like those they replace, they return 0 or an error number.
FaultVfs::Impl* OpsImpl() {
    std::lock_guard<std::mutex> lock(g_liveMutex);
    return g_live.count(g_opsImpl) ? g_opsImpl : nullptr;
}

int OpFsync(const char* path, const char*) {
    FaultVfs::Impl* impl = OpsImpl();
    if (impl) {
        if (int err = impl->Errno(FaultVfs::Sync)) return err;
    }
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int rc = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    // As with xSync, the contents are durable and nothing remains to undo, whether the writes came
    // through SQLite or not.
    if (rc == 0 && impl) {
        std::lock_guard<std::mutex> lock(impl->mutex);
        auto it = impl->files.find(path);
        if (it != impl->files.end()) it->second.changes.clear();
    }
    return rc;
}

int OpLink(const char* from, const char* to) {
    FaultVfs::Impl* impl = OpsImpl();
    if (impl) {
        if (int err = impl->Errno(FaultVfs::Link)) return err;
    }
    if (::link(from, to) != 0) return errno;
    if (impl) {
        std::lock_guard<std::mutex> lock(impl->mutex);
        // link fails when the target exists, so nothing was replaced and there is no aside;
        // undoing it just unlinks the new name.
        if (impl->recording) impl->names.push_back(NameOp{false, from, to, ""});
    }
    return 0;
}

int OpRename(const char* from, const char* to) {
    FaultVfs::Impl* impl = OpsImpl();
    if (!impl) return ::rename(from, to) == 0 ? 0 : errno;
    if (int err = impl->Errno(FaultVfs::Rename)) return err;
    std::lock_guard<std::mutex> lock(impl->mutex);
    NameOp op{true, from, to, ""};
    if (impl->recording && Exists(to)) {
        // rename drops the old target at once, so a second hard link is made first to keep its
        // contents reachable. PowerCut moves it back, and a folder sync unlinks it.
        op.aside = std::string(to) + "-faultvfs-replaced-" + std::to_string(++impl->deletions);
        if (::link(to, op.aside.c_str()) != 0) return errno;
    }
    if (::rename(from, to) != 0) {
        // Saved first, because unlink may overwrite errno.
        const int err = errno;
        if (!op.aside.empty()) ::unlink(op.aside.c_str());
        return err;
    }
    if (impl->recording) impl->names.push_back(op);
    return 0;
}

int OpUnlink(const char* path, const char*) {
    FaultVfs::Impl* impl = OpsImpl();
    if (!impl) return ::unlink(path) == 0 ? 0 : errno;
    if (int err = impl->Errno(FaultVfs::Delete)) return err;
    std::lock_guard<std::mutex> lock(impl->mutex);
    auto it = impl->files.find(path);
    const bool created = it != impl->files.end() && it->second.created;
    // Unlike VfsDelete, this also keeps aside a file without a record. Its new record has no
    // changes, so a power cut simply renames it back.
    if (impl->recording && !created && Exists(path)) {
        FileRecord rec;
        if (it != impl->files.end()) {
            rec = std::move(it->second);
            impl->files.erase(it);
        }
        rec.disk = std::string(path) + "-faultvfs-deleted-" + std::to_string(++impl->deletions);
        if (::rename(path, rec.disk.c_str()) != 0) return errno;
        impl->deleted.push_back(Deleted{path, std::move(rec)});
        return 0;
    }
    if (it != impl->files.end()) impl->files.erase(it);
    return ::unlink(path) == 0 ? 0 : errno;
}

int OpSyncDir(const char* folder, const char*) {
    FaultVfs::Impl* impl = OpsImpl();
    if (impl) {
        if (int err = impl->Errno(FaultVfs::DirSync)) return err;
    }
    const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int rc = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    // The folder is opened directly here, not through the hook, so the shim is told by hand. The
    // path must be spelled as FolderOf gives it, without a trailing slash.
    if (rc == 0 && impl) impl->FolderSynced(folder);
    return rc;
}

// Overrides are refused, and VfsNextSystemCall lists nothing; the store's calls can be found only
// by asking for their names.
int VfsSetSystemCall(sqlite3_vfs*, const char*, sqlite3_syscall_ptr) { return SQLITE_NOTFOUND; }

sqlite3_syscall_ptr VfsGetSystemCall(sqlite3_vfs* vfs, const char* name) {
    static const struct {
        const char* name;
        int (*call)(const char*, const char*);
    } calls[] = {{"zebstore_fsync", OpFsync},
                 {"zebstore_link", OpLink},
                 {"zebstore_rename", OpRename},
                 {"zebstore_unlink", OpUnlink},
                 {"zebstore_syncdir", OpSyncDir}};
    for (const auto& c : calls) {
        if (name && std::strcmp(name, c.name) == 0) {
            std::lock_guard<std::mutex> lock(g_liveMutex);
            // Looking up a name also makes this shim the one the operations act on. The functions
            // get no VFS argument, so with several shims the last lookup decides for all five.
            g_opsImpl = ImplOf(vfs);
            return reinterpret_cast<sqlite3_syscall_ptr>(c.call);
        }
    }
    return nullptr;
}

const char* VfsNextSystemCall(sqlite3_vfs*, const char*) { return nullptr; }

}  // namespace

const char* FaultVfs::KindName(Kind kind) {
    // Indexed by the value of Kind, so the order must follow the enum. Values out of range give
    // "?".
    static const char* const names[KindCount] = {"open",   "read",    "write", "sync",   "lock",
                                                 "truncate", "filesize", "delete", "access", "shmmap",
                                                 "shmlock", "link",     "rename", "dirsync"};
    return kind >= 0 && kind < KindCount ? names[kind] : "?";
}

int FaultVfs::DefaultError(Kind kind) {
    switch (kind) {
        case Open: return SQLITE_CANTOPEN;
        case Read: return SQLITE_IOERR_READ;
        case Write: return SQLITE_IOERR_WRITE;
        case Sync: return SQLITE_IOERR_FSYNC;
        case Lock: return SQLITE_IOERR_LOCK;
        case Truncate: return SQLITE_IOERR_TRUNCATE;
        case FileSize: return SQLITE_IOERR_FSTAT;
        case Delete: return SQLITE_IOERR_DELETE;
        case Access: return SQLITE_IOERR_ACCESS;
        case ShmMap: return SQLITE_IOERR_SHMMAP;
        case ShmLock: return SQLITE_IOERR_SHMLOCK;
        case Link:
        case Rename:
        case DirSync: return SQLITE_IOERR;
        default: return SQLITE_IOERR;
    }
}

uint64_t FaultVfs::Counts::Total() const {
    // The sum over the kinds, refused operations included. dirSyncs is not part of it.
    uint64_t n = 0;
    for (uint64_t c : of) n += c;
    return n;
}

FaultVfs::FaultVfs(const std::string& name) : m_name(name), m_impl(new Impl) {
    Impl& impl = *m_impl;
    impl.name = name;
    impl.base = sqlite3_vfs_find(nullptr);
    if (!impl.base) throw std::runtime_error("faultvfs: no default VFS");
    std::memset(&impl.vfs, 0, sizeof impl.vfs);
    impl.vfs.iVersion = 3;
    // Room for the shim's part and the base VFS's file object behind it, the layout VfsOpen relies
    // on.
    impl.vfs.szOsFile = static_cast<int>(sizeof(ShimFile)) + impl.base->szOsFile;
    impl.vfs.mxPathname = impl.base->mxPathname;
    // SQLite keeps this pointer, so it points into Impl's own string, which lives as long as the
    // registration.
    impl.vfs.zName = impl.name.c_str();
    impl.vfs.pAppData = m_impl.get();
    impl.vfs.xOpen = VfsOpen;
    impl.vfs.xDelete = VfsDelete;
    impl.vfs.xAccess = VfsAccess;
    impl.vfs.xFullPathname = VfsFullPathname;
    impl.vfs.xDlOpen = VfsDlOpen;
    impl.vfs.xDlError = VfsDlError;
    impl.vfs.xDlSym = VfsDlSym;
    impl.vfs.xDlClose = VfsDlClose;
    impl.vfs.xRandomness = VfsRandomness;
    impl.vfs.xSleep = VfsSleep;
    impl.vfs.xCurrentTime = VfsCurrentTime;
    impl.vfs.xGetLastError = VfsGetLastError;
    impl.vfs.xCurrentTimeInt64 = VfsCurrentTimeInt64;
    impl.vfs.xSetSystemCall = VfsSetSystemCall;
    impl.vfs.xGetSystemCall = VfsGetSystemCall;
    impl.vfs.xNextSystemCall = VfsNextSystemCall;

    {
        std::lock_guard<std::mutex> lock(g_liveMutex);
        // The hook goes on the shared base VFS, so only the first live shim installs it. System
        // call overrides exist from VFS version 3 on.
        if (g_live.empty() && impl.base->iVersion >= 3 && impl.base->xGetSystemCall) {
            sqlite3_syscall_ptr own = impl.base->xGetSystemCall(impl.base, "openDirectory");
            if (own && own != reinterpret_cast<sqlite3_syscall_ptr>(HookedOpenDirectory)) {
                // Set before the hook goes in, because the hook calls through it.
                g_openDirectory = reinterpret_cast<OpenDirectoryFn>(own);
                impl.base->xSetSystemCall(impl.base, "openDirectory",
                                          reinterpret_cast<sqlite3_syscall_ptr>(HookedOpenDirectory));
            }
        }
        g_live.insert(m_impl.get());
    }
    if (sqlite3_vfs_register(&impl.vfs, 0) != SQLITE_OK) throw std::runtime_error("faultvfs: cannot register " + name);
}

FaultVfs::~FaultVfs() {
    // Unregistered first, so that no new connection can find the shim while it is taken apart.
    sqlite3_vfs_unregister(&m_impl->vfs);
    std::lock_guard<std::mutex> lock(g_liveMutex);
    g_live.erase(m_impl.get());
    // The last shim to go puts the unix VFS's own function back.
    if (g_live.empty() && g_openDirectory) {
        m_impl->base->xSetSystemCall(m_impl->base, "openDirectory", reinterpret_cast<sqlite3_syscall_ptr>(g_openDirectory));
        g_openDirectory = nullptr;
    }
    // Without a power cut, a file kept aside is deleted for good.
    for (const Deleted& d : m_impl->deleted) ::unlink(d.record.disk.c_str());
    for (const NameOp& op : m_impl->names)
        if (!op.aside.empty()) ::unlink(op.aside.c_str());
    if (g_opsImpl == m_impl.get()) g_opsImpl = nullptr;
}

FaultVfs::Counts FaultVfs::GetCounts() const {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->counts;
}

void FaultVfs::ResetCounts() {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->counts = Counts();
    // Both thresholds are absolute counts and mean nothing once the counts restart at zero. A cut
    // that has already happened stays in force; Disarm clears that.
    m_impl->armed = false;
    m_impl->cutArmed = false;
}

void FaultVfs::Fail(Kind kind, uint64_t k, int error, bool sticky) {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->armed = true;
    m_impl->failKind = kind;
    // After 5 reads, asking for the 3rd sets failAt to 8, so two more reads pass and the next one
    // fails. A k of 0 is taken as 1, the very next operation.
    m_impl->failAt = m_impl->counts.of[kind] + (k ? k : 1);
    m_impl->failError = error ? error : DefaultError(kind);
    m_impl->failSticky = sticky;
    m_impl->fired = false;
}

void FaultVfs::Disarm() {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->armed = false;
    m_impl->cutArmed = false;
    // Brings the power back without touching any file, unlike PowerCut. Counts and fired stay, so
    // a test can still ask whether the failure happened.
    m_impl->dead = false;
}

bool FaultVfs::Fired() const {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->fired;
}

void FaultVfs::CutAfter(uint64_t n) {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->cutArmed = true;
    // With 20 operations counted so far, an n of 5 gives 25: four more pass, and the fifth and all
    // after it fail. As in Fail, 0 is taken as 1.
    m_impl->cutAt = m_impl->counts.Total() + (n ? n : 1);
}

bool FaultVfs::Dead() const {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->dead;
}

void FaultVfs::Kill() {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->dead = true;
}

void FaultVfs::FailMainWrites(bool on) {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->mainWritesFail = on;
}

void FaultVfs::SetRecording(bool on) {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    // Turning it off keeps the records already made. Later writes, truncations, links and renames
    // then go through unrecorded, and deletions are carried out at once.
    m_impl->recording = on;
}

size_t FaultVfs::Pending() const {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    size_t n = 0;
    for (const auto& entry : m_impl->files) n += entry.second.changes.size();
    // A deletion counts as one more besides the file's own unsynced changes. Created files, links
    // and renames are not counted, so the number can differ from what PowerCut returns.
    for (const Deleted& d : m_impl->deleted) n += d.record.changes.size() + 1;
    return n;
}

size_t FaultVfs::PowerCut(CutMode mode, uint64_t seed) {
    Impl& impl = *m_impl;
    std::lock_guard<std::mutex> lock(impl.mutex);

    // The store's links and renames since their folder's sync, undone last first.
    for (auto it = impl.names.rbegin(); it != impl.names.rend(); ++it) {
        // Names go back before contents, because the records are kept under the names the files
        // had when written. The moved file must leave the target name before the replaced one can
        // return to it.
        if (it->rename) {
            if (::rename(it->to.c_str(), it->from.c_str()) != 0)
                throw std::runtime_error("faultvfs: cannot undo the rename of " + it->from);
            if (!it->aside.empty() && ::rename(it->aside.c_str(), it->to.c_str()) != 0)
                throw std::runtime_error("faultvfs: cannot bring back " + it->to);
        } else {
            ::unlink(it->to.c_str());
        }
    }
    impl.names.clear();

    // Every file's record, the deleted ones included.
    std::vector<FileRecord*> records;
    // Pointers into the map and the vector, so neither may change until the contents are rebuilt.
    for (auto& entry : impl.files) records.push_back(&entry.second);
    for (Deleted& d : impl.deleted) records.push_back(&d.record);

    // Which change reached the disk, and how much of it.
    std::mt19937_64 random(seed);
    // The newest write over all files, so TearLast tears one write in total, not one per file. It
    // stays 0 when there are no writes, which matches no change.
    uint64_t lastWrite = 0;
    for (FileRecord* rec : records)
        for (const Change& c : rec->changes)
            if (!c.truncate) lastWrite = std::max(lastWrite, c.seq);
    size_t undone = 0;
    for (FileRecord* rec : records) {
        if (rec->changes.empty() || !Exists(rec->disk)) continue;
        // Newest first, which takes the file back to its last sync. The changes that survive are
        // then applied on top of that.
        for (auto it = rec->changes.rbegin(); it != rec->changes.rend(); ++it) Undo(rec->disk, *it);
        std::vector<size_t> bytes(rec->changes.size(), 0);  // how much of each write got through
        std::vector<bool> kept(rec->changes.size(), false);
        size_t last = rec->changes.size();
        for (size_t i = 0; i < rec->changes.size(); ++i) {
            const Change& c = rec->changes[i];
            bytes[i] = c.newBytes.size();
            // The newest write lands by half, 2048 of 4096 bytes for example, and all other
            // changes are lost.
            if (mode == TearLast && c.seq == lastWrite) {
                kept[i] = true;
                bytes[i] /= 2;
            } else if (mode == KeepSome) {
                // One draw per change, with files in path order, so the same seed and the same
                // changes give the same outcome. In a mode that is neither this nor TearLast, kept
                // stays false and everything unsynced is lost.
                kept[i] = random() % 2 == 0;
            }
            // Ends as the index of the last survivor, or stays at the list's size when there is
            // none. If that is a 4096-byte write and it is torn, the draw is from 0 to 7 sectors,
            // so at most 3584 bytes land.
            if (kept[i]) last = i;
        }
        // KeepSome: the last change that reached the disk may be torn at a sector.
        if (mode == KeepSome && last < rec->changes.size() && !rec->changes[last].truncate &&
            bytes[last] > 512 && random() % 2)
            bytes[last] = 512 * (random() % (bytes[last] / 512));
        // Oldest first, so later writes lie over earlier ones as before. If a write that extended
        // the file was dropped, a later one beyond it leaves zeros in the gap. A torn write counts
        // as kept, not as undone.
        for (size_t i = 0; i < rec->changes.size(); ++i) {
            if (kept[i])
                Redo(rec->disk, rec->changes[i], bytes[i]);
            else
                ++undone;
        }
        rec->changes.clear();
    }

    // Files created since their folder's last sync are gone; files deleted
    // since then come back.
    for (auto it = impl.files.begin(); it != impl.files.end();) {
        // Must come before the deleted files return: a path may have been deleted and then created
        // anew, and unlinking it afterwards would remove the file just brought back.
        if (it->second.created) {
            ::unlink(it->first.c_str());
            ++undone;
            it = impl.files.erase(it);
        } else {
            ++it;
        }
    }
    for (Deleted& d : impl.deleted) {
        // By now the kept file has had its own unsynced changes settled, so it returns as the disk
        // would have held it.
        if (::rename(d.record.disk.c_str(), d.path.c_str()) != 0)
            throw std::runtime_error("faultvfs: cannot bring back " + d.path);
        ++undone;
    }
    impl.deleted.clear();
    // What is on disk now is the new durable state, so no record carries over. Failures are
    // disarmed and the power is back for the next open; the counts and fired stay as they were.
    impl.files.clear();
    impl.dead = false;
    impl.cutArmed = false;
    impl.armed = false;
    return undone;
}
