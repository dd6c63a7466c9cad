// SPDX-License-Identifier: MIT
// What a commit depends on besides the rows: the write-ahead log beside the
// file, the file's identity and generation, and the file itself staying the
// one that was opened. Private to the store library.
#ifndef ZEBSTORE_WAL_H
#define ZEBSTORE_WAL_H

#include <sqlite3.h>
#include <sys/types.h>

#include <cstdint>
#include <string>

#include "ZEBStore.h"

namespace zebstore {

// What the log beside a store holds, read before SQLite replays it.
struct WalCheck {
    // Frames SQLite would replay: at least one whole commit whose frames
    // verify from the start of the log.
    bool replays = false;
    // Why the log is damaged ("" when it is not): frames that fail their
    // checksums before a later whole commit, or a header that fails its
    // checksum in front of frames that verify. A cut in the writing of the
    // last commit (a torn tail) is no damage: that commit was in flight.
    std::string damage;
};

// Reads the log `wal` of the file `main` (a missing or empty log holds
// nothing). `pageSize` is the database's, for a log whose own header cannot
// be trusted. False, with `error`, when the log cannot be read.
bool CheckWal(const std::string& wal, const std::string& main, uint32_t pageSize, WalCheck& out, std::string& error);

// Every stored file names its store and the point of its history: a random
// store ID chosen when the store is made, and a generation that every write
// transaction raises by one. Kept in the table "meta", each value with a
// checksum like the rows'. Beside them "base": the generation the main file
// was at when the log that holds the commits after it was begun, so that a
// log is only ever replayed onto the state it was written on.
struct Meta {
    bool present = false;  // a file of format 1 has none
    int64_t store = 0;
    int64_t generation = 0;
    int64_t base = -1;  // -1: none written yet
};
int64_t MetaSum(const std::string& key, int64_t value);
// Reads the meta values; false with `why` when they are missing in a file of
// this format, damaged or unreadable (the SQLite code in `rc`).
bool ReadMeta(sqlite3* db, Meta& out, std::string& why, int& rc);
// The meta values of the main file alone, the log beside it left out.
bool ReadMainMeta(const std::string& path, const std::string& vfs, Meta& out, std::string& why);
// A new random store ID.
int64_t NewStoreId();

// The identity of the file at a path, to notice it replaced or removed.
struct FileId {
    bool valid = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    int64_t ctimeSec = 0;
    long ctimeNsec = 0;
};
// The identity of `path` now; false (with errno) when it cannot be read.
bool IdOf(const std::string& path, FileId& out);
// "" when `path` is still the file `id` names, else why not ("removed",
// "replaced").
std::string Changed(const std::string& path, const FileId& id);

// The file operations the store makes outside SQLite. They go through the
// SQLite VFS the store was opened with when that VFS offers them (by the
// system-call names "zebstore_fsync", "zebstore_link", "zebstore_rename",
// "zebstore_unlink" and "zebstore_syncdir", each an int(const char*, const
// char*) giving 0 or an errno value), so that a test VFS sees and cuts
// them; otherwise they are the plain system calls.
struct FileOps {
    int (*fsyncPath)(const char* path, const char* unused);
    int (*link)(const char* from, const char* to);
    int (*rename)(const char* from, const char* to);
    int (*unlink)(const char* path, const char* unused);
    int (*syncDir)(const char* folder, const char* unused);
};
FileOps OpsFor(const std::string& vfs);

}  // namespace zebstore

#endif  // ZEBSTORE_WAL_H
