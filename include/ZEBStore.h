// SPDX-License-Identifier: MIT
/*
 * ZEBStore: the recorder's persistent configuration. One SQLite database
 * file keeps, for every table attached to it (record type + table ID), the
 * committed rows and the default rows as JSON in the catalogue's lossless
 * form, each row with a checksum of its text, so that a restart gives back
 * exactly what was committed and a damaged file is found, never served.
 *
 * Conventions:
 *  - Every call that can fail returns false (or null) and, when `error` is
 *    not null, fills it with a code and a message that names the file and
 *    the fault ("store.db: not a database (a text file)"). No call throws.
 *  - A store is opened by one opener at a time: a second opener (another
 *    process, or the same process again) gets ZEBSTORE_IN_USE, at once or
 *    after Options::wait seconds, in a message that names the holder's pid
 *    (and the program and address a holder announced). The owner
 *    holds an exclusive flock on "PATH.lock" beside the file (the kernel
 *    drops it with its process, so a lock file left behind never blocks)
 *    and SQLite's exclusive locking mode on the file itself.
 *  - Opening never repairs or replaces anything: a file that is not a store,
 *    is truncated or damaged, or is of a newer format is left as it is and
 *    the open fails. Recover() is the explicit way out.
 *  - Tables are owned by the store: Attach hands out a table that lives until
 *    the store is destroyed. Its Commit is durable before its listener is
 *    told (the changed rows are written in one transaction first); when
 *    they cannot be written the result word carries ZEBCFG_TABLE_NOTSTORED,
 *    nobody is notified, the committed rows in memory and on disk stay the
 *    previous ones and the working rows keep the caller's edit.
 *  - Threads: every member may be called from any thread; store operations
 *    and the tables' row operations run one at a time (the tables' lock).
 *    Listeners are told without any lock held.
 *  - JSON values handed out are the lossless form (IZEBCatalogEntry::
 *    WriteLossless, with "" for every empty text whose default or built-in
 *    reset value is not empty); JSON taken in is read as a device reads it
 *    (unknown members dropped, values clamped), findings reporting every
 *    change.
 *
 * On disk (format version 2 in PRAGMA user_version; PRAGMA application_id
 * 0x5A454243, "ZEBC"):
 *   tables(type, id, count, used, defused, checksum)   one per table
 *   rows(type, id, kind, row, json, checksum)          kind 0 committed, 1 default
 *   meta(key, value, checksum)                         "store": a random ID,
 *                                                      "generation": raised by every write,
 *                                                      "base": the generation the file was
 *                                                      at when the log was begun
 * (all WITHOUT ROWID, keyed by their leading columns). A row's checksum is
 * the 64-bit FNV-1a of "type\0id\0kind\0row\0" followed by its JSON text,
 * a table's of "type\0id\0count\0used\0defused", a meta value's of
 * "meta\0key\0value", stored as a signed 64-bit integer. A file of format 1
 * (no meta) is read as it is and gains its meta at its first write.
 * Journal mode WAL with synchronous=FULL and exclusive locking: a commit
 * is durable once it is in the log. The log is brought into the file (a
 * checkpoint) at a commit once its oldest commit has waited a second or it
 * has grown past 1024 pages, when the owner calls Checkpoint, and on
 * closing; so the log holds at most the last moments. Before the log beside
 * a file is used it is checked: frames that fail their checksums before a
 * later commit, a damaged header in front of frames, a log of another
 * store (its ID), of an older state (its generation) or begun on another
 * state of the file than the one beside it ("base") make the open fail
 * with ZEBSTORE_DAMAGED, every file left as it was. A checkpoint that
 * fails leaves the commits standing in the log, and "PATH-walmark" names
 * the generation the log must reach: a log that falls short of it is
 * refused too. A new file is built whole beside the path and put in place
 * (Create).
 *
 * C++ only.
 */
#ifndef ZEBSTORE_H
#define ZEBSTORE_H

#include <json/value.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ZEBCatalogTable.h"
#include "ZEBStoreExport.h"

/* Most rows one stored table may have. */
#define ZEBSTORE_MAX_ROWS 1048576

