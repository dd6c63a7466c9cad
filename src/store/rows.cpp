// SPDX-License-Identifier: MIT
// Rows as a device reads them, from stored texts or given defaults, and
// the change marks a commit gives them.
#include "store/store_impl.h"
#include "strict_json.h"

namespace zebstore {

namespace {

// The records rows are read into: new ones of a holder, or those of a
// table about to be attached.
class RowSink {
 public:
    virtual ~RowSink() = default;
    // Default row `i` at its reset values; null when memory ran out.
    virtual void* Default(int i) = 0;
    // Committed row `i` at its reset values against `def`, or a copy of
    // `def` (`copy`); null when memory ran out.
    virtual void* Committed(int i, const void* def, bool copy) = 0;
};

class RecordsSink : public RowSink {
 public:
    RecordsSink(Records& committed, Records& defaults) : m_committed(committed), m_defaults(defaults) {}
    void* Default(int) override { return m_defaults.Add(nullptr); }
    void* Committed(int, const void* def, bool copy) override {
        return copy ? m_committed.AddCopy(def) : m_committed.Add(def);
    }

 private:
    Records& m_committed;
    Records& m_defaults;
};

// A new table's own rows, made at their reset values with the table: read
// in place, nothing made twice.
class TableSink : public RowSink {
 public:
    explicit TableSink(IZEBCatalogTable& table) : m_table(table) {}
    void* Default(int i) override { return m_table.GetDefaultRow(i); }
    void* Committed(int i, const void* def, bool copy) override {
        void* rec = m_table.GetCommittedRow(i);
        Json::Value scratch;
        const bool ok = copy ? m_table.Entry().Copy(rec, def) : m_table.Entry().Exchange(scratch, rec, 3, def);
        return ok ? rec : nullptr;
    }

 private:
    IZEBCatalogTable& m_table;
};

// Rows of one table as a device reads them: `count` default rows (stored
// texts, else `given` defaults, else reset values) and committed rows
// (stored texts read onto their defaults, else the defaults). A default
// text the same as the row before it is that row's record again, copied
// rather than read anew: the default rows of a table are mostly alike.
bool ReadInto(RowSink& sink, const IZEBCatalogEntry& entry, int count, const Stored* stored, const Json::Value* given,
              const std::string& file, ZEBStoreError* error) {
    const std::string name = std::string(entry.Name());
    const std::string* lastText = nullptr;
    const void* lastDef = nullptr;
    for (int i = 0; i < count; ++i) {
        const size_t r = static_cast<size_t>(i);
        void* def = sink.Default(i);
        if (def == nullptr) return Fail(error, ZEBSTORE_NO_MEMORY, file + ": out of memory");
        Json::Value json;
        bool have = false;
        if (stored != nullptr && r < stored->rows[kDefault].size() && !stored->rows[kDefault][r].empty()) {
            const std::string& text = stored->rows[kDefault][r];
            if (lastText != nullptr && *lastText == text) {
                if (!entry.Copy(def, lastDef)) return Fail(error, ZEBSTORE_NO_MEMORY, file + ": out of memory");
            } else {
                if (!ParseStored(text, json) || !(json.isObject() || json.isArray()))
                    return Fail(error, ZEBSTORE_DAMAGED,
                                file + ": damaged: default row " + std::to_string(i) + " of " + name +
                                    " is not a JSON object");
                have = true;
            }
            lastText = &text;
            lastDef = def;
        } else if (given != nullptr && given->isArray() && r < given->size()) {
            json = (*given)[static_cast<Json::ArrayIndex>(i)];
            have = true;
        }
        if (have && !entry.Exchange(json, def, 1, nullptr))
            return Fail(error, ZEBSTORE_NO_MEMORY, file + ": out of memory");

        if (stored != nullptr && r < stored->rows[kCommitted].size() && !stored->rows[kCommitted][r].empty()) {
            Json::Value row;
            if (!ParseStored(stored->rows[kCommitted][r], row) || !(row.isObject() || row.isArray()))
                return Fail(error, ZEBSTORE_DAMAGED,
                            file + ": damaged: row " + std::to_string(i) + " of " + name + " is not a JSON object");
            void* rec = sink.Committed(i, def, false);
            if (rec == nullptr || !entry.Exchange(row, rec, 1, def))
                return Fail(error, ZEBSTORE_NO_MEMORY, file + ": out of memory");
        } else if (sink.Committed(i, def, true) == nullptr) {
            return Fail(error, ZEBSTORE_NO_MEMORY, file + ": out of memory");
        }
    }
    return true;
}

}  // namespace

bool ReadRows(const IZEBCatalogEntry& entry, int count, const Stored* stored, const Json::Value* given,
              Records& committed, Records& defaults, const std::string& file, ZEBStoreError* error) {
    RecordsSink sink(committed, defaults);
    return ReadInto(sink, entry, count, stored, given, file, error);
}

bool ReadRowsInto(IZEBCatalogTable& table, const Stored* stored, const Json::Value* given, const std::string& file,
                  ZEBStoreError* error) {
    // The working rows are the committed ones until someone asks for them.
    TableSink sink(table);
    return ReadInto(sink, table.Entry(), table.GetCount(), stored, given, file, error);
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
