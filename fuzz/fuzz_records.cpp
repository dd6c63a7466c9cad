// SPDX-License-Identifier: MIT
// The exchange and life cycle of every record in the catalogue, against
// arbitrary JSON.
//
// Input: an optional first line naming a record ("ZEBCFG_SYS\n"), then a
// JSON text. Without a name line the whole input is the JSON text and the
// record is picked by a hash of it; a name that matches no record picks one
// by a hash of the name, so mutated names still reach some record.
//
// On one record the target reads the JSON, validates, writes, resets and
// writes again, and checks:
//   - reading gives a record that passes validation, with or without a
//     default record;
//   - reading what was written gives an equal record, and writing that gives
//     the same JSON again (writing is a normal form); records that leave
//     unusable URIs out of their JSON only keep the second half;
//   - a default record changes nothing when a written form is read;
//   - writing over the JSON that was read (stale members of any shape
//     included) reads back as the clean written form does;
//   - an exchange in an unknown mode changes neither the JSON nor the record;
//   - a copy is equal and independent: clearing the source leaves it intact;
//     a copy onto a record that already holds texts releases them;
//   - the reset form does not depend on what the record held before, and a
//     reset with a default record gives a record equal to it, also when the
//     default record is the record itself;
//   - every written form conforms to the catalogue's JSON Schema of the
//     record;
//   - once every record is cleared, no heap block is left (counted through
//     the sanitizer's allocation hooks; AddressSanitizer checks for leaks on
//     top of that).
//
// Given --write-seeds=DIR, the target writes its seed corpus into DIR
// instead of fuzzing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "ZEBCatalog.h"
#include "support.h"

namespace {

using zebfuzz::Fail;
using zebfuzz::Text;

// ------------------------------------------------------------------ record kinds

// Every record with a JSON form, as the catalogue lists them.
using Kind = IZEBCatalogEntry;

const std::vector<const Kind*>& Kinds() {
    static const std::vector<const Kind*> kinds = [] {
        std::vector<const Kind*> all;
        for (const Kind& k : IZEBCatalog::All()) all.push_back(&k);
        return all;
    }();
    return kinds;
}

std::size_t Hash(const char* data, std::size_t size) {
    std::size_t h = 1469598103934665603ull;
    for (std::size_t i = 0; i < size; ++i) h = (h ^ static_cast<unsigned char>(data[i])) * 1099511628211ull;
    return h;
}

const Kind& PickByName(const char* name, std::size_t length) {
    if (const Kind* k = IZEBCatalog::Find(std::string(name, length).c_str())) return *k;
    return *Kinds()[Hash(name, length) % Kinds().size()];
}

// The length of a leading name line ("NAME\n": capitals, digits, '_'), or 0.
std::size_t NameLength(const char* data, std::size_t size) {
    std::size_t n = 0;
    while (n < size && n < 64 && ((data[n] >= 'A' && data[n] <= 'Z') || (data[n] >= '0' && data[n] <= '9') ||
                                  (n > 0 && data[n] == '_')))
        ++n;
    return n > 0 && n < size && data[n] == '\n' ? n : 0;
}

// ------------------------------------------------------------------ one record, owned

class Rec {
 public:
    explicit Rec(const Kind& kind) : m_kind(kind), m_rec(kind.Create()) {
        if (m_rec == nullptr) Fail("a record could not be made", kind.Name());
    }
    ~Rec() { m_kind.Destroy(m_rec); }
    Rec(const Rec&) = delete;
    Rec& operator=(const Rec&) = delete;

    void* get() const { return m_rec; }
    // Only running out of memory makes an exchange fail, and that does not
    // happen here.
    void Exchange(Json::Value& json, int mode, const Rec* def = nullptr) {
        if (!m_kind.Exchange(json, m_rec, mode, def ? def->m_rec : nullptr))
            Fail("an exchange failed", std::string(m_kind.Name()) + " in mode " + std::to_string(mode));
    }
    Json::Value Written() {
        Json::Value out;
        Exchange(out, 0);
        return out;
    }
    void ReadFrom(Json::Value json) { Exchange(json, 1); }
    bool Equals(const Rec& other) const { return m_kind.Equals(m_rec, other.m_rec); }
    bool CopyFrom(const Rec& other) { return m_kind.Copy(m_rec, other.m_rec); }
    bool Clear() { return m_kind.Clear(m_rec); }

