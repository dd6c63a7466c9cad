// SPDX-License-Identifier: MIT
// JSON Schema of a record's written form, drawn from its field list
// (internal).
//
// zeb::Schema<REC>::Build(out) walks Record<REC>::Fields with the visitor
// below, one method per step, so that members, ranges, defaults and
// descriptions (each step's `about`) are the very ones the exchange uses. What the writing (mode 0) does decides the
// schema:
//   num     always written: an integer with minimum, maximum and default
//   wide    always written: [low, high], two unsigned 32-bit integers
//   text    written only when it holds a text: an optional string
//   hidden  no JSON form: nothing
//   object, array
//           always created (GetObj/GetArray): the nested record's schema;
//           a nested record that may write nothing into it leaves null
//   objects always created: an array of exactly N nested records
//   keyed   always created: an array of exactly N one-key objects {item: n}
//   textObjects
//           always created: an array of exactly N one-key objects
//           {inner: text}, null where the text is empty
//   sche    always written: a Base64 string of N packed day schedules, its
//           pattern exactly the text of N × 20 bytes
//   scheIn  always created: {inner: that Base64 string}
//   embedded
//           a nested record the list does not exchange: nothing; what the
//           record's own Exchange writes for it, its Schema names
// A step without a key (the time of day) is positional: such a record is
// an array whose elements follow the list's order.
//
// Records without a field list (masks, arrays), or whose exchange adds or
// leaves out members beyond what the list says, specialise Schema<REC>:
// FieldSchema<REC> gives what the list says, schema::Optional marks a member
// that the exchange may leave out, schema::AllowNull an element it may
// leave null, schema::Embed members it writes beside the list's own.
#ifndef ZEB_CATALOG_SCHEMA_H
#define ZEB_CATALOG_SCHEMA_H

#include <cstddef>
#include <string>
#include <type_traits>

#include "framework/about.h"
#include "framework/record.h"

