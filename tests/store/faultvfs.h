// SPDX-License-Identifier: MIT
// A SQLite VFS for fault tests: it wraps the default (unix) VFS, counts the
// file operations, fails the k-th operation of a chosen kind, and simulates
// a power cut by taking every file back to what its last sync made durable.
//
//   FaultVfs vfs("fault");            // registered under "fault", not default
//   sqlite3_open_v2(path, &db, flags, "fault");
//   vfs.Fail(FaultVfs::Write, 3, SQLITE_FULL);   // the 3rd write from now
//   vfs.CutAfter(17);                 // the 17th operation from now and all
//                                     // later ones fail: the machine is gone
//   ... close every connection ...
//   vfs.PowerCut(FaultVfs::Drop);     // files back to their synced content
//
// What a power cut loses, as a journalling file system may lose it:
//  - every write and truncation of a file since its last xSync (variant
//    TearLast: the last such write of all files reached the disk in its
//    first half only; variant KeepSome: a random subset, in order, reached
//    the disk, the last kept one possibly torn);
//  - a file created or deleted since the last sync of its folder: SQLite's
//    unix VFS syncs the folder at the first sync of a journal or WAL file it
//    created and when it deletes a file with the dirSync flag; a created
//    file disappears and a deleted one comes back with its synced content.
//
//  - a link or rename that the store makes itself (it asks the VFS for
//    its system calls "zebstore_link", "zebstore_rename", "zebstore_unlink",
//    "zebstore_fsync" and "zebstore_syncdir", which the shim offers) is
//    undone unless its folder was synced since; a file renamed over comes
//    back.
//
// The shim keeps the undo data of every unsynced change in memory, so it is
// meant for test databases of modest size. Recording can be switched off
// (SetRecording) where only the counts matter. All members are thread-safe.
#ifndef ZEB_TESTS_STORE_FAULTVFS_H
#define ZEB_TESTS_STORE_FAULTVFS_H

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class FaultVfs {
 public:
    // Kinds of operation the shim counts and can fail.
    enum Kind {
        Open,      // xOpen of any file (database, journal, WAL, temporary)
        Read,      // xRead
        Write,     // xWrite
        Sync,      // xSync
        Lock,      // xLock (SHARED .. EXCLUSIVE) and xCheckReservedLock
        Truncate,  // xTruncate
        FileSize,  // xFileSize
        Delete,    // xDelete
        Access,    // xAccess
        ShmMap,    // xShmMap (WAL index)
        ShmLock,   // xShmLock (WAL index locks)
        Link,      // a hard link the store makes (its own file operations, below)
        Rename,    // a rename the store makes
        DirSync,   // a folder sync the store makes
        KindCount
    };
    static const char* KindName(Kind kind);
    // The error an injected failure of `kind` returns unless told otherwise.
    static int DefaultError(Kind kind);

    // Registers the shim under `name` (not as the default VFS), wrapping the
    // VFS that is default when it is made. Unregistered by the destructor;
    // every connection through it must be closed by then.
    explicit FaultVfs(const std::string& name);
    ~FaultVfs();
    FaultVfs(const FaultVfs&) = delete;
    FaultVfs& operator=(const FaultVfs&) = delete;

    const std::string& Name() const { return m_name; }

    // Operations of each kind since the shim was made or the counts reset.
    struct Counts {
        std::array<uint64_t, KindCount> of{};
        // Folder syncs of the unix VFS (it opens the folder and fsyncs it).
        uint64_t dirSyncs = 0;
        uint64_t operator[](Kind kind) const { return of[kind]; }
        // Every fsync that reached the disk: file syncs and folder syncs.
        uint64_t Fsyncs() const { return of[Sync] + dirSyncs; }
        uint64_t Total() const;
    };
    Counts GetCounts() const;
    void ResetCounts();

    // The `k`-th operation of `kind` from now (k >= 1) returns `error` (0:
    // DefaultError(kind)) without reaching the file; with `sticky`, every
    // later one of that kind fails too (a disk that stays full). One armed
    // failure at a time; arming replaces the previous one.
    void Fail(Kind kind, uint64_t k, int error = 0, bool sticky = false);
    // Disarms Fail and CutAfter, and forgets a cut that happened (the
    // machine runs again; what it lost is gone only after PowerCut).
    void Disarm();
    // True once an armed failure fired.
    bool Fired() const;

    // The `n`-th counted operation from now (n >= 1, any kind) and every one
    // after it fail as if the machine had lost power at that moment: nothing
    // more reaches the files. Closing files and releasing locks still work,
    // so connections can be closed before PowerCut.
    void CutAfter(uint64_t n);
    // True once the cut armed by CutAfter happened (or Kill was called).
    bool Dead() const;
    // The cut happens now.
    void Kill();

    enum CutMode { Drop, TearLast, KeepSome };
    // Takes every file touched through the shim back to its durable content
    // (see above), then starts recording afresh. Connections through the
    // shim must be closed first; the shim runs again afterwards. `seed`
    // chooses what KeepSome keeps. Returns the number of changes undone.
    size_t PowerCut(CutMode mode, uint64_t seed = 0);

    // Recording undo data (on by default). Without it PowerCut undoes nothing.
    void SetRecording(bool on);

    // While on, every write to a main database file fails (SQLITE_IOERR_WRITE)
    // and writes to logs and journals go through: a file that cannot take a
    // checkpoint. Not counted.
    void FailMainWrites(bool on);

    // Unsynced changes currently recorded, over all files.
    size_t Pending() const;

    // For the C callbacks.
    struct Impl;

 private:
    std::string m_name;
    std::unique_ptr<Impl> m_impl;
};

#endif  // ZEB_TESTS_STORE_FAULTVFS_H
