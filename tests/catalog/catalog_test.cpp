// SPDX-License-Identifier: MIT
// The record catalogue: that it is complete, the laws every entry keeps,
// look-up by name and the schemas of the written forms.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "ZEBConfig.h"
#include "catalog/schema.h"
#include "random_json.h"
#include "schema_validator.h"
#include "support.h"

using zebtest::Compact;
using zebtest::Parse;
using zebtest::SchemaValidator;

namespace {

// Every exchanger class of the library with the record it exchanges, and the
// records carried by another class's Exchange overloads (named with that
// class). Each of them must have its catalogue entry, and nothing else may.
#define ZEB_EXCHANGED_RECORDS(X)                                   \
    X(IZEBConfigMask,                 JXMASK)                      \
    X(IZEBConfigArrayUINT,            JXARRAY_UINT)                \
    X(IZEBConfigTimeHMS,              JXTIME_HMS)                  \
    X(IZEBConfigSCHEDay,              ZEBCFG_SCHEDAY)              \
    X(IZEBConfigWorkday,              ZEBWORK_DAY)                 \
    X(IZEBInfoSYS,                    ZEBINFO_SYS)                 \
    X(IZEBInfoDST,                    ZEBINFO_DST)                 \
    X(IZEBConfigSYS,                  ZEBCFG_SYS)                  \
    X(IZEBConfigStreamVideo,          ZEBCFG_STREAM_VIDEO)         \
    X(IZEBConfigStreamAudio,          ZEBCFG_STREAM_AUDIO)         \
    X(IZEBConfigStream,               ZEBCFG_STREAM)               \
    X(IZEBConfigResolution,           ZEBINFO_RESOLUTION)          \
    X(IZEBConfigRange,                ZEBINFO_RANGE)               \
    X(IZEBConfigStreamAbilityBitrate, ZEBINFO_STREAM_AB_BITREATE)  \
    X(IZEBConfigAbilityStreamVideo,   ZEBABI_STREAM_VIDEO)         \
    X(IZEBConfigEncodeABI,            ZEBCFG_ABI_ENCODE)           \
    X(IZEBConfigEventHandler,         ZEBEVT_HANDLER)              \
    X(IZEBConfigEventSchedule,        ZEBEVT_SCHEDULE)             \
    X(IZEBConfigEventMotion,          ZEBEVT_MOTION)               \
    X(IZEBConfigEventMask,            ZEBEVT_MASK)                 \
    X(IZEBConfigRecSchedule,          ZEBCFG_RECSCHED)             \
    X(IZEBConfigRECChan,              ZEBCFG_RECCHAN)              \
    X(IZEBConfigHDDGroup,             ZEBCFG_HDDGROUP)             \
    X(IZEBConfigHDDPhy,               ZEBCFG_HDDPHY)               \
    X(IZEBConfigHDD,                  ZEBCFG_HDD)                  \
    X(IZEBConfigStorage,              ZEBCFG_STORAGE)              \
    X(IZEBConfigETH,                  ZEBCFG_ETH)                  \
    X(IZEBConfigNetWork,              ZEBCFG_NETWORK)              \
    X(IZEBConfigAuthen,               ZEBCFG_AUTHEN)               \
    X(IZEBConfigModem,                ZEBCFG_MODEM)                \
    X(IZEBConfigWIFI,                 ZEBCFG_WIFI)                 \
    X(IZEBConfigNetPort,              ZEBCFG_NETPORT)              \
    X(IZEBConfigNTP,                  ZEBCFG_NTP)                  \
    X(IZEBConfigDDNS,                 ZEBCFG_DDNS)                 \
    X(IZEBConfigEmail,                ZEBCFG_EMAIL)                \
    X(IZEBConfigFTP,                  ZEBCFG_FTP)                  \
    X(IZEBConfigCloud,                ZEBCFG_CLOUD)                \
    X(IZEBConfigNetSche,              ZEBCFG_NETSCHE)              \
    X(IZEBConfigIPFilter,             ZEBCFG_IPFILTER)             \
    X(IZEBConfigSNMP,                 ZEBCFG_SNMP12)               \
    X(IZEBConfigSNMP,                 ZEBCFG_SNMP3)                \
    X(IZEBConfigSNMP,                 ZEBCFG_SNMP)                 \
    X(IZEBConfigCSApp,                ZEBCFG_CSAPP)                \
    X(IZEBConfigCSInfo,               ZEBCFG_CSINFO)               \
    X(IZEBInfoOSD,                    ZEBINFO_OSD)                 \
    X(IZEBConfigOSD,                  ZEBCFG_OSD)                  \
    X(IZEBConfigURI,                  ZEBCFG_URI)                  \
    X(IZEBConfigURIDevice,            ZEBCFG_DEVURI)               \
    X(IZEBConfigURIChannel,           ZEBCFG_CHANURI)

// The reset form written through the class's own static Exchange.
template <class CLS, class REC>
Json::Value ClassResetForm(const IZEBCatalogEntry& entry) {
    REC* rec = static_cast<REC*>(entry.Create());
    Json::Value json;
    CLS::Exchange(json, rec, 3, nullptr);
    CLS::Exchange(json, rec, 0, nullptr);
    entry.Destroy(rec);
    return json;
}

struct Exchanged {
    const char* name;
    std::size_t size;
    Json::Value (*resetForm)(const IZEBCatalogEntry&);
};

#define ZEB_EXCHANGED_ROW(CLS, REC) {#REC, sizeof(REC), &ClassResetForm<CLS, REC>},
const Exchanged kExchanged[] = {ZEB_EXCHANGED_RECORDS(ZEB_EXCHANGED_ROW)};
#undef ZEB_EXCHANGED_ROW

Json::Value EntryResetForm(const IZEBCatalogEntry& entry) {
    IZEBCatalogRecord rec(entry);
    Json::Value json;
    rec.Exchange(json, 3);
    rec.Exchange(json, 0);
    return json;
}

Json::Value SchemaOf(const char* name) {
    Json::Value s;
    const IZEBCatalogEntry* entry = IZEBCatalog::Find(name);
    if (entry == nullptr || !entry->Schema(s)) ADD_FAILURE() << "no schema for " << name;
    return s;
}

// `s` without the editor annotations: the JSON form alone.
Json::Value Form(Json::Value s) {
    if (s.isArray())
        for (Json::Value& e : s) e = Form(e);
    if (!s.isObject()) return s;
    for (const std::string& k : s.getMemberNames()) {
        if (k == "title" || k == "writeOnly" || k == "format" || k == "oneOf" || k.compare(0, 6, "x-zeb-") == 0)
            s.removeMember(k);
        else if (k == "properties")
            for (const std::string& m : s[k].getMemberNames()) s[k][m] = Form(s[k][m]);
        else if (k == "items" || k == "prefixItems")
            s[k] = Form(s[k]);
    }
    return s;
}

TEST(Catalog, EveryExchangedRecordHasItsOwnEntry) {
    std::set<const IZEBCatalogEntry*> seen;
    for (const Exchanged& row : kExchanged) {
        SCOPED_TRACE(row.name);
        const IZEBCatalogEntry* entry = IZEBCatalog::Find(row.name);
        ASSERT_NE(nullptr, entry);
        EXPECT_STREQ(row.name, entry->Name());
        EXPECT_EQ(row.size, entry->Size());
        const std::string description = entry->Description();
        EXPECT_FALSE(description.empty());
        EXPECT_EQ(std::string::npos, description.find('\n'));
        // The entry exchanges through the record's own exchanger.
        EXPECT_EQ(Compact(row.resetForm(*entry)), Compact(EntryResetForm(*entry)));
        seen.insert(entry);
    }
    EXPECT_EQ(std::size(kExchanged), seen.size());
    EXPECT_EQ(seen.size(), IZEBCatalog::Count());
}

TEST(Catalog, EveryEntryKeepsTheRecordLaws) {
    for (const IZEBCatalogEntry& entry : IZEBCatalog::All()) {
        SCOPED_TRACE(entry.Name());
        IZEBCatalogRecord reset(entry);
        ASSERT_NE(nullptr, reset.Get());
        Json::Value written;
        ASSERT_TRUE(reset.Exchange(written, 3));
        ASSERT_TRUE(reset.Exchange(written, 0));

        // The reset form reads back into an equal fresh record and writes the
        // same. Records that leave an unusable URI out of their written form
        // (and with it that URI's default protocol) are read into a reset
        // record instead, as a device reads them.
        const std::string name = entry.Name();
        IZEBCatalogRecord read(entry);
        if (name == "ZEBCFG_DEVURI" || name == "ZEBCFG_CHANURI") {
            Json::Value scratch;
            ASSERT_TRUE(read.Exchange(scratch, 3));
        }
        Json::Value input = written;
        ASSERT_TRUE(read.Exchange(input, 1));
        EXPECT_TRUE(read.Equals(reset));
        Json::Value again;
        read.Exchange(again, 0);
        EXPECT_EQ(Compact(written), Compact(again));

        // A default record wins over the built-in defaults.
        IZEBCatalogRecord fromDef(entry);
        Json::Value scratch;
        ASSERT_TRUE(fromDef.Exchange(scratch, 3, &read));
        EXPECT_TRUE(fromDef.Equals(read));

        // A copy is equal and independent; clearing leaves nothing of what
        // a record held.
        IZEBCatalogRecord copy(entry);
        ASSERT_TRUE(copy.CopyFrom(reset));
        EXPECT_TRUE(copy.Equals(reset));
        ASSERT_TRUE(copy.Clear());
        IZEBCatalogRecord cleared(entry);
        ASSERT_TRUE(cleared.Clear());
        EXPECT_TRUE(copy.Equals(cleared));
        EXPECT_TRUE(reset.Equals(read));
    }
}

TEST(Catalog, FindComparesNamesWithoutCase) {
    const struct {
        const char* asked;
        const char* found;  // null: no entry
    } cases[] = {
        {"ZEBCFG_SYS", "ZEBCFG_SYS"}, {"zebcfg_sys", "ZEBCFG_SYS"}, {"ZebInfo_Dst", "ZEBINFO_DST"},
        {"jxtime_hms", "JXTIME_HMS"}, {"ZEBCFG_SY", nullptr},       {"ZEBCFG_SYS ", nullptr},
        {"", nullptr},                {"IZEBConfigSYS", nullptr},
    };
    for (const auto& c : cases) {
        const IZEBCatalogEntry* entry = IZEBCatalog::Find(c.asked);
        EXPECT_STREQ(c.found, entry != nullptr ? entry->Name() : nullptr) << c.asked;
    }
    EXPECT_EQ(nullptr, IZEBCatalog::Find(nullptr));
}

TEST(Catalog, UntypedEdgesRefuseWithoutHarm) {
    const IZEBCatalogEntry& sys = *IZEBCatalog::Find("ZEBCFG_SYS");
    const IZEBCatalogEntry& dst = *IZEBCatalog::Find("ZEBINFO_DST");
    Json::Value json = Parse(R"({"Video_std": 2})");
    EXPECT_FALSE(sys.Exchange(json, nullptr, 1));
    EXPECT_FALSE(sys.Clear(nullptr));
    EXPECT_FALSE(dst.Copy(nullptr, nullptr));
    EXPECT_TRUE(dst.Equals(nullptr, nullptr));
    sys.Destroy(nullptr);

    IZEBCatalogRecord a(sys);
    IZEBCatalogRecord other(dst);
    EXPECT_FALSE(a.Equals(other));
    EXPECT_FALSE(a.CopyFrom(other));
    EXPECT_FALSE(a.Exchange(json, 1, &other));  // a default of another type is refused
    EXPECT_JSON_EQ(R"({"Video_std": 2})", json);

    IZEBCatalogRecord moved(std::move(a));
    EXPECT_EQ(nullptr, a.Get());
    EXPECT_FALSE(a.Exchange(json, 1));
    EXPECT_TRUE(moved.Exchange(json, 1));
    EXPECT_EQ(2, static_cast<ZEBCFG_SYS*>(moved.Get())->Video_std);
}

// ------------------------------------------------------------------ schemas

TEST(CatalogSchema, EveryResetFormValidatesAgainstItsSchema) {
    for (const IZEBCatalogEntry& entry : IZEBCatalog::All()) {
        SCOPED_TRACE(entry.Name());
        Json::Value schema;
        ASSERT_TRUE(entry.Schema(schema));
        EXPECT_EQ("https://json-schema.org/draft/2020-12/schema", schema["$schema"].asString());
        EXPECT_EQ(entry.Title(), schema["title"].asString());
        EXPECT_EQ(entry.Description(), schema["description"].asString());
        EXPECT_EQ("", SchemaValidator::Validate(EntryResetForm(entry), schema));
    }
}

// Every member of every schema says what it is, and every record schema
// names itself by an $id of its type.
void ExpectDescribed(const Json::Value& s, const std::string& path) {
    if (!s.isObject()) return;
    if (s.isMember("properties"))
        for (const std::string& k : s["properties"].getMemberNames()) {
            const Json::Value& p = s["properties"][k];
            EXPECT_FALSE(p["description"].asString().empty()) << path << "." << k;
            ExpectDescribed(p, path + "." + k);
        }
    for (const char* key : {"items", "prefixItems"}) {
        const Json::Value& items = s[key];
        if (items.isObject()) ExpectDescribed(items, path + "[]");
        if (items.isArray())
            for (Json::ArrayIndex i = 0; i < items.size(); ++i) {
                EXPECT_FALSE(items[i]["description"].asString().empty()) << path << "[" << i << "]";
                ExpectDescribed(items[i], path + "[" + std::to_string(i) + "]");
            }
    }
}

TEST(CatalogSchema, EveryMemberIsDescribedAndEverySchemaNamed) {
    for (const IZEBCatalogEntry& entry : IZEBCatalog::All()) {
        SCOPED_TRACE(entry.Name());
        const Json::Value schema = SchemaOf(entry.Name());
        EXPECT_EQ(std::string("urn:zebconfig:written-schema:") + entry.Name(), schema["$id"].asString());
        ExpectDescribed(schema, entry.Name());
        Json::Value input;
        ASSERT_TRUE(entry.InputSchema(input));
        EXPECT_EQ(std::string("urn:zebconfig:schema:") + entry.Name(), input["$id"].asString());
        ExpectDescribed(input, entry.Name());
    }
}

// Written forms of random records, plain and lossless, conform; so does a
// document that names its schema.
TEST(CatalogSchema, EveryWrittenFormValidates) {
    for (const IZEBCatalogEntry& entry : IZEBCatalog::All()) {
        SCOPED_TRACE(entry.Name());
        const Json::Value schema = SchemaOf(entry.Name());
        zebtest::RandomJson random(std::hash<std::string>()(entry.Name()), true);
        for (int round = 0; round < 8; ++round) {
            IZEBCatalogRecord rec(entry);
            Json::Value scratch, input = random.From(schema), plain, lossless;
            ASSERT_TRUE(rec.Exchange(scratch, 3));
            ASSERT_TRUE(rec.Exchange(input, 1));
            ASSERT_TRUE(rec.Exchange(plain, 0));
            ASSERT_TRUE(rec.WriteLossless(lossless));
            EXPECT_EQ("", SchemaValidator::Validate(plain, schema)) << Compact(plain);
            EXPECT_EQ("", SchemaValidator::Validate(lossless, schema)) << Compact(lossless);
            if (lossless.isObject()) {
                lossless["$schema"] = schema["$id"];
                EXPECT_EQ("", SchemaValidator::Validate(lossless, schema));
            }
        }
    }
}

// A schedule run is exactly the Base64 text that writing gives: its length,
// its alphabet and, in a last group, padding bits of zero.
TEST(CatalogSchema, ScheduleRunsMatchTheirBase64Exactly) {
    const struct {
        const char* type;
        std::size_t length;  // 14 runs of 20 bytes end in "==", 42 in a full group
    } runs[] = {{"ZEBCFG_NETSCHE", 376}, {"ZEBCFG_RECSCHED", 1120}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.type);
        const Json::Value schema = SchemaOf(run.type);
        const Json::Value reset = EntryResetForm(*IZEBCatalog::Find(run.type));
        const std::string text = reset["Sche"].asString();
        ASSERT_EQ(run.length, text.size());
        EXPECT_EQ("", SchemaValidator::Validate(reset, schema));
        std::vector<std::string> bad = {text.substr(4), text + "AAAA", "*" + text.substr(1)};
        const std::size_t pad = text.find('=');
        if (pad != std::string::npos) bad.push_back(text.substr(0, pad - 1) + "B" + text.substr(pad));
        for (const std::string& b : bad) {
            Json::Value doc = reset;
            doc["Sche"] = b;
            EXPECT_NE(std::string::npos, SchemaValidator::Validate(doc, schema).find("$.Sche")) << b;
        }
    }
}

