// SPDX-License-Identifier: MIT
// The untyped operations of one record type, for its catalogue entry
// (internal). Each forwards to the record's own operations, zeb::Record<REC>
// (its C functions and exchanger), and to the schema of its field list.
#ifndef ZEB_CATALOG_ENTRY_H
#define ZEB_CATALOG_ENTRY_H

#include <cstdlib>

#include "ZEBCatalog.h"
#include "catalog/schema.h"

namespace zeb {

template <class REC>
struct CatalogOps {
    static REC* Typed(void* rec) { return static_cast<REC*>(rec); }
    static const REC* Typed(const void* rec) { return static_cast<const REC*>(rec); }

    static void* Create() noexcept {
        REC* rec = nullptr;
        return Alloc(&rec) ? rec : nullptr;
    }
    static void Destroy(void* rec) noexcept {
        if (rec == nullptr) return;
        Record<REC>::Clear(Typed(rec));
        std::free(rec);
    }
    static bool Clear(void* rec) noexcept { return rec != nullptr && Record<REC>::Clear(Typed(rec)); }
    static bool Copy(void* dst, const void* src) noexcept {
        return dst != nullptr && src != nullptr && Record<REC>::Copy(Typed(dst), Typed(src));
    }
    static bool Equals(const void* a, const void* b) noexcept {
        if (a == nullptr || b == nullptr) return a == b;
        return Record<REC>::Equals(Typed(a), Typed(b));
    }
    // The exchange itself never throws; only running out of memory can,
    // inside JsonCpp. Memory that ran out in the library's own copies is
    // counted instead (prim::Shortfalls): either way the exchange is false.
    static bool Exchange(Json::Value& json, void* rec, int mode, const void* def) noexcept {
        if (rec == nullptr) return false;
        const unsigned long before = prim::Shortfalls();
        try {
            Record<REC>::Exchange(json, Typed(rec), mode, Typed(def));
        } catch (...) {
            return false;
        }
        return prim::Shortfalls() == before;
    }
    static bool WriteLossless(Json::Value& json, void* rec, const void* def) noexcept {
        if (rec == nullptr) return false;
        const unsigned long before = prim::Shortfalls();
        try {
            Record<REC>::Exchange(json, Typed(rec), 0, Typed(def));
            Record<REC>::Lossless(json, Typed(rec), Typed(def));
        } catch (...) {
            return false;
        }
        return prim::Shortfalls() == before;
    }
    static bool BuildSchema(Json::Value& out) noexcept {
        try {
            Json::Value s = schema::Nested<REC>();
            out.swap(s);
            return true;
        } catch (...) {
            return false;
        }
    }
};

template <class REC>
constexpr IZEBCatalogEntry::Ops OpsOf() {
    using O = CatalogOps<REC>;
    return {sizeof(REC), &O::Create, &O::Destroy, &O::Clear, &O::Copy, &O::Equals, &O::Exchange, &O::BuildSchema,
            &O::WriteLossless};
}

}  // namespace zeb

namespace zeb {
// How many a device keeps of a record: one, or one per channel.
constexpr bool kOnce = false;
constexpr bool kPerChannel = true;
}  // namespace zeb

// One line of the catalogue list: the record's type, its task page (a
// string, or nullptr), whether it is kept per channel (zeb::kOnce or
// zeb::kPerChannel), its plain name and a one-line description; the name is
// the type's own.
#define ZEB_CATALOG(REC, TASK, KEPT, TITLE, DESCRIPTION) \
    IZEBCatalogEntry(#REC, DESCRIPTION, IZEBCatalogEntry::Place{TITLE, TASK, KEPT}, zeb::OpsOf<REC>()),

#endif  // ZEB_CATALOG_ENTRY_H
