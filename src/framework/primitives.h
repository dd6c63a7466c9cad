// SPDX-License-Identifier: MIT
// The exchange primitives: one field of a record to and from a JSON value
// (internal).
//
// The bodies live here, inline, so that a record's field list (record.h)
// compiles each field's exchange in place, with its key's length known at
// compile time, instead of making a call into the exported primitive for
// every field. The exported members of IZEBCFGObject (primitives.cpp) are
// these same functions, so both roads behave alike.
//
// JsonCpp throws on most accesses to a value of the wrong kind; every access
// here is preceded by the type test that makes it safe, so no input reaches
// those throws.
#ifndef ZEB_FRAMEWORK_PRIMITIVES_H
#define ZEB_FRAMEWORK_PRIMITIVES_H

#include <cmath>
#include <cstring>

#include "JXBase.h"
#include "ZEBObject.h"

namespace zeb {
namespace prim {

// Allocations of an exchange that failed without an exception: a text, a
// mask or an array that kept what it held, or was left empty, because its
// copy could not be made. Every such point adds one, on the calling thread;
// the catalogue compares the count before and after an operation to tell
// its caller that memory ran out on the way (the library's own Exchange
// keeps its signature and cannot say so).
inline unsigned long& Shortfalls() {
    thread_local unsigned long count = 0;
    return count;
}

// `ok`, counting a failed allocation.
inline int Noted(int ok) {
    if (!ok) ++Shortfalls();
    return ok;
}

// CJXString::IsEmpty, tested here without a call into the base library on
// every field.
inline bool Empty(const char* text) { return text == nullptr || text[0] == '\0'; }

inline bool NoKey(const char* key) { return Empty(key); }

// A null value detached from every caller's JSON, for the navigation steps
// that are asked for a member no key names.
inline Json::Value& Scratch() {
    thread_local Json::Value scratch;
    scratch = Json::Value();
    return scratch;
}

// Makes `json` fit for keyed writing: anything but an object becomes null.
inline Json::Value& AsObject(Json::Value& json) {
    if (!json.isObject() && !json.isNull()) json = Json::Value();
    return json;
}

// Makes `json` fit for indexed access: anything but an array becomes null.
inline Json::Value& AsArray(Json::Value& json) {
    if (!json.isArray() && !json.isNull()) json = Json::Value();
    return json;
}

// Member `key` of `json` when it exists, without creating it. A null `json`
// becomes an empty object, as looking a member up in it makes it one: a
// record read from a missing or discarded member leaves {} in its place.
inline Json::Value* Find(Json::Value& json, const char* key) {
    if (json.isNull()) json = Json::Value(Json::objectValue);
    if (!json.isObject()) return nullptr;
    return const_cast<Json::Value*>(json.find(key, key + std::strlen(key)));
}

inline void Remove(Json::Value& json, const char* key) {
    if (json.isObject()) json.removeMember(key);
}

// A real cut toward zero into 32 bits; -1 or less and 2^32 or more give
// 4294967295, as does NaN.
inline unsigned CutUnsigned(double d) {
    if (!(d > -1.0) || d >= 4294967296.0) return 0xFFFFFFFFu;
    return d <= 0.0 ? 0u : static_cast<unsigned>(d);
}

// A real cut toward zero into the int range, saturating at its ends.
inline int CutInt(double d, int def) {
    if (std::isnan(d)) return def;
    if (d <= -2147483648.0) return INT32_MIN;
    if (d >= 2147483647.0) return INT32_MAX;
    return static_cast<int>(d);
}

// One half of a u64 pair.
inline u32 Half(const Json::Value& v) {
    if (v.isUInt()) return v.asUInt();
    if (v.isInt()) return static_cast<u32>(v.asInt());
    if (v.isDouble()) return CutUnsigned(v.asDouble());
    return 0;
}

// Raised to `min`, then lowered to `max`: when min > max, max wins.
template <class T>
inline T Clamp(T v, T min, T max) {
    if (v < min) v = min;
    if (max < v) v = max;
    return v;
}

template <class T>
inline bool InRange(T v, T min, T max) {
    return !(v < min) && !(max < v);
}

inline bool Check(bool ok, const char* key) {
    if (!ok) JXPrintf("validity failed in %s\n", key ? key : "");
    return ok;
}

inline bool Check(bool ok, int index) {
    if (!ok) JXPrintf("validity failed in %d\n", index);
    return ok;
}

// ---------------------------------------------------------------- navigation

inline Json::Value& GetArray(Json::Value& json, const char* key) {
    if (NoKey(key)) return Scratch();
    Json::Value& member = AsObject(json)[key];
    return AsArray(member);
}

inline Json::Value& GetArray(Json::Value& json, int index) {
    if (index < 0) return Scratch();
    return AsArray(json)[static_cast<Json::ArrayIndex>(index)];
}

inline Json::Value& GetObj(Json::Value& json, const char* key) {
    if (NoKey(key)) return Scratch();
    return AsObject(AsObject(json)[key]);
}

inline Json::Value& GetObj(Json::Value& json, int index) {
    if (index < 0) return Scratch();
    return AsObject(AsArray(json)[static_cast<Json::ArrayIndex>(index)]);
}

// ---------------------------------------------------------------- reading by key

inline const char* GetValue(Json::Value& json, const char* key, const char* def) {
    if (NoKey(key)) return def;
    Json::Value* member = Find(json, key);
    if (member == nullptr) return def;
    if (member->isString()) return member->asCString();
    if (member->isNull()) Remove(json, key);
    return def;
}

inline int GetValue(Json::Value& json, const char* key, int def) {
    if (NoKey(key)) return def;
    Json::Value* member = Find(json, key);
    if (member == nullptr) return def;
    if (member->isInt()) return member->asInt();
    if (member->isUInt()) return static_cast<int>(member->asUInt());
    if (member->isNull()) Remove(json, key);
    return def;
}

inline unsigned int GetValue(Json::Value& json, const char* key, unsigned int def) {
    if (NoKey(key)) return def;
    Json::Value* member = Find(json, key);
    if (member == nullptr) return def;
    if (member->isInt()) return static_cast<unsigned>(member->asInt());
    if (member->isUInt()) return member->asUInt();
    if (member->isDouble()) {
        const double d = member->asDouble();
        return std::isnan(d) ? def : CutUnsigned(d);
    }
    if (member->isNull()) Remove(json, key);
    return def;
}

inline u64 GetValue(Json::Value& json, const char* key, u64 def) {
    if (NoKey(key)) return def;
    Json::Value* member = Find(json, key);
    if (member == nullptr) return def;
    if (!member->isArray()) {
        Remove(json, key);
        return def;
    }
    if (member->size() < 2) member->resize(2);
    const u64 low = Half((*member)[0u]);
    const u64 high = Half((*member)[1u]);
    return low | (high << 32);
}

// ---------------------------------------------------------------- reading by index

inline const char* GetValue(Json::Value& json, int index, const char* def) {
    AsArray(json);
    if (index < 0) return def;
    const Json::Value& element = json[static_cast<Json::ArrayIndex>(index)];
    return element.isString() ? element.asCString() : def;
}

inline int GetValue(Json::Value& json, int index, int def) {
    AsArray(json);
    if (index < 0) return def;
    const Json::Value& element = json[static_cast<Json::ArrayIndex>(index)];
    if (element.isInt()) return element.asInt();
    if (element.isUInt()) return static_cast<int>(element.asUInt());
    if (element.isDouble()) return CutInt(element.asDouble(), def);
    return def;
}

inline unsigned int GetValue(Json::Value& json, int index, unsigned int def) {
    AsArray(json);
    if (index < 0) return def;
    const Json::Value& element = json[static_cast<Json::ArrayIndex>(index)];
    if (element.isInt()) return static_cast<unsigned>(element.asInt());
    if (element.isUInt()) return element.asUInt();
    if (element.isDouble()) {
        const double d = element.asDouble();
        return std::isnan(d) ? def : CutUnsigned(d);
    }
    return def;
}

// ---------------------------------------------------------------- writing

inline bool SetValue(Json::Value& json, const char* key, Json::Value& value) {
    if (NoKey(key) || !value.isNull()) return false;
    Remove(AsObject(json), key);
    return true;
}

inline bool SetValue(Json::Value& json, const char* key, const char* value) {
    if (NoKey(key)) return false;
    if (Empty(value))
        Remove(AsObject(json), key);
    else
        AsObject(json)[key] = Json::Value(value);
    return true;
}

inline bool SetValue(Json::Value& json, const char* key, int value) {
    if (NoKey(key)) return false;
    AsObject(json)[key] = Json::Value(value);
    return true;
}

inline bool SetValue(Json::Value& json, const char* key, unsigned int value) {
    if (NoKey(key)) return false;
    AsObject(json)[key] = Json::Value(value);
    return true;
}

inline bool SetValue(Json::Value& json, const char* key, u64 value) {
    if (NoKey(key)) return false;
    Json::Value& member = AsArray(AsObject(json)[key]);
    member[0u] = Json::Value(static_cast<unsigned>(value & 0xFFFFFFFFu));
    member[1u] = Json::Value(static_cast<unsigned>(value >> 32));
    return true;
}

inline bool SetValue(Json::Value& json, int index, const char* value) {
    AsArray(json);
    if (index >= 0) json[static_cast<Json::ArrayIndex>(index)] = value ? Json::Value(value) : Json::Value();
    return true;
}

inline bool SetValue(Json::Value& json, int index, int value) {
    AsArray(json);
    if (index >= 0) json[static_cast<Json::ArrayIndex>(index)] = Json::Value(value);
    return true;
}

inline bool SetValue(Json::Value& json, int index, unsigned int value) {
    AsArray(json);
    if (index >= 0) json[static_cast<Json::ArrayIndex>(index)] = Json::Value(value);
    return true;
}

// One number field in one mode, by key or by index. `Wire` is the type the
// number travels as: int for int, u16 and u8 fields (a u16 or u8 reading is
// cut to its low bits here), unsigned for unsigned fields.
template <class T, class Wire, class Where>
inline bool Number(Json::Value& json, Where where, T& value, T min, T max, T def, int mode) {
    switch (mode) {
        case 0:
            SetValue(json, where, static_cast<Wire>(value));
            return true;
        case 1:
            value = Clamp(static_cast<T>(GetValue(json, where, static_cast<Wire>(def))), min, max);
            return true;
        case 2:
            return Check(InRange(value, min, max), where);
        case 3:
            value = def;
            return true;
        default:
            return true;
    }
}

// ---------------------------------------------------------------- exchange by key

inline bool Exchange(Json::Value& json, const char* key, char*& value, const char* def, int mode) {
    switch (mode) {
        case 0:
            if (!NoKey(key)) SetValue(json, key, value);
            return true;
        case 1: {
            if (NoKey(key)) return true;
            Json::Value* member = Find(json, key);
            if (member == nullptr) return true;
            if (member->isString())
                Noted(CJXString::Clone(&value, member->asCString(), 0));
            else if (member->isNull())
                Remove(json, key);
            return true;
        }
        case 3:
            Noted(CJXString::Clone(&value, def, 0));
            return true;
        default:
            return true;
    }
}

inline bool Exchange(Json::Value& json, const char* key, int& value, int min, int max, int def, int mode) {
    return Number<int, int>(json, key, value, min, max, def, mode);
}

inline bool Exchange(Json::Value& json, const char* key, unsigned int& value, unsigned int min,
                     unsigned int max, unsigned int def, int mode) {
    return Number<unsigned, unsigned>(json, key, value, min, max, def, mode);
}

inline bool Exchange(Json::Value& json, const char* key, u16& value, u16 min, u16 max, u16 def, int mode) {
    return Number<u16, int>(json, key, value, min, max, def, mode);
}

inline bool Exchange(Json::Value& json, const char* key, u8& value, u8 min, u8 max, u8 def, int mode) {
    return Number<u8, int>(json, key, value, min, max, def, mode);
}

inline bool Exchange(Json::Value& json, const char* key, u64& value, u64 def, int mode) {
    switch (mode) {
        case 0:
            SetValue(json, key, value);
            return true;
        case 1:
            value = GetValue(json, key, def);
            return true;
        case 3:
            value = def;
            return true;
        default:
            return true;
    }
}

// ---------------------------------------------------------------- exchange by index

inline bool Exchange(Json::Value& json, int index, char*& value, const char* def, int mode) {
    switch (mode) {
        case 0:
            SetValue(json, index, value);
            return true;
        case 1:
            Noted(CJXString::Clone(&value, GetValue(json, index, def), 0));
            return true;
        case 3:
            Noted(CJXString::Clone(&value, def, 0));
            return true;
        default:
            return true;
    }
}

inline bool Exchange(Json::Value& json, int index, int& value, int min, int max, int def, int mode) {
    return Number<int, int>(json, index, value, min, max, def, mode);
}

inline bool Exchange(Json::Value& json, int index, unsigned int& value, unsigned int min, unsigned int max,
                     unsigned int def, int mode) {
    return Number<unsigned, unsigned>(json, index, value, min, max, def, mode);
}

inline bool Exchange(Json::Value& json, int index, u16& value, u16 min, u16 max, u16 def, int mode) {
    return Number<u16, int>(json, index, value, min, max, def, mode);
}

inline bool Exchange(Json::Value& json, int index, u8& value, u8 min, u8 max, u8 def, int mode) {
    return Number<u8, int>(json, index, value, min, max, def, mode);
}

}  // namespace prim
}  // namespace zeb

#endif  // ZEB_FRAMEWORK_PRIMITIVES_H