TEST(CatalogSchema, DrawnFromTheFieldLists) {
    const Json::Value sys = SchemaOf("ZEBCFG_SYS");
    const Json::Value& p = sys["properties"];
    EXPECT_JSON_EQ(R"j({"type": "integer", "minimum": 0, "maximum": 7, "default": 0,
                      "description": "video standard in use (0 to 7)"})j",
                   Form(p["Video_std"]));
    EXPECT_JSON_EQ(R"({"type": "string", "default": "LocalHost", "description": "host name"})", Form(p["hostname"]));
    EXPECT_EQ("mask of the languages offered; 64-bit number as [low 32 bits, high 32 bits]",
              p["Language_mask"]["description"].asString());
    EXPECT_JSON_EQ("[4294967295, 0]", p["Language_mask"]["default"]);
    EXPECT_JSON_EQ(R"j({"type": "integer", "minimum": 0, "maximum": 200, "default": 100,
                      "description": "device type (0 to 200)"})j",
                   Form(p["info"]["properties"]["Type"]));
    EXPECT_EQ("system information", p["info"]["description"].asString());
    EXPECT_JSON_EQ(R"j({"type": "integer", "minimum": 1, "maximum": 7, "default": 1,
                      "description": "day-of-week value of the start (1 to 7)"})j",
                   Form(p["dst"]["properties"]["WeekDays"]));
    EXPECT_FALSE(p["info"]["properties"].isMember("Extra"));  // no JSON form
    // Texts are left out when empty; numbers and nested records never. A
    // document may name its schema in "$schema".
    std::set<std::string> required;
    for (const Json::Value& k : sys["required"]) required.insert(k.asString());
    EXPECT_EQ(1u, required.count("dst"));
    EXPECT_EQ(1u, required.count("info"));
    EXPECT_EQ(0u, required.count("hostname"));
    EXPECT_EQ(0u, required.count("$schema"));
    EXPECT_EQ("string", p["$schema"]["type"].asString());
    EXPECT_EQ(p.size(), required.size() + 2);

    const Json::Value time = SchemaOf("JXTIME_HMS");
    EXPECT_EQ("array", time["type"].asString());
    ASSERT_EQ(4u, time["prefixItems"].size());
    EXPECT_EQ(2147483647u, time["prefixItems"][0]["maximum"].asUInt());
    EXPECT_EQ(999u, time["prefixItems"][3]["maximum"].asUInt());
    EXPECT_JSON_EQ(R"({"type": "integer", "minimum": 0, "maximum": 32768, "default": 4,
                      "description": "number of 32-bit words of the mask"})",
                   Form(SchemaOf("JXMASK")["properties"]["num"]));
    EXPECT_TRUE(SchemaOf("JXARRAY_UINT")["properties"].isMember("val"));
}