 private:
    const Kind& m_kind;
    void* m_rec;
};

// `json` with every member "Sche" removed, at any depth.
Json::Value WithoutSchedules(Json::Value json) {
    if (json.isObject()) {
        json.removeMember("Sche");
        for (const std::string& key : json.getMemberNames()) json[key] = WithoutSchedules(json[key]);
    } else if (json.isArray()) {
        for (Json::ArrayIndex i = 0; i < json.size(); ++i) json[i] = WithoutSchedules(json[i]);
    }
    return json;
}

std::string Show(const Kind& kind, const Json::Value& input) {
    return std::string("record ") + kind.Name() + ", input " + Text(input);
}

// ------------------------------------------------------------------ the catalogue's schema

bool HasType(const Json::Value& value, const std::string& type) {
    if (type == "object") return value.isObject();
    if (type == "array") return value.isArray();
    if (type == "string") return value.isString();
    if (type == "integer") return value.isIntegral();
    if (type == "number") return value.isNumeric();
    if (type == "boolean") return value.isBool();
    if (type == "null") return value.isNull();
    return false;
}

// Whether `value` conforms to `schema`, for the keywords the catalogue
// writes (type, properties, additionalProperties, required, items,
// prefixItems, min/maxItems, minimum, maximum, min/maxLength); the first
// violation is described in `why`.
bool Conforms(const Json::Value& value, const Json::Value& schema, const std::string& path, std::string& why) {
    auto fail = [&](const std::string& what) {
        why = path + ": " + what;
        return false;
    };
    if (!schema.isObject()) return true;
    if (schema.isMember("type")) {
        const Json::Value& type = schema["type"];
        bool any = type.isString() && HasType(value, type.asString());
        for (Json::ArrayIndex i = 0; type.isArray() && i < type.size(); ++i)
            any = any || (type[i].isString() && HasType(value, type[i].asString()));
        if (!any) return fail("not of type " + Text(type) + ": " + Text(value));
    }
    if (value.isNumeric()) {
        if (schema.isMember("minimum") && value.asDouble() < schema["minimum"].asDouble())
            return fail("below the minimum: " + Text(value));
        if (schema.isMember("maximum") && value.asDouble() > schema["maximum"].asDouble())
            return fail("above the maximum: " + Text(value));
    }
    if (value.isString()) {
        const auto length = value.asString().size();
        if (schema.isMember("minLength") && length < schema["minLength"].asUInt()) return fail("too short");
        if (schema.isMember("maxLength") && length > schema["maxLength"].asUInt()) return fail("too long");
    }
    if (value.isObject()) {
        const Json::Value& properties = schema["properties"];
        for (const std::string& key : value.getMemberNames()) {
            if (properties.isObject() && properties.isMember(key)) {
                if (!Conforms(value[key], properties[key], path + "." + key, why)) return false;
            } else if (schema.isMember("additionalProperties") && !schema["additionalProperties"].asBool()) {
                return fail("member \"" + key + "\" is not in the schema");
            }
        }
        const Json::Value& required = schema["required"];
        for (Json::ArrayIndex i = 0; required.isArray() && i < required.size(); ++i)
            if (!value.isMember(required[i].asString())) return fail("lacks \"" + required[i].asString() + "\"");
    }
    if (value.isArray()) {
        if (schema.isMember("minItems") && value.size() < schema["minItems"].asUInt()) return fail("too few items");
        if (schema.isMember("maxItems") && value.size() > schema["maxItems"].asUInt()) return fail("too many items");
        const Json::Value& prefix = schema["prefixItems"];
        for (Json::ArrayIndex i = 0; i < value.size(); ++i) {
            const bool inPrefix = prefix.isArray() && i < prefix.size();
            const Json::Value& item = inPrefix ? prefix[i] : schema["items"];
            if (!Conforms(value[i], item, path + "[" + std::to_string(i) + "]", why)) return false;
        }
    }
    return true;
}

// The schema of every kind, made once.
const Json::Value& SchemaOf(const Kind& kind) {
    static std::vector<Json::Value> schemas = [] {
        std::vector<Json::Value> all(Kinds().size());
        for (std::size_t i = 0; i < all.size(); ++i)
            if (!Kinds()[i]->Schema(all[i])) Fail("no schema", Kinds()[i]->Name());
        return all;
    }();
    for (std::size_t i = 0; i < Kinds().size(); ++i)
        if (Kinds()[i] == &kind) return schemas[i];
    Fail("a record outside the catalogue", kind.Name());
}

void CheckSchema(const Kind& kind, const Json::Value& written, const Json::Value& input, const char* which) {
    std::string why;
    if (!Conforms(written, SchemaOf(kind), "$", why))
        Fail("a written form breaks the catalogue's schema",
             Show(kind, input) + "\n" + which + " " + Text(written) + "\n" + why);
}

// Records whose JSON form leaves an unusable URI out altogether, so that
// what such a URI held (its protocol, credentials, ID) does not come back
// when the written form is read: for them a record only survives writing
// and reading once it is in the written form's normal form.
bool DropsUnusableUris(const Kind& kind) {
    return std::strcmp(kind.Name(), "ZEBCFG_DEVURI") == 0 || std::strcmp(kind.Name(), "ZEBCFG_CHANURI") == 0;
}

void CheckRecord(const Kind& kind, const Json::Value& input) {
    const bool lossless = !DropsUnusableUris(kind);
    SchemaOf(kind);  // made before the heap blocks are counted
    Rec rec(kind), back(kind), copy(kind), fresh(kind), other(kind), keep(kind);
    const long baseline = zebfuzz::LiveBlocks();
    {
        // Reading clamps every number into its range and sizes every mask and
        // array by its count, so the record read is a valid one.
        Json::Value json = input;
        rec.Exchange(json, 1);
        zebfuzz::Diagnostics::Reset();
        {
            Json::Value scratch;
            rec.Exchange(scratch, 2);
        }
        if (zebfuzz::Diagnostics::Any())
            Fail("a record just read fails validation", Show(kind, input) + "\n" + zebfuzz::Diagnostics::FirstMessage());
        if (!keep.CopyFrom(rec) || !keep.Equals(rec)) Fail("a copy differs", Show(kind, input));

        // Writing and reading back: the same record (its normal form, for the
        // records that drop unusable URIs), whose written form is the same.
        const Json::Value written = rec.Written();
        CheckSchema(kind, written, input, "written");
        back.ReadFrom(written);
        if (lossless && !back.Equals(rec))
            Fail("reading the written form gives another record", Show(kind, input) + "\nwritten " + Text(written));
        const Json::Value again = back.Written();
        if (again != written)
            Fail("writing is not a normal form",
                 Show(kind, input) + "\nwritten " + Text(written) + "\nthen " + Text(again));
        fresh.ReadFrom(again);
        if (!fresh.Equals(back)) Fail("the normal form reads back as another record", Show(kind, input));
        fresh.Clear();

        // The written form is complete: a default record changes nothing when
        // it is read. Reading the input with a default record also gives a
        // valid record.
        other.Exchange(json, 3);  // the reset form, texts and masks included
        if (lossless) {
            Json::Value w = written;
            fresh.Exchange(w, 1, &other);
            if (!fresh.Equals(back))
                Fail("a default record leaks into the reading of a written form",
                     Show(kind, input) + "\nwritten " + Text(written));
            fresh.Clear();
        }
        {
            Json::Value j = input;
            fresh.Exchange(j, 1, &other);
            zebfuzz::Diagnostics::Reset();
            Json::Value scratch;
            fresh.Exchange(scratch, 2);
            if (zebfuzz::Diagnostics::Any())
                Fail("a record read with a default record fails validation",
                     Show(kind, input) + "\n" + zebfuzz::Diagnostics::FirstMessage());
            fresh.Clear();
            other.Clear();
        }

        // Over the JSON just read, with whatever stale members it still has.
        rec.Exchange(json, 0);
        fresh.ReadFrom(json);
        if (!fresh.Equals(back))
            Fail("writing over stale JSON reads back otherwise than the clean form",
                 Show(kind, input) + "\nmerged " + Text(json));
        fresh.Clear();

        // An unknown mode touches nothing.
        Json::Value untouched = input;
        rec.Exchange(untouched, 7);
        if (!zebfuzz::Same(untouched, input) || !rec.Equals(keep)) Fail("mode 7 changed something", Show(kind, input));

        // Copies: equal, onto a record that holds texts too, onto itself,
        // and independent of their source.
        other.Exchange(json, 3);
        if (!copy.CopyFrom(rec) || !copy.Equals(rec)) Fail("a copy differs", Show(kind, input));
        if (!other.CopyFrom(rec) || !other.Equals(rec)) Fail("a copy over a filled record differs", Show(kind, input));
        copy.CopyFrom(copy);
        if (!copy.Equals(keep)) Fail("a copy onto itself changed the record", Show(kind, input));
        rec.Clear();
        if (!copy.Equals(keep) || copy.Written() != written)
            Fail("clearing the source changed its copy", Show(kind, input));

        // Reset: the same form whatever the record held (runs of day
        // schedules excepted: a reset without a default record leaves them as
        // they are), and with a default record, that record.
        Json::Value scratch;
        copy.Exchange(scratch, 3);
        fresh.Exchange(scratch, 3);
        const Json::Value resetFilled = copy.Written();
        const Json::Value resetEmpty = fresh.Written();
        CheckSchema(kind, resetEmpty, input, "reset form");
        if (WithoutSchedules(resetFilled) != WithoutSchedules(resetEmpty))
            Fail("the reset form depends on the record's past",
                 Show(kind, input) + "\nreset " + Text(resetFilled) + "\nreset of an empty record " + Text(resetEmpty));
        copy.Exchange(scratch, 3, &back);
        if (!copy.Equals(back)) Fail("a reset with a default record differs from it", Show(kind, input));
        copy.Exchange(scratch, 3, &copy);
        Json::Value same = written;
        copy.Exchange(same, 1, &copy);
        if (!copy.Equals(back)) Fail("a record that is its own default record changed", Show(kind, input));
        other.Clear();  // a text the JSON lacks keeps the record's own: read into an empty one
        other.ReadFrom(resetEmpty);
        if ((lossless && !other.Equals(fresh)) || other.Written() != resetEmpty)
            Fail("the reset form does not read back", Show(kind, input));

        rec.Clear();
        back.Clear();
        copy.Clear();
        fresh.Clear();
        other.Clear();
        keep.Clear();
    }
    if (zebfuzz::LiveBlocks() != baseline)
        Fail("clearing left heap blocks behind",
             Show(kind, input) + "\nblocks: " + std::to_string(zebfuzz::LiveBlocks() - baseline));
}

// ------------------------------------------------------------------ seeds

void WriteSeed(const std::string& dir, const std::string& name, const std::string& body) {
    std::ofstream(dir + "/" + name, std::ios::binary) << body;
}

// `json` with its members (every leaf, with `leaves`) replaced by `value`.
Json::Value Replaced(Json::Value json, const Json::Value& value, bool leaves) {
    if (json.isObject()) {
        for (const std::string& key : json.getMemberNames())
            json[key] = leaves ? Replaced(json[key], value, true) : value;
    } else if (json.isArray()) {
        for (Json::ArrayIndex i = 0; i < json.size(); ++i) json[i] = leaves ? Replaced(json[i], value, true) : value;
    } else {
        json = value;
    }
    return json;
}

// The reset form of every record, and the same record fed odd values: its
// members, and then every leaf, replaced by a wrong type, null, a huge or
// negative number, 1e300, a fraction, NaN; texts made long, and Base64 broken.
void WriteSeeds(const std::string& dir) {
    static const char* const odd[][2] = {
        {"null", "null"},       {"string", "\"7\""},            {"bool", "true"},
        {"negative", "-1"},     {"huge", "18446744073709551616"}, {"real", "1e300"},
        {"fraction", "7.9"},    {"uint", "4294967295"},          {"array", "[1,2,3]"},
        {"object", "{\"a\":1}"}, {"nan", "NaN"},                 {"minus_inf", "-Infinity"},
    };
    const std::string mark = "\"@odd@\"";
    for (const Kind* entry : Kinds()) {
        const Kind& kind = *entry;
        Rec rec(kind);
        Json::Value scratch;
        rec.Exchange(scratch, 3);
        const Json::Value reset = rec.Written();
        const std::string head = std::string(kind.Name()) + "\n";
        WriteSeed(dir, std::string(kind.Name()) + ".reset", head + Text(reset));
        WriteSeed(dir, std::string(kind.Name()) + ".empty", head + "{}");
        for (const bool leaves : {false, true}) {
            // The literal goes in as text, since the writer cannot spell NaN
            // in a form its reader takes back.
            std::string body = Text(Replaced(reset, Json::Value("@odd@"), leaves));
            for (const auto& o : odd) {
                std::string seed = body;
                for (std::size_t at = seed.find(mark); at != std::string::npos; at = seed.find(mark, at))
                    seed.replace(at, mark.size(), o[1]);
                WriteSeed(dir, std::string(kind.Name()) + (leaves ? ".leaves_" : ".members_") + o[0], head + seed);
            }
        }
        // Texts of 4 KiB, and a broken Base64, wherever the reset form has a text.
        if (!reset.isObject()) continue;
        Json::Value withLong = reset, withBad = reset;
        bool anyText = false;
        for (const std::string& key : reset.getMemberNames())
            if (reset[key].isString()) {
                withLong[key] = std::string(4096, 'x');
                withBad[key] = "@@not=base64";
                anyText = true;
            }
        if (anyText) {
            WriteSeed(dir, std::string(kind.Name()) + ".long_texts", head + Text(withLong));
            WriteSeed(dir, std::string(kind.Name()) + ".bad_base64", head + Text(withBad));
        }
    }
    // Shapes no record has: deep nesting, a bare array, a bare number.
    WriteSeed(dir, "deep", "ZEBCFG_SYS\n" + std::string(150, '[') + std::string(150, ']'));
    WriteSeed(dir, "deep_objects", [] {
        std::string s;
        for (int i = 0; i < 150; ++i) s += "{\"info\":";
        s += "1";
        for (int i = 0; i < 150; ++i) s += "}";
        return "ZEBCFG_SYS\n" + s;
    }());
    WriteSeed(dir, "too_deep", std::string(300, '['));
    WriteSeed(dir, "bare_array", "[1,\"a\",null,{}]");
    WriteSeed(dir, "bare_number", "-0.0");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    for (int i = 1; i < *argc; ++i) {
        const char* arg = (*argv)[i];
        if (std::strncmp(arg, "--write-seeds=", 14) == 0) {
            WriteSeeds(arg + 14);
            std::exit(0);
        }
    }
    zebfuzz::Diagnostics::Install();
    zebfuzz::InstallBlockCounter();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
    const char* data = reinterpret_cast<const char*>(bytes);
    const std::size_t nameLength = NameLength(data, size);
    const Kind& kind = nameLength > 0 ? PickByName(data, nameLength) : *Kinds()[Hash(data, size) % Kinds().size()];
    const std::size_t skip = nameLength > 0 ? nameLength + 1 : 0;
    Json::Value input;
    if (!zebfuzz::ParseJson(data + skip, size - skip, input)) return 0;
    CheckRecord(kind, input);
    return 0;
}
