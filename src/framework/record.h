// SPDX-License-Identifier: MIT
// The record machinery shared by every record of the library (internal).
//
// A record is described once, by its field list: a specialisation of
// zeb::Record<REC> with a static template `Fields(V& v)` that names each
// field in the order of the record's JSON form, one step per field. The
// last argument of every step with a JSON form, `about`, says in a few
// words what the member is (the schemas' descriptions) and, as a
// zeb::About (framework/about.h), its plain label, unit, choices, format,
// secrecy and widget (the schemas' annotations):
//
//   v.num   (key, &REC::field, min, max, default, about)  u8, u16, u32 or i32 number
//   v.wide  (key, &REC::field, default, about)     u64 as [low, high]
//   v.text  (key, &REC::field, default, about)     heap text
//   v.hidden(&REC::field)                          text or number with no JSON form
//                                                  (cleared, copied, compared only)
//   v.object(key, &REC::field, about)              nested record, a JSON object
//   v.array (key, &REC::field, about)              nested record, a JSON array
//   v.objects(key, &REC::field, about)             fixed array of nested records
//   v.keyed (key, &REC::field, item, min, max, default, about)
//                                                  fixed array of numbers, each
//                                                  element a one-key object {item: n}
//   v.sche  (key, &REC::field, about)              fixed run of day schedules as
//                                                  one Base64 text
//   v.textObjects(key, &REC::field, inner, default, about)
//                                                  fixed array of heap texts,
//                                                  each as a one-key object
//                                                  {inner: text} of an array
//   v.scheIn(key, inner, &REC::field, about)       the same run, as the Base64 text
//                                                  under `inner` of the nested
//                                                  object `key`
//   v.embedded(&REC::field)                        nested record that the list does
//                                                  not exchange (cleared, copied,
//                                                  compared by its own functions);
//                                                  where it has a JSON form, the
//                                                  record's Exchange says so
//
// Each visitor below walks that list for one purpose: the four exchange
// modes, clearing, deep copying, deep comparison, the holder's plain
// comparison and the lossless additions to a written form. A default given in the list is the built-in one; during an
// exchange with a default record the same field of that record wins. The
// catalogue's SchemaVisitor (src/catalog/schema.h) walks the same list to
// describe the JSON form, so a new step needs a method there as well.
//
// Besides Fields, Record<REC> offers the record's operations as statics
// (Exchange, Clear, Copy, Equals, Lossless), so that a record nested in another is
// handled by its own functions, custom rules included. DeepOps forwards them
// to the record's C functions and exchanger; PlainOps serves plain values.
#ifndef ZEB_FRAMEWORK_RECORD_H
#define ZEB_FRAMEWORK_RECORD_H

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "JXBase.h"
#include "ZEBDay.h"
#include "ZEBValue.h"
#include "ZEBObject.h"
#include "framework/about.h"
#include "framework/primitives.h"

namespace zeb {

template <class REC>
struct Record;  // specialised for every record

template <class T>
struct Id {
    using type = T;
};
template <class T>
using Same = typename Id<T>::type;  // blocks deduction: ranges take the field's type

inline bool KnownMode(int mode) { return mode >= 0 && mode <= 3; }

// ------------------------------------------------------------------ visitors

template <class R>
struct ExchangeVisitor {
    Json::Value& json;
    R* rec;
    int mode;
    const R* def;

