// SPDX-License-Identifier: MIT
/*
 * The object side of every record: the exchange primitives, the holder
 * template and the macros that declare an exchanger class.
 *
 * Exchange modes, given to every Exchange:
 *   0 write  the field's value goes into the JSON
 *   1 read   the field takes its value from the JSON: numbers are cut to the
 *            field's width and clamped into its range, missing or wrong-typed
 *            members give the default, explicit null members are removed
 *   2 check  the field is compared with its range ("validity failed in %s\n"
 *            is printed through JXPrintf for each field out of range)
 *   3 reset  the field takes its default
 * Any other mode does nothing.
 *
 * Keyed primitives expect `json` to be an object or null; reading by key
 * turns a null `json` into an empty object, so a nested record read from a
 * missing or wrong-typed member leaves {} in its place. Given any other
 * value, the reading steps (GetValue) treat it as an object without members
 * and leave it untouched, while the steps that create or write a member
 * (GetArray, GetObj, SetValue, Exchange in modes 0, 2 and 3 where they write)
 * first replace it by null, as the index forms do with a value that is not
 * an array. No primitive throws, whatever the JSON holds.
 *
 * Not thread-safe: callers serialise access to one JSON value and record.
 */
#ifndef ZEBOBJECT_H
#define ZEBOBJECT_H

#include "JXBase.h"
#include "ZEBExport.h"

#ifdef __cplusplus

#include <json/value.h>

class ZEB_API IZEBCFGObject : public CJXObject {
 public:
    IZEBCFGObject() = default;
    IZEBCFGObject(const IZEBCFGObject&) : CJXObject() {}
    IZEBCFGObject& operator=(const IZEBCFGObject&) { return *this; }
    ~IZEBCFGObject() override;

    /* Navigation. The keyed forms return member `key` (created as null when
     * missing), replaced by null when it is not an array (GetArray) or not an
     * object (GetObj). GetArray(json, index) turns a non-array `json` into
     * null and returns element `index` as it is; GetObj(json, index) does the
     * same to `json` and replaces the element by null when it is not an
     * object. An empty key or a negative index names nothing: the result is
     * then a scratch null value of the calling thread, detached from `json`. */
    static Json::Value& GetArray(Json::Value& json, const char* key);
    static Json::Value& GetArray(Json::Value& json, int index);
    static Json::Value& GetObj(Json::Value& json, const char* key);
    static Json::Value& GetObj(Json::Value& json, int index);

    /* Reading. Keyed forms leave no member behind that they created and
     * remove explicit null members; index forms extend the array to `index`.
     * A returned text points into `json` and lives as long as it is unchanged. */
    static const char* GetValue(Json::Value& json, const char* key, const char* def);
    static int GetValue(Json::Value& json, const char* key, int def);
    static unsigned int GetValue(Json::Value& json, const char* key, unsigned int def);
    static u64 GetValue(Json::Value& json, const char* key, u64 def);
    static const char* GetValue(Json::Value& json, int index, const char* def);
    static int GetValue(Json::Value& json, int index, int def);
    static unsigned int GetValue(Json::Value& json, int index, unsigned int def);

    /* Writing. SetValue(json, key, Json::Value&) only removes: a null value
     * removes member `key`. An empty text removes the member; u64 values are
     * written as [low 32 bits, high 32 bits]. The index forms always succeed;
     * a negative index writes nothing, and a null text is written as null. */
    static bool SetValue(Json::Value& json, const char* key, Json::Value& value);
    static bool SetValue(Json::Value& json, const char* key, const char* value);
    static bool SetValue(Json::Value& json, const char* key, int value);
    static bool SetValue(Json::Value& json, const char* key, unsigned int value);
    static bool SetValue(Json::Value& json, const char* key, u64 value);
    static bool SetValue(Json::Value& json, int index, const char* value);
    static bool SetValue(Json::Value& json, int index, int value);
    static bool SetValue(Json::Value& json, int index, unsigned int value);