/* What went wrong. */
enum ZEBStoreCode {
    ZEBSTORE_OK = 0,
    ZEBSTORE_NOT_FOUND,    /* no such file (opened without create), table or type */
    ZEBSTORE_EXISTS,       /* the file exists and must not (create only) */
    ZEBSTORE_NOT_DATABASE, /* the file is not a store: empty, text, another program's database */
    ZEBSTORE_DAMAGED,      /* truncated, quick_check failed, or a row's checksum does not match */
    ZEBSTORE_NEWER_FORMAT, /* written by a newer version of the store */
    ZEBSTORE_IN_USE,       /* another opener owns the store */
    ZEBSTORE_IO,           /* reading or writing failed (I/O error, disk full, locked) */
    ZEBSTORE_NO_MEMORY,    /* memory ran out; nothing was stored */
    ZEBSTORE_BAD_PROFILE,  /* a profile that is not one, or a table in it that cannot be read */
    ZEBSTORE_BAD_ARGUMENT, /* a call the store cannot serve (wrong table, row count, ...) */
    ZEBSTORE_INVALID,      /* rows that failed validation; nothing was committed */
    ZEBSTORE_REPLACED      /* the file was replaced or removed while open; nothing more is written */
};

struct ZEBStoreError {
    ZEBStoreCode code = ZEBSTORE_OK;
    std::string message;
};

/* A stored table as the file lists it. */
struct ZEBStoreTableInfo {
    std::string type; /* the record's name, e.g. "ZEBCFG_SYS" */
    int id = 0;       /* table ID */
    int count = 0;    /* rows of the table */
    int used = 0;     /* committed rows in use */
};

class ZEBSTORE_API IZEBStore {
 public:
    struct Options {
        /* Name of a registered SQLite VFS to open the file through; empty:
         * SQLite's default. */
        std::string vfs;
        /* Create the store when the file does not exist (never when it exists
         * but is empty or not a store). Default: true. */
        bool create = true;
        /* Fail with ZEBSTORE_EXISTS when the file exists. Default: false. */
        bool mustCreate = false;
        /* Seconds to wait for another opener to let go of the store before
         * ZEBSTORE_IN_USE; 0 (the default): refuse at once. */
        double wait = 0;
        /* Open an existing store for reading only: nothing beside it or in it
         * is written, so a store in a read-only file or folder can be read,
         * with every check of an open made. Its tables can be read (Rows,
         * Tables, Export, Verify); whatever would write fails with
         * ZEBSTORE_IO ("read-only"). Never creates. Default: false. */
        bool readOnly = false;
    };

    /* Opens (or creates) the store in `path` (":memory:": a store in memory,
     * gone when closed). Null on failure, with `error` saying why. */
    static std::unique_ptr<IZEBStore> Open(const std::string& path, const Options& options,
                                           ZEBStoreError* error = nullptr);
    /* Recovery of a store that does not open or does not verify. A sound
     * store is left as it is: it is opened and returned, `*wasSound` set.
     * Otherwise every table whose rows all verify is kept as it is stored;
     * the tables that do not (and those the old file cannot show) are
     * rebuilt: from `profile` when it has them, else left to their next
     * Attach, which makes them from their defaults. Each table lost is a
     * finding (kind "lost-table", as Salvage reports it), the profile's
     * findings follow. The new store is built whole beside the path and
     * swapped in (as Create does); the old file and its -wal/-journal/-shm
     * are kept aside as "PATH.damaged-YYYYMMDDTHHMMSS[-N]" (never over an
     * existing file, never deleting anything), that name in `movedTo` (""
     * when there was no file). The store must not be open. */
    static std::unique_ptr<IZEBStore> Recover(const std::string& path, const Options& options,
                                              const Json::Value* profile, std::string* movedTo, Json::Value* findings,
                                              ZEBStoreError* error = nullptr, bool* wasSound = nullptr);