    template <class T>
    void num(const char* key, T R::*f, Same<T> min, Same<T> max, Same<T> builtin, const char*) {
        prim::Exchange(json, key, rec->*f, min, max, def ? def->*f : builtin, mode);
    }
    void wide(const char* key, u64 R::*f, u64 builtin, const char*) {
        prim::Exchange(json, key, rec->*f, def ? def->*f : builtin, mode);
    }
    void text(const char* key, char* R::*f, const char* builtin, const char*) {
        prim::Exchange(json, key, rec->*f, def ? def->*f : builtin, mode);
    }
    template <class T>
    void hidden(T R::*) {}
    template <class S>
    void object(const char* key, S R::*f, const char*) {
        Record<S>::Exchange(prim::GetObj(json, key), &(rec->*f), mode, def ? &(def->*f) : nullptr);
    }
    template <class S>
    void array(const char* key, S R::*f, const char*) {
        Record<S>::Exchange(prim::GetArray(json, key), &(rec->*f), mode, def ? &(def->*f) : nullptr);
    }
    template <class S, std::size_t N>
    void objects(const char* key, S (R::*f)[N], const char*) {
        Json::Value& list = prim::GetArray(json, key);
        for (std::size_t i = 0; i < N; ++i)
            Record<S>::Exchange(prim::GetObj(list, static_cast<int>(i)), &(rec->*f)[i], mode,
                                def ? &(def->*f)[i] : nullptr);
    }
    template <class T, std::size_t N>
    void keyed(const char* key, T (R::*f)[N], const char* item, Same<T> min, Same<T> max, Same<T> builtin, const char*) {
        Json::Value& list = prim::GetArray(json, key);
        for (std::size_t i = 0; i < N; ++i)
            prim::Exchange(prim::GetObj(list, static_cast<int>(i)), item, (rec->*f)[i], min, max,
                           def ? (def->*f)[i] : builtin, mode);
    }
    template <class S, std::size_t N>
    void sche(const char* key, S (R::*f)[N], const char*) {
        IZEBConfigSCHEDay::Exchange(json, key, rec->*f, static_cast<int>(N), mode, def ? def->*f : nullptr);
    }
    // Element i is taken as an object (a shorter array grows with nulls, an
    // element of another kind becomes null) and its text travels under `inner`.
    template <std::size_t N>
    void textObjects(const char* key, char* (R::*f)[N], const char* inner, const char* builtin, const char*) {
        Json::Value& list = prim::GetArray(json, key);
        for (std::size_t i = 0; i < N; ++i)
            prim::Exchange(prim::GetObj(list, static_cast<int>(i)), inner, (rec->*f)[i], def ? (def->*f)[i] : builtin,
                           mode);
    }
    template <class S>
    void embedded(S R::*) {}
    template <class S, std::size_t N>
    void scheIn(const char* key, const char* inner, S (R::*f)[N], const char*) {
        IZEBConfigSCHEDay::Exchange(prim::GetObj(json, key), inner, rec->*f, static_cast<int>(N), mode,
                                    def ? def->*f : nullptr);
    }
};

template <class R>
struct ClearVisitor {
    R& rec;
    bool ok = true;

    template <class T, class... Range>
    void num(const char*, T R::*f, Range...) { rec.*f = 0; }
    void wide(const char*, u64 R::*f, u64, const char*) { rec.*f = 0; }
    void text(const char*, char* R::*f, const char*, const char*) { hidden(f); }
    void hidden(char* R::*f) {
        std::free(rec.*f);
        rec.*f = nullptr;
    }
    template <class T>
    void hidden(T R::*f) { rec.*f = 0; }
    template <class S>
    void object(const char*, S R::*f, const char*) { ok = Record<S>::Clear(&(rec.*f)) && ok; }
    template <class S>
    void array(const char* key, S R::*f, const char*) { object(key, f, nullptr); }
    template <class S, std::size_t N>
    void objects(const char*, S (R::*f)[N], const char*) {
        for (S& s : rec.*f) ok = Record<S>::Clear(&s) && ok;
    }
    template <class T, std::size_t N, class... Item>
    void keyed(const char*, T (R::*f)[N], Item...) {
        for (T& x : rec.*f) x = 0;
    }
    template <class S, std::size_t N>
    void sche(const char*, S (R::*f)[N], const char*) {
        for (S& d : rec.*f) d = S();
    }
    template <std::size_t N>
    void textObjects(const char*, char* (R::*f)[N], const char*, const char*, const char*) {
        for (char*& t : rec.*f) {
            std::free(t);
            t = nullptr;
        }
    }
    template <class S>
    void embedded(S R::*f) { object(nullptr, f, nullptr); }
    template <class S, std::size_t N>
    void scheIn(const char* key, const char*, S (R::*f)[N], const char*) { sche(key, f, nullptr); }
};

template <class R>
struct CopyVisitor {
    R& dst;
    const R& src;
    bool ok = true;