// The schema rejects what reading would change, so that a valid document
// is one a device keeps as it is.
TEST(CatalogSchema, RejectsWhatReadingWouldChange) {
    const Json::Value schema = SchemaOf("ZEBCFG_SYS");
    const Json::Value reset = EntryResetForm(*IZEBCatalog::Find("ZEBCFG_SYS"));
    const struct {
        const char* fault;  // the path that must be named
        std::function<void(Json::Value&)> change;
    } cases[] = {
        {"$.Video_std: above", [](Json::Value& j) { j["Video_std"] = 8; }},
        {"$.time_zone: below", [](Json::Value& j) { j["time_zone"] = -1; }},
        {"$.Video_std: not of type", [](Json::Value& j) { j["Video_std"] = 1.5; }},
        {"$.hostname: not of type", [](Json::Value& j) { j["hostname"] = 7; }},
        {"$.Language_mask: fewer", [](Json::Value& j) { j["Language_mask"].resize(1); }},
        {"$.Language_mask[1]: above", [](Json::Value& j) { j["Language_mask"][1] = 4294967296.0; }},
        {"$.dst: not of type", [](Json::Value& j) { j["dst"] = 5; }},
        {"$.info.Ethnet: above", [](Json::Value& j) { j["info"]["Ethnet"] = 9; }},
        {"$.Colour: no value", [](Json::Value& j) { j["Colour"] = "red"; }},
        {"$: lacks the required member \"Flag\"", [](Json::Value& j) { j.removeMember("Flag"); }},
    };
    for (const auto& c : cases) {
        Json::Value doc = reset;
        c.change(doc);
        EXPECT_NE(std::string::npos, SchemaValidator::Validate(doc, schema).find(c.fault)) << c.fault;
    }
}

}  // namespace

