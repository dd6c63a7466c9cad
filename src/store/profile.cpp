// SPDX-License-Identifier: MIT
// Reset and profiles: whole tables read from a profile or their defaults,
// written in one transaction and swapped into the attached tables.
#include <cerrno>
#include <fstream>
#include <set>
#include <sstream>

#include "check.h"
#include "store/store_impl.h"
#include "strict_json.h"

using namespace zebstore;

namespace {

// Replaces whole tables of a store, with their default rows or with rows from a JSON profile, and
// writes stored tables out as such a profile. Reset and Import build a list of Change records
// under the store's lock, then pass it to ApplyChangesOrRollBack, which writes it in one
// transaction and swaps the rows into attached tables. Listeners are told last, once the lock's
// scope has ended. Import and CheckProfile share ReadProfileTables, so a check reads a profile
// exactly as an import does and stops before writing. ReadProfile turns a file into JSON and
// touches no table.
struct ProfileTable {
    const IZEBCatalogEntry* entry = nullptr;
    int id = 0;
    int count = 0;
    int used = 0;
    int defused = 0;
    std::unique_ptr<Records> committed, defaults;
};

// Gives the same place in two notations: `pointer` as in "/tables/0/id", `path` as in
// "tables[0].id". With null findings it does nothing, so callers need not test first.
void AddFinding(Json::Value* findings, const std::string& pointer, const std::string& path, const std::string& kind,
                const std::string& message) {
    if (findings == nullptr) return;
    Json::Value f(Json::objectValue);
    f["path"] = path;
    f["pointer"] = pointer;
    f["kind"] = kind;
    f["message"] = message;
    findings->append(f);
}

// Names the table and row of the last finding, so that a reader of the
// findings need not take the profile's pointer apart.
void NameRow(Json::Value* findings, const char* type, int id, int row) {
    // Works on whatever finding was appended last, so it has to follow its append directly, with
    // no other finding in between.
    if (findings == nullptr || findings->empty()) return;
    Json::Value& f = (*findings)[findings->size() - 1];
    f["type"] = type;
    f["id"] = id;
    f["row"] = row;
}

}  // namespace

// The caller's `profile` changes only on success: the text is parsed into a local value that is
// swapped in at the end.
bool IZEBStore::ReadProfile(const std::string& file, Json::Value& profile, ZEBStoreError* error) {
    try {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            // Saved at once, because building the message below may itself change errno.
            const int err = errno;
            return Fail(error, err == ENOENT ? ZEBSTORE_NOT_FOUND : ZEBSTORE_IO, file + ": cannot open: " + Errno(err));
        }
        std::ostringstream text;
        text << in.rdbuf();
        if (in.bad()) return Fail(error, ZEBSTORE_IO, file + ": cannot read");
        zebcheck::StrictError fault;
        Json::Value value;
        if (!zebcheck::ParseStrictJson(text.str(), value, fault)) {
            // Running out of memory says nothing about the text, so it is kept apart from a
            // profile that is not JSON.
            if (fault.kind == zebcheck::StrictError::kNoMemory)
                return Fail(error, ZEBSTORE_NO_MEMORY, file + ": out of memory");
            return Fail(error, ZEBSTORE_BAD_PROFILE, file + ": not JSON: " + zebcheck::StrictErrorText(fault));
        }
        profile.swap(value);
        return true;
    } catch (...) {
        return Fail(error, ZEBSTORE_NO_MEMORY, file + ": out of memory");
    }
}
// ------------------------------------------------------------------ reset, profiles