namespace zeb {

template <class REC>
struct Schema;

namespace schema {

template <class T>
Json::Value Number(T v) {
    if constexpr (std::is_signed<T>::value)
        return Json::Value(static_cast<Json::Int>(v));
    else
        return Json::Value(static_cast<Json::UInt>(v));
}

template <class T>
Json::Value Integer(T min, T max, T def) {
    Json::Value s(Json::objectValue);
    s["type"] = "integer";
    // Reading raises to min, then lowers to max: with min above max every
    // value ends up as max.
    s["minimum"] = Number(min <= max ? min : max);
    s["maximum"] = Number(max);
    s["default"] = Number(def);
    return s;
}

inline Json::Value Word() { return Integer<u32>(0u, 0xFFFFFFFFu, 0u); }

inline Json::Value Wide(u64 def) {
    Json::Value half = Word();
    half.removeMember("default");
    Json::Value s(Json::objectValue);
    s["type"] = "array";
    s["description"] = "64-bit number as [low 32 bits, high 32 bits]";
    half["x-zeb-widget"] = "number";
    half["description"] = "low 32 bits";
    half["title"] = "Low 32 bits";
    s["prefixItems"].append(half);
    half["description"] = "high 32 bits";
    half["title"] = "High 32 bits";
    s["prefixItems"].append(half);
    s["minItems"] = 2;
    s["maxItems"] = 2;
    s["default"].append(static_cast<Json::UInt>(def & 0xFFFFFFFFu));
    s["default"].append(static_cast<Json::UInt>(def >> 32));
    return s;
}

inline Json::Value Text(const char* def) {
    Json::Value s(Json::objectValue);
    s["type"] = "string";
    if (def != nullptr) s["default"] = def;
    return s;
}

// `s` with `about` said first in its description (a description already
// there, of the JSON form, follows).
inline Json::Value Described(Json::Value s, const char* about) {
    if (about == nullptr || about[0] == '\0') return s;
    std::string text = about;
    if (s.isObject() && s.isMember("description")) text += "; " + s["description"].asString();
    s["description"] = text;
    return s;
}

inline Json::Value FixedArray(Json::Value items, std::size_t count) {
    Json::Value s(Json::objectValue);
    s["type"] = "array";
    s["items"] = std::move(items);
    s["minItems"] = static_cast<Json::UInt64>(count);
    s["maxItems"] = static_cast<Json::UInt64>(count);
    return s;
}

// Exactly the Base64 text of `bytes` bytes, as writing gives it: whole
// groups of four, then for a last one or two bytes their group with the
// unused low bits zero and its padding.
inline std::string Base64Pattern(std::size_t bytes) {
    const char* const any = "[A-Za-z0-9+/]";
    std::string p = "^";
    if (bytes / 3 > 0) p += std::string(any) + "{" + std::to_string(bytes / 3 * 4) + "}";
    if (bytes % 3 == 1) p += std::string(any) + "[AQgw]==";
    if (bytes % 3 == 2) p += std::string(any) + any + "[AEIMQUYcgkosw048]=";
    return p + "$";
}

inline Json::Value Schedules(std::size_t count) {
    const std::size_t bytes = count * ZEBCFG_SCHEDAY_PACKED;
    const std::size_t length = 4 * ((bytes + 2) / 3);
    Json::Value s(Json::objectValue);
    s["type"] = "string";
    s["description"] = std::to_string(count) + " day schedules packed in " + std::to_string(bytes) +
                       " bytes (20 a segment), as Base64";
    s["contentEncoding"] = "base64";
    s["minLength"] = static_cast<Json::UInt64>(length);
    s["maxLength"] = static_cast<Json::UInt64>(length);
    s["pattern"] = Base64Pattern(bytes);
    return s;
}

// The entries may not outnumber the largest count. That there are no more
// of them than the count says is beyond JSON Schema, which cannot compare
// one member with another; the description says so, and `zebcfg check`
// reports the entries a device leaves unread.
inline Json::Value Counted(const CountedForm& form, const char* widget) {
    Json::Value entry = Described(Word(), form.entryAbout);
    entry["title"] = "Entry";
    entry["x-zeb-widget"] = "number";
    Json::Value entries = FixedArray(std::move(entry), form.maxCount);
    entries.removeMember("minItems");
    entries["description"] = std::string(form.memberAbout) + "; as many entries as \"" + form.count +
                             "\" says: a device reads no more (a schema cannot tie the length to \"" +
                             form.count + "\"; at most " + std::to_string(form.maxCount) + ")";
    Json::Value s(Json::objectValue);
    s["type"] = "object";
    entries["title"] = "Entries";
    entries["x-zeb-widget"] = "list";
    Json::Value count = Described(Integer<u32>(0u, form.maxCount, form.defaultCount), form.countAbout);
    count["title"] = "Count";
    count["x-zeb-widget"] = "number";
    s["x-zeb-widget"] = widget;
    s["properties"][form.count] = std::move(count);
    s["properties"][form.member] = std::move(entries);
    s["required"].append(form.count);
    s["additionalProperties"] = false;
    return s;
}

inline void AllowNullWhenEmpty(Json::Value& s) {
    if (s.isObject() && s["type"] == "object" && !s.isMember("required")) {
        s["type"] = Json::Value(Json::arrayValue);
        s["type"].append("object");
        s["type"].append("null");
    }
}

// {key: s}, an object of one member; null when that member may be left out.
inline Json::Value OneKey(const char* key, Json::Value s, bool always) {
    Json::Value o(Json::objectValue);
    o["type"] = "object";
    o["properties"][key] = std::move(s);
    if (always) o["required"].append(key);
    o["additionalProperties"] = false;
    AllowNullWhenEmpty(o);
    return o;
}

// Member `key` of an object schema is no longer always written.
inline void Optional(Json::Value& s, const char* key) {
    if (!s.isObject() || !s.isMember("required") || !s["required"].isArray()) return;
    Json::Value kept(Json::arrayValue);
    for (const Json::Value& k : s["required"])
        if (k != key) kept.append(k);
    if (kept.empty())
        s.removeMember("required");
    else
        s["required"] = std::move(kept);
}

// The schema admits null as well (an element the exchange may leave null).
inline void AllowNull(Json::Value& s) {
    if (!s.isObject() || !s.isMember("type") || s["type"].isArray()) return;
    Json::Value type(Json::arrayValue);
    type.append(s["type"]);
    type.append("null");
    s["type"] = std::move(type);
}

// The members of the object schema `other` join those of `s` (a nested
// record whose members its owner writes into its own object).
inline void Embed(Json::Value& s, const Json::Value& other) {
    if (!s.isObject() || !other.isObject()) return;
    const Json::Value& properties = other["properties"];
    for (const std::string& k : properties.getMemberNames()) s["properties"][k] = properties[k];
    for (const Json::Value& k : other["required"]) s["required"].append(k);
}

// ------------------------------------------------------------------ annotations
// What an About adds to a node: see docs/editor.md ("Schema annotations").

inline const char* FormatName(Fmt f) {
    switch (f) {
        case Fmt::IPv4: return "ipv4";
        case Fmt::IPv6: return "ipv6";
        case Fmt::MAC: return "mac";
        case Fmt::Hostname: return "hostname";
        case Fmt::URI: return "uri";
        case Fmt::Port: return "port";
        case Fmt::None: break;
    }
    return nullptr;
}

// Formats that JSON Schema itself names.
inline bool StandardFormat(Fmt f) { return f == Fmt::IPv4 || f == Fmt::IPv6 || f == Fmt::Hostname || f == Fmt::URI; }

// The plain label: the About's own, else the first words of the help text
// (up to a ";", " (" or ", "), with a capital.
inline std::string TitleOf(const About& about) {
    if (about.title != nullptr) return about.title;
    std::string t = about.text != nullptr ? about.text : "";
    for (const char* cut : {";", " (", ", "}) {
        const std::size_t at = t.find(cut);
        if (at != std::string::npos) t.resize(at);
    }
    if (!t.empty() && t[0] >= 'a' && t[0] <= 'z') t[0] = static_cast<char>(t[0] - 'a' + 'A');
    return t;
}

template <class T>
const char* NumberWidget(const About& about, T min, T max) {
    if (about.choiceCount > 0) return "choice";
    if (min == 0 && max == 1) return "flag";
    return "number";
}

inline const char* TextWidget(const About& about) {
    switch (about.format) {
        case Fmt::IPv4: case Fmt::IPv6: case Fmt::MAC: case Fmt::Hostname: return "address";
        case Fmt::URI: return "uri";
        default: return "text";
    }
}

// The widget of a node, its label and what the About says beyond them.
// `widget` is the step's own; the About's, when it names one, wins, and a
// nested record keeps its own when neither does.
inline void Annotate(Json::Value& s, const About& about, const char* widget) {
    s = Described(std::move(s), about.text);
    s["title"] = TitleOf(about);
    if (about.widget != nullptr) widget = about.widget;
    if (widget != nullptr) s["x-zeb-widget"] = widget;
    if (!s.isMember("x-zeb-widget")) s["x-zeb-widget"] = "group";
    if (about.unit != nullptr) s["x-zeb-unit"] = about.unit;
    if (const char* format = FormatName(about.format)) {
        s["x-zeb-format"] = format;
        if (StandardFormat(about.format)) s["format"] = format;
    }
    if (about.secret) {
        s["writeOnly"] = true;
        s["x-zeb-secret"] = true;
    }
    if (about.choiceCount > 0) {
        Json::Value list(Json::arrayValue);
        Json::Value oneOf(Json::arrayValue);
        for (std::size_t i = 0; i < about.choiceCount; ++i) {
            Json::Value c(Json::objectValue);
            c["value"] = static_cast<Json::Int64>(about.choices[i].value);
            c["title"] = about.choices[i].title;
            list.append(c);
            Json::Value one(Json::objectValue);
            one["const"] = c["value"];
            one["title"] = c["title"];
            oneOf.append(std::move(one));
        }
        s["x-zeb-choices"] = list;
        // Names for every value of the range: the standard form says so too.
        const Json::Value& min = s["minimum"];
        const Json::Value& max = s["maximum"];
        bool whole = min.isIntegral() && max.isIntegral() &&
                     max.asLargestInt() - min.asLargestInt() + 1 == static_cast<Json::LargestInt>(about.choiceCount);
        for (std::size_t i = 0; whole && i < about.choiceCount; ++i)
            whole = about.choices[i].value == min.asLargestInt() + static_cast<long long>(i);
        if (whole) s["oneOf"] = std::move(oneOf);
    }
    if (about.rows > 0 && about.cols > 0) {
        s["x-zeb-grid"]["rows"] = about.rows;
        s["x-zeb-grid"]["cols"] = about.cols;
    }
}

// An element of a fixed array of records: the record's own widget, the
// list's label.
inline Json::Value Element(Json::Value s, const About& about) {
    if (!s.isMember("title")) s["title"] = TitleOf(about);
    if (!s.isMember("x-zeb-widget")) s["x-zeb-widget"] = "group";
    return s;
}

template <class S>
Json::Value Nested() {
    Json::Value s(Json::objectValue);
    Schema<S>::Build(s);
    AllowNullWhenEmpty(s);
    return s;
}

}  // namespace schema

template <class R>
struct SchemaVisitor {
    Json::Value properties{Json::objectValue};
    Json::Value required{Json::arrayValue};
    Json::Value items{Json::arrayValue};  // positional steps