// ------------------------------------------------------------------ steps of later records
// A small record with the steps that no catalogued record uses yet: a fixed
// array of nested records that may write nothing, a run of day schedules, a
// text without a built-in default and one with no JSON form.

struct SchemaLabel {
    char* text;
};

struct SchemaSample {
    u8 level;
    SchemaLabel labels[2];
    ZEBCFG_SCHEDAY days[3];
    char* note;
    char* extra;
};

namespace zeb {

template <>
struct Record<SchemaLabel> {
    template <class V>
    static void Fields(V& v) {
        v.text("Text", &SchemaLabel::text, nullptr, "label text");
    }
    static void Exchange(Json::Value& j, SchemaLabel* r, int mode, const SchemaLabel* def) {
        ExchangeFields(j, r, mode, def);
    }
    static bool Clear(SchemaLabel* r) { return ClearFields(*r); }
};

template <>
struct Record<SchemaSample> {
    template <class V>
    static void Fields(V& v) {
        v.num    ("Level",  &SchemaSample::level, 0, 9, 5, "level");
        v.objects("Labels", &SchemaSample::labels, "labels");
        v.sche   ("Sche",   &SchemaSample::days, "days");
        v.text   ("Note",   &SchemaSample::note, "none", "note");
        v.hidden (          &SchemaSample::extra);
    }
};

}  // namespace zeb

