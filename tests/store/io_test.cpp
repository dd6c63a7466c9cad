// SPDX-License-Identifier: MIT
// Injected I/O errors: for every k, the k-th read, write, sync, lock or open
// (and the k-th of the other file operations) of a store operation fails
// with an I/O error, disk full or "locked". The operation must report the
// failure (a commit: ZEBCFG_TABLE_NOTSTORED), tell no listener, keep the
// committed rows in memory as before (the working rows as edited), and the
// file, reopened, must hold the state from before. When SQLite works around
// the failure and the operation succeeds, the file holds its result.
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "faultvfs.h"
#include "storefault_support.h"
#include "storefault_tables.h"

using namespace storefault;

namespace {

// One row of the sweep. The test pairs each row with each operation and raises k for that pair on
// its own.
struct Fault {
    FaultVfs::Kind kind;
    int error;
    // Handed on to FaultVfs::Fail. One row sets it, "disk stays full", which differs from the row
    // above it in nothing else but its name.
    bool sticky;
    // Goes into the failure messages and is the key of the per-kind totals, so two rows with the
    // same name would be counted as one.
    const char* name;
};

// A kind may come with several errors, because SQLite treats them differently: SQLITE_BUSY on a
// lock means another connection holds it, while SQLITE_IOERR_LOCK is a broken disk. Adding a row
// is enough to have it swept by the three tests below.
const Fault kFaults[] = {
    {FaultVfs::Read, SQLITE_IOERR_READ, false, "read"},
    {FaultVfs::Write, SQLITE_IOERR_WRITE, false, "write"},
    {FaultVfs::Write, SQLITE_FULL, false, "write: disk full"},
    {FaultVfs::Write, SQLITE_FULL, true, "write: disk stays full"},
    {FaultVfs::Sync, SQLITE_IOERR_FSYNC, false, "sync"},
    {FaultVfs::Lock, SQLITE_IOERR_LOCK, false, "lock"},
    {FaultVfs::Lock, SQLITE_BUSY, false, "lock: locked"},
    {FaultVfs::Open, SQLITE_CANTOPEN, false, "open"},
    {FaultVfs::ShmLock, SQLITE_IOERR_SHMLOCK, false, "WAL index lock"},
    {FaultVfs::ShmMap, SQLITE_IOERR_SHMMAP, false, "WAL index map"},
    {FaultVfs::Truncate, SQLITE_IOERR_TRUNCATE, false, "truncate"},
    {FaultVfs::FileSize, SQLITE_IOERR_FSTAT, false, "file size"},
    {FaultVfs::Delete, SQLITE_IOERR_DELETE, false, "delete"},
};

// A table the base store does not hold yet.
const TableShape kNewTable = {"ZEBCFG_NTP", 3, 2};

// What an operation under test did.
struct Outcome {
    // Starts as a failure, so a run has to set it on purpose to count as a success.
    bool ok = false;
    std::string error;
};

// Built anew for each k. The store and the writer belong to the test loop and are only borrowed
// here. The edited rows stay empty unless prepare goes through EditTables, and then the check of
// the working rows after a failure has nothing to compare.
struct Context {
    IZEBStore* store = nullptr;
    Writer* writer = nullptr;
    Json::Value profile;  // for the import
    std::vector<Json::Value> edited;  // working rows after the edit, per table
};

// The two halves are split by the arming of the fault: file operations in prepare do not count
// towards k, those in run do. Whatever run needs from prepare has to travel in the Context, since
// the lambdas capture nothing.
struct Operation {
    const char* name;
    // When false, a success is not checked for listeners at all, neither for a call nor for the
    // lack of one.
    bool tells;  // a success tells the listeners
    std::function<void(Context&, std::mt19937_64&)> prepare;
    std::function<Outcome(Context&)> run;
};

Json::Value WorkingRows(IZEBCatalogTable& table) {
    Json::Value rows;
    table.GetTable(rows);
    return rows;
}

// Edits the tables at the given indexes without committing, then records the working rows the
// failed commit has to leave alone.
void EditTables(Context& c, std::mt19937_64& random, std::initializer_list<size_t> which) {
    c.edited.assign(kTableCount, Json::Value());
    for (size_t t : which) {
        // An edit that surely changes a row: random edits until one does.
        IZEBCatalogTable& table = *c.writer->tables[t];
        // One changed row is enough to stop. The commit needs a real change, because its success
        // is expected to tell a listener.
        for (int tries = 0; tries < 50; ++tries) {
            Edit(table, random);
            bool changed = false;
            for (int i = 0; i < table.GetCount(); ++i) changed = changed || !table.IsRowUnchanged(i);
            if (changed) break;
        }
    }
    // Taken for all tables after the last edit, not just for those in the list, so a failed commit
    // that disturbs the working rows of a table outside it is noticed too.
    for (size_t t = 0; t < kTableCount; ++t) c.edited[t] = WorkingRows(*c.writer->tables[t]);
}

std::vector<Operation> Operations() {
    std::vector<Operation> ops;
    ops.push_back({"commit of one table", true,
                   [](Context& c, std::mt19937_64& r) { EditTables(c, r, {1}); },
                   [](Context& c) {
                       Outcome run;
                       int result = c.writer->tables[1]->Commit(-1, 0);
                       // The result is a set of bits and only this one means the rows did not
                       // reach the file. Other bits may be set and the run still counts as a
                       // success.
                       run.ok = !(result & ZEBCFG_TABLE_NOTSTORED);
                       run.error = "result " + std::to_string(result);
                       return run;
                   }});
    ops.push_back({"commit of three tables", true,
                   [](Context& c, std::mt19937_64& r) { EditTables(c, r, {0, 2, 4}); },
                   [](Context& c) {
                       Outcome run;
                       ZEBStoreError e;
                       std::vector<int> results;
                       // One call for three tables, so a failure has to leave all three as they
                       // were: the digests taken before it cover each of them, and a single one
                       // that moved on fails the comparison.
                       run.ok = c.store->CommitTables({c.writer->tables[0], c.writer->tables[2], c.writer->tables[4]},
                                                      &results, &e);
                       run.error = e.message;
                       return run;
                   }});
    ops.push_back({"attach of a new table", false, [](Context&, std::mt19937_64&) {},
                   [](Context& c) {
                       Outcome run;
                       ZEBStoreError e;
                       // The new table is the last entry of the compared states: "absent" before,
                       // and still "absent" after a failed attach. A success replaces it with a
                       // digest, in memory and in the file alike.
                       run.ok = c.store->Attach(EntryOf(kNewTable), kNewTable.id, kNewTable.count, nullptr, &e) != nullptr;
                       run.error = e.message;
                       return run;
                   }});
    ops.push_back({"import of a profile", true,
                   [](Context& c, std::mt19937_64& r) {
                       ZEBStoreError e;
                       // Exported while no fault is armed. The changes below go into this JSON
                       // copy and not into the tables of the writer, so the store still holds its
                       // base rows when the import starts.
                       c.store->Export(c.profile, false, &e);
                       // Every table edited, and one the store does not hold yet.
                       for (Json::Value& table : c.profile["tables"]) Mutate(table["rows"], r);
                       Json::Value extra;
                       extra["type"] = kNewTable.type;
                       extra["id"] = kNewTable.id;
                       extra["rows"] = Json::Value(Json::arrayValue);
                       extra["rows"].append(Json::Value(Json::objectValue));
                       extra["rows"][0]["Port"] = 1234;
                       c.profile["tables"].append(extra);
                   },
                   [](Context& c) {
                       Outcome run;
                       ZEBStoreError e;
                       Json::Value findings;
                       run.ok = c.store->Import(c.profile, &findings, &e);
                       run.error = e.message;
                       return run;
                   }});
    ops.push_back({"factory reset", true, [](Context&, std::mt19937_64&) {},
                   [](Context& c) {
                       Outcome run;
                       ZEBStoreError e;
                       run.ok = c.store->Reset(nullptr, -1, &e);
                       run.error = e.message;
                       return run;
                   }});
    return ops;
}

// The stored rows of kNewTable, attached or not ("absent" when the store
// does not hold it).
std::string NewTableState(IZEBStore& store) {
    // Gives one string that can stand next to the table digests. A read error becomes a text of
    // its own, which matches neither a digest nor "absent", so it shows up in the comparison
    // instead of passing for a missing table.
    Json::Value rows;
    ZEBStoreError error;
    if (!store.Rows(EntryOf(kNewTable), kNewTable.id, rows, &error))
        return error.code == ZEBSTORE_NOT_FOUND ? "absent" : "unreadable: " + error.message;
    return Digest(Compact(rows));
}

// The digests of every table in the file, kNewTable included.
std::vector<std::string> FileState(const std::string& db, std::string* why) {
    // Reads through the plain VFS, so no injected fault can reach it. An empty result means the
    // state could not be read and the reason is in why; callers check for that before comparing.
    ZEBStoreError error;
    auto store = OpenStore(db, "", &error, false);
    if (!store) {
        *why = "reopening: " + error.message;
        return {};
    }
    std::vector<std::string> out = StoredDigests(*store, why);
    if (out.empty()) return out;
    out.push_back(NewTableState(*store));
    std::vector<std::string> problems;
    // A failed check adds one more entry. The list is then longer than the one from MemoryState
    // and the two cannot be equal, and the message appears in the test output.
    if (!store->Verify(&problems, &error)) out.push_back("verify: " + (problems.empty() ? error.message : problems[0]));
    return out;
}

// The same, as the store in memory holds it.
std::vector<std::string> MemoryState(Context& c) {
    // Has to keep the order of FileState, the tables first and kNewTable last, because the two
    // lists are compared entry by entry.
    std::vector<std::string> out = c.writer->Digests();
    out.push_back(NewTableState(*c.store));
    return out;
}

TEST(StoreFaultIo, EveryFailedFileOperationOfAnOperationLeavesTheStateFromBeforeIt) {
    std::string why;
    if (!StoreWorks(&why)) GTEST_SKIP() << "the store cannot open a file in this build: " << why;
    TempDir dir;
    const std::string base = dir.Path("base.db");
    std::mt19937_64 random(7);
    {
        ZEBStoreError error;
        auto store = OpenStore(base, "", &error);
        ASSERT_TRUE(store) << error.message;
        Writer writer(*store);
        ASSERT_TRUE(writer.Attach(&why)) << why;
        for (int i = 0; i < 12; ++i) writer.Step(random, [](const std::vector<std::pair<size_t, std::string>>&) {}, &why);
    }
    const std::string baseBytes = ReadFile(base);
    ASSERT_FALSE(Exists(base + "-wal") && !ReadFile(base + "-wal").empty()) << "the store left a WAL behind on close";

    FaultVfs vfs("storefault-io");
    vfs.SetRecording(false);
    const std::string db = dir.Path("io.db");
    std::map<std::string, long> injected, byKind;
    long total = 0, workedAround = 0;
    for (const Operation& op : Operations()) {
        for (const Fault& fault : kFaults) {
            for (uint64_t k = 1;; ++k) {
                for (const char* suffix : {"", "-wal", "-shm", "-journal", "-walmark"}) ::unlink((db + suffix).c_str());
                WriteFile(db, baseBytes);
                ZEBStoreError error;
                auto store = OpenStore(db, vfs.Name(), &error);
                ASSERT_TRUE(store) << error.message;
                Writer writer(*store);
                ASSERT_TRUE(writer.Attach(&why)) << why;
                Context c;
                c.store = store.get();
                c.writer = &writer;
                std::mt19937_64 edits(k);
                op.prepare(c, edits);
                const std::vector<std::string> before = MemoryState(c);
                const int toldBefore = writer.listener.told;

                vfs.Fail(fault.kind, k, fault.error, fault.sticky);
                Outcome run = op.run(c);
                const bool fired = vfs.Fired();
                vfs.Disarm();
                const std::string where = std::string(op.name) + ", " + fault.name + " #" + std::to_string(k);

                std::vector<std::string> expected;
                if (!run.ok) {
                    EXPECT_TRUE(fired) << where << ": failed with no fault injected: " << run.error;
                    EXPECT_EQ(toldBefore, writer.listener.told) << where << ": a listener was told of a failure";
                    EXPECT_EQ(before, MemoryState(c)) << where << ": the committed rows in memory changed";
                    for (size_t t = 0; t < c.edited.size(); ++t) {
                        EXPECT_EQ(c.edited[t], WorkingRows(*writer.tables[t]))
                            << where << ": the working rows of " << kTables[t].type << " lost the edit";
                    }
                    expected = before;
                } else {
                    if (op.tells) {
                        EXPECT_LT(toldBefore, writer.listener.told) << where << ": nobody was told";
                    }
                    expected = MemoryState(c);
                    if (fired) ++workedAround;
                }
                store.reset();
                std::vector<std::string> after = FileState(db, &why);
                ASSERT_FALSE(after.empty()) << where << ": " << why;
                EXPECT_EQ(expected, after) << where << (run.ok ? " (succeeded)" : " (failed: " + run.error + ")");
                if (HasFailure()) return;
                if (!fired) break;
                ++injected[op.name];
                ++byKind[fault.name];
                ++total;
            }
        }
    }
    std::cout << total << " faults injected, " << workedAround << " of them worked around by SQLite; per operation:";
    for (const auto& n : injected) std::cout << " " << n.first << " " << n.second << ";";
    std::cout << " per kind:";
    for (const auto& n : byKind) std::cout << " " << n.first << " " << n.second << ";";
    std::cout << " nothing lost\n";
}

// Opening a store and attaching its stored tables through a failing file
// operation fails clearly and leaves the file as it was.
TEST(StoreFaultIo, AFailedFileOperationWhileOpeningFailsClearlyAndChangesNothing) {
    std::string why;
    if (!StoreWorks(&why)) GTEST_SKIP() << "the store cannot open a file in this build: " << why;
    TempDir dir;
    const std::string db = dir.Path("open.db");
    std::vector<std::string> state;
    {
        ZEBStoreError error;
        auto store = OpenStore(db, "", &error);
        ASSERT_TRUE(store) << error.message;
        Writer writer(*store);
        ASSERT_TRUE(writer.Attach(&why)) << why;
    }
    // Read once the store is closed. FileState on the next line opens the file again, so the byte
    // comparison in the loop also covers that reopening.
    const std::string bytes = ReadFile(db);
    state = FileState(db, &why);
    ASSERT_FALSE(state.empty()) << why;
    FaultVfs vfs("storefault-open");
    long injected = 0;
    for (const Fault& fault : kFaults) {
        for (uint64_t k = 1;; ++k) {
            // Armed before the open, so k counts through opening and attaching as one sequence. A
            // small k fails the open, a larger one may get past it and fail the attach.
            vfs.Fail(fault.kind, k, fault.error, fault.sticky);
            ZEBStoreError error;
            auto store = OpenStore(db, vfs.Name(), &error, false);
            const std::string where = std::string("open and attach, ") + fault.name + " #" + std::to_string(k);
            if (store) {
                Writer writer(*store);
                if (!writer.Attach(&why)) {
                    EXPECT_TRUE(vfs.Fired()) << where << ": " << why;
                    // The message must name the file, so that a user can tell which store is in
                    // trouble.
                    EXPECT_NE(std::string::npos, why.find("open.db")) << where << ": " << why;
                }
            }
            bool fired = vfs.Fired();
            vfs.Disarm();
            if (!store) {
                EXPECT_TRUE(fired) << where << ": " << error.message;
                EXPECT_NE(std::string::npos, error.message.find("open.db")) << where << ": " << error.message;
                EXPECT_NE(ZEBSTORE_OK, error.code);
            }
            // Closed with the fault disarmed and before the bytes are read, so a write made by the
            // close would be seen as a change.
            store.reset();
            // Compared inside EXPECT_TRUE, which keeps a failure from printing the whole binary
            // file.
            EXPECT_TRUE(bytes == ReadFile(db)) << where << ": the file changed";
            if (HasFailure()) return;
            if (!fired) break;
            ++injected;
        }
    }
    // The bytes of the database file say nothing about a WAL beside it. Reading the state through
    // a store takes that into account as well.
    EXPECT_EQ(state, FileState(db, &why));
    std::cout << injected << " faults injected while opening and attaching; nothing changed\n";
}

}  // namespace