    template <class T, class... Range>
    void num(const char*, T R::*f, Range...) { dst.*f = src.*f; }
    void wide(const char*, u64 R::*f, u64, const char*) { dst.*f = src.*f; }
    void text(const char*, char* R::*f, const char*, const char*) { hidden(f); }
    void hidden(char* R::*f) { ok = CJXString::Clone(&(dst.*f), src.*f, 0) && ok; }
    template <class T>
    void hidden(T R::*f) { dst.*f = src.*f; }
    template <class S>
    void object(const char*, S R::*f, const char*) { ok = Record<S>::Copy(&(dst.*f), &(src.*f)) && ok; }
    template <class S>
    void array(const char* key, S R::*f, const char*) { object(key, f, nullptr); }
    template <class S, std::size_t N>
    void objects(const char*, S (R::*f)[N], const char*) {
        for (std::size_t i = 0; i < N; ++i) ok = Record<S>::Copy(&(dst.*f)[i], &(src.*f)[i]) && ok;
    }
    template <class T, std::size_t N, class... Item>
    void keyed(const char*, T (R::*f)[N], Item...) {
        for (std::size_t i = 0; i < N; ++i) (dst.*f)[i] = (src.*f)[i];
    }
    template <class S, std::size_t N>
    void sche(const char*, S (R::*f)[N], const char*) {
        for (std::size_t i = 0; i < N; ++i) (dst.*f)[i] = (src.*f)[i];
    }
    template <std::size_t N>
    void textObjects(const char*, char* (R::*f)[N], const char*, const char*, const char*) {
        for (std::size_t i = 0; i < N; ++i) ok = CJXString::Clone(&(dst.*f)[i], (src.*f)[i], 0) && ok;
    }
    template <class S>
    void embedded(S R::*f) { object(nullptr, f, nullptr); }
    template <class S, std::size_t N>
    void scheIn(const char* key, const char*, S (R::*f)[N], const char*) { sche(key, f, nullptr); }
};

template <class S>
bool PlainSame(const S& a, const S& b);
inline bool PlainSame(const JXMASK& a, const JXMASK& b) { return a.num == b.num && a.mask == b.mask; }
inline bool PlainSame(const JXARRAY_UINT& a, const JXARRAY_UINT& b) { return a.num == b.num && a.val == b.val; }

// How a comparison takes texts and nested records. Deep: texts by content,
// nested records by their own Equals (the records' _Equals). Plain: every
// field as a value, pointers included (the holder's comparison).
struct DeepSame {
    static bool Text(const char* x, const char* y) { return CJXString::IsEqual(x, y) != 0; }
    template <class S>
    static bool Nested(const S& x, const S& y) { return Record<S>::Equals(&x, &y); }
};
struct PlainSameAs {
    static bool Text(const char* x, const char* y) { return x == y; }
    template <class S>
    static bool Nested(const S& x, const S& y) { return PlainSame(x, y); }
};

// Compares two records field by field; numbers and one-key elements by value.
template <class R, class Same>
struct CompareVisitor {
    const R& a;
    const R& b;
    bool same = true;