namespace {

TEST(CatalogSchema, StepsOfLaterRecords) {
    const Json::Value schema = zeb::schema::Nested<SchemaSample>();
    EXPECT_JSON_EQ(R"({"type": "object", "additionalProperties": false,
        "properties": {
            "Level": {"type": "integer", "minimum": 0, "maximum": 9, "default": 5, "description": "level"},
            "Labels": {"type": "array", "minItems": 2, "maxItems": 2, "description": "labels",
                       "items": {"type": ["object", "null"], "additionalProperties": false,
                                 "properties": {"Text": {"type": "string", "description": "label text"}}}},
            "Sche": {"type": "string", "contentEncoding": "base64", "minLength": 80, "maxLength": 80,
                     "pattern": "^[A-Za-z0-9+/]{80}$",
                     "description": "days; 3 day schedules packed in 60 bytes (20 a segment), as Base64"},
            "Note": {"type": "string", "default": "none", "description": "note"}},
        "required": ["Level", "Labels", "Sche"]})",
                   Form(schema));

    SchemaSample rec = {};
    CJXString::Clone(&rec.labels[1].text, "b", 0);
    rec.days[2].mask = 7;
    Json::Value written;
    zeb::ExchangeFields(written, &rec, 0, static_cast<const SchemaSample*>(nullptr));
    EXPECT_TRUE(written["Labels"][0].isNull());
    EXPECT_EQ("", SchemaValidator::Validate(written, schema));
    written["Sche"] = "AAAA";
    EXPECT_NE("", SchemaValidator::Validate(written, schema));
    zeb::ClearFields(rec);
}

