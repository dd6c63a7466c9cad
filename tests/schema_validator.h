// A small JSON Schema (draft 2020-12) validator for the keywords that the
// record schemas use. A keyword it does not know is reported as a fault, so
// a schema cannot grow beyond what is checked here without this growing too.
#ifndef ZEB_TESTS_SCHEMA_VALIDATOR_H
#define ZEB_TESTS_SCHEMA_VALIDATOR_H

#include <json/value.h>

#include <regex>
#include <set>
#include <string>

#include "support.h"

namespace zebtest {

class SchemaValidator {
 public:
    // The faults of `value` against `schema`, one a line with its path;
    // empty when the value is valid.
    static std::string Validate(const Json::Value& value, const Json::Value& schema) {
        SchemaValidator v;
        v.Check(value, schema, "$");
        return v.faults_;
    }

 private:
    void Fault(const std::string& path, const std::string& what) { faults_ += path + ": " + what + "\n"; }

    static bool HasType(const Json::Value& v, const std::string& type) {
        if (type == "object") return v.isObject();
        if (type == "array") return v.isArray();
        if (type == "string") return v.isString();
        if (type == "null") return v.isNull();
        if (type == "boolean") return v.isBool();
        if (type == "integer") return v.isIntegral();
        if (type == "number") return v.isNumeric();
        return false;
    }

    static std::size_t CodePoints(const std::string& s) {
        std::size_t n = 0;
        for (unsigned char c : s) n += (c & 0xC0) != 0x80;
        return n;
    }

    static bool IsBase64(const std::string& s) {
        if (s.size() % 4 != 0) return false;
        const std::size_t pad = s.find('=');
        for (std::size_t i = 0; i < s.size(); ++i) {
            const char c = s[i];
            const bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
            if (i >= pad ? c != '=' : !(alnum || c == '+' || c == '/')) return false;
        }
        return pad == std::string::npos || s.size() - pad <= 2;
    }

    void Check(const Json::Value& v, const Json::Value& s, const std::string& path) {
        if (s.isBool()) {
            if (!s.asBool()) Fault(path, "no value is allowed here");
            return;
        }
        if (!s.isObject()) {
            Fault(path, "the schema is neither an object nor a boolean");
            return;
        }
        static const std::set<std::string> known = {
            "$schema",  "title",       "description",          "default",  "contentEncoding", "type",
            "properties", "required",  "additionalProperties", "items",    "prefixItems",     "minItems",
            "maxItems", "minimum",     "maximum",              "minLength", "maxLength",      "pattern",
            "$id"};
        for (const std::string& k : s.getMemberNames())
            if (known.count(k) == 0) Fault(path, "the validator does not know the keyword \"" + k + "\"");

        if (s.isMember("type")) {
            const Json::Value& t = s["type"];
            bool match = false;
            if (t.isString()) match = HasType(v, t.asString());
            for (const Json::Value& one : t.isArray() ? t : Json::Value(Json::arrayValue))
                match = match || (one.isString() && HasType(v, one.asString()));
            if (!match) {
                Fault(path, "not of type " + Compact(t));
                return;
            }
        }
        if (v.isObject()) CheckObject(v, s, path);
        if (v.isArray()) CheckArray(v, s, path);
        if (v.isNumeric()) {
            if (s.isMember("minimum") && v.asDouble() < s["minimum"].asDouble()) Fault(path, "below the minimum");
            if (s.isMember("maximum") && v.asDouble() > s["maximum"].asDouble()) Fault(path, "above the maximum");
        }
        if (v.isString()) {
            const std::size_t n = CodePoints(v.asString());
            if (s.isMember("minLength") && n < s["minLength"].asUInt64()) Fault(path, "shorter than minLength");
            if (s.isMember("maxLength") && n > s["maxLength"].asUInt64()) Fault(path, "longer than maxLength");
            if (s.isMember("contentEncoding") && s["contentEncoding"] == "base64" && !IsBase64(v.asString()))
                Fault(path, "not Base64");
            // ECMA-262 patterns, unanchored as JSON Schema has them.
            if (s.isMember("pattern") &&
                !std::regex_search(v.asString(), std::regex(s["pattern"].asString(), std::regex::ECMAScript)))
                Fault(path, "does not match the pattern");
        }
    }

    void CheckObject(const Json::Value& v, const Json::Value& s, const std::string& path) {
        const Json::Value& props = s.isMember("properties") ? s["properties"] : Json::Value::nullSingleton();
        for (const std::string& k : v.getMemberNames()) {
            if (props.isObject() && props.isMember(k))
                Check(v[k], props[k], path + "." + k);
            else if (s.isMember("additionalProperties"))
                Check(v[k], s["additionalProperties"], path + "." + k);
        }
        if (s.isMember("required"))
            for (const Json::Value& k : s["required"])
                if (!v.isMember(k.asString())) Fault(path, "lacks the required member \"" + k.asString() + "\"");
    }

    void CheckArray(const Json::Value& v, const Json::Value& s, const std::string& path) {
        const Json::Value& prefix = s.isMember("prefixItems") ? s["prefixItems"] : Json::Value::nullSingleton();
        for (Json::ArrayIndex i = 0; i < v.size(); ++i) {
            const std::string at = path + "[" + std::to_string(i) + "]";
            if (prefix.isArray() && i < prefix.size())
                Check(v[i], prefix[i], at);
            else if (s.isMember("items"))
                Check(v[i], s["items"], at);
        }
        if (s.isMember("minItems") && v.size() < s["minItems"].asUInt64()) Fault(path, "fewer items than minItems");
        if (s.isMember("maxItems") && v.size() > s["maxItems"].asUInt64()) Fault(path, "more items than maxItems");
    }

    std::string faults_;
};

}  // namespace zebtest

#endif  // ZEB_TESTS_SCHEMA_VALIDATOR_H
