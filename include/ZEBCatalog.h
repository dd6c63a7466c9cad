// SPDX-License-Identifier: MIT
/*
 * The record catalogue: one entry for every record that has a JSON form,
 * found by the record's name as the API spells it ("ZEBCFG_SYS"; any case)
 * or walked in a fixed order. An entry handles records whose type it hides
 * (void*), through that record's own functions and exchanger, so that a
 * program that learns the record type at run time (a command-line tool, a
 * generic configuration service) needs no switch over the types.
 *
 * Conventions:
 *  - Entries live as long as the library; they are never copied by callers.
 *  - A record made by an entry's Create is zero-filled, holds nothing on the
 *    heap yet, and is released only by the same entry's Destroy.
 *  - Every other pointer an entry is given must point to a record of the
 *    entry's type (from Create, or a REC of that type held by the caller).
 *  - No member throws. A null record gives false (Equals: true only for
 *    two nulls), an allocation that fails gives null or false (whichever
 *    allocation of the operation it was); a failed exchange leaves the JSON
 *    and the record valid but perhaps half done.
 *  - Not thread-safe for one record; entries themselves are immutable and
 *    may be used from any thread.
 *
 * C++ only: the catalogue deals in Json::Value.
 */
#ifndef ZEBCATALOG_H
#define ZEBCATALOG_H

#include "ZEBExport.h"

#ifdef __cplusplus

#include <json/value.h>

#include <cstddef>

/* The catalogue entry of one record type. */
class ZEB_API IZEBCatalogEntry {
 public:
    /* The record's operations, untyped; filled in by the library. */
    struct Ops {
        std::size_t size;
        void* (*create)();
        void (*destroy)(void* rec);
        bool (*clear)(void* rec);
        bool (*copy)(void* dst, const void* src);
        bool (*equals)(const void* a, const void* b);
        bool (*exchange)(Json::Value& json, void* rec, int mode, const void* def);
        bool (*schema)(Json::Value& out);
        bool (*lossless)(Json::Value& json, void* rec, const void* def);
    };

    /* How a record is kept on a device. */
    struct Place {
        const char* title;  /* plain name, e.g. "Network" */
        const char* task;   /* task page: "network", "recording", "events", "storage",
                               "system", "ports"; null for none */
        bool perChannel;    /* kept once per channel */
    };

    constexpr IZEBCatalogEntry(const char* name, const char* description, const Place& place, const Ops& ops)
        : m_name(name), m_description(description), m_place(place), m_ops(ops) {}

    /* The record's name as in the API, e.g. "ZEBCFG_SYS". */
    const char* Name() const;
    /* One line that says what the record holds. */
    const char* Description() const;
    /* The record's plain name in an installer's words ("Network"). */
    const char* Title() const;
    /* The task page the record belongs to ("network", "recording",
     * "events", "storage", "system", "ports"), or null. */
    const char* Task() const;
    /* Whether a device keeps the record once per channel (a table of
     * channels x rows rows; row r of channel c is row c*rows+r). */
    bool PerChannel() const;
    /* sizeof the record. */
    std::size_t Size() const;

