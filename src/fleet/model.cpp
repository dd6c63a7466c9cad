// SPDX-License-Identifier: MIT
#include "model.h"

#include <json/json.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>

namespace zebfleet {

// Turns a profile into values for etcd and back, and merges several profiles into one. Split
// checks the profile, hashes it together with its permission, and emits one value a table plus a
// manifest; Join follows the manifest to put the tables back in their first order. MakeEffective
// merges tables by type and ID, then hashes the result in the same shape as Split does. Every hash
// is taken over Canonical's text, so it depends on that exact output.
bool ValidName(const std::string& name) {
    if (name.empty() || name.size() > 128 || name[0] == '.') return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
              c == '.'))
            return false;
    return true;
}

// jsoncpp keeps an object's members sorted, which gives the key order; arrays keep their own
// order. Changing a writer setting here would change the hashes, and with them the keys of blobs.
std::string Canonical(const Json::Value& v) {
    Json::StreamWriterBuilder b;
    b["indentation"] = "";
    b["emitUTF8"] = true;
    return Json::writeString(b, v);
}

// Strict mode refuses comments, duplicate members, trailing text and a root that is neither object
// nor array. The parser's own message is dropped, so callers word their errors themselves.
bool ParseJson(const std::string& text, Json::Value& out) {
    Json::CharReaderBuilder b;
    Json::CharReaderBuilder::strictMode(&b.settings_);
    std::unique_ptr<Json::CharReader> r(b.newCharReader());
    std::string errors;
    return r->parse(text.data(), text.data() + text.size(), &out, &errors);
}

std::string Hash(const Json::Value& v) {
    const std::string text = Canonical(v);
    std::uint64_t h = 1469598103934665603ull;
    // Unsigned, so that a byte of 0x80 or more does not sign-extend into the high bits of `h`.
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char buf[24];
    std::snprintf(buf, sizeof buf, "r%016llx", static_cast<unsigned long long>(h));
    return buf;
}

namespace {

// The isObject tests come first because jsoncpp looks up members by name only in an object or
// null. On a const value a missing member reads as null and so fails its type test.
bool IsProfile(const Json::Value& p, std::string& error) {
    if (!p.isObject() || !p["format"].isString() || p["format"].asString() != "zebconfig-profile" ||
        !p["version"].isInt() || p["version"].asInt() != 1 || !p["tables"].isArray()) {
        error = "not a profile (want {\"format\": \"zebconfig-profile\", \"version\": 1, \"tables\": [...]})";
        return false;
    }
    for (Json::ArrayIndex i = 0; i < p["tables"].size(); ++i) {
        const Json::Value& t = p["tables"][i];
        if (!t.isObject() || !t["type"].isString() || !t["id"].isInt() || t["id"].asInt() < 0 || !t["rows"].isArray() ||
            !ValidName(t["type"].asString())) {
            error = "table " + std::to_string(i) + " of the profile has no type, id and rows";
            return false;
        }
    }
    return true;
}

std::string TableKey(const Json::Value& t) { return t["type"].asString() + "/" + std::to_string(t["id"].asInt()); }

}  // namespace

bool Split(const Json::Value& profile, bool allowChanges, const Keys& keys, std::string& hash,
           std::vector<std::pair<std::string, std::string>>& values, std::string& error) {
    if (!IsProfile(profile, error)) return false;
    Json::Value manifest(Json::objectValue);
    manifest["tables"] = Json::Value(Json::arrayValue);
    manifest["allowChanges"] = allowChanges;
    // The hash names the content and its permission.
    Json::Value whole(Json::objectValue);
    whole["profile"] = profile;
    whole["allowChanges"] = allowChanges;
    // Needed before the loop, since each table's key contains it.
    hash = Hash(whole);
    values.clear();
    std::map<std::string, bool> seen;
    for (const Json::Value& t : profile["tables"]) {
        const std::string key = TableKey(t);
        // The first lookup inserts false, so only a second table of the same type and ID, which
        // would need the same key, is refused.
        if (seen[key]) {
            error = "table " + key + " appears twice in the profile";
            return false;
        }
        seen[key] = true;
        const std::string text = Canonical(t);
        if (text.size() > kMaxValueBytes) {
            error = "table " + key + " is " + std::to_string(text.size()) + " bytes; etcd takes values of at most " +
                    std::to_string(kMaxValueBytes) + " bytes here (its requests at most 1.5 MiB), and a table is " +
                    "not split: make its profile hold fewer rows";
            return false;
        }
        Json::Value entry(Json::arrayValue);
        entry.append(t["type"]);
        entry.append(t["id"]);
        manifest["tables"].append(entry);
        values.emplace_back(keys.BlobTables(hash) + key, text);
    }
    // The manifest goes last, after the tables it lists; ReadBlob reports a blob without one as
    // absent.
    values.emplace_back(keys.Blob(hash), Canonical(manifest));
    return true;
}

bool Join(const std::string& manifestText, const std::vector<std::pair<std::string, std::string>>& tables,
          Json::Value& profile, bool& allowChanges, std::string& error) {
    Json::Value manifest;
    if (!ParseJson(manifestText, manifest) || !manifest["tables"].isArray()) {
        error = "a profile's manifest is not readable";
        return false;
    }
    // A missing member is null and reads as false, so changes are then not allowed.
    allowChanges = manifest["allowChanges"].asBool();
    std::map<std::string, const std::string*> byKey;
    for (const auto& kv : tables) {
        // Cuts at the second slash from the end: `/zebconfig/blobs/r1/NET/0` gives `NET/0`, the
        // form TableKey made. This relies on IsProfile keeping slashes out of types.
        const std::size_t cut = kv.first.rfind('/', kv.first.rfind('/') - 1);
        byKey[kv.first.substr(cut + 1)] = &kv.second;
    }
    profile = Json::Value(Json::objectValue);
    profile["format"] = "zebconfig-profile";
    profile["version"] = 1;
    profile["tables"] = Json::Value(Json::arrayValue);
    for (const Json::Value& e : manifest["tables"]) {
        const std::string key = e[0].asString() + "/" + std::to_string(e[1].asInt());
        auto it = byKey.find(key);
        Json::Value t;
        if (it == byKey.end() || !ParseJson(*it->second, t)) {
            error = "table " + key + " of a profile is missing";
            return false;
        }
        profile["tables"].append(t);
    }
    return true;
}

bool MakeEffective(const std::vector<std::pair<Json::Value, bool>>& profiles, Effective& out, std::string& error) {
    // Sorted by type, then by ID as a number, so 2 comes before 10; the order of `profiles` only
    // decides which table wins.
    std::map<std::pair<std::string, int>, Json::Value> tables;
    out.allowChanges = true;
    for (const auto& p : profiles) {
        if (!IsProfile(p.first, error)) return false;
        out.allowChanges = out.allowChanges && p.second;
        for (const Json::Value& t : p.first["tables"]) tables[{t["type"].asString(), t["id"].asInt()}] = t;
    }
    out.profile = Json::Value(Json::objectValue);
    out.profile["format"] = "zebconfig-profile";
    out.profile["version"] = 1;
    out.profile["tables"] = Json::Value(Json::arrayValue);
    for (auto& kv : tables) out.profile["tables"].append(kv.second);
    Json::Value whole(Json::objectValue);
    whole["profile"] = out.profile;
    whole["allowChanges"] = out.allowChanges;
    out.revision = Hash(whole);
    return true;
}

}  // namespace zebfleet
