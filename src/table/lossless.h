// The lossless written form of a record, for the tables and the store.
#ifndef ZEB_TABLE_LOSSLESS_H
#define ZEB_TABLE_LOSSLESS_H

#include <json/value.h>

#include "ZEBCatalog.h"

namespace zebtable {

// Adds "" to `written` wherever `reference` (the same record kind written at
// its reset values) holds a non-empty text that `written` leaves out: the
// written form drops empty texts, and reading it onto a reset record would
// bring their defaults back.
inline void AddEmptyTexts(Json::Value& written, const Json::Value& reference) {
    if (reference.isObject() && written.isObject()) {
        for (auto it = reference.begin(); it != reference.end(); ++it) {
            const std::string key = it.name();
            if (!written.isMember(key)) {
                if (it->isString() && !it->asString().empty()) written[key] = "";
            } else {
                AddEmptyTexts(written[key], *it);
            }
        }
    } else if (reference.isArray() && written.isArray()) {
        const Json::ArrayIndex n = written.size() < reference.size() ? written.size() : reference.size();
        for (Json::ArrayIndex i = 0; i < n; ++i) AddEmptyTexts(written[i], reference[i]);
    }
}

// The written form of `rec` plus "" for every text that reading it onto a
// record reset with `def` would otherwise give back. False when memory ran
// out or the record is null.
inline bool WriteLossless(const IZEBCatalogEntry& entry, Json::Value& json, void* rec, const void* def) {
    try {
        Json::Value out(Json::objectValue);
        if (!entry.Exchange(out, rec, 0, def)) return false;
        IZEBCatalogRecord reset(entry);
        if (reset.Get() == nullptr) return false;
        Json::Value scratch;
        if (!entry.Exchange(scratch, reset.Get(), 3, def)) return false;
        Json::Value reference(Json::objectValue);
        if (!entry.Exchange(reference, reset.Get(), 0, def)) return false;
        AddEmptyTexts(out, reference);
        json.swap(out);
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace zebtable

#endif  // ZEB_TABLE_LOSSLESS_H