    /* What a new store holds from its first moment (Create). */
    struct Setup {
        /* Imported first when not null, its findings appended to Create's. */
        const Json::Value* profile = nullptr;
        /* Then attached, each as Attach(entry, id, 0) attaches it: as the
         * profile made it, or one row of its reset values. */
        std::vector<std::pair<const IZEBCatalogEntry*, unsigned int>> tables;
    };
    /* Makes a new store in `path` (never over an existing file) holding
     * `setup`: built whole under "PATH.new" in one transaction, synced,
     * put in place and the folder synced, so that a failure or a power cut
     * leaves either no store or the complete one. A profile is checked
     * before anything is made (ZEBSTORE_BAD_PROFILE: nothing made). */
    static bool Create(const std::string& path, const Options& options, const Setup& setup,
                       Json::Value* findings = nullptr, ZEBStoreError* error = nullptr);
    /* Reads a store that may be damaged without changing any of its files
     * and gives the profile (as Export gives it) of every table whose rows
     * all verify. Each table left out, and a log left out, is a finding
     * (kind "lost-table" with "type" and "id", or "lost-log") appended to
     * `findings`. False when the file cannot be read as a store at all. */
    static bool Salvage(const std::string& path, const Options& options, Json::Value& profile, bool withDefaults,
                        Json::Value* findings = nullptr, ZEBStoreError* error = nullptr);
    /* Reads a profile file as strict JSON (valid UTF-8, no comments
     * anywhere, no duplicate keys, nesting at most 200). False, with
     * `error`, for a missing, unreadable or malformed file; the message of
     * a malformed one names the line and column (in characters) of its
     * first fault. */
    static bool ReadProfile(const std::string& file, Json::Value& profile, ZEBStoreError* error = nullptr);

    /* Closes the file; the attached tables are destroyed with the store. */
    ~IZEBStore();
    IZEBStore(const IZEBStore&) = delete;
    IZEBStore& operator=(const IZEBStore&) = delete;

    const std::string& Path() const;
    /* Notes in the lock file beside the store which program holds it and
     * where it serves (e.g. "zebd", "http://127.0.0.1:8080"), so that an
     * opener refused while it runs is told to go through the service. */
    bool Announce(const std::string& program, const std::string& url, ZEBStoreError* error = nullptr);
    /* Why the last commit of an attached table that carried
     * ZEBCFG_TABLE_NOTSTORED could not be stored (code ZEBSTORE_OK when the
     * last one was stored). */
    ZEBStoreError LastWriteError();
    /* Brings the commits the log beside the file holds into the main file,
     * when it holds any and the last was made at least `idleSeconds` ago.
     * The store does so on its own at a commit once the log's oldest commit
     * has waited a second or the log has grown large, and on closing; a
     * program that keeps a store open and falls idle calls this (zebd does,
     * a fraction of a second after its last commit), so that the log holds
     * only the last moments. True when nothing is owed or it was brought
     * in; false when it could not be (the commits stand in the log, and a
     * mark beside it names them). */
    bool Checkpoint(double idleSeconds = 0, ZEBStoreError* error = nullptr);

    /* The table `id` of `entry`, `count` rows (0: as stored, or 1 for a new
     * table; at most ZEBSTORE_MAX_ROWS). A stored table is loaded as a
     * device reads it (rows beyond `count` dropped; rows added by a larger
     * `count` at their defaults; a stored row missing from the file is damage,
     * ZEBSTORE_DAMAGED), and stored again when its size changed; a table not
     * yet stored starts from its defaults (`defaults`, an array of rows read
     * onto reset records, or the reset values; `countUsed` rows in use, -1:
     * all) and is stored at once. Attaching the same table again gives the
     * same table (and sets the listener when one is given); a different
     * non-zero `count` then is ZEBSTORE_BAD_ARGUMENT. */
    IZEBCatalogTable* Attach(const IZEBCatalogEntry& entry, unsigned int id, unsigned int count,
                             IZEBCatalogTableListener* listener = nullptr, ZEBStoreError* error = nullptr,
                             const Json::Value* defaults = nullptr, int countUsed = -1);
    /* The attached table, or null. */
    IZEBCatalogTable* Find(const IZEBCatalogEntry& entry, unsigned int id);
    /* Every table in the file, attached or not, in (type, id) order. */
    bool Tables(std::vector<ZEBStoreTableInfo>& out, ZEBStoreError* error = nullptr);