    template <class T>
    void num(const char* key, T R::*, Same<T> min, Same<T> max, Same<T> builtin, const About& about) {
        Put(key, schema::Integer<T>(min, max, builtin), true, about, schema::NumberWidget(about, min, max));
    }
    void wide(const char* key, u64 R::*, u64 builtin, const About& about) {
        Put(key, schema::Wide(builtin), true, about, "wide");
    }
    void text(const char* key, char* R::*, const char* builtin, const About& about) {
        Put(key, schema::Text(builtin), false, about, schema::TextWidget(about));
    }
    template <class T>
    void hidden(T R::*) {}
    template <class S>
    void object(const char* key, S R::*, const About& about) { Put(key, schema::Nested<S>(), true, about, nullptr); }
    template <class S>
    void array(const char* key, S R::*, const About& about) { Put(key, schema::Nested<S>(), true, about, nullptr); }
    template <class S, std::size_t N>
    void objects(const char* key, S (R::*)[N], const About& about) {
        Put(key, schema::FixedArray(schema::Element(schema::Nested<S>(), about), N), true, about, "list");
    }
    template <class T, std::size_t N>
    void keyed(const char* key, T (R::*)[N], const char* item, Same<T> min, Same<T> max, Same<T> builtin,
               const About& about) {
        Json::Value value = schema::Integer<T>(min, max, builtin);
        schema::Annotate(value, about, schema::NumberWidget(about, min, max));
        Json::Value element = schema::OneKey(item, std::move(value), true);
        schema::Annotate(element, About().Title(schema::TitleOf(about).c_str()), "group");
        Put(key, schema::FixedArray(std::move(element), N), true, about, "list");
    }
    template <std::size_t N>
    void textObjects(const char* key, char* (R::*)[N], const char* inner, const char* builtin, const About& about) {
        Json::Value value = schema::Text(builtin);
        schema::Annotate(value, about, schema::TextWidget(about));
        Json::Value element = schema::OneKey(inner, std::move(value), false);
        schema::Annotate(element, About().Title(schema::TitleOf(about).c_str()), "group");
        Put(key, schema::FixedArray(std::move(element), N), true, about, "list");
    }
    template <class S, std::size_t N>
    void sche(const char* key, S (R::*)[N], const About& about) {
        Put(key, schema::Schedules(N), true, about, "schedule");
    }
    template <class S, std::size_t N>
    void scheIn(const char* key, const char* inner, S (R::*)[N], const About& about) {
        Json::Value run = schema::Schedules(N);
        schema::Annotate(run, about, "schedule");
        Put(key, schema::OneKey(inner, std::move(run), true), true, About(about.text).Title(schema::TitleOf(about).c_str()),
            "group");
    }
    template <class S>
    void embedded(S R::*) {}

