// SPDX-License-Identifier: MIT
// The tables the store's fault tests keep, the random edits they commit,
// and the model of what a store must hold after a crash: for every table the
// last acknowledged commit, or, for the tables of the commit in flight, all
// of them at that commit.
#ifndef ZEB_TESTS_STORE_STOREFAULT_TABLES_H
#define ZEB_TESTS_STORE_STOREFAULT_TABLES_H

#include <json/json.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ZEBCatalog.h"
#include "ZEBCatalogTable.h"
#include "ZEBStore.h"

namespace storefault {

struct TableShape {
    const char* type;
    unsigned id;
    unsigned count;
};

// Numbers, texts whose default is not empty (SNMP, e-mail), a table of
// several rows, and a large record of nested arrays.
const TableShape kTables[] = {
    {"ZEBCFG_SYS", 0, 1},  {"ZEBCFG_ETH", 0, 4},    {"ZEBCFG_SNMP", 0, 1},
    {"ZEBCFG_EMAIL", 0, 1}, {"ZEBEVT_MOTION", 1, 2},
};
const size_t kTableCount = sizeof kTables / sizeof kTables[0];

inline const IZEBCatalogEntry& EntryOf(const TableShape& shape) { return *IZEBCatalog::Find(shape.type); }

inline std::string Compact(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

// 64-bit FNV-1a of the text, in hex.
inline std::string Digest(const std::string& text) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char out[17];
    snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
    return out;
}

// The digest of a table's committed rows in the lossless form.
inline std::string CommittedDigest(IZEBCatalogTable& table) {
    Json::Value rows;
    if (!table.GetCommitted(rows)) return "no-memory";
    return Digest(std::to_string(table.GetCountCommitted()) + Compact(rows));
}

// The digest of a table that only holds its reset values.
inline std::string DefaultDigest(const TableShape& shape) {
    IZEBCatalogTable table(EntryOf(shape), shape.id, shape.count, shape.count);
    return CommittedDigest(table);
}

// Changes one to three members of random rows of `rows` (the written form):
// numbers to random values (clamped when read), texts to random ones, the
// empty text among them, flags flipped. Long texts (Base64 blobs) stay.
inline void Mutate(Json::Value& rows, std::mt19937_64& random) {
    std::vector<Json::Value*> leaves;
    std::vector<Json::Value*> todo{&rows};
    while (!todo.empty()) {
        Json::Value* v = todo.back();
        todo.pop_back();
        if (v->isObject()) {
            for (const std::string& name : v->getMemberNames()) todo.push_back(&(*v)[name]);
        } else if (v->isArray()) {
            for (Json::ArrayIndex i = 0; i < v->size(); ++i) todo.push_back(&(*v)[i]);
        } else if (!(v->isString() && v->asString().size() > 40)) {
            leaves.push_back(v);
        }
    }
    if (leaves.empty()) return;
    static const char* const texts[] = {"", "x", "admin", "192.168.1.77", "caf\xc3\xa9", "a longer text, with \"quotes\""};
    int changes = 1 + static_cast<int>(random() % 3);
    for (int i = 0; i < changes; ++i) {
        Json::Value& leaf = *leaves[random() % leaves.size()];
        if (leaf.isBool()) {
            leaf = !leaf.asBool();
        } else if (leaf.isString() || leaf.isNull()) {
            leaf = random() % 4 == 0 ? std::string(texts[random() % 6]) + std::to_string(random() % 1000)
                                     : std::string(texts[random() % 6]);
        } else {
            leaf = static_cast<Json::Int>(random() % 4 == 0 ? random() % 100000 : random() % 16);
        }
    }
}

// A random edit of the working rows of `table`.
inline void Edit(IZEBCatalogTable& table, std::mt19937_64& random) {
    Json::Value rows;
    table.GetTable(rows);
    Mutate(rows, random);
    table.SetTable(rows);
}

// Counts the commits a table told.
class CountingListener : public IZEBCatalogTableListener {
 public:
    void OnTableCommit(IZEBCatalogTable*, int, int*, const u8*) override { ++told; }
    std::atomic<int> told{0};
};

// What the store must hold: the digests of the last acknowledged commit of
// each table, and those of the commit in flight (its tables only).
struct Expected {
    std::vector<std::string> acknowledged;  // one per table of kTables
    std::vector<std::pair<size_t, std::string>> inFlight;

    Expected() {
        for (const TableShape& shape : kTables) acknowledged.push_back(DefaultDigest(shape));
    }
    void Begin(std::vector<std::pair<size_t, std::string>> tables) { inFlight = std::move(tables); }
    void Acknowledge() {
        for (const auto& t : inFlight) acknowledged[t.first] = t.second;
        inFlight.clear();
    }
    void Abandon() { inFlight.clear(); }

