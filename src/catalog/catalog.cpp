// SPDX-License-Identifier: MIT
// Catalogue entries, look-up and owned records.
#include <cstring>
#include <string>
#include <utility>

#include "ZEBCatalog.h"

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (Lower(*a) != Lower(*b)) return false;
    // The loop stops at the end of the shorter name, so the names match only if both ended there:
    // "ZEBCFG_HDD" against "ZEBCFG_HDDGROUP" compares '\0' with 'G' and gives false.
    return *a == *b;
}

}  // namespace

// ------------------------------------------------------------------ entry

const char* IZEBCatalogEntry::Name() const { return m_name; }
const char* IZEBCatalogEntry::Description() const { return m_description; }
const char* IZEBCatalogEntry::Title() const { return m_place.title; }
const char* IZEBCatalogEntry::Task() const { return m_place.task; }
bool IZEBCatalogEntry::PerChannel() const { return m_place.perChannel; }
std::size_t IZEBCatalogEntry::Size() const { return m_ops.size; }
// The caller owns the record and gives it back to Destroy of this same entry; null means the
// allocation failed.
void* IZEBCatalogEntry::Create() const { return m_ops.create(); }
void IZEBCatalogEntry::Destroy(void* rec) const { m_ops.destroy(rec); }
bool IZEBCatalogEntry::Clear(void* rec) const { return m_ops.clear(rec); }
bool IZEBCatalogEntry::Copy(void* dst, const void* src) const { return m_ops.copy(dst, src); }
bool IZEBCatalogEntry::Equals(const void* a, const void* b) const { return m_ops.equals(a, b); }

bool IZEBCatalogEntry::Exchange(Json::Value& json, void* rec, int mode, const void* def) const {
    return m_ops.exchange(json, rec, mode, def);
}

bool IZEBCatalogEntry::WriteLossless(Json::Value& json, void* rec, const void* def) const {
    return m_ops.lossless(json, rec, def);
}

namespace {

const char* const kDraft = "https://json-schema.org/draft/2020-12/schema";

// The root of either schema: the record's name, plain name, place and
// description, and the "$schema" member a document may hold.
void Root(Json::Value& s, const IZEBCatalogEntry& entry, const char* idPrefix) {
    s["$schema"] = kDraft;
    s["$id"] = std::string(idPrefix) + entry.Name();
    s["title"] = entry.Title();
    s["description"] = entry.Description();
    s["x-zeb-per-channel"] = entry.PerChannel();
    if (entry.Task() != nullptr) s["x-zeb-task"] = entry.Task();
    // A document may name its schema; that member is no part of the record.
    if (s["type"] == "object") {
        // Object schemas forbid members they do not list (additionalProperties is false), so a
        // document that names its schema would fail without this entry.
        Json::Value& self = s["properties"]["$schema"];
        self["type"] = "string";
        self["description"] = "the schema of this document, by its $id (names the record type)";
    }
}

// What a device accepts of the written form: every member may be left out
// (it keeps its value, or takes its default on a reset), an array of
// records or values may be shorter than the length kept (a tuple such as
// [low, high] stays whole), and a text with a format may be "" (not set).
void Relax(Json::Value& node) {
    if (node.isArray()) {
        for (Json::Value& n : node) Relax(n);
        return;
    }
    if (!node.isObject()) return;
    node.removeMember("required");
    if (!node.isMember("prefixItems")) node.removeMember("minItems");
    if (node.isMember("format")) {
        // A "format" beside "anyOf" would still apply to "", so it moves into a branch of its own:
        // "" passes by the first branch, a text in the format by the second.
        Json::Value unset(Json::objectValue);
        unset["const"] = "";
        Json::Value formatted(Json::objectValue);
        formatted["format"] = node["format"];
        node["anyOf"].append(unset);
        node["anyOf"].append(formatted);
        node.removeMember("format");
    }
    for (const char* key : {"properties", "items", "prefixItems", "oneOf"}) {
        // find gives null for an absent key, where operator[] would insert an empty member into
        // the schema.
        Json::Value* child = const_cast<Json::Value*>(node.find(key, key + std::strlen(key)));
        if (child == nullptr) continue;
        // "properties" maps member names to schemas and is no schema itself: relaxed directly, a
        // record member called "format" would be taken for the keyword.
        if (std::strcmp(key, "properties") == 0) {
            for (const std::string& k : child->getMemberNames()) Relax((*child)[k]);
        } else {
            Relax(*child);
        }
    }
}

}  // namespace

