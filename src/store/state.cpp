// SPDX-License-Identifier: MIT
// The open file: one table's stored form read and checked, written in its
// parts, and every table listed and checked.
#include <unistd.h>

#include "store/store_impl.h"

namespace zebstore {

// Deriving from IZEBCatalogTable gives access to TableLock without a table object in hand.
CJXMutex& Lock() {
    // Every table's lock is the same process-wide lock.
    struct Access : IZEBCatalogTable {
        static CJXMutex& Get() { return TableLock(); }
    };
    return Access::Get();
}
// The order matters. BeforeClose runs while the tables, statements and connection still exist. The
// statements are finalized before the close, since sqlite3_close_v2 keeps a connection alive until
// its last statement is gone. The lock is released after that, so the next opener does not meet
// this connection.
StoreState::~StoreState() {
    BeforeClose();
    tables.clear();
    prepared.clear();
    if (db != nullptr) sqlite3_close_v2(db);
    if (logAside) SetLogAside();
    if (lockFd >= 0) ::close(lockFd);  // releases the lock
    if (!scratch.empty()) RemoveScratch(scratch);
}

bool StoreState::Load(const std::string& type, int id, Stored& out, ZEBStoreError* error) {
    out = Stored();
    // A table that CheckAll read and kept is handed out once: its rows are moved into `out` and
    // the entry is erased, so the next Load of the same table reads the file.
    if (!checkedAtOpen.empty()) {
        const auto found = checkedAtOpen.find(Key{type, id});
        if (found != checkedAtOpen.end()) {
            out = std::move(found->second);
            checkedAtOpen.erase(found);
            return true;
        }
    }
    const std::string name = type + " table " + std::to_string(id);
    {
        Stmt head(db, "SELECT count, used, defused, checksum FROM tables WHERE type = ? AND id = ?");
        head.Bind(1, type).Bind(2, id);
        const int rc = head.Step();
        // A table without a header row is no error: the result is true with out.exists false, so
        // callers have to test `exists` before using the counts.
        if (rc == SQLITE_DONE) return true;
        if (rc != SQLITE_ROW) return Sql(error, "cannot read " + name, rc);
        const int64_t count = head.Int(0), used = head.Int(1), defused = head.Int(2);
        if (TableSum(type, id, count, used, defused) != head.Int(3))
            return Damaged(error, name + " does not match its checksum");
        // These ranges are tested even though the checksum matched. They keep the casts to int and
        // the row lists sized from `count` within bounds.
        if (count < 1 || count > ZEBSTORE_MAX_ROWS || used < 0 || used > count || defused < 0 || defused > count)
            return Damaged(error, name + " has impossible row counts");
        out.exists = true;
        out.count = static_cast<int>(count);
        out.used = static_cast<int>(used);
        out.defused = static_cast<int>(defused);
    }
    // Both lists start with "" in each place, which stands for "not seen yet". The check after the
    // loop finds the places still empty.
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
        // Kind and row are checked before they index out.rows below. With a count of 4, a row
        // numbered 4 is already out of place.
        if ((kind != kCommitted && kind != kDefault) || row < 0 || row >= out.count)
            return Damaged(error, "a row of " + name + " out of place");
        if (RowSum(type, id, static_cast<int>(kind), row, json) != rows.Int(3))
            return Damaged(error, where + " does not match its checksum");
        // An empty text with a matching checksum is refused here, because "" in out.rows means
        // that the row is missing.
        if (json.empty()) return Damaged(error, where + " is empty");
        out.rows[kind][static_cast<size_t>(row)] = std::move(json);
    }
    if (rc != SQLITE_DONE) return Sql(error, "cannot read " + name, rc);
    // Every table is stored whole: a row the file lacks was lost, and is
    // never made up from its default.
    for (int kind : {kCommitted, kDefault}) {
        for (int row = 0; row < out.count; ++row) {
            if (out.rows[kind][static_cast<size_t>(row)].empty())
                return Damaged(error, "row " + std::to_string(row) + " of the " +
                                          (kind == kDefault ? "default" : "committed") + " rows of " + name +
                                          " is missing");
        }
    }
    return true;
}

bool StoreState::WriteHeader(const std::string& type, int id, int count, int used, int defused, ZEBStoreError* error) {
    Written(type, id);
    Stmt& s =
        Prepared("INSERT OR REPLACE INTO tables(type, id, count, used, defused, checksum) VALUES(?, ?, ?, ?, ?, ?)");
    s.Bind(1, type)
        .Bind(2, id)
        .Bind(3, count)
        .Bind(4, used)
        .Bind(5, defused)
        .Bind(6, TableSum(type, id, count, used, defused));
    const int rc = s.Step();
    // The error is built before Reset, because SqlFail reads the connection's current message and
    // a later SQLite call may replace it.
    const bool ok = rc == SQLITE_DONE || Sql(error, "cannot write " + type + " table " + std::to_string(id), rc);
    s.Reset();  // done with it: no statement stays open between writes
    return ok;
}

