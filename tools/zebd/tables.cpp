#include "tables.h"

#include "check.h"
#include "jsonbody.h"

#include <ZEBCatalog.h>
#include <json/json.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace zebd {

namespace {

Json::Value Error(const std::string& message) {
    Json::Value e(Json::objectValue);
    e["error"] = message;
    return e;
}

// An If-Match header holds one or more quoted ETags, or "*".
bool Matches(const std::string& ifMatch, const std::string& etag) {
    std::size_t at = 0;
    while (at < ifMatch.size()) {
        std::size_t end = ifMatch.find(',', at);
        if (end == std::string::npos) end = ifMatch.size();
        std::string one = ifMatch.substr(at, end - at);
        const std::size_t a = one.find_first_not_of(" \t");
        const std::size_t b = one.find_last_not_of(" \t");
        one = a == std::string::npos ? std::string() : one.substr(a, b - a + 1);
        if (one == "*" || one == etag) return true;
        at = end + 1;
    }
    return false;
}

}  // namespace

struct Tables::Table : IZEBCatalogTableListener {
    Tables* owner = nullptr;
    const IZEBCatalogEntry* entry = nullptr;
    IZEBCatalogTable* table = nullptr;
    int count = 0;
    bool arrayRows = false;

    // The committed rows as answers give them, made once per commit rather
    // than once per read. Null when they could not be made (memory): then
    // readers make their own.
    std::mutex snapMutex;
    std::shared_ptr<const Snapshot> snap;

    std::shared_ptr<const Snapshot> Refresh() {
        auto s = std::make_shared<Snapshot>();
        if (table->GetCommitted(s->rows)) {
            s->text = Compact(s->rows);
            s->etag = ETagOf(s->text);
        } else {
            s.reset();
        }
        std::lock_guard<std::mutex> lock(snapMutex);
        snap = s;
        return s;
    }

    void OnTableCommit(IZEBCatalogTable*, int id, int*, const u8* changed) override {
        const auto s = Refresh();
        const std::string etag = s ? s->etag : "\"\"";
        IZEBCatalogTable* t = table;
        std::string list;
        const int marks = t->GetCount();
        for (int i = 0; changed != nullptr && i < marks; ++i)
            if (changed[i]) list += (list.empty() ? "" : ",") + std::to_string(i);
        const std::string type = entry->Name();
        owner->m_hub.Publish([&](std::uint64_t seq) {
            return "{\"seq\":" + std::to_string(seq) + ",\"type\":\"" + type + "\",\"id\":" + std::to_string(id) +
                   ",\"rows\":[" + list + "],\"etag\":" + Compact(Json::Value(etag)) + "}";
        });
    }
};

bool PerChannel(const std::string& type) {
    const IZEBCatalogEntry* entry = IZEBCatalog::Find(type.c_str());
    return entry != nullptr && entry->PerChannel();
}

std::string Compact(const Json::Value& v) {
    static const Json::StreamWriterBuilder builder = [] {
        Json::StreamWriterBuilder b;
        b["indentation"] = "";
        b["emitUTF8"] = true;
        b["commentStyle"] = "None";
        return b;
    }();
    return Json::writeString(builder, v);
}

std::string ETagOf(const std::string& text) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char out[24];
    std::snprintf(out, sizeof out, "\"%016llx\"", static_cast<unsigned long long>(h));
    return out;
}