bool IZEBCatalogEntry::Schema(Json::Value& out) const {
    try {
        // Built in a local value and swapped in last, so `out` is untouched when a step fails or
        // throws.
        Json::Value s(Json::objectValue);
        if (!m_ops.schema(s)) return false;
        Root(s, *this, "urn:zebconfig:written-schema:");
        out.swap(s);
        return true;
    } catch (...) {
        return false;
    }
}

bool IZEBCatalogEntry::InputSchema(Json::Value& out) const {
    try {
        Json::Value s(Json::objectValue);
        if (!m_ops.schema(s)) return false;
        // Only this fresh schema is loosened; Schema builds its own and keeps the strict form, and
        // the differing prefix gives the two separate "$id" values.
        Relax(s);
        Root(s, *this, "urn:zebconfig:schema:");
        out.swap(s);
        return true;
    } catch (...) {
        return false;
    }
}

// ------------------------------------------------------------------ look-up

const IZEBCatalogEntry* IZEBCatalog::Find(const char* name) {
    if (name == nullptr) return nullptr;
    // The result points into the static table, so it stays valid and is not the caller's to free.
    for (const IZEBCatalogEntry& entry : All())
        if (SameName(entry.Name(), name)) return &entry;
    return nullptr;
}

std::size_t IZEBCatalog::Count() {
    const Range all = All();
    return static_cast<std::size_t>(all.last - all.first);
}

// ------------------------------------------------------------------ owned record

IZEBCatalogRecord::IZEBCatalogRecord(const IZEBCatalogEntry& entry) : m_entry(&entry), m_rec(entry.Create()) {}

// m_rec is null after a move or a failed Create, which Destroy ignores.
IZEBCatalogRecord::~IZEBCatalogRecord() { m_entry->Destroy(m_rec); }

// The source keeps its entry but loses its record, so its Exchange, CopyFrom and Clear return
// false and its destructor frees nothing.
IZEBCatalogRecord::IZEBCatalogRecord(IZEBCatalogRecord&& other) noexcept
    : m_entry(other.m_entry), m_rec(std::exchange(other.m_rec, nullptr)) {}

IZEBCatalogRecord& IZEBCatalogRecord::operator=(IZEBCatalogRecord&& other) noexcept {
    if (this != &other) {
        // The old record needs the old entry's Destroy, so this runs before m_entry changes;
        // without the self check above, it would free the very record being moved.
        m_entry->Destroy(m_rec);
        m_entry = other.m_entry;
        m_rec = std::exchange(other.m_rec, nullptr);
    }
    return *this;
}

bool IZEBCatalogRecord::Exchange(Json::Value& json, int mode, const IZEBCatalogRecord* def) {
    // The entry casts `def` to its own record type, so defaults of another type are refused; so is
    // a holder without a record, rather than letting it pass for "no defaults".
    if (def != nullptr && (def->m_entry != m_entry || def->m_rec == nullptr)) return false;
    return m_entry->Exchange(json, m_rec, mode, def != nullptr ? def->m_rec : nullptr);
}

bool IZEBCatalogRecord::WriteLossless(Json::Value& json, const IZEBCatalogRecord* def) {
    if (def != nullptr && (def->m_entry != m_entry || def->m_rec == nullptr)) return false;
    return m_entry->WriteLossless(json, m_rec, def != nullptr ? def->m_rec : nullptr);
}

bool IZEBCatalogRecord::CopyFrom(const IZEBCatalogRecord& other) {
    return other.m_entry == m_entry && m_entry->Copy(m_rec, other.m_rec);
}

bool IZEBCatalogRecord::Equals(const IZEBCatalogRecord& other) const {
    // The entry calls two null records equal; the check on m_rec makes two emptied holders
    // unequal.
    return other.m_entry == m_entry && m_rec != nullptr && m_entry->Equals(m_rec, other.m_rec);
}

bool IZEBCatalogRecord::Clear() { return m_entry->Clear(m_rec); }