    // "" when `found` (a digest per table) is the acknowledged state, or the
    // in-flight commit applied to all its tables; else what is wrong.
    std::string Check(const std::vector<std::string>& found) const {
        bool asAcknowledged = found == acknowledged;
        std::vector<std::string> withFlight = acknowledged;
        for (const auto& t : inFlight) withFlight[t.first] = t.second;
        if (asAcknowledged || found == withFlight) return "";
        std::ostringstream out;
        for (size_t i = 0; i < found.size(); ++i) {
            out << kTables[i].type << "/" << kTables[i].id << ": " << found[i];
            if (found[i] == acknowledged[i])
                out << " (acknowledged)";
            else if (found[i] == withFlight[i])
                out << " (in flight)";
            else if (found[i] == DefaultDigest(kTables[i]))
                out << " (DEFAULTS; acknowledged " << acknowledged[i] << ")";
            else
                out << " (NEITHER: acknowledged " << acknowledged[i] << ", in flight " << withFlight[i] << ")";
            out << "; ";
        }
        return out.str();
    }
};

// The digest of every table of kTables in the store, attaching them; an
// empty vector (and `error`) when a table cannot be attached.
inline std::vector<std::string> StoredDigests(IZEBStore& store, std::string* error) {
    std::vector<std::string> out;
    for (const TableShape& shape : kTables) {
        ZEBStoreError e;
        IZEBCatalogTable* table = store.Attach(EntryOf(shape), shape.id, shape.count, nullptr, &e);
        if (!table) {
            if (error) *error = std::string(shape.type) + ": " + e.message;
            return {};
        }
        out.push_back(CommittedDigest(*table));
    }
    return out;
}

// Attaches the test tables to a store and commits random edits to them,
// each to one table (Commit) or to several (CommitTables, all or none). A
// mirror table outside the store, given the same edits, tells the digest
// each table must hold after a commit.
class Writer {
 public:
    explicit Writer(IZEBStore& store) : m_store(store) {}

    // False (and `error`) when a table cannot be attached or its stored rows
    // do not read back as committed.
    bool Attach(std::string* error) {
        for (const TableShape& shape : kTables) {
            ZEBStoreError e;
            IZEBCatalogTable* table = m_store.Attach(EntryOf(shape), shape.id, shape.count, &listener, &e);
            if (!table) {
                *error = "attach " + std::string(shape.type) + ": " + e.message;
                return false;
            }
            tables.push_back(table);
            m_mirrors.emplace_back(new IZEBCatalogTable(EntryOf(shape), shape.id, shape.count, shape.count));
            Json::Value rows;
            table->GetCommitted(rows);
            m_mirrors.back()->SetTable(rows);
            m_mirrors.back()->Commit(-1, 0);
            if (CommittedDigest(*m_mirrors.back()) != CommittedDigest(*table)) {
                *error = "the stored rows of " + std::string(shape.type) + " do not read back as committed: " + Compact(rows);
                return false;
            }
        }
        return true;
    }

    std::vector<std::string> Digests() {
        std::vector<std::string> out;
        for (IZEBCatalogTable* t : tables) out.push_back(CommittedDigest(*t));
        return out;
    }

    enum Outcome { Acknowledged, Refused, Skipped, Wrong };
    // One random commit. `pending` gets the tables and digests it is to
    // leave, before it starts (tell them first); Refused: the store said it
    // could not store it (`error` why); Wrong: it said so wrongly.
    template <typename Tell>
    Outcome Step(std::mt19937_64& random, Tell tell, std::string* error) {
        std::vector<size_t> chosen{static_cast<size_t>(random() % kTableCount)};
        if (random() % 3 == 0) {
            size_t more = 1 + random() % 3;
            for (size_t i = 0; i + 1 < kTableCount && chosen.size() <= more; ++i) {
                size_t t = (chosen[0] + 1 + i) % kTableCount;
                if (random() % 2) chosen.push_back(t);
            }
        }
        bool valid = true;
        for (size_t t : chosen) {
            Json::Value rows;
            tables[t]->GetTable(rows);
            Mutate(rows, random);
            Json::Value copy = rows;
            tables[t]->SetTable(rows);
            m_mirrors[t]->SetTable(copy);
            if (!m_mirrors[t]->Validate(-1)) valid = false;
        }
        if (!valid) {  // an edit the tables refuse: dropped
            for (size_t t : chosen) {
                tables[t]->Update(-1);
                m_mirrors[t]->Update(-1);
            }
            return Skipped;
        }
        std::vector<std::pair<size_t, std::string>> pending;
        for (size_t t : chosen) {
            m_mirrors[t]->Commit(-1, 0);
            pending.emplace_back(t, CommittedDigest(*m_mirrors[t]));
        }
        tell(pending);
        int told = listener.told;
        bool stored;
        if (chosen.size() == 1) {
            int result = tables[chosen[0]]->Commit(-1, 0);
            stored = !(result & (ZEBCFG_TABLE_NOTSTORED | ZEBCFG_TABLE_INVALID | ZEBCFG_TABLE_NOMEMORY));
            if (!stored) *error = "result " + std::to_string(result);
            if (result & (ZEBCFG_TABLE_INVALID | ZEBCFG_TABLE_NOMEMORY)) return Wrong;
        } else {
            std::vector<IZEBCatalogTable*> group;
            for (size_t t : chosen) group.push_back(tables[t]);
            ZEBStoreError e;
            stored = m_store.CommitTables(group, nullptr, &e);
            if (!stored) *error = e.message;
        }
        for (size_t t : chosen) {
            bool mirrored = CommittedDigest(*tables[t]) == CommittedDigest(*m_mirrors[t]);
            if (stored && !mirrored) {
                *error = std::string(kTables[t].type) + " committed other rows than its mirror";
                return Wrong;
            }
        }
        if (!stored) {
            // Nobody told; the mirrors go back to the rows the store kept.
            if (listener.told != told) {
                *error += "; and the listener was told";
                return Wrong;
            }
            for (size_t t : chosen) {
                Json::Value rows;
                tables[t]->GetCommitted(rows);
                m_mirrors[t]->SetTable(rows);
                m_mirrors[t]->Commit(-1, 0);
                tables[t]->Update(-1);
            }
            return Refused;
        }
        return Acknowledged;
    }

