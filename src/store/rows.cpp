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
    // Default row `i` at its reset values, to be read into; null when memory ran out.
    virtual void* Default(int i) = 0;
    // Default row `i` at its reset values, left as it is; null when memory ran out.
    virtual const void* ResetDefault(int i) { return Default(i); }
    // Default row `i` the same as default row `from` (`def`); null when memory ran out.
    virtual const void* SameDefault(int i, int from, const void* def) = 0;
    // Committed row `i` at its reset values against `def`, or a copy of
    // `def` (`copy`); null when memory ran out.
    virtual void* Committed(int i, const void* def, bool copy) = 0;
};

class RecordsSink : public RowSink {
 public:
    RecordsSink(Records& committed, Records& defaults) : m_committed(committed), m_defaults(defaults) {}
    void* Default(int) override { return m_defaults.Add(nullptr); }
    const void* SameDefault(int, int, const void* def) override { return m_defaults.AddCopy(def); }
    void* Committed(int, const void* def, bool copy) override {
        return copy ? m_committed.AddCopy(def) : m_committed.Add(def);
    }

 private:
    Records& m_committed;
    Records& m_defaults;
};

// A new table's own rows, made at their reset values with the table: read
// in place, nothing made twice, default rows alike one record.
class TableSink : public RowSink {
 public:
    explicit TableSink(StoreTable& table) : m_table(table) {}
    void* Default(int i) override { return m_table.GetDefaultRow(i); }
    const void* ResetDefault(int i) override { return m_table.PeekDefaultRow(i); }
    const void* SameDefault(int i, int from, const void*) override {
        return m_table.ShareDefaultRow(i, from) ? m_table.PeekDefaultRow(i) : nullptr;
    }
    void* Committed(int i, const void* def, bool copy) override {
        void* rec = m_table.GetCommittedRow(i);
        Json::Value scratch;
        const bool ok = copy ? m_table.Entry().Copy(rec, def) : m_table.Entry().Exchange(scratch, rec, 3, def);
        return ok ? rec : nullptr;
    }

 private:
    StoreTable& m_table;
};

// Rows of one table as a device reads them: `count` default rows (stored
// texts, else `given` defaults, else reset values) and committed rows
// (stored texts read onto their defaults, else the defaults). A default
// text the same as the row before it is that row's record again, shared or
// copied rather than read anew: the default rows of a table are mostly alike.
bool ReadInto(RowSink& sink, const IZEBCatalogEntry& entry, int count, const Stored* stored, const Json::Value* given,
              const std::string& file, ZEBStoreError* error) {
    const std::string name = std::string(entry.Name());
    const std::string* lastText = nullptr;
    const void* lastDef = nullptr;
    for (int i = 0; i < count; ++i) {
        const size_t r = static_cast<size_t>(i);
        const void* def = nullptr;
        Json::Value json;
        bool have = false;
        if (stored != nullptr && r < stored->rows[kDefault].size() && !stored->rows[kDefault][r].empty()) {
            const std::string& text = stored->rows[kDefault][r];
            if (lastText != nullptr && *lastText == text) {
                def = sink.SameDefault(i, i - 1, lastDef);
            } else {
                if (!ParseStored(text, json) || !(json.isObject() || json.isArray()))
                    return Fail(error, ZEBSTORE_DAMAGED,
                                file + ": damaged: default row " + std::to_string(i) + " of " + name +
                                    " is not a JSON object");
                have = true;
            }
            lastText = &text;
        } else if (given != nullptr && given->isArray() && r < given->size()) {
            json = (*given)[static_cast<Json::ArrayIndex>(i)];
            have = true;
            lastText = nullptr;
        } else {
            def = sink.ResetDefault(i);
            lastText = nullptr;
        }
        if (have) {
            void* fresh = sink.Default(i);
            if (fresh != nullptr && !entry.Exchange(json, fresh, 1, nullptr)) fresh = nullptr;
            def = fresh;
        }
        if (def == nullptr) return Fail(error, ZEBSTORE_NO_MEMORY, file + ": out of memory");
        lastDef = def;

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

bool ReadRowsInto(StoreTable& table, const Stored* stored, const Json::Value* given, const std::string& file,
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
