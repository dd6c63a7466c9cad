// Catalogue entries, look-up and owned records.
#include <utility>

#include "ZEBCatalog.h"

namespace {

// Maps just the ASCII letters A to Z, whatever the locale, so the bytes of other characters pass
// through unchanged.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (Lower(*a) != Lower(*b)) return false;
    // The loop leaves with at least one text at its terminator, so this holds when both ended
    // together: "ZEBCFG_HDD" against "ZEBCFG_HDDPHY" compares '\0' with 'P' and fails.
    return *a == *b;
}

}  // namespace

// ------------------------------------------------------------------ entry

const char* IZEBCatalogEntry::Name() const { return m_name; }
const char* IZEBCatalogEntry::Description() const { return m_description; }
std::size_t IZEBCatalogEntry::Size() const { return m_ops.size; }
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

bool IZEBCatalogEntry::Schema(Json::Value& out) const {
    try {
        // The schema is built in a local value and swapped in last, so `out` keeps its content
        // when a step fails or throws.
        Json::Value s(Json::objectValue);
        if (!m_ops.schema(s)) return false;
        s["$schema"] = "https://json-schema.org/draft/2020-12/schema";
        s["title"] = m_name;
        s["description"] = m_description;
        out.swap(s);
        return true;
    } catch (...) {
        return false;
    }
}

// ------------------------------------------------------------------ look-up

const IZEBCatalogEntry* IZEBCatalog::Find(const char* name) {
    if (name == nullptr) return nullptr;
    // The result points into the static entry table, so it stays valid, and its address serves as
    // the type's identity that the record methods below compare.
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

IZEBCatalogRecord::~IZEBCatalogRecord() { m_entry->Destroy(m_rec); }

// The source keeps its entry but gives up its record; its destructor then passes null to Destroy,
// which CatalogOps ignores.
IZEBCatalogRecord::IZEBCatalogRecord(IZEBCatalogRecord&& other) noexcept
    : m_entry(other.m_entry), m_rec(std::exchange(other.m_rec, nullptr)) {}

IZEBCatalogRecord& IZEBCatalogRecord::operator=(IZEBCatalogRecord&& other) noexcept {
    // Without this test, moving a record onto itself would free it and keep the pointer to the
    // freed memory.
    if (this != &other) {
        m_entry->Destroy(m_rec);
        m_entry = other.m_entry;
        m_rec = std::exchange(other.m_rec, nullptr);
    }
    return *this;
}

bool IZEBCatalogRecord::Exchange(Json::Value& json, int mode, const IZEBCatalogRecord* def) {
    // The operations behind the entry cast `def` without a type check, so defaults of another
    // record type are refused here. A `def` without a record is refused too, instead of being
    // passed on as "no defaults".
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
    // CatalogOps::Equals calls two null pointers equal; the test of m_rec makes two records
    // without storage unequal instead.
    return other.m_entry == m_entry && m_rec != nullptr && m_entry->Equals(m_rec, other.m_rec);
}

bool IZEBCatalogRecord::Clear() { return m_entry->Clear(m_rec); }