    template <class T, class... Range>
    void num(const char*, T R::*f, Range...) { same = same && a.*f == b.*f; }
    void wide(const char*, u64 R::*f, u64, const char*) { same = same && a.*f == b.*f; }
    void text(const char*, char* R::*f, const char*, const char*) { hidden(f); }
    void hidden(char* R::*f) { same = same && Same::Text(a.*f, b.*f); }
    template <class T>
    void hidden(T R::*f) { same = same && a.*f == b.*f; }
    template <class S>
    void object(const char*, S R::*f, const char*) { same = same && Same::Nested(a.*f, b.*f); }
    template <class S>
    void array(const char* key, S R::*f, const char*) { object(key, f, nullptr); }
    template <class S, std::size_t N>
    void objects(const char*, S (R::*f)[N], const char*) {
        for (std::size_t i = 0; same && i < N; ++i) same = Same::Nested((a.*f)[i], (b.*f)[i]);
    }
    template <class T, std::size_t N, class... Item>
    void keyed(const char*, T (R::*f)[N], Item...) {
        for (std::size_t i = 0; same && i < N; ++i) same = (a.*f)[i] == (b.*f)[i];
    }
    template <class S, std::size_t N>
    void sche(const char* key, S (R::*f)[N], const char*) { objects(key, f, nullptr); }
    template <std::size_t N>
    void textObjects(const char*, char* (R::*f)[N], const char*, const char*, const char*) {
        for (std::size_t i = 0; same && i < N; ++i) same = Same::Text((a.*f)[i], (b.*f)[i]);
    }
    template <class S>
    void embedded(S R::*f) { object(nullptr, f, nullptr); }
    template <class S, std::size_t N>
    void scheIn(const char* key, const char*, S (R::*f)[N], const char*) { objects(key, f, nullptr); }
};

template <class R>
using EqualsVisitor = CompareVisitor<R, DeepSame>;
template <class R>
using PlainEqualsVisitor = CompareVisitor<R, PlainSameAs>;

template <class S>
bool PlainSame(const S& a, const S& b) {
    PlainEqualsVisitor<S> v{a, b};
    Record<S>::Fields(v);
    return v.same;
}

// ------------------------------------------------------------------ the lossless form
// The written form leaves an empty text out, and reading onto a reset record
// then brings the text's default back. The lossless form is the written
// form plus, as "", every text that is empty where its default (of the
// default record, else the built-in one) is not. A record whose own rules
// leave a nested member out of its written form says in its Lossless what
// the lossless form adds for it.

// Whether `rec` holds what a reset with `def` gives it, field by field, for
// records made of numbers and texts; any other step counts as not reset.
template <class R>
struct AtResetVisitor {
    const R& rec;
    const R* def;
    bool same = true;

    template <class T>
    void num(const char*, T R::*f, Same<T>, Same<T>, Same<T> builtin, const char*) {
        same = same && rec.*f == (def ? def->*f : builtin);
    }
    void wide(const char*, u64 R::*f, u64 builtin, const char*) { same = same && rec.*f == (def ? def->*f : builtin); }
    void text(const char*, char* R::*f, const char* builtin, const char*) {
        same = same && CJXString::IsEqual(rec.*f, def ? def->*f : builtin) != 0;
    }
    template <class T>
    void hidden(T R::*) {}
    template <class... Any>
    void object(Any...) { same = false; }
    template <class... Any>
    void array(Any...) { same = false; }
    template <class... Any>
    void objects(Any...) { same = false; }
    template <class... Any>
    void keyed(Any...) { same = false; }
    template <class... Any>
    void sche(Any...) { same = false; }
    template <class... Any>
    void textObjects(Any...) { same = false; }
    template <class... Any>
    void embedded(Any...) { same = false; }
    template <class... Any>
    void scheIn(Any...) { same = false; }
};

template <class R>
bool AtReset(const R& rec, const R* def) {
    AtResetVisitor<R> v{rec, def};
    Record<R>::Fields(v);
    return v.same;
}

// Adds the lossless texts to `json`, the written form of `rec`. A nested
// record that wrote nothing (a null member or element) gets its texts all
// the same; a nested member that the written form left out (by its owner's
// rule) is left to the owner's Lossless.
template <class R>
struct LosslessVisitor {
    Json::Value& json;
    R& rec;
    const R* def;

    static bool Needed(const char* text, const char* dflt) { return prim::Empty(text) && !prim::Empty(dflt); }
    // Member `key` of the written object, when there is one.
    Json::Value* Member(const char* key) {
        if (prim::NoKey(key) || !json.isObject()) return nullptr;
        return const_cast<Json::Value*>(json.find(key, key + std::strlen(key)));
    }
    template <class S>
    static void Nested(Json::Value& member, S& s, const S* d) {
        if (member.isObject() || member.isArray() || member.isNull()) Record<S>::Lossless(member, &s, d);
    }