bool ReadCounts(const std::string& file, int& channels, std::map<std::string, int>& rows, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read " + file;
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    Json::Value config;
    std::string why;
    if (ParseJson(text.str(), config, why) != 0 || !config.isObject()) {
        error = file + ": " + (why.empty() ? "not a JSON object" : why);
        return false;
    }
    for (const std::string& key : config.getMemberNames()) {
        const Json::Value& v = config[key];
        if (key == "channels") {
            if (!v.isInt() || v.asInt() < 1 || v.asInt() > 256) {
                error = file + ": \"channels\" wants a whole number 1..256";
                return false;
            }
            channels = v.asInt();
        } else if (key == "rows") {
            if (!v.isObject()) {
                error = file + ": \"rows\" wants an object of TYPE: count";
                return false;
            }
            for (const std::string& type : v.getMemberNames()) {
                const IZEBCatalogEntry* e = IZEBCatalog::Find(type.c_str());
                const Json::Value& n = v[type];
                if (e == nullptr) {
                    error = file + ": unknown record type " + type;
                    return false;
                }
                if (!n.isInt() || n.asInt() < 1 || n.asInt() > ZEBCFG_TABLE_MAX_ROWS) {
                    error = file + ": rows of " + type + " want a whole number 1..65536";
                    return false;
                }
                rows[e->Name()] = n.asInt();
            }
        } else {
            error = file + ": unknown member \"" + key + "\" (channels, rows)";
            return false;
        }
    }
    return true;
}

Tables::Tables(IZEBStore& store, EventHub& hub) : m_store(store), m_hub(hub) {}

Tables::~Tables() {
    // The store outlives nothing of ours, but its tables may tell us of a
    // commit while it closes: take our listeners away first.
    for (auto& t : m_tables)
        if (t->table != nullptr) t->table->SetListener(nullptr);
}

bool Tables::Attach(int channels, const std::map<std::string, int>& rows, std::string& error) {
    for (const IZEBCatalogEntry& e : IZEBCatalog::All()) {
        auto t = std::make_unique<Table>();
        t->owner = this;
        t->entry = &e;
        const auto it = rows.find(e.Name());
        long long n = it == rows.end() ? 1 : it->second;
        if (PerChannel(e.Name())) n *= channels;
        if (n > ZEBCFG_TABLE_MAX_ROWS) n = ZEBCFG_TABLE_MAX_ROWS;
        t->count = static_cast<int>(n);
        ZEBStoreError err;
        t->table = m_store.Attach(e, 0, static_cast<unsigned>(n), t.get(), &err);
        if (t->table == nullptr) {
            error = std::string("cannot attach the table of ") + e.Name() + ": " + err.message;
            return false;
        }
        t->count = t->table->GetCount();
        Json::Value schema;
        if (e.Schema(schema)) {
            const Json::Value& kind = schema["type"];
            t->arrayRows = kind == "array" || (kind.isArray() && !kind.empty() && kind[0] == "array");
        }
        t->Refresh();
        m_byName[e.Name()] = t.get();
        m_tables.push_back(std::move(t));
    }
    return true;
}

Tables::Table* Tables::Find(const std::string& type) {
    const auto it = m_byName.find(type);
    return it == m_byName.end() ? nullptr : it->second;
}

bool Tables::RowsAreArrays(const Table& t) { return t.arrayRows; }

Json::Value Tables::Records() const {
    Json::Value list(Json::arrayValue);
    for (const auto& t : m_tables) {
        Json::Value r(Json::objectValue);
        r["name"] = t->entry->Name();
        r["description"] = t->entry->Description();
        r["title"] = t->entry->Title();
        if (t->entry->Task() != nullptr) r["task"] = t->entry->Task();
        Json::Value table(Json::objectValue);
        table["id"] = 0;
        table["count"] = t->count;
        r["perChannel"] = PerChannel(t->entry->Name());
        r["tables"].append(table);
        list.append(r);
    }
    Json::Value out(Json::objectValue);
    out["records"] = list;
    return out;
}

std::shared_ptr<const Tables::Snapshot> Tables::Current(Table& t) {
    {
        std::lock_guard<std::mutex> lock(t.snapMutex);
        if (t.snap) return t.snap;
    }
    auto s = std::make_shared<Snapshot>();
    if (!t.table->GetCommitted(s->rows)) return nullptr;
    s->text = Compact(s->rows);
    s->etag = ETagOf(s->text);
    return s;
}