    /* Commits the working rows of every table in `tables` (attached to this
     * store) in one transaction: all or none. Each table is validated and
     * committed as its Commit(-1, 0) does; when one fails validation, or the
     * write fails, none is committed (all stay as before, working rows as
     * edited). Listeners are told after the transaction is durable.
     * `results`, when not null, gets each table's result word. */
    bool CommitTables(const std::vector<IZEBCatalogTable*>& tables, std::vector<int>* results = nullptr,
                      ZEBStoreError* error = nullptr);

    /* Runs `work` with one transaction open: every commit of an attached
     * table that `work` makes (Commit, on this thread; nothing else of the
     * store) is written into it, so that all of them cost one sync. Each
     * commit stands or fails as it would alone (one that fails validation
     * commits nothing, the others stand), and later commits of a table see
     * the earlier ones. When a commit cannot be stored, `work` returns false
     * (it must when a commit gave ZEBCFG_TABLE_NOTSTORED or
     * ZEBCFG_TABLE_NOMEMORY), or the transaction cannot be made durable,
     * no commit of the group stands, on disk or in memory (working rows as
     * edited), nobody is told and false is returned. Otherwise the
     * listeners are told of each commit, in commit order, once the
     * transaction is durable and before CommitGroup returns. The tables'
     * lock is held while `work` runs. */
    bool CommitGroup(const std::function<bool()>& work, ZEBStoreError* error = nullptr);

    /* Factory reset of one table (`entry` + `id`), of every table of one type
     * (`id` -1), or of every stored table (`entry` null): committed and
     * working rows become the default rows, in one transaction, then the
     * listener of each attached table is told (every row marked that
     * changed). */
    bool Reset(const IZEBCatalogEntry* entry = nullptr, int id = -1, ZEBStoreError* error = nullptr);

    /* The committed rows of a stored table (attached or not), lossless. */
    bool Rows(const IZEBCatalogEntry& entry, unsigned int id, Json::Value& rows, ZEBStoreError* error = nullptr);

    /* The profile of the whole store: {"format": "zebconfig-profile",
     * "version": 1, "tables": [{"type", "id", "rows", "defaults"?}, ...]}. */
    bool Export(Json::Value& profile, bool withDefaults = false, ZEBStoreError* error = nullptr);
    /* Reads every table of `profile` as a device reads it and applies them
     * all in one transaction, or nothing. Each finding (the objects of
     * `zebcfg check --format json`, with "pointer" and "path" from the
     * profile's root, e.g. "/tables/1/rows/0/Mode", "tables[1].rows[0].Mode",
     * plus "type", "id" and "row" naming the table and row when there is
     * one) is appended to `findings` when not null. A profile that is not one
     * (wrong format name or version, not an object) or a table that cannot
     * be read (unknown type, rows not an array, a row not of the record's
     * form: an object, or an array for the records whose form is one, the same
     * table twice, memory) changes nothing: false with ZEBSTORE_BAD_PROFILE
     * (or ZEBSTORE_NO_MEMORY), findings of kind "bad-table" naming it, and
     * a message that ends "; nothing was applied". Rows beyond a stored
     * table's size are findings of kind "extra-element", ignored. Tables not in the
     * profile stay as they are; tables not yet stored are created. Listeners
     * of attached tables are told after the transaction is durable. */
    bool Import(const Json::Value& profile, Json::Value* findings = nullptr, ZEBStoreError* error = nullptr);
    /* The same reading and findings as Import, applying nothing. */
    bool CheckProfile(const Json::Value& profile, Json::Value* findings = nullptr, ZEBStoreError* error = nullptr);

    /* SQLite's integrity_check, every checksum, and that every stored row
     * reads back unchanged (read as a device reads it, written again in the
     * lossless form, the same text). Each problem found is appended to
     * `problems`; true when there is none. */
    bool Verify(std::vector<std::string>* problems = nullptr, ZEBStoreError* error = nullptr);

 private:
    struct Impl;
    explicit IZEBStore(Impl* impl);
    Impl* m_impl;
};

#endif /* ZEBSTORE_H */