    void Put(const char* key, Json::Value s, bool always, const About& about, const char* widget) {
        schema::Annotate(s, about, widget);
        if (key == nullptr) {
            items.append(std::move(s));
            return;
        }
        properties[key] = std::move(s);
        if (always) required.append(key);
    }
};

// What the record's field list says of its JSON form.
template <class REC>
void FieldSchema(Json::Value& out) {
    SchemaVisitor<REC> v;
    Record<REC>::Fields(v);
    if (!v.items.empty()) {
        const Json::ArrayIndex n = v.items.size();
        out["type"] = "array";
        out["prefixItems"] = std::move(v.items);
        out["minItems"] = n;
        out["maxItems"] = n;
        out["x-zeb-widget"] = "list";
        return;
    }
    out["type"] = "object";
    out["x-zeb-widget"] = "group";
    out["properties"] = std::move(v.properties);
    if (!v.required.empty()) out["required"] = std::move(v.required);
    out["additionalProperties"] = false;
}

template <class REC>
struct Schema {
    static void Build(Json::Value& out) { FieldSchema<REC>(out); }
};

template <>
struct Schema<JXMASK> {
    static void Build(Json::Value& out) { out = schema::Counted(Record<JXMASK>::kForm, "mask"); }
};

template <>
struct Schema<JXARRAY_UINT> {
    static void Build(Json::Value& out) { out = schema::Counted(Record<JXARRAY_UINT>::kForm, "numbers"); }
};

template <>
struct Schema<JXTIME_HMS> {
    static void Build(Json::Value& out) {
        FieldSchema<JXTIME_HMS>(out);
        out["x-zeb-widget"] = "time";
    }
};

template <>
struct Schema<ZEBWORK_DAY> {
    static void Build(Json::Value& out) {
        FieldSchema<ZEBWORK_DAY>(out);
        out["x-zeb-widget"] = "workdays";
    }
};

}  // namespace zeb

#endif  // ZEB_CATALOG_SCHEMA_H