namespace {

// A failed file operation while a store is first made and its tables
// stored: the open or attach fails clearly, and the file left behind (if
// any) opens as a store afterwards, each table at its defaults.
TEST(StoreFaultIo, AFailedFileOperationWhileAStoreIsMadeLeavesAFileThatOpens) {
    std::string why;
    if (!StoreWorks(&why)) GTEST_SKIP() << "the store cannot open a file in this build: " << why;
    TempDir dir;
    FaultVfs vfs("storefault-make");
    vfs.SetRecording(false);
    long injected = 0;
    for (const Fault& fault : kFaults) {
        for (uint64_t k = 1;; ++k) {
            const std::string db = dir.Path("made.db");
            // Each k has to start from no store at all. Leftovers from the previous one would turn
            // the making of a store into a mere opening.
            for (const char* suffix : {"", "-wal", "-shm", "-journal", ".lock"}) ::unlink((db + suffix).c_str());
            const std::string where = std::string("making a store, ") + fault.name + " #" + std::to_string(k);
            vfs.Fail(fault.kind, k, fault.error, fault.sticky);
            {
                ZEBStoreError error;
                auto store = OpenStore(db, vfs.Name(), &error);
                if (store) {
                    Writer writer(*store);
                    if (!writer.Attach(&why)) {
                        EXPECT_TRUE(vfs.Fired()) << where << ": " << why;
                    }
                } else {
                    EXPECT_TRUE(vfs.Fired()) << where << ": " << error.message;
                    EXPECT_NE(std::string::npos, error.message.find("made.db")) << where << ": " << error.message;
                }
            }
            // Asked after the block above has closed the store. The fault stays armed through that
            // close, so k also reaches the file operations done there, unlike in the two tests
            // before.
            const bool fired = vfs.Fired();
            vfs.Disarm();
            ZEBStoreError error;
            // Opened in the way that makes a store when there is none, so a fault that left no
            // file behind passes as well.
            auto store = OpenStore(db, "", &error);
            ASSERT_TRUE(store) << where << ": the file left behind does not open: " << error.message;
            std::vector<std::string> digests = StoredDigests(*store, &why);
            ASSERT_FALSE(digests.empty()) << where << ": " << why;
            // Holds however far the making got: a table that was stored and one that was not must
            // both read as the defaults.
            for (size_t t = 0; t < kTableCount; ++t) ASSERT_EQ(DefaultDigest(kTables[t]), digests[t]) << where;
            if (!fired) break;
            ++injected;
        }
    }
    std::cout << injected << " faults injected while stores were made; each file opened afterwards\n";
}

}  // namespace