    template <class T, class... Range>
    void num(const char*, T R::*, Range...) {}
    void wide(const char*, u64 R::*, u64, const char*) {}
    void text(const char* key, char* R::*f, const char* builtin, const char*) {
        if (!prim::NoKey(key) && Needed(rec.*f, def ? def->*f : builtin)) prim::AsObject(json)[key] = "";
    }
    template <class T>
    void hidden(T R::*) {}
    template <class S>
    void object(const char* key, S R::*f, const char*) {
        if (Json::Value* member = Member(key)) Nested(*member, rec.*f, def ? &(def->*f) : nullptr);
    }
    template <class S>
    void array(const char* key, S R::*f, const char*) { object(key, f, nullptr); }
    template <class S, std::size_t N>
    void objects(const char* key, S (R::*f)[N], const char*) {
        Json::Value* list = Member(key);
        if (list == nullptr || !list->isArray()) return;
        for (std::size_t i = 0; i < N && i < list->size(); ++i)
            Nested((*list)[static_cast<Json::ArrayIndex>(i)], (rec.*f)[i], def ? &(def->*f)[i] : nullptr);
    }
    template <class T, std::size_t N, class... Item>
    void keyed(const char*, T (R::*)[N], Item...) {}
    template <class S, std::size_t N>
    void sche(const char*, S (R::*)[N], const char*) {}
    template <std::size_t N>
    void textObjects(const char* key, char* (R::*f)[N], const char* inner, const char* builtin, const char*) {
        Json::Value* list = Member(key);
        if (list == nullptr || !list->isArray()) return;
        for (std::size_t i = 0; i < N; ++i) {
            if (!Needed((rec.*f)[i], def ? (def->*f)[i] : builtin)) continue;
            Json::Value& element = prim::AsObject((*list)[static_cast<Json::ArrayIndex>(i)]);
            element[inner] = "";
        }
    }
    template <class S>
    void embedded(S R::*) {}
    template <class S, std::size_t N>
    void scheIn(const char*, const char*, S (R::*)[N], const char*) {}
};

template <class R>
void LosslessFields(Json::Value& json, R& rec, const R* def) {
    LosslessVisitor<R> v{json, rec, def};
    Record<R>::Fields(v);
}

// ------------------------------------------------------------------ record operations by list

template <class R>
void ExchangeFields(Json::Value& json, R* rec, int mode, const R* def) {
    if (rec == nullptr || !KnownMode(mode)) return;
    ExchangeVisitor<R> v{json, rec, mode, def};
    Record<R>::Fields(v);
}

template <class R>
bool ClearFields(R& rec) {
    ClearVisitor<R> v{rec};
    Record<R>::Fields(v);
    return v.ok;
}

template <class R>
bool CopyFields(R& dst, const R& src) {
    CopyVisitor<R> v{dst, src};
    Record<R>::Fields(v);
    return v.ok;
}

template <class R>
bool EqualFields(const R& a, const R& b) {
    EqualsVisitor<R> v{a, b};
    Record<R>::Fields(v);
    return v.same;
}

// ------------------------------------------------------------------ C life-cycle bodies
// A record's C functions are written out in its source, one line each, from
// these; the name tells the null and same-pointer edges.

// One zero-filled record from the C heap.
template <class R>
bool Alloc(R** out) {
    if (out == nullptr) return false;
    *out = static_cast<R*>(std::calloc(1, sizeof(R)));
    return *out != nullptr;
}

// Clears with `clear`, frees and nulls. A pointer to null is fine.
template <class R, class C>
bool Free(R** rec, C clear) {
    if (rec == nullptr) return false;
    if (*rec == nullptr) return true;
    clear(*rec);
    std::free(*rec);
    *rec = nullptr;
    return true;
}

template <class R>
bool Clear(R* rec) {
    return rec != nullptr && ClearFields(*rec);
}

// The usual copy: the same pointer (two nulls included) is true at once.
template <class R>
bool Copy(R* dst, const R* src) {
    if (dst == src) return true;
    if (dst == nullptr || src == nullptr) return false;
    return CopyFields(*dst, *src);
}

// A copy without the same-pointer shortcut: two nulls give false, and a
// record copied onto itself is copied field by field (and stays the same).
template <class R>
bool CopyNoShortcut(R* dst, const R* src) {
    if (dst == nullptr || src == nullptr) return false;
    return CopyFields(*dst, *src);
}

template <class R>
bool Equals(const R* a, const R* b) {
    if (a == b) return true;
    if (a == nullptr || b == nullptr) return false;
    return EqualFields(*a, *b);
}

// ------------------------------------------------------------------ operation sets

// A record with C functions and an exchanger: nested uses go through them.
template <class R, class X, auto CLEAR, auto COPY, auto EQUALS>
struct DeepOps {
    static void Exchange(Json::Value& json, R* rec, int mode, const R* def) { X::Exchange(json, rec, mode, def); }
    static bool Clear(R* rec) { return CLEAR(rec) != 0; }
    static bool Copy(R* dst, const R* src) { return COPY(dst, src) != 0; }
    static bool Equals(const R* a, const R* b) { return EQUALS(a, b) != 0; }
    static void Lossless(Json::Value& json, R* rec, const R* def) { LosslessFields(json, *rec, def); }
};

// A plain value: zeroed, assigned and compared field by field.
template <class R, class X>
struct PlainOps {
    static void Exchange(Json::Value& json, R* rec, int mode, const R* def) { X::Exchange(json, rec, mode, def); }
    static bool Clear(R* rec) {
        *rec = R();
        return true;
    }
    static bool Copy(R* dst, const R* src) {
        *dst = *src;
        return true;
    }
    static bool Equals(const R* a, const R* b) { return a == b || EqualFields(*a, *b); }
    static void Lossless(Json::Value& json, R* rec, const R* def) { LosslessFields(json, *rec, def); }
};

// ------------------------------------------------------------------ framework records

// Masks and arrays have no field list: they travel as a count and as many
// u32 entries, {"num": count, member: [entry, ...]}. Their form is stated
// once here, for their exchange (values.cpp) and for anything else that
// describes their JSON.
struct CountedForm {
    const char* count;   // key of the count
    u32 maxCount;        // the count's range is 0..maxCount
    u32 defaultCount;    // the count when there is no default record
    const char* member;  // key of the array of entries
    u32 initPerEntry;    // what Init counts per entry: 32 bits a mask word, 1 an array element
    const char* countAbout;   // descriptions of the count, the entries' array and one entry
    const char* memberAbout;
    const char* entryAbout;
};

template <>
struct Record<JXMASK> : DeepOps<JXMASK, IZEBConfigMask, JXMASK_Clear, JXMASK_Copy, JXMASK_Equals> {
    static constexpr CountedForm kForm{"num", 32768u, 4u, "mask", 32u, "number of 32-bit words of the mask",
                                       "the mask's words, word 0 first",
                                       "32 bits of the mask (what they stand for is told by the record that holds it)"};
    static void Lossless(Json::Value&, JXMASK*, const JXMASK*) {}  // no texts
};

template <>
struct Record<JXARRAY_UINT>
    : DeepOps<JXARRAY_UINT, IZEBConfigArrayUINT, JXARRAY_UINT_Clear, JXARRAY_UINT_Copy,
              JXARRAY_UINT_Equals> {
    static constexpr CountedForm kForm{"num", 32768u, 0u, "val", 1u, "number of elements of the array",
                                       "the array's elements, element 0 first", "unsigned 32-bit element"};
    static void Lossless(Json::Value&, JXARRAY_UINT*, const JXARRAY_UINT*) {}  // no texts
};

// [hour, minute, second, millisecond]; the list drives only the life cycle
// and comparisons, the index exchange is written out in values.cpp.
template <>
struct Record<JXTIME_HMS> : PlainOps<JXTIME_HMS, IZEBConfigTimeHMS> {
    template <class V>
    static void Fields(V& v) {
        v.num(nullptr, &JXTIME_HMS::hour,        0, 2147483647, 0, Label("Hour", "hour"));
        v.num(nullptr, &JXTIME_HMS::minute,      0, 59,         0, Label("Minute", "minute"));
        v.num(nullptr, &JXTIME_HMS::second,      0, 59,         0, Label("Second", "second"));
        v.num(nullptr, &JXTIME_HMS::millisecond, 0, 999,        0, Label("Millisecond", "millisecond"));
    }
};

template <>
struct Record<ZEBCFG_SCHEDAY> : PlainOps<ZEBCFG_SCHEDAY, IZEBConfigSCHEDay> {
    template <class V>
    static void Fields(V& v) {
        v.array("tms", &ZEBCFG_SCHEDAY::tms, Label("Start", "start time of the segment"));
        v.array("tme", &ZEBCFG_SCHEDAY::tme, Label("End", "end time of the segment"));
        v.num  ("mask", &ZEBCFG_SCHEDAY::mask, 0, 65535, 0, Label("Segment mask", "mask of the segment (exchanged in the range 0 to 65535)"));
    }
};

template <>
struct Record<ZEBWORK_DAY>
    : DeepOps<ZEBWORK_DAY, IZEBConfigWorkday, ZEBWORK_DAY_Clear, ZEBWORK_DAY_Copy, ZEBWORK_DAY_Equals> {
    template <class V>
    static void Fields(V& v) {
        v.num("Workday", &ZEBWORK_DAY::Workday, 0, 127, 0, Label("Work days", "the work days as seven flag bits (0 to 127)"));
    }
};

}  // namespace zeb