// Steps whose schema is drawn from the list alone: fixed arrays of one-key
// objects, a schedule run inside an object, and a nested record the list
// leaves to the record's own exchange.
struct SchemaLater {
    u16 rates[2];
    char* hosts[3];
    ZEBCFG_SCHEDAY days[1];
    JXMASK area;
};

}  // namespace

namespace zeb {

template <>
struct Record<SchemaLater> {
    template <class V>
    static void Fields(V& v) {
        v.keyed      ("Rates", &SchemaLater::rates, "rate", 1, 9, 4, "rates");
        v.textObjects("Hosts", &SchemaLater::hosts, "ip", "", "hosts");
        v.scheIn     ("Sche", "Sche", &SchemaLater::days, "days");
        v.embedded   (&SchemaLater::area);
    }
};

}  // namespace zeb

namespace {

TEST(CatalogSchema, OneKeyElementsAndOptionalMembers) {
    Json::Value schema;
    zeb::FieldSchema<SchemaLater>(schema);
    EXPECT_JSON_EQ(R"({"type": "object", "additionalProperties": false,
        "properties": {
            "Rates": {"type": "array", "minItems": 2, "maxItems": 2, "description": "rates",
                      "items": {"type": "object", "additionalProperties": false, "required": ["rate"],
                                "properties": {"rate": {"type": "integer", "minimum": 1, "maximum": 9, "default": 4,
                                                        "description": "rates"}}}},
            "Hosts": {"type": "array", "minItems": 3, "maxItems": 3, "description": "hosts",
                      "items": {"type": ["object", "null"], "additionalProperties": false,
                                "properties": {"ip": {"type": "string", "default": "", "description": "hosts"}}}},
            "Sche": {"type": "object", "additionalProperties": false, "required": ["Sche"], "description": "days",
                     "properties": {"Sche": {"type": "string", "contentEncoding": "base64", "minLength": 28,
                         "maxLength": 28, "pattern": "^[A-Za-z0-9+/]{24}[A-Za-z0-9+/][A-Za-z0-9+/][AEIMQUYcgkosw048]=$",
                         "description": "days; 1 day schedules packed in 20 bytes (20 a segment), as Base64"}}}},
        "required": ["Rates", "Hosts", "Sche"]})",
                   Form(schema));
    const Json::Value doc = Parse(R"({"Rates": [{"rate": 1}, {"rate": 9}], "Hosts": [null, {"ip": "10.0.0.1"}, null],
        "Sche": {"Sche": "AAAAAAAAAAAAAAAAAAAAAAAAAAA="}})");
    EXPECT_EQ("", SchemaValidator::Validate(doc, schema));

    zeb::schema::Optional(schema, "Hosts");
    zeb::schema::Optional(schema, "Nothing");
    EXPECT_JSON_EQ(R"(["Rates", "Sche"])", schema["required"]);
    zeb::schema::Optional(schema, "Rates");
    zeb::schema::Optional(schema, "Sche");
    EXPECT_FALSE(schema.isMember("required"));

    // A record's own rules: null elements, and a mask written into the
    // owner's object.
    zeb::schema::AllowNull(schema["properties"]["Rates"]["items"]);
    zeb::schema::Embed(schema, zeb::schema::Nested<JXMASK>());
    const Json::Value rules = Parse(R"({"Rates": [null, {"rate": 2}], "Hosts": [null, null, null],
        "Sche": {"Sche": "AAAAAAAAAAAAAAAAAAAAAAAAAAA="}, "num": 1, "mask": [5]})");
    EXPECT_EQ("", SchemaValidator::Validate(rules, schema));
    EXPECT_JSON_EQ(R"(["num"])", schema["required"]);
}

}  // namespace

