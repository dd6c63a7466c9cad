// The exchange primitives: one field of a record to and from a JSON value.
//
// JsonCpp throws on most accesses to a value of the wrong kind; every access
// here is preceded by the type test that makes it safe, so no input reaches
// those throws.
#include <cmath>
#include <cstring>

#include "JXBase.h"
#include "ZEBObject.h"

namespace {

// CJXString::IsEmpty, tested here without a call into the base library on
// every field.
inline bool Empty(const char* text) { return text == nullptr || text[0] == '\0'; }

bool NoKey(const char* key) { return Empty(key); }

// A null value detached from every caller's JSON, for the navigation steps
// that are asked for a member no key names.
Json::Value& Scratch() {
    thread_local Json::Value scratch;
    scratch = Json::Value();
    return scratch;
}

// Makes `json` fit for keyed writing: anything but an object becomes null.
Json::Value& AsObject(Json::Value& json) {
    if (!json.isObject() && !json.isNull()) json = Json::Value();
    return json;
}

// Makes `json` fit for indexed access: anything but an array becomes null.
Json::Value& AsArray(Json::Value& json) {
    if (!json.isArray() && !json.isNull()) json = Json::Value();
    return json;
}

// Member `key` of `json` when it exists, without creating it. A null `json`
// becomes an empty object, as looking a member up in it makes it one: a
// record read from a missing or discarded member leaves {} in its place.
Json::Value* Find(Json::Value& json, const char* key) {
    if (json.isNull()) json = Json::Value(Json::objectValue);
    if (!json.isObject()) return nullptr;
    return const_cast<Json::Value*>(json.find(key, key + std::strlen(key)));
}

void Remove(Json::Value& json, const char* key) {
    if (json.isObject()) json.removeMember(key);
}

// A real cut toward zero into 32 bits; -1 or less and 2^32 or more give
// 4294967295, as does NaN.
unsigned CutUnsigned(double d) {
    if (!(d > -1.0) || d >= 4294967296.0) return 0xFFFFFFFFu;
    return d <= 0.0 ? 0u : static_cast<unsigned>(d);
}

// A real cut toward zero into the int range, saturating at its ends.
int CutInt(double d, int def) {
    if (std::isnan(d)) return def;
    if (d <= -2147483648.0) return INT32_MIN;
    if (d >= 2147483647.0) return INT32_MAX;
    return static_cast<int>(d);
}

// One half of a u64 pair.
u32 Half(const Json::Value& v) {
    if (v.isUInt()) return v.asUInt();
    if (v.isInt()) return static_cast<u32>(v.asInt());
    if (v.isDouble()) return CutUnsigned(v.asDouble());
    return 0;
}

// Raised to `min`, then lowered to `max`: when min > max, max wins.
template <class T>
T Clamp(T v, T min, T max) {
    if (v < min) v = min;
    if (max < v) v = max;
    return v;
}

template <class T>
bool InRange(T v, T min, T max) {
    return !(v < min) && !(max < v);
}

bool Check(bool ok, const char* key) {
    if (!ok) JXPrintf("validity failed in %s\n", key ? key : "");
    return ok;
}

bool Check(bool ok, int index) {
    if (!ok) JXPrintf("validity failed in %d\n", index);
    return ok;
}

// One number field in one mode, by key or by index. `Wire` is the type the
// number travels as: int for int, u16 and u8 fields (a u16 or u8 reading is
// cut to its low bits here), unsigned for unsigned fields.
template <class T, class Wire, class Where>
bool Number(Json::Value& json, Where where, T& value, T min, T max, T def, int mode) {
    switch (mode) {
        case 0:
            IZEBCFGObject::SetValue(json, where, static_cast<Wire>(value));
            return true;
        case 1:
            value = Clamp(static_cast<T>(IZEBCFGObject::GetValue(json, where, static_cast<Wire>(def))), min, max);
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

}  // namespace

IZEBCFGObject::~IZEBCFGObject() = default;

// ---------------------------------------------------------------- navigation

Json::Value& IZEBCFGObject::GetArray(Json::Value& json, const char* key) {
    if (NoKey(key)) return Scratch();
    Json::Value& member = AsObject(json)[key];
    return AsArray(member);
}

Json::Value& IZEBCFGObject::GetArray(Json::Value& json, int index) {
    if (index < 0) return Scratch();
    return AsArray(json)[static_cast<Json::ArrayIndex>(index)];
}

Json::Value& IZEBCFGObject::GetObj(Json::Value& json, const char* key) {
    if (NoKey(key)) return Scratch();
    return AsObject(AsObject(json)[key]);
}

Json::Value& IZEBCFGObject::GetObj(Json::Value& json, int index) {
    if (index < 0) return Scratch();
    return AsObject(AsArray(json)[static_cast<Json::ArrayIndex>(index)]);
}

// ---------------------------------------------------------------- reading by key

const char* IZEBCFGObject::GetValue(Json::Value& json, const char* key, const char* def) {
    if (NoKey(key)) return def;
    Json::Value* member = Find(json, key);
    if (member == nullptr) return def;
    if (member->isString()) return member->asCString();
    if (member->isNull()) Remove(json, key);
    return def;
}

int IZEBCFGObject::GetValue(Json::Value& json, const char* key, int def) {
    if (NoKey(key)) return def;
    Json::Value* member = Find(json, key);
    if (member == nullptr) return def;
    if (member->isInt()) return member->asInt();
    if (member->isUInt()) return static_cast<int>(member->asUInt());
    if (member->isNull()) Remove(json, key);
    return def;
}

unsigned int IZEBCFGObject::GetValue(Json::Value& json, const char* key, unsigned int def) {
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

u64 IZEBCFGObject::GetValue(Json::Value& json, const char* key, u64 def) {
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

const char* IZEBCFGObject::GetValue(Json::Value& json, int index, const char* def) {
    AsArray(json);
    if (index < 0) return def;
    const Json::Value& element = json[static_cast<Json::ArrayIndex>(index)];
    return element.isString() ? element.asCString() : def;
}

int IZEBCFGObject::GetValue(Json::Value& json, int index, int def) {
    AsArray(json);
    if (index < 0) return def;
    const Json::Value& element = json[static_cast<Json::ArrayIndex>(index)];
    if (element.isInt()) return element.asInt();
    if (element.isUInt()) return static_cast<int>(element.asUInt());
    if (element.isDouble()) return CutInt(element.asDouble(), def);
    return def;
}

unsigned int IZEBCFGObject::GetValue(Json::Value& json, int index, unsigned int def) {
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

bool IZEBCFGObject::SetValue(Json::Value& json, const char* key, Json::Value& value) {
    if (NoKey(key) || !value.isNull()) return false;
    Remove(AsObject(json), key);
    return true;
}

bool IZEBCFGObject::SetValue(Json::Value& json, const char* key, const char* value) {
    if (NoKey(key)) return false;
    if (Empty(value))
        Remove(AsObject(json), key);
    else
        AsObject(json)[key] = Json::Value(value);
    return true;
}

bool IZEBCFGObject::SetValue(Json::Value& json, const char* key, int value) {
    if (NoKey(key)) return false;
    AsObject(json)[key] = Json::Value(value);
    return true;
}

bool IZEBCFGObject::SetValue(Json::Value& json, const char* key, unsigned int value) {
    if (NoKey(key)) return false;
    AsObject(json)[key] = Json::Value(value);
    return true;
}

bool IZEBCFGObject::SetValue(Json::Value& json, const char* key, u64 value) {
    if (NoKey(key)) return false;
    Json::Value& member = AsArray(AsObject(json)[key]);
    member[0u] = Json::Value(static_cast<unsigned>(value & 0xFFFFFFFFu));
    member[1u] = Json::Value(static_cast<unsigned>(value >> 32));
    return true;
}

bool IZEBCFGObject::SetValue(Json::Value& json, int index, const char* value) {
    AsArray(json);
    if (index >= 0) json[static_cast<Json::ArrayIndex>(index)] = value ? Json::Value(value) : Json::Value();
    return true;
}

bool IZEBCFGObject::SetValue(Json::Value& json, int index, int value) {
    AsArray(json);
    if (index >= 0) json[static_cast<Json::ArrayIndex>(index)] = Json::Value(value);
    return true;
}

bool IZEBCFGObject::SetValue(Json::Value& json, int index, unsigned int value) {
    AsArray(json);
    if (index >= 0) json[static_cast<Json::ArrayIndex>(index)] = Json::Value(value);
    return true;
}

// ---------------------------------------------------------------- exchange by key

bool IZEBCFGObject::Exchange(Json::Value& json, const char* key, char*& value, const char* def, int mode) {
    switch (mode) {
        case 0:
            if (!NoKey(key)) SetValue(json, key, value);
            return true;
        case 1: {
            if (NoKey(key)) return true;
            Json::Value* member = Find(json, key);
            if (member == nullptr) return true;
            if (member->isString())
                CJXString::Clone(&value, member->asCString(), 0);
            else if (member->isNull())
                Remove(json, key);
            return true;
        }
        case 3:
            CJXString::Clone(&value, def, 0);
            return true;
        default:
            return true;
    }
}

bool IZEBCFGObject::Exchange(Json::Value& json, const char* key, int& value, int min, int max, int def, int mode) {
    return Number<int, int>(json, key, value, min, max, def, mode);
}

bool IZEBCFGObject::Exchange(Json::Value& json, const char* key, unsigned int& value, unsigned int min,
                             unsigned int max, unsigned int def, int mode) {
    return Number<unsigned, unsigned>(json, key, value, min, max, def, mode);
}

bool IZEBCFGObject::Exchange(Json::Value& json, const char* key, u16& value, u16 min, u16 max, u16 def, int mode) {
    return Number<u16, int>(json, key, value, min, max, def, mode);
}

bool IZEBCFGObject::Exchange(Json::Value& json, const char* key, u8& value, u8 min, u8 max, u8 def, int mode) {
    return Number<u8, int>(json, key, value, min, max, def, mode);
}

bool IZEBCFGObject::Exchange(Json::Value& json, const char* key, u64& value, u64 def, int mode) {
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

bool IZEBCFGObject::Exchange(Json::Value& json, int index, char*& value, const char* def, int mode) {
    switch (mode) {
        case 0:
            SetValue(json, index, value);
            return true;
        case 1:
            CJXString::Clone(&value, GetValue(json, index, def), 0);
            return true;
        case 3:
            CJXString::Clone(&value, def, 0);
            return true;
        default:
            return true;
    }
}

bool IZEBCFGObject::Exchange(Json::Value& json, int index, int& value, int min, int max, int def, int mode) {
    return Number<int, int>(json, index, value, min, max, def, mode);
}

bool IZEBCFGObject::Exchange(Json::Value& json, int index, unsigned int& value, unsigned int min, unsigned int max,
                             unsigned int def, int mode) {
    return Number<unsigned, unsigned>(json, index, value, min, max, def, mode);
}

bool IZEBCFGObject::Exchange(Json::Value& json, int index, u16& value, u16 min, u16 max, u16 def, int mode) {
    return Number<u16, int>(json, index, value, min, max, def, mode);
}

bool IZEBCFGObject::Exchange(Json::Value& json, int index, u8& value, u8 min, u8 max, u8 def, int mode) {
    return Number<u8, int>(json, index, value, min, max, def, mode);
}
