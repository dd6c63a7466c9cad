// SPDX-License-Identifier: MIT
// The exported exchange primitives: each is the inline body of the same name
// in primitives.h, which the records' field lists also compile in place.
#include "framework/primitives.h"

// Moves one record field at a time between C++ values and JSON, addressed by object key or by
// array index. Navigation yields a nested container, which the caller passes back as `json` for
// the fields inside it. In an exchange, mode 0 writes, 1 reads, 2 checks a number's range, 3
// assigns the default, and other modes leave everything alone. Reading may also change the JSON: a
// null becomes an object, and explicit null members are removed.
IZEBCFGObject::~IZEBCFGObject() = default;

// ---------------------------------------------------------------- navigation

Json::Value& IZEBCFGObject::GetArray(Json::Value& json, const char* key) {
    // A null or empty key gives a per-thread scratch value, reset on each such request, so writes
    // there never reach `json`.
    return zeb::prim::GetArray(json, key);
}
Json::Value& IZEBCFGObject::GetArray(Json::Value& json, int index) {
    // The element comes back as it is, whereas GetObj by index turns a non-object element into
    // null.
    return zeb::prim::GetArray(json, index);
}
Json::Value& IZEBCFGObject::GetObj(Json::Value& json, const char* key) {
    return zeb::prim::GetObj(json, key);
}
Json::Value& IZEBCFGObject::GetObj(Json::Value& json, int index) {
    return zeb::prim::GetObj(json, index);
}

// ---------------------------------------------------------------- reading

const char* IZEBCFGObject::GetValue(Json::Value& json, const char* key, const char* def) {
    // A found text points into the JSON's own string, so it lasts only until that member changes
    // or goes.
    return zeb::prim::GetValue(json, key, def);
}
int IZEBCFGObject::GetValue(Json::Value& json, const char* key, int def) {
    // A fractional number such as 2.7 gives `def` here; the indexed overload cuts it to 2.
    return zeb::prim::GetValue(json, key, def);
}
unsigned int IZEBCFGObject::GetValue(Json::Value& json, const char* key, unsigned int def) {
    return zeb::prim::GetValue(json, key, def);
}
u64 IZEBCFGObject::GetValue(Json::Value& json, const char* key, u64 def) {
    // The pair is [low, high]: [1, 2] reads as 1 + 2 * 2^32 = 8589934593. A shorter array is grown
    // to two in place.
    return zeb::prim::GetValue(json, key, def);
}
const char* IZEBCFGObject::GetValue(Json::Value& json, int index, const char* def) {
    return zeb::prim::GetValue(json, index, def);
}
int IZEBCFGObject::GetValue(Json::Value& json, int index, int def) {
    return zeb::prim::GetValue(json, index, def);
}
unsigned int IZEBCFGObject::GetValue(Json::Value& json, int index, unsigned int def) {
    return zeb::prim::GetValue(json, index, def);
}

// ---------------------------------------------------------------- writing

bool IZEBCFGObject::SetValue(Json::Value& json, const char* key, Json::Value& value) {
    // Serves only to remove a member: a non-null `value` returns false and changes nothing.
    return zeb::prim::SetValue(json, key, value);
}
bool IZEBCFGObject::SetValue(Json::Value& json, const char* key, const char* value) {
    return zeb::prim::SetValue(json, key, value);
}
bool IZEBCFGObject::SetValue(Json::Value& json, const char* key, int value) {
    return zeb::prim::SetValue(json, key, value);
}
bool IZEBCFGObject::SetValue(Json::Value& json, const char* key, unsigned int value) {
    return zeb::prim::SetValue(json, key, value);
}
bool IZEBCFGObject::SetValue(Json::Value& json, const char* key, u64 value) {
    return zeb::prim::SetValue(json, key, value);
}
bool IZEBCFGObject::SetValue(Json::Value& json, int index, const char* value) {
    // Unlike the keyed form, empty text is stored and null text becomes a JSON null, so later
    // elements keep their positions.
    return zeb::prim::SetValue(json, index, value);
}
bool IZEBCFGObject::SetValue(Json::Value& json, int index, int value) {
    return zeb::prim::SetValue(json, index, value);
}
bool IZEBCFGObject::SetValue(Json::Value& json, int index, unsigned int value) {
    return zeb::prim::SetValue(json, index, value);
}

// ---------------------------------------------------------------- exchange

bool IZEBCFGObject::Exchange(Json::Value& json, const char* key, char*& value, const char* def, int mode) {
    // Mode 1 ignores `def`: a missing or non-text member leaves `value` as it was.
    return zeb::prim::Exchange(json, key, value, def, mode);
}
bool IZEBCFGObject::Exchange(Json::Value& json, const char* key, int& value, int min, int max, int def, int mode) {
    return zeb::prim::Exchange(json, key, value, min, max, def, mode);
}
bool IZEBCFGObject::Exchange(Json::Value& json, const char* key, unsigned int& value, unsigned int min,
                             unsigned int max, unsigned int def, int mode) {
    return zeb::prim::Exchange(json, key, value, min, max, def, mode);
}
bool IZEBCFGObject::Exchange(Json::Value& json, const char* key, u16& value, u16 min, u16 max, u16 def, int mode) {
    // The reading is cut to 16 bits before clamping, so 65537 becomes 1 and passes a range of 0 to
    // 100.
    return zeb::prim::Exchange(json, key, value, min, max, def, mode);
}
bool IZEBCFGObject::Exchange(Json::Value& json, const char* key, u8& value, u8 min, u8 max, u8 def, int mode) {
    return zeb::prim::Exchange(json, key, value, min, max, def, mode);
}
bool IZEBCFGObject::Exchange(Json::Value& json, const char* key, u64& value, u64 def, int mode) {
    return zeb::prim::Exchange(json, key, value, def, mode);
}
bool IZEBCFGObject::Exchange(Json::Value& json, int index, char*& value, const char* def, int mode) {
    // Here mode 1 does fall back to `def` when the element is not text.
    return zeb::prim::Exchange(json, index, value, def, mode);
}
bool IZEBCFGObject::Exchange(Json::Value& json, int index, int& value, int min, int max, int def, int mode) {
    return zeb::prim::Exchange(json, index, value, min, max, def, mode);
}
bool IZEBCFGObject::Exchange(Json::Value& json, int index, unsigned int& value, unsigned int min, unsigned int max,
                             unsigned int def, int mode) {
    return zeb::prim::Exchange(json, index, value, min, max, def, mode);
}
bool IZEBCFGObject::Exchange(Json::Value& json, int index, u16& value, u16 min, u16 max, u16 def, int mode) {
    return zeb::prim::Exchange(json, index, value, min, max, def, mode);
}
bool IZEBCFGObject::Exchange(Json::Value& json, int index, u8& value, u8 min, u8 max, u8 def, int mode) {
    return zeb::prim::Exchange(json, index, value, min, max, def, mode);
}