namespace {

// Every node of a schema that an editor draws (the root, each member and
// each array element; not the "$schema" member, which names the schema)
// says which widget draws it, and every member and root has a plain label.
const std::set<std::string> kWidgets = {"group", "list",  "flag", "choice", "number",   "wide", "text",
                                        "address", "uri", "mask", "numbers", "schedule", "time", "workdays"};

void ExpectDrawable(const Json::Value& s, const std::string& path, bool titled) {
    ASSERT_TRUE(s.isObject()) << path;
    EXPECT_EQ(1u, kWidgets.count(s["x-zeb-widget"].asString())) << path << ": " << s["x-zeb-widget"];
    const std::string widget = s["x-zeb-widget"].asString();
    EXPECT_TRUE(!titled || !s["title"].asString().empty()) << path;
    EXPECT_TRUE(widget != "choice" || (s["x-zeb-choices"].isArray() && !s["x-zeb-choices"].empty())) << path;
    EXPECT_TRUE((widget != "address" && widget != "uri") || s["x-zeb-format"].isString()) << path;
    EXPECT_TRUE(widget != "flag" || (s["minimum"].asLargestInt() == 0 && s["maximum"].asLargestInt() == 1)) << path;
    EXPECT_TRUE(!s.isMember("x-zeb-secret") || s["writeOnly"].asBool()) << path;
    for (const std::string& k : s["properties"].getMemberNames())
        if (k != "$schema") ExpectDrawable(s["properties"][k], path + "." + k, true);
    if (s["items"].isObject()) ExpectDrawable(s["items"], path + "[]", false);
    for (Json::ArrayIndex i = 0; i < s["prefixItems"].size(); ++i)
        ExpectDrawable(s["prefixItems"][i], path + "[" + std::to_string(i) + "]", false);
}

TEST(CatalogSchema, EveryNodeNamesItsWidgetAndEveryRootItsPlace) {
    const std::set<std::string> tasks = {"network", "recording", "events", "storage", "system", "ports"};
    for (const IZEBCatalogEntry& entry : IZEBCatalog::All()) {
        SCOPED_TRACE(entry.Name());
        Json::Value written, input;
        ASSERT_TRUE(entry.Schema(written));
        ASSERT_TRUE(entry.InputSchema(input));
        for (const Json::Value* s : {&written, &input}) {
            ExpectDrawable(*s, entry.Name(), true);
            EXPECT_EQ(entry.PerChannel(), (*s)["x-zeb-per-channel"].asBool());
            EXPECT_EQ(entry.Task() != nullptr, s->isMember("x-zeb-task"));
            EXPECT_TRUE(entry.Task() == nullptr || tasks.count((*s)["x-zeb-task"].asString()) == 1);
        }
    }
    EXPECT_TRUE(IZEBCatalog::Find("ZEBEVT_MOTION")->PerChannel());
    EXPECT_FALSE(IZEBCatalog::Find("ZEBCFG_NETWORK")->PerChannel());
}

}  // namespace

// A record whose field list uses every annotation: what each step's About
// says reaches its schema node, and nothing else does.
struct AnnotatedSample {
    u8 mode;
    u8 level;
    u8 on;
    u16 rate;
    char* host;
    char* port;
    char* key;
    char* note;
    JXMASK area;
};

namespace zeb {

constexpr Choice kModes[] = {{0, "Off"}, {1, "Low"}, {2, "High"}};
constexpr Choice kLevels[] = {{1, "One"}, {3, "Three"}};

template <>
struct Record<AnnotatedSample> {
    template <class V>
    static void Fields(V& v) {
        v.num ("Mode",  &AnnotatedSample::mode,  0, 2, 0, Label("Mode", "mode").Choices(kModes));
        v.num ("Level", &AnnotatedSample::level, 0, 5, 1, Label("Level", "level").Choices(kLevels));
        v.num ("On",    &AnnotatedSample::on,    0, 1, 0, "1 when it is on, else 0");
        v.num ("Rate",  &AnnotatedSample::rate,  1, 60, 25, Label("Frame rate", "frames a second").Unit("fps"));
        v.text("Host",  &AnnotatedSample::host,  "", Label("Server", "host").Format(Fmt::Hostname));
        v.text("Port",  &AnnotatedSample::port,  "", Label("Port", "port as text").Format(Fmt::Port));
        v.text("Key",   &AnnotatedSample::key,   "", Label("Key", "the key").Secret());
        v.text("Note",  &AnnotatedSample::note,  "", "note (free text)");
        v.object("Area", &AnnotatedSample::area, Label("Area", "area").Grid(2, 16));
    }
};

}  // namespace zeb

