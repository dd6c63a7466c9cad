// SPDX-License-Identifier: MIT
// A whole-file check: SQLite's integrity check, then every row read as a
// device reads it and written again.
#include "store/store_impl.h"

using namespace zebstore;

namespace zebstore {

// Damage goes into the found list and still returns true; false means the check itself could not
// be carried out.
bool CheckTable(StoreState& s, const ZEBStoreTableInfo& info, Stored& stored, std::vector<std::string>& found,
                ZEBStoreError* error) {
    const std::string name = info.type + " table " + std::to_string(info.id);
    const IZEBCatalogEntry* entry = IZEBCatalog::Find(info.type.c_str());
    if (entry == nullptr) {
        found.push_back(name + ": unknown record type");
        return true;
    }
    ZEBStoreError why;
    if (!s.Load(info.type, info.id, stored, &why)) {
        if (why.code != ZEBSTORE_DAMAGED) return Fail(error, why.code, why.message);
        // Cuts the path and the ": " after it, as Verify puts the path in front again. For a path
        // of 8 characters, 10 are cut.
        found.push_back(why.message.substr(s.path.size() + 2));
        return true;
    }
    // Every row read as a device reads it and written again gives its text back.
    Records defaults(*entry);
    // Defaults go first, because each committed row is read against the default row of the same
    // index.
    for (int kind : {kDefault, kCommitted}) {
        for (int i = 0; i < stored.count; ++i) {
            const std::string& text = stored.rows[kind][static_cast<size_t>(i)];
            const std::string where = name + ": " + (kind == kDefault ? "default row " : "row ") + std::to_string(i);
            if (text.empty()) {
                found.push_back(where + " is missing");
                // Holds the place of the unreadable row, so that later defaults keep their index.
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
            // The texts are compared byte for byte, so a difference in spacing alone is also a
            // finding.
            if (CompactText(again) != text) found.push_back(where + " does not read back unchanged");
            if (kind == kDefault && defaults.AddCopy(rec) == nullptr)
                return Fail(error, ZEBSTORE_NO_MEMORY, s.path + ": out of memory");
        }
    }
    return true;
}

}  // namespace zebstore


// Findings are added to what the caller's list already has, and the list may be null. The result
// is true only when nothing was found.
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
                // SQLite answers with the single row "ok" when it finds nothing wrong, otherwise
                // with a row for each problem.
                if (line != "ok") found.push_back(line);
            }
            if (rc != SQLITE_DONE) {
                // The low byte is the primary code of an extended one: 267 & 0xff is 11,
                // SQLITE_CORRUPT. Those two codes are findings; others, such as a busy file, end
                // the check as errors.
                if ((rc & 0xff) != SQLITE_CORRUPT && (rc & 0xff) != SQLITE_NOTADB)
                    return s.Sql(error, "cannot check", rc);
                found.push_back(sqlite3_errmsg(s.db));
            }
        }
        std::vector<ZEBStoreTableInfo> list;
        // Tables are listed only if SQLite found nothing; otherwise the list stays empty and the
        // loop below does not run.
        if (found.empty() && !s.ListTables(list, error)) return false;
        for (const ZEBStoreTableInfo& info : list) {
            Stored stored;
            if (!CheckTable(s, info, stored, found, error)) return false;
        }
        const bool sound = found.empty();
        if (problems != nullptr) problems->insert(problems->end(), found.begin(), found.end());
        // The error carries just the first finding; the full set goes to the problems list.
        if (!sound) Fail(error, ZEBSTORE_DAMAGED, s.path + ": damaged: " + found.front());
        return sound;
    } catch (...) {
        return Fail(error, ZEBSTORE_NO_MEMORY, m_impl->path + ": out of memory");
    }
}