bool Tables::Committed(Table& t, Json::Value& rows, std::string& text, std::string& etag) {
    const auto s = Current(t);
    if (!s) return false;
    rows = s->rows;
    text = s->text;
    etag = s->etag;
    return true;
}

Tables::Outcome Tables::Apply(Table& t, const Json::Value& input, const std::string& ifMatch, bool dryRun,
                              int onlyRow) {
    Outcome out;
    std::lock_guard<std::mutex> lock(m_write);
    Json::Value current;
    std::string text;
    if (!Committed(t, current, text, out.etag)) {
        out.status = 503;
        out.error = Error("out of memory");
        return out;
    }
    if (!ifMatch.empty() && !Matches(ifMatch, out.etag)) {
        out.status = 412;
        out.error = Error("the table changed: If-Match does not name its current ETag");
        out.error["etag"] = out.etag;
        return out;
    }

    // The rows to read: all given ones, or the committed rows with one replaced
    // (a row still in use: another request may have shortened the table).
    Json::Value rows = input;
    if (onlyRow >= 0 && onlyRow >= static_cast<int>(current.size())) {
        out.status = 404;
        out.error = Error("no row " + std::to_string(onlyRow) + " (the table has " + std::to_string(current.size()) +
                          " rows in use)");
        return out;
    }
    if (onlyRow >= 0) {
        rows = current;
        rows[onlyRow] = input;
    }
    for (Json::ArrayIndex i = 0; i < rows.size(); ++i) {
        if (onlyRow >= 0 && static_cast<int>(i) != onlyRow) continue;
        if (static_cast<int>(i) >= t.count) {
            Json::Value f(Json::objectValue);
            f["path"] = "";
            f["pointer"] = "";
            f["kind"] = "extra-element";
            f["message"] = "row " + std::to_string(i) + " is beyond the table's " + std::to_string(t.count) +
                           " rows; ignored";
            f["row"] = static_cast<int>(i);
            out.findings.append(f);
            continue;
        }
        std::vector<zebcheck::Finding> found;
        std::string why;
        if (!zebcheck::CheckRecord(*t.entry, rows[i], found, &why)) {
            out.status = 400;
            out.error = Error(why.empty() ? "a row that cannot be read" : why);
            out.error["path"] = "rows[" + std::to_string(i) + "]";
            out.error["pointer"] = "/rows/" + std::to_string(i);
            return out;
        }
        for (const zebcheck::Finding& f : found) {
            Json::Value j = zebcheck::ToJson(f);
            j["row"] = static_cast<int>(i);
            out.findings.append(j);
        }
    }

    IZEBCatalogTable& table = *t.table;
    table.SetTable(rows);
    if (dryRun) {
        out.rows = Json::Value(Json::arrayValue);
        const int used = table.GetCountUsed();
        bool ok = true;
        for (int i = 0; i < used && ok; ++i) {
            Json::Value row;
            ok = t.entry->WriteLossless(row, table.GetRow(i), table.GetDefaultRow(i));
            out.rows.append(row);
        }
        table.Update(-1);
        if (!ok) {
            out.status = 503;
            out.error = Error("out of memory");
        }
        if (onlyRow >= 0 && ok) out.rows = out.rows[onlyRow];
        return out;
    }
    const int result = table.Commit(-1, 0);
    if (result & (ZEBCFG_TABLE_INVALID | ZEBCFG_TABLE_NOTSTORED | ZEBCFG_TABLE_NOMEMORY)) {
        table.Update(-1);
        if (result & ZEBCFG_TABLE_INVALID) {
            out.status = 409;
            out.error = Error("the rows failed validation; nothing was committed");
        } else {
            out.status = 503;
            out.error = Error(result & ZEBCFG_TABLE_NOTSTORED
                                  ? "the rows could not be stored; nothing was committed"
                                  : "out of memory; nothing was committed");
        }
        out.error["result"] = result;
        return out;
    }
    if (!Committed(t, out.rows, text, out.etag)) {
        out.status = 503;
        out.error = Error("out of memory");
        return out;
    }
    if (onlyRow >= 0) out.rows = out.rows[onlyRow];
    return out;
}