namespace {

TEST(CatalogSchema, EachAnnotationReachesItsNode) {
    const Json::Value p = zeb::schema::Nested<AnnotatedSample>()["properties"];
    EXPECT_JSON_EQ(R"({"type": "integer", "minimum": 0, "maximum": 2, "default": 0, "description": "mode",
        "title": "Mode", "x-zeb-widget": "choice",
        "x-zeb-choices": [{"value": 0, "title": "Off"}, {"value": 1, "title": "Low"}, {"value": 2, "title": "High"}],
        "oneOf": [{"const": 0, "title": "Off"}, {"const": 1, "title": "Low"}, {"const": 2, "title": "High"}]})",
                   p["Mode"]);
    // Names for part of the range: no oneOf, which would refuse the others.
    EXPECT_EQ("choice", p["Level"]["x-zeb-widget"].asString());
    EXPECT_EQ(2u, p["Level"]["x-zeb-choices"].size());
    EXPECT_FALSE(p["Level"].isMember("oneOf"));
    EXPECT_EQ("flag", p["On"]["x-zeb-widget"].asString());
    EXPECT_EQ("1 when it is on", p["On"]["title"].asString());  // from the help text
    EXPECT_EQ("fps", p["Rate"]["x-zeb-unit"].asString());
    EXPECT_EQ("number", p["Rate"]["x-zeb-widget"].asString());
    EXPECT_JSON_EQ(R"({"type": "string", "default": "", "description": "host", "title": "Server",
        "x-zeb-widget": "address", "x-zeb-format": "hostname", "format": "hostname"})", p["Host"]);
    EXPECT_EQ("port", p["Port"]["x-zeb-format"].asString());
    EXPECT_FALSE(p["Port"].isMember("format"));  // no standard format of that name
    EXPECT_EQ("text", p["Port"]["x-zeb-widget"].asString());
    EXPECT_TRUE(p["Key"]["writeOnly"].asBool() && p["Key"]["x-zeb-secret"].asBool());
    EXPECT_EQ("Note", p["Note"]["title"].asString());
    EXPECT_FALSE(p["Note"].isMember("x-zeb-secret") || p["Note"].isMember("writeOnly"));
    EXPECT_EQ("mask", p["Area"]["x-zeb-widget"].asString());
    EXPECT_JSON_EQ(R"({"rows": 2, "cols": 16})", p["Area"]["x-zeb-grid"]);
    EXPECT_EQ("Area", p["Area"]["title"].asString());
}

// The records say what the editor needs: a few of the labels, formats,
// secrets and the motion grid as the catalogue gives them.
TEST(CatalogSchema, RecordsCarryTheirLabelsFormatsAndSecrets) {
    const Json::Value net = SchemaOf("ZEBCFG_NETWORK")["properties"];
    EXPECT_EQ("DHCP on the bond", net["BondDhcp"]["title"].asString());
    EXPECT_EQ("flag", net["BondDhcp"]["x-zeb-widget"].asString());
    EXPECT_EQ("Secondary DNS server", net["SencondartDNS"]["title"].asString());
    EXPECT_EQ("ipv4", net["BondIPv4"]["x-zeb-format"].asString());
    EXPECT_EQ("mac", net["EthList"]["items"]["properties"]["MAC"]["x-zeb-format"].asString());
    EXPECT_EQ("list", net["EthList"]["x-zeb-widget"].asString());
    EXPECT_EQ("group", net["EthList"]["items"]["x-zeb-widget"].asString());
    EXPECT_TRUE(SchemaOf("ZEBCFG_WIFI")["properties"]["Password"]["x-zeb-secret"].asBool());
    EXPECT_TRUE(SchemaOf("ZEBCFG_SNMP12")["properties"]["ReadComm"]["writeOnly"].asBool());
    EXPECT_EQ("uri", SchemaOf("ZEBCFG_URI")["properties"]["uri"]["x-zeb-widget"].asString());
    const Json::Value area = SchemaOf("ZEBEVT_MOTION")["properties"]["Area"];
    EXPECT_EQ(ZEBEVT_MOTION_AREA_BITS,
              area["x-zeb-grid"]["rows"].asInt() * area["x-zeb-grid"]["cols"].asInt());
    EXPECT_EQ("mask", SchemaOf("ZEBCFG_HDDGROUP")["properties"]["mask"]["x-zeb-widget"].asString());
    EXPECT_EQ("time", SchemaOf("JXTIME_HMS")["x-zeb-widget"].asString());
    EXPECT_EQ("workdays", SchemaOf("ZEBWORK_DAY")["x-zeb-widget"].asString());
    EXPECT_EQ("schedule", SchemaOf("ZEBEVT_MOTION")["properties"]["Sche"]["properties"]["Sche"]["x-zeb-widget"].asString());
    EXPECT_EQ("ports", SchemaOf("ZEBCFG_NETPORT")["x-zeb-task"].asString());
    EXPECT_EQ("Service ports", SchemaOf("ZEBCFG_NETPORT")["title"].asString());
}

}  // namespace