    // A factory reset of every table, or an import of a profile that edits
    // some of them: one transaction either way, told like Step.
    template <typename Tell>
    Outcome Special(std::mt19937_64& random, Tell tell, std::string* error) {
        const bool reset = random() % 2 == 0;
        std::vector<std::pair<size_t, std::string>> pending;
        Json::Value profile;
        profile["format"] = "zebconfig-profile";
        profile["version"] = 1;
        profile["tables"] = Json::Value(Json::arrayValue);
        for (size_t t = 0; t < kTableCount; ++t) {
            if (reset) {
                m_mirrors[t]->Recall(-1);
            } else {
                if (random() % 2) continue;
                Json::Value rows;
                tables[t]->GetCommitted(rows);
                Mutate(rows, random);
                Json::Value table;
                table["type"] = kTables[t].type;
                table["id"] = kTables[t].id;
                table["rows"] = rows;
                profile["tables"].append(table);
                m_mirrors[t]->SetTable(rows);
            }
            if (!m_mirrors[t]->Validate(-1)) {  // an edit the tables refuse: dropped
                for (size_t u = 0; u < kTableCount; ++u) m_mirrors[u]->Update(-1);
                return Skipped;
            }
            pending.emplace_back(t, "");
        }
        if (pending.empty()) return Skipped;
        for (auto& p : pending) {
            m_mirrors[p.first]->Commit(-1, 0);
            p.second = CommittedDigest(*m_mirrors[p.first]);
        }
        tell(pending);
        const int told = listener.told;
        ZEBStoreError e;
        Json::Value findings;
        const bool stored = reset ? m_store.Reset(nullptr, -1, &e) : m_store.Import(profile, &findings, &e);
        const char* what = reset ? "factory reset" : "import";
        if (stored) {
            for (const auto& p : pending) {
                if (CommittedDigest(*tables[p.first]) != p.second) {
                    *error = std::string(what) + ": " + kTables[p.first].type + " holds other rows than its mirror";
                    return Wrong;
                }
            }
            return Acknowledged;
        }
        *error = std::string(what) + ": " + e.message;
        if (listener.told != told) {
            *error += "; and a listener was told";
            return Wrong;
        }
        for (size_t t = 0; t < kTableCount; ++t) {
            Json::Value rows;
            tables[t]->GetCommitted(rows);
            m_mirrors[t]->SetTable(rows);
            m_mirrors[t]->Commit(-1, 0);
        }
        return Refused;
    }

    // Step, and now and then Special.
    template <typename Tell>
    Outcome Any(std::mt19937_64& random, Tell tell, std::string* error) {
        return random() % 8 == 0 ? Special(random, tell, error) : Step(random, tell, error);
    }

    CountingListener listener;
    std::vector<IZEBCatalogTable*> tables;

 private:
    IZEBStore& m_store;
    std::vector<std::unique_ptr<IZEBCatalogTable>> m_mirrors;
};

// Opens the store in `path` through `vfs` ("" the default).
inline std::unique_ptr<IZEBStore> OpenStore(const std::string& path, const std::string& vfs, ZEBStoreError* error,
                                            bool create = true) {
    IZEBStore::Options options;
    options.vfs = vfs;
    options.create = create;
    return IZEBStore::Open(path, options, error);
}

// Whether the store can open a file at all in this build (it may not be
// built yet); `why` says what it answered.
inline bool StoreWorks(std::string* why) {
    ZEBStoreError error;
    auto store = OpenStore(":memory:", "", &error);
    if (!store && why) *why = error.message;
    return store != nullptr;
}

}  // namespace storefault

#endif  // ZEB_TESTS_STORE_STOREFAULT_TABLES_H
