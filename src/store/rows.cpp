// Rows as a device reads them, from stored texts or given defaults, and
// the change marks a commit gives them.
#include "store/store_impl.h"
#include "strict_json.h"

namespace zebstore {

// Rows of one table as a device reads them: `count` default rows (stored
// texts, else `given` defaults, else reset values) and committed rows
// (stored texts read onto their defaults, else the defaults).
bool ReadRows(const IZEBCatalogEntry& entry, int count, const Stored* stored, const Json::Value* given,
              Records& committed, Records& defaults, const std::string& file, ZEBStoreError* error) {
    const std::string name = std::string(entry.Name());
    for (int i = 0; i < count; ++i) {
        const size_t r = static_cast<size_t>(i);
        void* def = defaults.Add(nullptr);
        if (def == nullptr) return Fail(error, ZEBSTORE_NO_MEMORY, file + ": out of memory");
        Json::Value json;
        bool have = false;
        if (stored != nullptr && r < stored->rows[kDefault].size() && !stored->rows[kDefault][r].empty()) {
            if (!ParseStrict(stored->rows[kDefault][r], json) || !(json.isObject() || json.isArray()))
                return Fail(
                    error, ZEBSTORE_DAMAGED,
                    file + ": damaged: default row " + std::to_string(i) + " of " + name + " is not a JSON object");
            have = true;
        } else if (given != nullptr && given->isArray() && r < given->size()) {
            json = (*given)[static_cast<Json::ArrayIndex>(i)];
            have = true;
        }
        if (have && !entry.Exchange(json, def, 1, nullptr))
            return Fail(error, ZEBSTORE_NO_MEMORY, file + ": out of memory");

        if (stored != nullptr && r < stored->rows[kCommitted].size() && !stored->rows[kCommitted][r].empty()) {
            Json::Value row;
            if (!ParseStrict(stored->rows[kCommitted][r], row) || !(row.isObject() || row.isArray()))
                return Fail(error, ZEBSTORE_DAMAGED,
                            file + ": damaged: row " + std::to_string(i) + " of " + name + " is not a JSON object");
            void* rec = committed.Add(def);
            if (rec == nullptr || !entry.Exchange(row, rec, 1, def))
                return Fail(error, ZEBSTORE_NO_MEMORY, file + ": out of memory");
        } else if (committed.AddCopy(def) == nullptr) {
            return Fail(error, ZEBSTORE_NO_MEMORY, file + ": out of memory");
        }
    }
    return true;
}

// Change marks of new committed rows against a table's, as a commit gives
// them: none marked when the number of used rows changes. False when nothing changed.
bool Marks(StoreTable& table, Records& committed, int used, std::vector<u8>& marks) {
    const int count = table.GetCount();
    marks.assign(static_cast<size_t>(count > 0 ? count : 1), 0);
    if (used != table.CountCommittedNow()) return true;
    bool any = false;
    for (int i = 0; i < count && static_cast<size_t>(i) < committed.Size(); ++i) {
        if (!table.Entry().Equals(table.GetCommittedRow(i), committed.At(static_cast<size_t>(i)))) {
            marks[static_cast<size_t>(i)] = 1;
            any = true;
        }
    }
    return any;
}

}  // namespace zebstore