namespace {

// New state of one table, to be written and then swapped into its attached table.
struct Change {
    // From the catalog, not owned. WriteWhole and the new Records need it, so it is set before a
    // Change is queued.
    const IZEBCatalogEntry* entry = nullptr;
    // `count` is the table's size in rows; `used` and `defused` say how many committed and default
    // rows are in use, and neither exceeds `count` in an import.
    int id = 0, count = 0, used = 0, defused = 0;
    // `committed` and `defaults` are filled by whoever builds the change; `work` stays null until
    // ApplyChanges makes it, and then only for an attached table.
    std::unique_ptr<Records> committed, defaults, work;
    // The attached table, not owned; null when the table is merely stored, and then it is written
    // but neither swapped nor notified.
    StoreTable* table = nullptr;
    // One byte per row, 1 where the committed row differs. Filled by Marks and handed to the
    // listeners.
    std::vector<u8> marks;
    // Result of Marks, kept because the listeners are told much later, after the commit and
    // outside the lock.
    bool notify = false;
};

}  // namespace

// Writes every change in one transaction, then swaps them into the attached
// tables and tells their listeners.
static bool ApplyChanges(StoreState& s, std::vector<Change>& changes, ZEBStoreError* error);

// The transaction of ApplyChanges is never left open, whatever is thrown.
static bool ApplyChangesOrRollBack(StoreState& s, std::vector<Change>& changes, ZEBStoreError* error) {
    try {
        return ApplyChanges(s, changes, error);
    } catch (...) {
        s.Rollback();
        // Thrown on so that the catch in Reset or Import turns it into an error result.
        throw;
    }
}

// The order matters: write all tables, prepare what the swaps need, commit, then swap. Attached
// tables keep their old rows until the commit has succeeded, so memory never runs ahead of the
// file.
static bool ApplyChanges(StoreState& s, std::vector<Change>& changes, ZEBStoreError* error) {
    if (!s.Begin(error)) return false;
    for (Change& c : changes) {
        // One failed table undoes those written before it, so a reset or import applies to all its
        // tables or to none.
        if (!s.WriteWhole(*c.entry, c.id, c.count, c.used, c.defused, c.committed->Data(), c.defaults->Data(), error)) {
            s.Rollback();
            return false;
        }
    }
    for (Change& c : changes) {
        if (c.table == nullptr) continue;
        // Marks compares the new rows with those the table still holds, so it must run before
        // SwapRows. It and the new working rows also allocate memory, and a throw here can still
        // be rolled back, which it could not be after the commit.
        c.notify = Marks(*c.table, *c.committed, c.used, c.marks);
        // The working rows become the new committed ones: rows not made
        // yet, made when first asked for.
        c.work.reset(new Records(*c.entry));
        // As many rows as `committed` has, so both sets match in size when swapped in.
        c.work->AddUnmade(c.committed->Size());
    }
    if (!s.Commit(error)) return false;
    for (Change& c : changes) {
        if (c.table == nullptr) continue;
        // Both counts start equal because the working rows now stand for the committed ones; edits
        // not yet committed do not survive a reset or import.
        int used = c.used, committed = c.used;
        c.table->SwapRows(c.committed->Data(), c.work->Data(), c.defaults->Data(), c.count, &used, &committed);
        c.table->SetDefused(c.defused);
        c.table->SetStoredUsed(c.used);
    }
    return true;
}

static void NotifyChanges(std::vector<Change>& changes) {
    for (Change& c : changes) {
        // An import that leaves a table's rows as they were tells no one. When the number of used
        // rows changed, `notify` is set although no row is marked.
        if (c.table == nullptr || !c.notify) continue;
        int result = 0;
        c.table->Notify(c.id, &result, c.marks.data());
    }
}

