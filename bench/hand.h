// SPDX-License-Identifier: MIT
// The same JSON work as the library's exchange, written by hand with JsonCpp:
// the lower limit for a library whose value type is Json::Value.
//
// Each helper does what the field's exchange does on any input (the same
// members built, the same type tests in the same order, the same cut to
// width and clamping, null members removed, wrong-typed ones kept), inline
// and with the key's length known where the key is a literal. Keys are
// copied into the JSON as JsonCpp does for a `const char*`, since keys left
// in a caller's JSON may not point into a library's memory.
#ifndef ZEB_BENCH_HAND_H
#define ZEB_BENCH_HAND_H

#include <json/value.h>

#include <cmath>
#include <cstddef>
#include <cstring>

#include "ZEBConfig.h"

namespace hand {

// ---------------------------------------------------------------- navigation

// Makes `json` fit for keyed writing.
inline Json::Value& Object(Json::Value& json) {
    if (!json.isObject() && !json.isNull()) json = Json::Value();
    return json;
}

// Makes `json` fit for indexed access.
inline Json::Value& Array(Json::Value& json) {
    if (!json.isArray() && !json.isNull()) json = Json::Value();
    return json;
}

// Member `key`, created when missing; anything but an object becomes null.
inline Json::Value& Obj(Json::Value& json, const char* key) { return Object(Object(json)[key]); }

// Member `key`, created when missing; anything but an array becomes null.
inline Json::Value& Arr(Json::Value& json, const char* key) { return Array(Object(json)[key]); }

// Element `i`, the array grown to it; anything but an object becomes null.
inline Json::Value& Obj(Json::Value& list, unsigned i) { return Object(Array(list)[i]); }

// Member `key` without creating it; a null `json` becomes an empty object,
// as the library's keyed reading leaves {} where there was null.
inline Json::Value* Find(Json::Value& json, const char* key) {
    if (json.isNull()) json = Json::Value(Json::objectValue);
    if (!json.isObject()) return nullptr;
    return const_cast<Json::Value*>(json.find(key, key + std::strlen(key)));
}

// ---------------------------------------------------------------- writing

inline void PutInt(Json::Value& json, const char* key, int v) { Object(json)[key] = Json::Value(v); }
inline void PutUInt(Json::Value& json, const char* key, unsigned v) { Object(json)[key] = Json::Value(v); }

inline void PutText(Json::Value& json, const char* key, const char* text) {
    if (text == nullptr || text[0] == '\0') {
        if (json.isObject()) json.removeMember(key);
    } else {
        Object(json)[key] = Json::Value(text);
    }
}

inline void PutU64(Json::Value& json, const char* key, u64 v) {
    Json::Value& pair = Arr(json, key);
    pair[0u] = Json::Value(static_cast<unsigned>(v & 0xFFFFFFFFu));
    pair[1u] = Json::Value(static_cast<unsigned>(v >> 32));
}

// ---------------------------------------------------------------- reading

// int reading of a member: int, then uint taken as int; a null member goes.
inline int GetInt(Json::Value& json, const char* key, int def) {
    Json::Value* m = Find(json, key);
    if (m == nullptr) return def;
    if (m->isInt()) return m->asInt();
    if (m->isUInt()) return static_cast<int>(m->asUInt());
    if (m->isNull()) json.removeMember(key);
    return def;
}

inline unsigned CutUnsigned(double d) {
    if (!(d > -1.0) || d >= 4294967296.0) return 0xFFFFFFFFu;
    return d <= 0.0 ? 0u : static_cast<unsigned>(d);
}

inline unsigned GetUInt(Json::Value& json, const char* key, unsigned def) {
    Json::Value* m = Find(json, key);
    if (m == nullptr) return def;
    if (m->isInt()) return static_cast<unsigned>(m->asInt());
    if (m->isUInt()) return m->asUInt();
    if (m->isDouble()) {
        const double d = m->asDouble();
        return std::isnan(d) ? def : CutUnsigned(d);
    }
    if (m->isNull()) json.removeMember(key);
    return def;
}

template <class T>
inline T Clamp(T v, T min, T max) {
    if (v < min) v = min;
    if (max < v) v = max;
    return v;
}

// u8 and u16 fields: the int reading cut to width, then clamped.
template <class T>
inline T GetNarrow(Json::Value& json, const char* key, T min, T max, T def) {
    return Clamp(static_cast<T>(GetInt(json, key, def)), min, max);
}

inline u32 GetU32(Json::Value& json, const char* key, u32 min, u32 max, u32 def) {
    return Clamp(GetUInt(json, key, def), min, max);
}

inline u32 Half(const Json::Value& v) {
    if (v.isUInt()) return v.asUInt();
    if (v.isInt()) return static_cast<u32>(v.asInt());
    if (v.isDouble()) return CutUnsigned(v.asDouble());
    return 0;
}

inline u64 GetU64(Json::Value& json, const char* key, u64 def) {
    Json::Value* m = Find(json, key);
    if (m == nullptr) return def;
    if (!m->isArray()) {
        json.removeMember(key);
        return def;
    }
    if (m->size() < 2) m->resize(2);
    return Half((*m)[0u]) | (u64(Half((*m)[1u])) << 32);
}

// A text member replaces the field's text; anything else keeps it.
inline void GetText(Json::Value& json, const char* key, char*& text) {
    Json::Value* m = Find(json, key);
    if (m == nullptr) return;
    if (m->isString())
        CJXString::Clone(&text, m->asCString(), 0);
    else if (m->isNull())
        json.removeMember(key);
}

// ---------------------------------------------------------------- by index

inline int GetIntAt(Json::Value& list, unsigned i, int def) {
    const Json::Value& e = Array(list)[i];
    if (e.isInt()) return e.asInt();
    if (e.isUInt()) return static_cast<int>(e.asUInt());
    if (e.isDouble()) {
        const double d = e.asDouble();
        if (std::isnan(d)) return def;
        if (d <= -2147483648.0) return INT32_MIN;
        if (d >= 2147483647.0) return INT32_MAX;
        return static_cast<int>(d);
    }
    return def;
}

inline unsigned GetUIntAt(Json::Value& list, unsigned i, unsigned def) {
    const Json::Value& e = Array(list)[i];
    if (e.isInt()) return static_cast<unsigned>(e.asInt());
    if (e.isUInt()) return e.asUInt();
    if (e.isDouble()) {
        const double d = e.asDouble();
        return std::isnan(d) ? def : CutUnsigned(d);
    }
    return def;
}

// Padded Base64 decoded by hand into `out` (at most `size` bytes), as the
// shortest correct decoder a program would carry: the text checked whole
// with a table, then decoded. -1 for an invalid text (nothing written),
// else the bytes written.
inline int Base64Decode(unsigned char* out, std::size_t size, const char* text) {
    static const struct Table {
        signed char v[256];
        Table() : v() {
            const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
            for (int i = 0; i < 256; ++i) v[i] = -1;
            for (int i = 0; i < 64; ++i) v[static_cast<unsigned char>(a[i])] = static_cast<signed char>(i);
        }
    } table;
    const std::size_t length = std::strlen(text);
    if (length % 4 != 0) return -1;
    if (length == 0) return 0;
    const std::size_t pad = text[length - 1] != '=' ? 0 : text[length - 2] == '=' ? 2 : 1;
    int bad = 0;
    for (std::size_t i = 0; i < length - pad; ++i) bad |= table.v[static_cast<unsigned char>(text[i])];
    if (bad < 0) return -1;
    std::size_t o = 0;
    for (std::size_t i = 0; i < length && o < size; i += 4) {
        const auto at = [&](std::size_t k) { return text[i + k] == '=' ? 0u : unsigned(table.v[static_cast<unsigned char>(text[i + k])]); };
        const u32 v = (at(0) << 18) | (at(1) << 12) | (at(2) << 6) | at(3);
        const std::size_t n = i + 4 == length ? 3 - pad : 3;
        for (std::size_t k = 0; k < n && o < size; ++k) out[o++] = static_cast<unsigned char>(v >> (16 - 8 * k));
    }
    return static_cast<int>(o);
}

}  // namespace hand

#endif  // ZEB_BENCH_HAND_H