Tables::Outcome Tables::Put(Table& t, const Json::Value& rows, const std::string& ifMatch, bool dryRun) {
    return Apply(t, rows, ifMatch, dryRun, -1);
}

Tables::Outcome Tables::PutRow(Table& t, int row, const Json::Value& value, const std::string& ifMatch) {
    // Whether the row is in use is asked under the write lock, in Apply: a
    // commit running meanwhile changes the number of rows in use.
    if (row < 0) {
        Outcome out;
        out.status = 404;
        out.error = Error("no row " + std::to_string(row));
        return out;
    }
    return Apply(t, value, ifMatch, false, row);
}

Tables::Outcome Tables::Reset(Table* t) {
    Outcome out;
    std::lock_guard<std::mutex> lock(m_write);
    ZEBStoreError err;
    if (!m_store.Reset(t != nullptr ? t->entry : nullptr, -1, &err)) {
        out.status = 503;
        out.error = Error("reset failed: " + err.message);
        return out;
    }
    std::string text;
    if (t != nullptr) {
        Committed(*t, out.rows, text, out.etag);
        return out;
    }
    out.rows = Json::Value(Json::arrayValue);
    for (const auto& each : m_tables) {
        Json::Value rows;
        Json::Value one(Json::objectValue);
        std::string etag;
        Committed(*each, rows, text, etag);
        one["type"] = each->entry->Name();
        one["id"] = 0;
        one["etag"] = etag;
        out.rows.append(one);
    }
    return out;
}

bool Tables::Export(Json::Value& profile, std::string& error) {
    ZEBStoreError err;
    if (!m_store.Export(profile, false, &err)) {
        error = err.message;
        return false;
    }
    return true;
}

Tables::Outcome Tables::Import(const Json::Value& profile, bool dryRun) {
    Outcome out;
    std::lock_guard<std::mutex> lock(m_write);
    ZEBStoreError err;
    Json::Value findings(Json::arrayValue);
    const bool ok = dryRun ? m_store.CheckProfile(profile, &findings, &err) : m_store.Import(profile, &findings, &err);
    if (findings.isArray()) out.findings = findings;
    if (!ok) {
        out.status = err.code == ZEBSTORE_BAD_PROFILE ? 400 : 503;
        out.error = Error(err.message.empty() ? "the profile cannot be read" : err.message);
        out.error["findings"] = out.findings;
    }
    return out;
}

int Tables::ReadRecord(const std::string& type, int row, void* out) {
    Table* t = Find(type);
    if (t == nullptr) return kNoTable;
    std::lock_guard<std::mutex> lock(m_write);
    if (row < 0 || row >= t->table->GetCountCommitted()) return kNoRow;
    return t->entry->Copy(out, t->table->GetCommittedRow(row)) ? 0 : kNoMemory;
}

int Tables::WriteRecord(const std::string& type, int row, const void* rec) {
    Table* t = Find(type);
    if (t == nullptr) return kNoTable;
    std::lock_guard<std::mutex> lock(m_write);
    IZEBCatalogTable& table = *t->table;
    if (row < 0 || row >= table.GetCountCommitted()) return kNoRow;
    Json::Value rows;
    Json::Value one;
    if (!table.GetCommitted(rows) ||
        !t->entry->WriteLossless(one, const_cast<void*>(rec), table.GetDefaultRow(row)))
        return kNoMemory;
    rows[row] = one;
    table.SetTable(rows);
    const int result = table.Commit(-1, 0);
    if (result & (ZEBCFG_TABLE_INVALID | ZEBCFG_TABLE_NOTSTORED | ZEBCFG_TABLE_NOMEMORY)) {
        table.Update(-1);
        return (result & ZEBCFG_TABLE_INVALID) ? kInvalid : kNotStored;
    }
    return 0;
}

}  // namespace zebd