// A null `entry` matches tables of every type and a negative `id` every ID, so null with -1 resets
// the whole store.
bool IZEBStore::Reset(const IZEBCatalogEntry* entry, int id, ZEBStoreError* error) {
    // Declared outside the try block so that it outlives the lock: NotifyChanges needs it after
    // the guard is gone.
    std::vector<Change> changes;
    try {
        CJXGuard guard(Lock());
        Impl& s = *m_impl;
        std::vector<ZEBStoreTableInfo> list;
        if (!s.ListTables(list, error)) return false;
        for (const ZEBStoreTableInfo& info : list) {
            if (entry != nullptr && info.type != entry->Name()) continue;
            if (id >= 0 && info.id != id) continue;
            const IZEBCatalogEntry* e = IZEBCatalog::Find(info.type.c_str());
            // A matching table whose type the catalog lacks fails the whole reset instead of being
            // skipped, since its default rows could not be read.
            if (e == nullptr) return s.Damaged(error, "unknown record type \"" + info.type + "\"");
            Stored stored;
            if (!s.Load(info.type, info.id, stored, error)) return false;
            Change c;
            c.entry = e;
            c.id = info.id;
            c.count = stored.count;
            c.defused = stored.defused;
            // The committed rows become the default ones, so their number in use does too: with 10
            // rows, 7 used and 4 defaults in use, `used` becomes 4.
            c.used = stored.defused;
            c.defaults.reset(new Records(*e));
            c.committed.reset(new Records(*e));
            // ReadRows fills both kinds of row; the old committed ones go here and are dropped.
            Records ignored(*e);
            if (!ReadRows(*e, stored.count, &stored, nullptr, ignored, *c.defaults, s.path, error)) return false;
            // Copies all default rows, not just the `defused` ones, so `committed` has the table's
            // full size.
            for (size_t i = 0; i < c.defaults->Size(); ++i)
                if (c.committed->AddCopy(c.defaults->At(i)) == nullptr)
                    return Fail(error, ZEBSTORE_NO_MEMORY, s.path + ": out of memory");
            auto found = s.tables.find(Key{info.type, info.id});
            if (found != s.tables.end()) c.table = found->second.get();
            changes.push_back(std::move(c));
        }
        // Finding nothing is an error only when a type was asked for; without one, a store with no
        // matching table counts as reset.
        if (changes.empty() && entry != nullptr)
            return Fail(error, ZEBSTORE_NOT_FOUND,
                        s.path + ": no " + std::string(entry->Name()) + " table" +
                            (id >= 0 ? " " + std::to_string(id) : std::string()) + " stored");
        if (!ApplyChangesOrRollBack(s, changes, error)) return false;
    } catch (...) {
        return Fail(error, ZEBSTORE_NO_MEMORY, m_impl->path + ": out of memory");
    }
    // The guard's scope has ended, so listeners run without this call holding the store's lock.
    NotifyChanges(changes);
    return true;
}

// Rows are passed on from their stored texts without asking the catalog, so tables of unknown
// types are exported too. Edits not yet committed are not included.
bool IZEBStore::Export(Json::Value& profile, bool withDefaults, ZEBStoreError* error) {
    try {
        CJXGuard guard(Lock());
        Impl& s = *m_impl;
        std::vector<ZEBStoreTableInfo> list;
        if (!s.ListTables(list, error)) return false;
        Json::Value out(Json::objectValue);
        out["format"] = kProfileFormat;
        out["version"] = kProfileVersion;
        Json::Value& tables = out["tables"] = Json::Value(Json::arrayValue);
        for (const ZEBStoreTableInfo& info : list) {
            Stored stored;
            if (!s.Load(info.type, info.id, stored, error)) return false;
            Json::Value t(Json::objectValue);
            t["type"] = info.type;
            t["id"] = info.id;
            for (int kind : {kCommitted, kDefault}) {
                if (kind == kDefault && !withDefaults) continue;
                Json::Value rows(Json::arrayValue);
                // Just the rows in use are written: a table of 10 rows with 3 used gives 3
                // elements under "rows".
                const int n = kind == kCommitted ? stored.used : stored.defused;
                for (int i = 0; i < n; ++i) {
                    Json::Value row;
                    if (!ParseStrict(stored.rows[kind][static_cast<size_t>(i)], row))
                        return s.Damaged(error, "row " + std::to_string(i) + " of " + info.type + " is not JSON");
                    rows.append(std::move(row));
                }
                t[kind == kCommitted ? "rows" : "defaults"] = std::move(rows);
            }
            tables.append(std::move(t));
        }
        // Swapped in last, so a failed export leaves the caller's value as it was.
        profile.swap(out);
        return true;
    } catch (...) {
        return Fail(error, ZEBSTORE_NO_MEMORY, m_impl->path + ": out of memory");
    }
}

