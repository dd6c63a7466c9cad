// SPDX-License-Identifier: MIT
#include "tables.h"

#include "check.h"
#include "jsonbody.h"

#include <ZEBCatalog.h>
#include <json/json.h>

#include <cstdio>
#include <deque>
#include <fstream>
#include <sstream>

namespace zebd {

namespace {

// A write the store could not keep is told in the log with the store's
// reason (a disk that fails, a store file replaced or removed under zebd);
// the reason, for the answer.
std::string NotStored(IZEBStore& store) {
    const ZEBStoreError why = store.LastWriteError();
    const std::string reason = why.message.empty() ? "the store could not write" : why.message;
    std::fprintf(stderr, "zebd: a commit was not stored, nothing was acknowledged: %s\n", reason.c_str());
    return reason;
}

void LogNotStored(const ZEBStoreError& why) {
    std::fprintf(stderr, "zebd: a change was not stored, nothing was acknowledged: %s\n", why.message.c_str());
}

}  // namespace

namespace {

Json::Value Error(const std::string& message) {
    Json::Value e(Json::objectValue);
    e["error"] = message;
    return e;
}

// An If-Match header holds one or more quoted ETags, or "*".
bool Matches(const std::string& ifMatch, const std::string& etag) {
    // Splitting at commas is enough because our own tags hold only hex digits between quotes. With
    // the header value "aa", "bb" the pieces are "aa" and, once trimmed, "bb", quotes included.
    // The comparison covers the whole piece, so a weak tag with a W/ prefix does not match.
    std::size_t at = 0;
    while (at < ifMatch.size()) {
        std::size_t end = ifMatch.find(',', at);
        if (end == std::string::npos) end = ifMatch.size();
        std::string one = ifMatch.substr(at, end - at);
        const std::size_t a = one.find_first_not_of(" \t");
        const std::size_t b = one.find_last_not_of(" \t");
        // A blank piece, as between two commas, becomes an empty string, which cannot equal a
        // quoted tag.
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
    // The record's schema, made once: every PUT's rows are checked against it.
    Json::Value schema;
    bool hasSchema = false;

    // The committed rows as answers give them, made once per commit rather
    // than once per read, and for a table not committed since start-up by
    // its first reader (a large table costs nothing until it is read). Null
    // until then, or when they could not be made (memory). `version` counts
    // every change of `snap`, so that a reader's state never replaces a
    // later one.
    std::mutex snapMutex;
    std::shared_ptr<const Snapshot> snap;
    std::uint64_t version = 0;
    // The states a group committed, oldest first, each waiting for the
    // notice of its commit (which comes once the group is durable).
    std::deque<std::shared_ptr<const Snapshot>> pending;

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
        ++version;
        return s;
    }

    void OnTableCommit(IZEBCatalogTable* t, int id, int* result, const u8* changed) override {
        // Told by the store after a commit stood: nothing may be thrown back.
        try {
            Tell(t, id, result, changed);
        } catch (...) {
            std::lock_guard<std::mutex> lock(snapMutex);
            snap.reset();  // readers make their own; the event is lost with the memory
            ++version;
        }
    }

    void Tell(IZEBCatalogTable*, int id, int*, const u8* changed) {
        std::shared_ptr<const Snapshot> s;
        {
            std::lock_guard<std::mutex> lock(snapMutex);
            if (!pending.empty()) {
                s = pending.front();
                pending.pop_front();
                snap = s;
                ++version;
            }
        }
        if (!s) s = Refresh();
        const std::string etag = s ? s->etag : "\"\"";
        IZEBCatalogTable* t = table;
        std::string list;
        const int marks = t->GetCount();
        for (int i = 0; changed != nullptr && i < marks; ++i)
            if (changed[i]) list += (list.empty() ? "" : ",") + std::to_string(i);
        const std::string type = entry->Name();
        History* history = owner->m_history;
        owner->m_hub.Publish([&](std::uint64_t seq) {
            const std::uint64_t number = history != nullptr ? history->Number(seq) : seq;
            std::string data = "{\"seq\":" + std::to_string(number) + ",\"type\":\"" + type +
                               "\",\"id\":" + std::to_string(id) + ",\"rows\":[" + list +
                               "],\"etag\":" + Compact(Json::Value(etag)) + "}";
            // Kept in publish order: the hub's lock is held here.
            if (history != nullptr) history->Add(seq, data);
            return data;
        });
    }
};

bool PerChannel(const std::string& type) {
    const IZEBCatalogEntry* entry = IZEBCatalog::Find(type.c_str());
    return entry != nullptr && entry->PerChannel();
}

std::string Compact(const Json::Value& v) {
    // One writer and stream per thread: making a writer reads its settings
    // from a JSON object, which cost as much as writing a small row.
    struct Writer {
        std::unique_ptr<Json::StreamWriter> writer;
        std::ostringstream out;
        Writer() {
            Json::StreamWriterBuilder b;
            b["indentation"] = "";
            b["emitUTF8"] = true;
            b["commentStyle"] = "None";
            writer.reset(b.newStreamWriter());
        }
    };
    thread_local Writer w;
    w.out.str(std::string());
    w.out.clear();
    try {
        w.writer->write(v, &w.out);
    } catch (...) {
        w.out.str(std::string());
        w.out.clear();
        throw;
    }
    return w.out.str();
}

// The hash depends on the text alone, so a table that returns to earlier rows gets its earlier tag
// again. Unsigned arithmetic wraps at 64 bits by definition, and reading unsigned chars keeps
// bytes above 127 from being sign-extended.
std::string ETagOf(const std::string& text) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    // Needs 19 bytes: 16 hex digits, two quotes and the terminator. The zero padding keeps the
    // length fixed.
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
        } else if (key == "listen" || key == "store" || key == "token-file" || key == "web") {
            // Read with the options (ParseOptions).
        } else {
            error = file + ": unknown member \"" + key + "\" (channels, rows, listen, store, token-file, web)";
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
        if (e.Schema(t->schema)) {
            t->hasSchema = true;
            const Json::Value& kind = t->schema["type"];
            t->arrayRows = kind == "array" || (kind.isArray() && !kind.empty() && kind[0] == "array");
        }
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
    std::uint64_t seen;
    {
        std::lock_guard<std::mutex> lock(t.snapMutex);
        if (t.snap) return t.snap;
        seen = t.version;
    }
    auto s = std::make_shared<Snapshot>();
    if (!t.table->GetCommitted(s->rows)) return nullptr;
    s->text = Compact(s->rows);
    s->etag = ETagOf(s->text);
    std::lock_guard<std::mutex> lock(t.snapMutex);
    if (!t.snap && t.version == seen) {
        t.snap = s;
        ++t.version;
    }
    return s;
}

// Rows, text and tag come from one snapshot, so they belong together even if a commit lands during
// the copy. On failure the outputs are left untouched.
bool Tables::Committed(Table& t, Json::Value& rows, std::string& text, std::string& etag) {
    const auto s = Current(t);
    if (!s) return false;
    rows = s->rows;
    text = s->text;
    etag = s->etag;
    return true;
}

// A PUT or a dry run on its way: its input, what checking it found, and
// its outcome once decided.
struct Tables::Job {
    Table* table = nullptr;
    const Json::Value* input = nullptr;  // the rows, or the one row
    const std::string* ifMatch = nullptr;
    int onlyRow = -1;
    bool refused = false;  // a row that cannot be read: out.error says why
    Json::Value refusal;
    Outcome out;
    // The state the PUT left (or found, when it changed nothing): its rows
    // are copied into the answer by the caller, outside the group.
    std::shared_ptr<const Snapshot> result;
    bool done = false;
    // Woken when done, or when it is the first in the queue as the
    // committer finishes (then it commits next): no one else is woken.
    std::condition_variable wake;
};

// Checks the given rows as a device reads them; needs no lock, so that
// PUTs are checked in parallel before they queue.
void Tables::Prepare(Job& job) {
    const Table& t = *job.table;
    const Json::Value& input = *job.input;
    const Json::ArrayIndex n = job.onlyRow >= 0 ? 1 : input.size();
    for (Json::ArrayIndex k = 0; k < n; ++k) {
        const int i = job.onlyRow >= 0 ? job.onlyRow : static_cast<int>(k);
        const Json::Value& row = job.onlyRow >= 0 ? input : input[k];
        if (i >= t.count) {
            if (job.onlyRow >= 0) return;  // no such row: told once the rows in use are known
            Json::Value f(Json::objectValue);
            f["path"] = "";
            f["pointer"] = "";
            f["kind"] = "extra-element";
            f["message"] = "row " + std::to_string(i) + " is beyond the table's " + std::to_string(t.count) +
                           " rows; ignored";
            f["row"] = i;
            job.out.findings.append(f);
            continue;
        }
        std::vector<zebcheck::Finding> found;
        std::string why;
        const bool read = t.hasSchema ? zebcheck::CheckRecord(*t.entry, t.schema, row, found, &why)
                                      : zebcheck::CheckRecord(*t.entry, row, found, &why);
        if (!read) {
            job.refused = true;
            job.refusal = Error(why.empty() ? "a row that cannot be read" : why);
            job.refusal["path"] = "rows[" + std::to_string(i) + "]";
            job.refusal["pointer"] = "/rows/" + std::to_string(i);
            return;
        }
        for (const zebcheck::Finding& f : found) {
            Json::Value j = zebcheck::ToJson(f);
            j["row"] = i;
            job.out.findings.append(j);
        }
    }
}

// The checks that depend on the table's state `current`: If-Match, the row
// asked, then the rows' own check. True when the change may go ahead, with
// the rows to set when it replaces the whole table.
bool Tables::Decide(Job& job, const std::shared_ptr<const Snapshot>& current, Json::Value& rows) {
    Outcome& out = job.out;
    out.etag = current->etag;
    if (!job.ifMatch->empty() && !Matches(*job.ifMatch, out.etag)) {
        out.status = 412;
        out.error = Error("the table changed: If-Match does not name its current ETag");
        out.error["etag"] = out.etag;
        return false;
    }
    // One row replaced among the committed ones, if it is still in use
    // (another request may have shortened the table).
    const int onlyRow = job.onlyRow;
    if (onlyRow >= 0 && onlyRow >= static_cast<int>(current->rows.size())) {
        out.status = 404;
        out.error = Error("no row " + std::to_string(onlyRow) + " (the table has " +
                          std::to_string(current->rows.size()) + " rows in use)");
        return false;
    }
    if (job.refused) {
        out.status = 400;
        out.error = job.refusal;
        return false;
    }
    if (onlyRow < 0) rows = *job.input;  // one row is read on its own
    return true;
}

Tables::Outcome Tables::Apply(Table& t, const Json::Value& input, const std::string& ifMatch, bool dryRun,
                              int onlyRow) {
    Job job;
    job.table = &t;
    job.input = &input;
    job.ifMatch = &ifMatch;
    job.onlyRow = onlyRow;
    Prepare(job);
    if (!dryRun) {
        // Queue, and commit the queue when no one else is committing.
        std::unique_lock<std::mutex> lock(m_queueMutex);
        m_queue.push_back(&job);
        while (!job.done) {
            if (m_committing) {
                job.wake.wait(lock);
                continue;
            }
            m_committing = true;
            std::vector<Job*> group;
            const std::size_t n = m_queue.size() < kMaxGroup ? m_queue.size() : kMaxGroup;
            group.assign(m_queue.begin(), m_queue.begin() + static_cast<std::ptrdiff_t>(n));
            m_queue.erase(m_queue.begin(), m_queue.begin() + static_cast<std::ptrdiff_t>(n));
            lock.unlock();
            try {
                CommitJobs(group);
            } catch (...) {
                // Memory ran out outside the store's transaction: what was
                // not answered yet is refused, and the queue goes on.
                for (Job* j : group)
                    if (j->out.status == 200 && !j->result) j->out.status = 503;
            }
            lock.lock();
            m_committing = false;
            for (Job* j : group) {
                j->done = true;
                if (j != &job) j->wake.notify_one();
            }
            if (!m_queue.empty()) m_queue.front()->wake.notify_one();  // the next committer
        }
        lock.unlock();
        if (job.out.status == 200 && job.result)
            job.out.rows = onlyRow >= 0 ? job.result->rows[onlyRow] : job.result->rows;
        return job.out;
    }

    Outcome& out = job.out;
    std::lock_guard<std::mutex> lock(m_write);
    const auto current = Current(t);
    Json::Value rows;
    if (!current) {
        out.status = 503;
        out.error = Error("out of memory");
        return out;
    }
    if (!Decide(job, current, rows)) return out;
    IZEBCatalogTable& table = *t.table;
    table.SetTable(rows);
    out.rows = Json::Value(Json::arrayValue);
    const int used = table.GetCountUsed();
    bool ok = true;
    for (int i = 0; i < used && ok; ++i) {
        Json::Value row;
        ok = t.entry->WriteLossless(row, table.GetRow(i), table.PeekDefaultRow(i));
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

void Tables::CommitJobs(const std::vector<Job*>& jobs) {
    std::lock_guard<std::mutex> lock(m_write);
    // Each table's state as the PUTs of the group before left it.
    std::map<Table*, std::shared_ptr<const Snapshot>> state;
    auto work = [&]() -> bool {
        for (Job* job : jobs) {
            Table& t = *job->table;
            Outcome& out = job->out;
            const auto it = state.find(&t);
            const std::shared_ptr<const Snapshot> current = it != state.end() ? it->second : Current(t);
            Json::Value rows;
            if (!current) {
                out.status = 503;
                out.error = Error("out of memory");
                continue;
            }
            if (!Decide(*job, current, rows)) continue;

            IZEBCatalogTable& table = *t.table;
            // One row is read onto its working row and committed alone (the
            // others are the committed ones already): checking and storing
            // it costs one row, not the table's.
            const int only = job->onlyRow;
            if (only >= 0) {
                Json::Value row = *job->input;  // reading changes the JSON it reads
                table.SetState(1);
                table.ExchangeRow(row, only);
            } else {
                table.SetTable(rows);
            }
            // Whether the commit changes anything, as Commit decides it: only
            // a change is committed and told.
            bool change = table.GetCountUsed() != table.GetCountCommitted();
            if (only >= 0 && !change) change = !table.IsRowUnchanged(only);
            for (int i = 0, n = table.GetCount(); only < 0 && !change && i < n; ++i) change = !table.IsRowUnchanged(i);
            const int result = table.Commit(only >= 0 ? only : -1, 0);
            if (result & (ZEBCFG_TABLE_INVALID | ZEBCFG_TABLE_NOTSTORED | ZEBCFG_TABLE_NOMEMORY)) {
                table.Update(-1);
                if (result & ZEBCFG_TABLE_INVALID) {
                    out.status = 409;
                    out.error = Error("the rows failed validation; nothing was committed");
                    out.error["result"] = result;
                    continue;
                }
                return false;  // the group cannot stand
            }
            std::shared_ptr<const Snapshot> now = current;
            if (change) {
                auto made = std::make_shared<Snapshot>();
                if (!table.GetCommitted(made->rows)) return false;
                made->text = Compact(made->rows);
                made->etag = ETagOf(made->text);
                now = made;
                state[&t] = now;
                std::lock_guard<std::mutex> l(t.snapMutex);
                t.pending.push_back(now);
            }
            out.etag = now->etag;
            job->result = now;
        }
        return true;
    };
    ZEBStoreError err;
    if (m_store.CommitGroup(work, &err)) {
        // Every state waited for its notice, told before CommitGroup
        // returned; none may be left for a later commit to take as its own.
        for (Job* job : jobs) {
            std::lock_guard<std::mutex> l(job->table->snapMutex);
            job->table->pending.clear();
        }
        return;
    }

    // Nothing of the group stands: every table is as before it, its working
    // rows too, and every PUT that was not refused for its own rows is told,
    // with the store's reason (told in the log too).
    LogNotStored(err);
    const std::string reason = err.message.empty() ? "the store could not write" : err.message;
    for (Job* job : jobs) {
        Table& t = *job->table;
        {
            std::lock_guard<std::mutex> l(t.snapMutex);
            t.pending.clear();
        }
        t.table->Update(-1);
        Outcome& out = job->out;
        if (out.status == 400) continue;
        out.status = 503;
        out.error = Error("the rows could not be stored; nothing was committed (" + reason + ")");
        job->result.reset();
        out.etag.clear();
    }
}

Tables::Outcome Tables::Put(Table& t, const Json::Value& rows, const std::string& ifMatch, bool dryRun) {
    return Apply(t, rows, ifMatch, dryRun, -1);
}

Tables::Outcome Tables::PutRow(Table& t, int row, const Json::Value& value, const std::string& ifMatch) {
    // Whether the row is in use is asked when the PUT is applied: a commit
    // before it changes the number of rows in use.
    if (row < 0) {
        // A negative row must not reach Apply, which would take it as "replace all rows" and treat
        // the single value as the whole table.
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
        LogNotStored(err);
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

Json::Value Tables::NoTable(const std::string& type) {
    Json::Value e = Error("unknown record type " + type);
    Json::Value f(Json::objectValue);
    f["path"] = "";
    f["pointer"] = "";
    f["kind"] = "bad-table";
    f["message"] = "this service has no table of " + type;
    e["findings"].append(f);
    return e;
}

// The tables of a profile that name a record the catalogue knows but a table
// this service does not serve (it serves table 0 of each record): a store
// would keep them where no request can reach them. Findings of kind
// "bad-table" for each; true when there is one.
bool Tables::UnknownTables(const Json::Value& profile, Json::Value& findings) {
    if (!profile.isObject() || !profile["tables"].isArray()) return false;
    bool any = false;
    const Json::Value& tables = profile["tables"];
    for (Json::ArrayIndex k = 0; k < tables.size(); ++k) {
        const Json::Value& t = tables[k];
        if (!t.isObject() || !t["type"].isString() || !t["id"].isIntegral()) continue;
        const IZEBCatalogEntry* e = IZEBCatalog::Find(t["type"].asCString());
        if (e == nullptr) continue;  // the store's own reading names it
        const bool served = Find(e->Name()) != nullptr && t["id"].asLargestInt() == 0;
        if (served) continue;
        Json::Value f(Json::objectValue);
        f["path"] = "tables[" + std::to_string(k) + "].id";
        f["pointer"] = "/tables/" + std::to_string(k) + "/id";
        f["kind"] = "bad-table";
        f["message"] = std::string("this service has no ") + e->Name() + " table " +
                       std::to_string(t["id"].asLargestInt()) + " (it serves table 0 of each record)";
        f["type"] = e->Name();
        f["id"] = t["id"];
        findings.append(f);
        any = true;
    }
    return any;
}

Tables::Outcome Tables::Import(const Json::Value& profile, bool dryRun) {
    Outcome out;
    std::lock_guard<std::mutex> lock(m_write);
    ZEBStoreError err;
    Json::Value findings(Json::arrayValue);
    Json::Value unserved(Json::arrayValue);
    bool ok;
    if (UnknownTables(profile, unserved)) {
        // Refused whole, with what reading the rest finds as well.
        m_store.CheckProfile(profile, &findings, &err);
        for (const Json::Value& f : unserved) findings.append(f);
        err.code = ZEBSTORE_BAD_PROFILE;
        err.message = "profile: " + unserved[0]["path"].asString() + ": " + unserved[0]["message"].asString() +
                      "; nothing was applied";
        ok = false;
    } else {
        ok = dryRun ? m_store.CheckProfile(profile, &findings, &err) : m_store.Import(profile, &findings, &err);
    }
    if (findings.isArray()) out.findings = findings;
    if (!ok) {
        if (err.code != ZEBSTORE_BAD_PROFILE && !dryRun) LogNotStored(err);
        out.status = err.code == ZEBSTORE_BAD_PROFILE ? 400 : 503;
        out.error = Error(err.message.empty() ? "the profile cannot be read" : err.message);
        out.error["findings"] = out.findings;
    }
    return out;
}

// `out` must point to a record of the struct that `type` names, since Copy fills it through a void
// pointer. The write lock keeps the service's own writers from shortening the table between the
// range check and the copy.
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
        !t->entry->WriteLossless(one, const_cast<void*>(rec), table.PeekDefaultRow(row)))
        return kNoMemory;
    rows[row] = one;
    table.SetTable(rows);
    const int result = table.Commit(-1, 0);
    if (result & (ZEBCFG_TABLE_INVALID | ZEBCFG_TABLE_NOTSTORED | ZEBCFG_TABLE_NOMEMORY)) {
        table.Update(-1);
        if (result & ZEBCFG_TABLE_INVALID) return kInvalid;
        NotStored(m_store);
        return kNotStored;
    }
    return 0;
}

}  // namespace zebd