// ------------------------------------------------------------------ exchanger bodies
// Define, in a record's source, the members that ZEB_EXCHANGER,
// ZEB_FLAT_EXCHANGER or ZEB_PLAIN_EXCHANGER declared, and the holder
// instance of the record.
// The static Exchange is written by the record itself.

// The holder instance, the virtual Exchange of the held record and the
// record's own Release, Equals and Copy: what every releasing exchanger
// shares, also those whose constructors or assignment are their own.
#define ZEB_DEFINE_EXCHANGER_SLOTS(CLS, REC)                                                               \
    template class IZEBCFGObjectT<REC>;                                                                    \
    void CLS::Exchange(Json::Value& json, int mode, const REC* def) { Exchange(json, &this->m_config, mode, def); } \
    void CLS::Release() { REC##_Clear(&this->m_config); }                                                  \
    bool CLS::Equals(const REC& a, const REC& b) { return REC##_Equals(&a, &b); }                          \
    void CLS::Copy(REC& dst, const REC& src) { REC##_Copy(&dst, &src); }

#define ZEB_DEFINE_EXCHANGER(CLS, REC)                                                                     \
    ZEB_DEFINE_EXCHANGER_SLOTS(CLS, REC)                                                                   \
    CLS::CLS() {}                                                                                          \
    CLS::CLS(const CLS& other) : IZEBCFGObjectT<REC>() { Copy(this->m_config, other.m_config); }           \
    CLS::~CLS() { CLS::Release(); }                                                                        \
    CLS& CLS::operator=(const CLS& other) {                                                                \
        this->Copy(this->m_config, other.m_config);                                                        \
        return *this;                                                                                      \
    }

#define ZEB_DEFINE_FLAT_EXCHANGER(CLS, REC)                                                                \
    template class IZEBCFGObjectT<REC>;                                                                    \
    CLS::CLS() {}                                                                                          \
    CLS::CLS(const CLS& other) : IZEBCFGObjectT<REC>() { Copy(this->m_config, other.m_config); }           \
    CLS::~CLS() {}                                                                                         \
    CLS& CLS::operator=(const CLS& other) {                                                                \
        this->Copy(this->m_config, other.m_config);                                                        \
        return *this;                                                                                      \
    }                                                                                                      \
    void CLS::Exchange(Json::Value& json, int mode, const REC* def) { Exchange(json, &this->m_config, mode, def); } \
    bool CLS::Equals(const REC& a, const REC& b) { return REC##_Equals(&a, &b); }                          \
    void CLS::Copy(REC& dst, const REC& src) { REC##_Copy(&dst, &src); }

#define ZEB_DEFINE_PLAIN_EXCHANGER(CLS, REC)                                                               \
    template class IZEBCFGObjectT<REC>;                                                                    \
    CLS::CLS() {}                                                                                          \
    CLS::CLS(const CLS& other) : IZEBCFGObjectT<REC>(other) {}                                             \
    CLS::~CLS() {}                                                                                         \
    CLS& CLS::operator=(const CLS& other) {                                                                \
        this->Copy(this->m_config, other.m_config);                                                        \
        return *this;                                                                                      \
    }                                                                                                      \
    void CLS::Exchange(Json::Value& json, int mode, const REC* def) { Exchange(json, &this->m_config, mode, def); }

#include "holder.h"

#endif  // ZEB_FRAMEWORK_RECORD_H