// Whether the record's JSON form is an array rather than an object.
static bool RowIsArray(const IZEBCatalogEntry& entry) {
    Json::Value schema;
    // Without a schema the record is taken for an object. Where "type" is a list, its first name
    // decides: ["array", "null"] means an array.
    if (!entry.Schema(schema)) return false;
    const Json::Value& type = schema["type"];
    return (type.isString() && type.asString() == "array") || (type.isArray() && type[0].asString() == "array");
}

// Reads a whole profile into changes, as a device reads it, findings appended.
static bool ReadProfileTables(StoreState& s, const Json::Value& profile, std::vector<Change>& changes,
                              Json::Value* findings, ZEBStoreError* error) {
    const std::string name = "profile";
    // Faults in the profile's head end the reading at once. Faults in single tables are collected
    // instead, so that one run reports them all.
    if (!profile.isObject()) return Fail(error, ZEBSTORE_BAD_PROFILE, name + ": not a JSON object");
    if (!profile["format"].isString() || profile["format"].asString() != kProfileFormat)
        return Fail(error, ZEBSTORE_BAD_PROFILE, name + ": \"format\" is not \"" + kProfileFormat + "\"");
    if (!profile["version"].isIntegral() || profile["version"].asLargestInt() != kProfileVersion)
        return Fail(error, ZEBSTORE_BAD_PROFILE, name + ": unsupported \"version\" (this program reads version 1)");
    const Json::Value& tables = profile["tables"];
    if (!tables.isArray()) return Fail(error, ZEBSTORE_BAD_PROFILE, name + ": \"tables\" is not an array");
    std::set<Key> seen;
    // The first bad table's message becomes the error text at the end; while it is empty, no table
    // has been refused.
    std::string firstBad;
    for (Json::ArrayIndex k = 0; k < tables.size(); ++k) {
        const Json::Value& t = tables[k];
        const std::string pointer = "/tables/" + std::to_string(k);
        const std::string path = "tables[" + std::to_string(k) + "]";
        auto bad = [&](const std::string& p, const std::string& q, const std::string& message) {
            AddFinding(findings, p, q, "bad-table", message);
            if (firstBad.empty()) firstBad = q + ": " + message;
        };
        if (!t.isObject()) {
            bad(pointer, path, "not an object");
            continue;
        }
        const IZEBCatalogEntry* entry = t["type"].isString() ? IZEBCatalog::Find(t["type"].asCString()) : nullptr;
        if (entry == nullptr) {
            bad(pointer + "/type", path + ".type", "unknown record type");
            continue;
        }
        const Json::Value& idValue = t["id"];
        // The range is tested before the cast to int, so -1 and 2147483648 are refused rather than
        // wrapped.
        if (!idValue.isIntegral() || idValue.asLargestInt() < 0 || idValue.asLargestInt() > INT32_MAX) {
            bad(pointer + "/id", path + ".id", "not a table ID (a whole number from 0)");
            continue;
        }
        const int id = static_cast<int>(idValue.asLargestInt());
        if (!seen.insert(Key{entry->Name(), id}).second) {
            bad(pointer, path, "the same table as before in the profile");
            continue;
        }
        const Json::Value& rows = t["rows"];
        // Tells a missing "defaults", which keeps the stored ones, from a null one, which is
        // refused as not an array.
        const bool hasDefaults = t.isMember("defaults");
        const Json::Value& defaults = t["defaults"];
        bool shapeOk = true;
        const bool arrayForm = RowIsArray(*entry);
        for (const char* member : {"rows", "defaults"}) {
            const Json::Value& list = t[member];
            if (std::string(member) == "defaults" && !hasDefaults) continue;
            if (!list.isArray()) {
                bad(pointer + "/" + member, path + "." + member, "not an array");
                shapeOk = false;
                continue;
            }
            for (Json::ArrayIndex r = 0; r < list.size(); ++r) {
                if (arrayForm ? !list[r].isArray() : !list[r].isObject()) {
                    bad(pointer + "/" + member + "/" + std::to_string(r),
                        path + "." + member + "[" + std::to_string(r) + "]",
                        arrayForm ? "not an array" : "not an object");
                    shapeOk = false;
                }
            }
        }
        // The code below relies on arrays of rightly formed rows, so a table with a wrong shape
        // goes no further.
        if (!shapeOk) continue;

        // The table's size: as attached or stored, else as the profile has it.
        Change c;
        c.entry = entry;
        c.id = id;
        Stored stored;
        if (!s.Load(entry->Name(), id, stored, error)) return false;
        auto found = s.tables.find(Key{entry->Name(), id});
        if (found != s.tables.end()) c.table = found->second.get();
        if (stored.exists) {
            c.count = stored.count;
        } else {
            // The longer list sets the size of a table not yet stored: 2 rows and 5 defaults give
            // 5. Empty lists give 1, and ZEBSTORE_MAX_ROWS is the upper limit.
            size_t n = rows.size();
            if (hasDefaults && defaults.size() > n) n = defaults.size();
            c.count = n == 0 ? 1 : (n > ZEBSTORE_MAX_ROWS ? ZEBSTORE_MAX_ROWS : static_cast<int>(n));
        }
        for (const char* member : {"rows", "defaults"}) {
            const Json::Value& list = t[member];
            // Starts at the first element that has no row: with 4 rows and 6 elements, 4 and 5 are
            // reported. These findings do not make the profile fail.
            for (Json::ArrayIndex r = static_cast<Json::ArrayIndex>(c.count); list.isArray() && r < list.size(); ++r)
            {
                AddFinding(findings, pointer + "/" + member + "/" + std::to_string(r),
                           path + "." + member + "[" + std::to_string(r) + "]", "extra-element",
                           "beyond the table's " + std::to_string(c.count) + " rows, ignored");
                NameRow(findings, entry->Name(), id, static_cast<int>(r));
            }
        }
        c.used = rows.size() < static_cast<Json::ArrayIndex>(c.count) ? static_cast<int>(rows.size()) : c.count;
        // Without "defaults" the stored number stays; a table not yet stored takes the number of
        // its used rows.
        if (hasDefaults)
            c.defused =
                defaults.size() < static_cast<Json::ArrayIndex>(c.count) ? static_cast<int>(defaults.size()) : c.count;
        else
            c.defused = stored.exists ? stored.defused : c.used;

        // Default rows: the profile's, else those stored; committed rows: the
        // profile's read onto them, rows beyond the profile's as stored.
        Stored base = stored;
        // ReadRows prefers a stored text to a given default, so the stored ones must go or the
        // profile's would be ignored. Rows beyond the profile's defaults then get reset values,
        // not the stored ones.
        if (hasDefaults) base.rows[kDefault].clear();
        // An emptied text makes ReadRows start the row as a copy of its default. With 4 stored
        // rows and 2 in the profile, 0 and 1 are emptied while 2 and 3 keep their stored content.
        for (Json::ArrayIndex r = 0; r < rows.size() && r < static_cast<Json::ArrayIndex>(c.count); ++r)
            if (r < base.rows[kCommitted].size()) base.rows[kCommitted][r].clear();
        c.committed.reset(new Records(*entry));
        c.defaults.reset(new Records(*entry));
        if (!ReadRows(*entry, c.count, &base, hasDefaults ? &defaults : nullptr, *c.committed, *c.defaults, s.path,
                      error))
            return false;
        for (Json::ArrayIndex r = 0; r < rows.size() && r < static_cast<Json::ArrayIndex>(c.count); ++r) {
            void* def = c.defaults->At(r);
            void* rec = c.committed->At(r);
            Json::Value scratch;
            Json::Value row = rows[r];
            // First back to reset values against the default row, then the profile's members read
            // on top, the same two steps ReadRows takes for a stored text. `row` is a copy, so
            // CheckRecord below still sees the profile's own element.
            if (!entry->Exchange(scratch, rec, 3, def) || !entry->Exchange(row, rec, 1, def))
                return Fail(error, ZEBSTORE_NO_MEMORY, s.path + ": out of memory reading " + path);
            std::vector<zebcheck::Finding> found;
            std::string why;
            zebcheck::Options options;
            options.emptyTextReverts = false;  // the store keeps an emptied text
            if (!zebcheck::CheckRecord(*entry, rows[r], found, &why, options))
                return Fail(error, ZEBSTORE_NO_MEMORY, s.path + ": out of memory reading " + path);
            // What CheckRecord finds is reported but does not refuse the profile.
            for (const zebcheck::Finding& f : found) {
                if (findings == nullptr) break;
                Json::Value v = zebcheck::ToJson(f);
                const std::string rp = pointer + "/rows/" + std::to_string(r);
                const std::string rq = path + ".rows[" + std::to_string(r) + "]";
                v["pointer"] = rp + f.pointer;
                // The finding's path is relative to its record, so the row's place goes in front:
                // "name" becomes "tables[0].rows[2].name", while "[1]" joins without a dot as
                // "tables[0].rows[2][1]".
                v["path"] = f.path.empty() ? rq : (f.path[0] == '[' ? rq + f.path : rq + "." + f.path);
                findings->append(v);
                NameRow(findings, entry->Name(), id, static_cast<int>(r));
            }
        }
        changes.push_back(std::move(c));
    }
    // On failure `changes` may already hold the good tables, so a caller must not apply it after a
    // false result.
    if (!firstBad.empty()) return Fail(error, ZEBSTORE_BAD_PROFILE, name + ": " + firstBad);
    return true;
}