    /* One field in one of the four modes. The result is false only when a
     * check (mode 2) finds the value outside [min, max]. Reading clamps by
     * raising to `min`, then lowering to `max`. u16 and u8 readings are first
     * cut to their low 16 or 8 bits. */
    static bool Exchange(Json::Value& json, const char* key, char*& value, const char* def, int mode);
    static bool Exchange(Json::Value& json, const char* key, int& value, int min, int max, int def, int mode);
    static bool Exchange(Json::Value& json, const char* key, unsigned int& value, unsigned int min, unsigned int max,
                         unsigned int def, int mode);
    static bool Exchange(Json::Value& json, const char* key, u16& value, u16 min, u16 max, u16 def, int mode);
    static bool Exchange(Json::Value& json, const char* key, u8& value, u8 min, u8 max, u8 def, int mode);
    static bool Exchange(Json::Value& json, const char* key, u64& value, u64 def, int mode);
    static bool Exchange(Json::Value& json, int index, char*& value, const char* def, int mode);
    static bool Exchange(Json::Value& json, int index, int& value, int min, int max, int def, int mode);
    static bool Exchange(Json::Value& json, int index, unsigned int& value, unsigned int min, unsigned int max,
                         unsigned int def, int mode);
    static bool Exchange(Json::Value& json, int index, u16& value, u16 min, u16 max, u16 def, int mode);
    static bool Exchange(Json::Value& json, int index, u8& value, u8 min, u8 max, u8 def, int mode);
};

/*
 * Holds one record by value. Virtual slots, in order: destructor (does not
 * release the record), Exchange (pure), Release (nothing), Equals (every
 * field, pointers compared as values), Copy (a plain value copy). Every use
 * of Copy and Equals below goes through the virtual table.
 */
template <class REC>
class ZEB_API IZEBCFGObjectT : public IZEBCFGObject {
 public:
    IZEBCFGObjectT();
    IZEBCFGObjectT(const IZEBCFGObjectT& other);
    virtual ~IZEBCFGObjectT();
    virtual void Exchange(Json::Value& json, int mode, const REC* def) = 0;
    virtual void Release();
    virtual bool Equals(const REC& a, const REC& b);
    virtual void Copy(REC& dst, const REC& src);

    REC& GetConfig();
    void GetConfig(REC& out);
    void SetConfig(const REC& rec);
    void operator=(const REC& rec);
    void operator=(const IZEBCFGObjectT& other);
    bool operator==(const REC& rec);
    bool operator==(const IZEBCFGObjectT& other);

 protected:
    REC m_config; /* the held record */
};

/* Declares the holder instance of REC as exported from the library. */
#define ZEB_HOLDER(REC) extern template class ZEB_API IZEBCFGObjectT<REC>;

/* The members every exchanger class has. */
#define ZEB_EXCHANGER_COMMON(CLS, REC)                                          \
 public:                                                                        \
    CLS(const CLS& other);                                                      \
    ~CLS() override;                                                            \
    CLS& operator=(const CLS& other);                                           \
    using IZEBCFGObjectT<REC>::operator=;                                       \
    void Exchange(Json::Value& json, int mode, const REC* def) override;        \
    static void Exchange(Json::Value& json, REC* rec, int mode, const REC* def);

/* An exchanger whose Release, destructor, Copy and Equals are the record's
 * own _Clear, _Copy and _Equals. */
#define ZEB_EXCHANGER(CLS, REC)             \
    ZEB_EXCHANGER_COMMON(CLS, REC)          \
    CLS();                                  \
    void Release() override;                \
    bool Equals(const REC& a, const REC& b) override; \
    void Copy(REC& dst, const REC& src) override;

/* An exchanger of a record that holds nothing on the heap but has C
 * functions of its own: Copy and Equals are the record's _Copy and _Equals;
 * Release and the destructor are the holder's and leave the record as it is. */
#define ZEB_FLAT_EXCHANGER(CLS, REC)                    \
    ZEB_EXCHANGER_COMMON(CLS, REC)                      \
    CLS();                                              \
    bool Equals(const REC& a, const REC& b) override;   \
    void Copy(REC& dst, const REC& src) override;

/* An exchanger of a plain-value record: the holder's Release, Copy, Equals. */
#define ZEB_PLAIN_EXCHANGER(CLS, REC) \
    ZEB_EXCHANGER_COMMON(CLS, REC)    \
    CLS();

#endif /* __cplusplus */

#endif /* ZEBOBJECT_H */