    /* A new zero-filled record from the C heap; null when out of memory.
     * Release it with Destroy. */
    void* Create() const;
    /* Clears the record (its _Clear), then frees it; null does nothing. */
    void Destroy(void* rec) const;
    /* The record's _Clear (or, for a plain value, zero-filling). */
    bool Clear(void* rec) const;
    /* The record's _Copy, with its own same-pointer edge. */
    bool Copy(void* dst, const void* src) const;
    /* The record's _Equals: field by field, texts by content. */
    bool Equals(const void* a, const void* b) const;
    /* The record's static Exchange in `mode` (0 write, 1 read, 2 check,
     * 3 reset), with `def` as the default record when not null. False for a
     * null record or when memory ran out on the way: inside JsonCpp, or in
     * a text, mask or array copy that the record's own Exchange leaves empty
     * or as it was without saying so. A false exchange must not be trusted
     * (stored, committed); with memory to spare it gives the same result. */
    bool Exchange(Json::Value& json, void* rec, int mode, const void* def = nullptr) const;
    /* The written form (mode 0) plus, as "", every text member that is empty
     * in `rec` while its default (of `def` when given, else the built-in
     * reset value) is not, so that reading the result onto a reset record
     * gives back `rec` exactly. Where a record's own rule leaves a nested
     * record out of its written form (an unusable URI), the lossless form
     * keeps it whenever it holds more than a reset gives. Members with no
     * JSON form stay outside. False for a null record or when memory ran out. */
    bool WriteLossless(Json::Value& json, void* rec, const void* def = nullptr) const;
    /* A JSON Schema (draft 2020-12) of the record's written form: members,
     * JSON types, ranges, built-in defaults and a description of every
     * member, drawn from the same field list as the exchange; "$id" is
     * "urn:zebconfig:written-schema:" and the record's name. Schedule texts carry the pattern of their
     * exact Base64 text. Masks and arrays bound their entries by the largest
     * count; that there are no more entries than "num" says is beyond JSON
     * Schema (their description says so). False (and `out` untouched) when
     * memory ran out. */
    bool Schema(Json::Value& out) const;
    /* A JSON Schema (draft 2020-12) of what a correct document for a device
     * may hold: the written form's types, ranges, patterns, formats and
     * members, with nothing required, arrays of up to their fixed length
     * (tuples such as [low, high] whole), a text with a format either ""
     * (not set) or of its format ("anyOf"), and no member beyond the
     * record's own (and "$schema"). "$id" is
     * "urn:zebconfig:schema:" and the record's name: the schema a document
     * names in its "$schema" member. Schema() then has the $id
     * "urn:zebconfig:written-schema:" and the name. Both carry the editor
     * annotations (title, x-zeb-widget, x-zeb-format, ...) of every member.
     * False (and `out` untouched) when memory ran out. */
    bool InputSchema(Json::Value& out) const;

 private:
    const char* m_name;
    const char* m_description;
    Place m_place;
    Ops m_ops;
};

/* Finding and walking the entries. */
class ZEB_API IZEBCatalog {
 public:
    /* A range over all entries, for range-for. */
    struct Range {
        const IZEBCatalogEntry* first;
        const IZEBCatalogEntry* last;
        const IZEBCatalogEntry* begin() const { return first; }
        const IZEBCatalogEntry* end() const { return last; }
    };

    /* The entry named `name`, compared without regard to ASCII case; null
     * for an unknown or null name. */
    static const IZEBCatalogEntry* Find(const char* name);
    /* Every entry, in the catalogue's fixed order. */
    static Range All();
    static std::size_t Count();
};

/*
 * One record of an entry's type, owned: created on construction, destroyed
 * with the object. Moves, never copies (use CopyFrom). Get() is null when
 * the record could not be made; then every member gives false.
 */
class ZEB_API IZEBCatalogRecord {
 public:
    explicit IZEBCatalogRecord(const IZEBCatalogEntry& entry);
    ~IZEBCatalogRecord();
    IZEBCatalogRecord(IZEBCatalogRecord&& other) noexcept;
    IZEBCatalogRecord& operator=(IZEBCatalogRecord&& other) noexcept;
    IZEBCatalogRecord(const IZEBCatalogRecord&) = delete;
    IZEBCatalogRecord& operator=(const IZEBCatalogRecord&) = delete;

    const IZEBCatalogEntry& Entry() const { return *m_entry; }
    void* Get() const { return m_rec; }

    /* The entry's Exchange on this record; `def`, when given, must be of the
     * same entry (else false and nothing happens). */
    bool Exchange(Json::Value& json, int mode, const IZEBCatalogRecord* def = nullptr);
    /* The entry's WriteLossless on this record, with the same rule for `def`. */
    bool WriteLossless(Json::Value& json, const IZEBCatalogRecord* def = nullptr);
    /* Copies `other` (of the same entry) into this record. */
    bool CopyFrom(const IZEBCatalogRecord& other);
    /* Equal records of the same entry. */
    bool Equals(const IZEBCatalogRecord& other) const;
    bool Clear();

 private:
    const IZEBCatalogEntry* m_entry;
    void* m_rec;
};

#endif /* __cplusplus */

#endif /* ZEBCATALOG_H */