bool IZEBStore::Import(const Json::Value& profile, Json::Value* findings, ZEBStoreError* error) {
    std::vector<Change> changes;
    try {
        CJXGuard guard(Lock());
        // Collected locally and handed over before the result is looked at, so the caller gets the
        // findings of a refused profile too.
        Json::Value found(Json::arrayValue);
        const bool read = ReadProfileTables(*m_impl, profile, changes, &found, error);
        if (findings != nullptr) {
            if (!findings->isArray()) *findings = Json::Value(Json::arrayValue);
            for (const Json::Value& f : found) findings->append(f);
        }
        // Nothing is written unless the whole profile could be read: one bad table keeps the good
        // ones out as well.
        if (!read || !ApplyChangesOrRollBack(*m_impl, changes, error)) {
            if (error != nullptr) error->message += "; nothing was applied";
            return false;
        }
    } catch (...) {
        return Fail(error, ZEBSTORE_NO_MEMORY, m_impl->path + ": out of memory");
    }
    NotifyChanges(changes);
    return true;
}

// True means an import would accept the profile, not that there are no findings: extra elements
// and record findings leave it true. The lock is needed because the reading loads stored tables.
bool IZEBStore::CheckProfile(const Json::Value& profile, Json::Value* findings, ZEBStoreError* error) {
    try {
        CJXGuard guard(Lock());
        // Built as for an import, then dropped, so neither the file nor an attached table changes.
        std::vector<Change> changes;
        Json::Value found(Json::arrayValue);
        const bool read = ReadProfileTables(*m_impl, profile, changes, &found, error);
        if (findings != nullptr) {
            if (!findings->isArray()) *findings = Json::Value(Json::arrayValue);
            for (const Json::Value& f : found) findings->append(f);
        }
        return read;
    } catch (...) {
        return Fail(error, ZEBSTORE_NO_MEMORY, m_impl->path + ": out of memory");
    }
}

