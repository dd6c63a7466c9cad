// SPDX-License-Identifier: MIT
// Tables attached to the store: attach, find, list, commit several at
// once, and the committed rows of one as stored.
#include <set>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "store/store_impl.h"

using namespace zebstore;

namespace {

// The texts read for a large table are garbage once its records are made,
// and so are the pages SQLite kept in its cache on the way; the C library
// keeps such memory for the process unless told to give it back, and a
// service that attaches a large store at start-up would carry it for good.
void ReleaseReadMemory(Stored& stored, sqlite3* db) {
    // Only the row texts are counted, so the sum is a lower bound on what the load took. It has to
    // be taken before the assignment below empties the rows.
    size_t bytes = 0;
    for (const std::vector<std::string>& kind : stored.rows)
        for (const std::string& text : kind) bytes += text.size();
    // The texts go here rather than at the end of the caller's scope, so that the trim below finds
    // them already free.
    stored = Stored();
    // 16u << 20 is 16777216 bytes. A smaller table stops here and is spared the trim, which walks
    // the whole heap.
    if (bytes < (16u << 20)) return;
    sqlite3_db_release_memory(db);
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

}  // namespace

// Gives back the table already held under this type and ID, or loads, builds and, where needed,
// stores a new one. A count of 0 accepts the stored size, or one row when nothing is stored. The
// store's map owns the result, so the caller must not delete it.
IZEBCatalogTable* IZEBStore::Attach(const IZEBCatalogEntry& entry, unsigned int id, unsigned int count,
                                    IZEBCatalogTableListener* listener, ZEBStoreError* error,
                                    const Json::Value* defaults, int countUsed) {
    try {
        CJXGuard guard(Lock());
        Impl& s = *m_impl;
        // Both values are cast to int further down, so the ranges are checked first; an ID above
        // INT32_MAX would not fit the key.
        if (id > static_cast<unsigned>(INT32_MAX) || count > ZEBSTORE_MAX_ROWS) {
            Fail(error, ZEBSTORE_BAD_ARGUMENT, s.path + ": table ID or row count out of range");
            return nullptr;
        }
        const Key key{entry.Name(), static_cast<int>(id)};
        auto found = s.tables.find(key);
        if (found != s.tables.end()) {
            StoreTable& table = *found->second;
            // An attached table is never resized here: a count of 0 takes it as it is, any other
            // count has to match. The defaults and countUsed arguments play no part for it.
            if (count != 0 && static_cast<int>(count) != table.GetCount()) {
                Fail(error, ZEBSTORE_BAD_ARGUMENT,
                     s.path + ": " + key.type + " table " + std::to_string(id) + " is attached with " +
                         std::to_string(table.GetCount()) + " rows");
                return nullptr;
            }
            // A null listener leaves the earlier one in place; another one replaces it.
            if (listener != nullptr) table.SetListener(listener);
            return &table;
        }
        Stored stored;
        // Finding nothing stored is no failure: Load succeeds and stored.exists stays false.
        if (!s.Load(key.type, key.id, stored, error)) return nullptr;
        int rows = static_cast<int>(count);
        if (rows == 0) rows = stored.exists ? stored.count : 1;
        int used, defused;
        if (stored.exists) {
            // Shrinking cuts both marks to the new size, growing leaves them. With 8 rows used of
            // 10, a count of 5 gives 5 used and a count of 20 still gives 8.
            used = stored.used < rows ? stored.used : rows;
            defused = stored.defused < rows ? stored.defused : rows;
        } else {
            // For a new table a countUsed that is negative or above the row count means all rows:
            // of 10 rows, -1 gives 10, 12 gives 10 and 3 gives 3.
            used = countUsed < 0 || countUsed > rows ? rows : countUsed;
            defused = used;
        }
        // The rows are read into the table's own records, made once.
        std::unique_ptr<StoreTable> table(
            new StoreTable(s, entry, id, static_cast<unsigned>(rows), static_cast<unsigned>(used), defused, listener));
        // Until it enters the map the table belongs to the unique_ptr, so each early return from
        // here on destroys it.
        if (!table->IsValid()) {
            Fail(error, ZEBSTORE_NO_MEMORY, s.path + ": out of memory");
            return nullptr;
        }
        if (!ReadRowsInto(*table, stored.exists ? &stored : nullptr, defaults, s.path, error)) return nullptr;
        // When size and marks all match what is stored, nothing is written and attaching leaves
        // the file as it was.
        if (!stored.exists || stored.count != rows || stored.used != used || stored.defused != defused) {
            // A new table, or one whose size changed: stored whole before it is used.
            std::vector<void*> committed(static_cast<size_t>(rows)), defs(static_cast<size_t>(rows));
            for (int i = 0; i < rows; ++i) {
                committed[static_cast<size_t>(i)] = table->GetCommittedRow(i);
                // Written only: a shared default row stays shared.
                defs[static_cast<size_t>(i)] = const_cast<void*>(table->PeekDefaultRow(i));
            }
            // The whole table is written in one transaction, so a write that fails midway leaves
            // the rows stored before.
            if (!s.Begin(error)) return nullptr;
            if (!s.WriteWhole(entry, key.id, rows, used, defused, committed.data(), defs.data(), error)) {
                s.Rollback();
                return nullptr;
            }
            if (!s.Commit(error)) return nullptr;
        }
        // Taken before the move, which leaves the unique_ptr empty. The map gets the table only
        // after the commit, so Find cannot return one that failed to be stored.
        IZEBCatalogTable* out = table.get();
        s.tables.emplace(key, std::move(table));
        ReleaseReadMemory(stored, s.db);
        return out;
    } catch (...) {
        m_impl->Rollback();
        Fail(error, ZEBSTORE_NO_MEMORY, m_impl->path + ": out of memory");
        return nullptr;
    }
}

// Looks among the attached tables only and loads nothing; a table that is stored but not attached
// gives nullptr too.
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

bool IZEBStore::Tables(std::vector<ZEBStoreTableInfo>& out, ZEBStoreError* error) {
    try {
        CJXGuard guard(Lock());
        return m_impl->ListTables(out, error);
    } catch (...) {
        return Fail(error, ZEBSTORE_NO_MEMORY, m_impl->path + ": out of memory");
    }
}

// Commits the listed tables in one transaction. Each table holds its earlier state until the
// outcome is known, so either all changes stand, or file and tables go back together. The results
// have one word for each listed table, in the caller's order.
bool IZEBStore::CommitTables(const std::vector<IZEBCatalogTable*>& tables, std::vector<int>* results,
                             ZEBStoreError* error) {
    // Declared outside the locked block: the handler needs to know which tables to put back, and
    // the notices are sent after the lock is left.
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
                // The caller's pointer is only compared, not followed, until it is found in the
                // map. All are resolved before Begin, so a foreign table ends the call with
                // nothing changed.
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
                // The second place of a repeated table keeps the word 0 if the batch succeeds: for
                // A, B, A the third word is 0.
                if (!done.insert(list[i]).second) continue;  // listed twice: committed once
                // Must come before the table's Commit, so that the state to return to is still
                // there if a later table fails.
                list[i]->HoldKept(true);
                held.push_back(list[i]);
                words[i] = list[i]->Commit(-1, 0);
                if (words[i] & (ZEBCFG_TABLE_INVALID | ZEBCFG_TABLE_NOMEMORY | ZEBCFG_TABLE_NOTSTORED)) {
                    ok = false;
                    // A failed write has left its reason in lastWrite. LostMemory is asked before
                    // validation is blamed, since an invalid result can also come from memory
                    // running out.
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
            // A lost notice fails the batch while it can still be rolled back; otherwise a change
            // would stand that a listener never heard of.
            if (ok && s.noticeLost) ok = Fail(error, ZEBSTORE_NO_MEMORY, s.path + ": out of memory");
            s.noticeLost = false;
            if (ok) {
                ok = s.Commit(error);
            } else {
                s.Rollback();
            }
            for (StoreTable* t : held) {
                // Restoring has to come before dropping, which gives up the kept state. After a
                // success the kept state is only dropped.
                if (!ok) t->RestoreKept();
                t->DropKept();
                t->HoldKept(false);
            }
            if (ok) {
                notices.swap(s.notices);
            } else {
                // No table may look committed after a failure. If A succeeded, B was invalid and C
                // was not reached, A and C get ZEBCFG_TABLE_NOTSTORED and B keeps its own bits.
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
    for (StoreState::Notice& n : notices) n.table->Notify(n.id, &n.result, n.marks.data());
    return ok;
}

// Runs the caller's work with the lock held and a transaction open, and lets its commits stand
// only together. True means that work returned true, no write or notice failed, and the
// transaction was committed.
bool IZEBStore::CommitGroup(const std::function<bool()>& work, ZEBStoreError* error) {
    std::vector<StoreState::Notice> notices;
    bool ok = true;
    {
        CJXGuard guard(Lock());
        Impl& s = *m_impl;
        // The flag is lowered before the lock is left, so finding it set means a call from inside
        // a running batch or group. Refusing before Begin leaves the outer one untouched.
        if (s.batching) return Fail(error, ZEBSTORE_BAD_ARGUMENT, s.path + ": a group inside a group");
        // Puts every table of the group back as it was before it.
        auto undo = [&s] {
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
                // An exception from work counts as a return of false, so it ends in undo and does
                // not reach the caller.
                done = false;
            }
            s.batching = s.grouping = false;
            // Tested ahead of the return value of work, so a failed write undoes the group even if
            // work ignored it and returned true.
            if (s.groupFailed)
                ok = Fail(error, s.lastWrite.code != ZEBSTORE_OK ? s.lastWrite.code : ZEBSTORE_IO,
                          s.lastWrite.message.empty() ? s.path + ": cannot write" : s.lastWrite.message);
            else if (s.noticeLost)
                ok = Fail(error, ZEBSTORE_NO_MEMORY, s.path + ": out of memory");
            else if (!done)
                ok = Fail(error, ZEBSTORE_NO_MEMORY, s.path + ": a commit of the group failed; none stands");
            if (ok) ok = s.Commit(error);
            if (!ok) {
                undo();
                return false;
            }
            // The kept states are given up only now, since a failing s.Commit above still needs
            // them for undo.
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

// Reads the file and not the attached table, so changes not yet committed do not show, and the
// table need not be attached. The caller's value is replaced only at the end and stays as it was
// on failure.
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
        // Only the used rows are given: a table of 10 rows with 3 used yields an array of 3.
        for (int i = 0; i < stored.used; ++i) {
            Json::Value row;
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