bool StoreState::WriteRow(const IZEBCatalogEntry& entry, int id, int kind, int row, void* rec, const void* def,
                          ZEBStoreError* error, Json::Value* written) {
    std::string text;
    try {
        Json::Value json;
        if (!Lossless(entry, json, rec, def, written)) return Fail(error, ZEBSTORE_NO_MEMORY, path + ": out of memory");
        text = CompactText(json);
    } catch (...) {
        return Fail(error, ZEBSTORE_NO_MEMORY, path + ": out of memory");
    }
    const std::string type = entry.Name();
    Written(type, id);
    Stmt& s = Prepared("INSERT OR REPLACE INTO rows(type, id, kind, row, json, checksum) VALUES(?, ?, ?, ?, ?, ?)");
    s.Bind(1, type).Bind(2, id).Bind(3, kind).Bind(4, row).Bind(5, text).Bind(6, RowSum(type, id, kind, row, text));
    const int rc = s.Step();
    const bool ok = rc == SQLITE_DONE || Sql(error, "cannot write " + type + " table " + std::to_string(id), rc);
    s.Reset();  // done with it: no statement stays open between writes
    return ok;
}

bool StoreState::DeleteRows(const std::string& type, int id, ZEBStoreError* error) {
    Written(type, id);
    Stmt& s = Prepared("DELETE FROM rows WHERE type = ? AND id = ?");
    s.Bind(1, type).Bind(2, id);
    const int rc = s.Step();
    const bool ok = rc == SQLITE_DONE || Sql(error, "cannot write " + type + " table " + std::to_string(id), rc);
    s.Reset();  // done with it: no statement stays open between writes
    return ok;
}

bool StoreState::WriteWhole(const IZEBCatalogEntry& entry, int id, int count, int used, int defused,
                            void* const* committed, void* const* defaults, ZEBStoreError* error) {
    // The old rows are deleted first. A table that shrinks from 8 rows to 5 would otherwise keep
    // rows 5 to 7, which Load would report as out of place.
    if (!DeleteRows(entry.Name(), id, error) || !WriteHeader(entry.Name(), id, count, used, defused, error))
        return false;
    for (int i = 0; i < count; ++i) {
        // A default row is written against null and a committed row against its own default, so
        // both texts have to be read back against the same bases.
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
    // The caller's list is replaced after the last row was read without error; on failure it keeps
    // its old contents.
    out.swap(list);
    return true;
}

// Every table's header and rows against their checksums, and every type known.
namespace {
// 256 << 20 is 268435456 bytes, or 256 MiB. The cast makes the shift happen in size_t.
const size_t kCheckedAtOpenBytes = size_t(256) << 20;
}  // namespace

// Load does the checking of each listed table. It looks rows up by a listed type and ID, so rows
// whose table has no header would go unseen; the query at the end counts those.
bool StoreState::CheckAll(ZEBStoreError* error) {
    std::vector<ZEBStoreTableInfo> list;
    if (!ListTables(list, error)) return false;
    for (const ZEBStoreTableInfo& info : list) {
        if (IZEBCatalog::Find(info.type.c_str()) == nullptr)
            return Damaged(error, "unknown record type \"" + info.type + "\"");
        Stored stored;
        if (!Load(info.type, info.id, stored, error)) return false;
        // The estimate is the text lengths plus one std::string per row, for both kinds. It leaves
        // out what the map itself needs.
        size_t bytes = 0;
        for (const std::vector<std::string>& kind : stored.rows)
            for (const std::string& text : kind) bytes += text.size() + sizeof(std::string);
        // A table that would pass the limit has still been checked and is just not kept, so a
        // later Load reads it again. The loop goes on, and a smaller table after it may still fit.
        if (checkedBytes + bytes <= kCheckedAtOpenBytes) {
            checkedBytes += bytes;
            checkedAtOpen.emplace(Key{info.type, info.id}, std::move(stored));
        }
    }
    Stmt orphans(db,
                 "SELECT COUNT(*) FROM rows WHERE NOT EXISTS"
                 " (SELECT 1 FROM tables WHERE tables.type = rows.type AND tables.id = rows.id)");
    const int rc = orphans.Step();
    if (rc != SQLITE_ROW) return Sql(error, "cannot read the rows", rc);
    if (orphans.Int(0) != 0) return Damaged(error, "rows of a table the file does not list");
    return true;
}

}  // namespace zebstore
