// SPDX-License-Identifier: MIT
// A small JSON Schema (draft 2020-12) validator for the keywords that the
// record schemas use. A keyword it does not know is reported as a fault, so
// a schema cannot grow beyond what is checked here without this growing too.
#ifndef ZEB_TESTS_SCHEMA_VALIDATOR_H
#define ZEB_TESTS_SCHEMA_VALIDATOR_H

#include <json/value.h>

#include <set>
#include <string>

#include "support.h"

namespace zebtest {

// Walks a JSON value and its schema together and gathers the faults found as text. Validate starts
// a fresh instance at the root path "$"; Check then handles one pair of value and schema, and
// CheckObject and CheckArray call it again for members and elements with a longer path. The
// instance shares one fault string down that walk, so faults appear in the order they are met. The
// branches of anyOf and oneOf go through Validate instead, so that their faults stay apart from
// those of the outer walk.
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

    // An unknown type name yields false, so the value is faulted rather than let through.
    // JsonCpp's isIntegral also takes a real with no fraction, so 3.0 counts as an integer while
    // 3.5 does not.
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

    // Counts every byte that is not a UTF-8 continuation byte (binary 10xxxxxx), since minLength
    // and maxLength count characters, not bytes. An "é" is stored as C3 A9: C3 counts, A9 does
    // not, giving 1.
    static std::size_t CodePoints(const std::string& s) {
        std::size_t n = 0;
        for (unsigned char c : s) n += (c & 0xC0) != 0x80;
        return n;
    }

    static bool IsBase64(const std::string& s) {
        if (s.size() % 4 != 0) return false;
        // Without padding, pad is npos, which no index reaches, so each character must then come
        // from the alphabet. From the first '=' on, only '=' may follow.
        const std::size_t pad = s.find('=');
        for (std::size_t i = 0; i < s.size(); ++i) {
            const char c = s[i];
            const bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
            if (i >= pad ? c != '=' : !(alnum || c == '+' || c == '/')) return false;
        }
        // At most two padding characters: "ab==" has 4 - 2 = 2 and passes, "a===" has 3 and fails.
        // The empty string passes.
        return pad == std::string::npos || s.size() - pad <= 2;
    }

    // The patterns the schemas use: anchored at both ends, a sequence of
    // literal characters and bracket classes (with ranges), each optionally
    // repeated {n} times. 1 on a match, 0 on none, -1 for any other pattern.
    static int MatchesPattern(const std::string& text, const std::string& pattern) {
        if (pattern.size() < 2 || pattern.front() != '^' || pattern.back() != '$') return -1;
        std::size_t at = 0;  // position in text
        // Each turn reads one element, a literal or a class, into the set of characters it
        // accepts, then consumes text for it. The bound stops the loop before the closing '$'.
        for (std::size_t i = 1; i + 1 < pattern.size();) {
            std::string set;
            if (pattern[i] == '[') {
                const std::size_t close = pattern.find(']', i + 1);
                if (close == std::string::npos || close + 1 >= pattern.size()) return -1;
                for (std::size_t k = i + 1; k < close; ++k) {
                    // A '-' forms a range only with a character on both sides inside the class; as
                    // the last one it stands for itself. In "[a-c_]" the range adds a, b and c,
                    // the skip moves past its end, and '_' is then added alone.
                    if (k + 2 < close && pattern[k + 1] == '-') {
                        for (char c = pattern[k]; c <= pattern[k + 2]; ++c) set += c;
                        k += 2;
                    } else {
                        set += pattern[k];
                    }
                }
                i = close + 1;
            } else if (std::string("\\()|.*+?{}").find(pattern[i]) == std::string::npos) {
                set = pattern[i++];
            } else {
                return -1;
            }
            std::size_t times = 1;
            // Reading pattern[i] is in bounds even after the last element, because i then rests on
            // the '$'.
            if (pattern[i] == '{') {
                const std::size_t close = pattern.find('}', i);
                if (close == std::string::npos) return -1;
                times = std::stoul(pattern.substr(i + 1, close - i - 1));
                i = close + 1;
            }
            for (std::size_t n = 0; n < times; ++n, ++at)
                if (at >= text.size() || set.find(text[at]) == std::string::npos) return 0;
        }
        // Text left over is a mismatch, as the pattern is anchored: "^[0-9]{2}$" matches "42", but
        // with "423" at stops at 2 of 3 and the result is 0.
        return at == text.size() ? 1 : 0;
    }

    void Check(const Json::Value& v, const Json::Value& s, const std::string& path) {
        // A boolean schema accepts everything or nothing. This is how "additionalProperties":
        // false works: CheckObject passes the false here with the path of the extra member.
        if (s.isBool()) {
            if (!s.asBool()) Fault(path, "no value is allowed here");
            return;
        }
        if (!s.isObject()) {
            Fault(path, "the schema is neither an object nor a boolean");
            return;
        }
        // A name listed here is accepted without a fault, so a new keyword that asserts something
        // needs its check added along with its entry.
        static const std::set<std::string> known = {
            "$schema",  "title",       "description",          "default",  "contentEncoding", "type",
            "properties", "required",  "additionalProperties", "items",    "prefixItems",     "minItems",
            "maxItems", "minimum",     "maximum",              "minLength", "maxLength",      "pattern",
            "$id",      "oneOf",       "anyOf",                "const",
            // annotations, which assert nothing
            "writeOnly", "format", "x-zeb-widget", "x-zeb-unit", "x-zeb-choices", "x-zeb-format", "x-zeb-secret",
            "x-zeb-grid", "x-zeb-per-channel", "x-zeb-task"};
        for (const std::string& k : s.getMemberNames())
            if (known.count(k) == 0) Fault(path, "the validator does not know the keyword \"" + k + "\"");
        if (s.isMember("const") && !(v == s["const"])) Fault(path, "not the constant " + Compact(s["const"]));
        if (s.isMember("anyOf")) {
            bool any = false;
            // Only whether a branch is empty of faults matters; its text is dropped. Once one
            // branch fits, the rest are not tried, whereas oneOf below must try them all to notice
            // a second match.
            for (const Json::Value& one : s["anyOf"]) any = any || Validate(v, one).empty();
            if (!any) Fault(path, "valid against none of anyOf");
        }
        if (s.isMember("oneOf")) {
            int valid = 0;
            for (const Json::Value& one : s["oneOf"]) valid += Validate(v, one).empty() ? 1 : 0;
            if (valid != 1) Fault(path, "valid against " + std::to_string(valid) + " of oneOf, not one");
        }

        if (s.isMember("type")) {
            const Json::Value& t = s["type"];
            bool match = false;
            if (t.isString()) match = HasType(v, t.asString());
            // "type" may be one name or a list of them, of which one must fit. For a single name
            // the loop runs over an empty array.
            for (const Json::Value& one : t.isArray() ? t : Json::Value(Json::arrayValue))
                match = match || (one.isString() && HasType(v, one.asString()));
            if (!match) {
                Fault(path, "not of type " + Compact(t));
                // Stopping here keeps a value of the wrong type from collecting further faults
                // from the keywords below.
                return;
            }
        }
        // The keywords from here on bind only values of their own kind, as JSON Schema defines: a
        // "minimum" says nothing about a string.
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
            if (s.isMember("pattern")) {
                const int match = MatchesPattern(v.asString(), s["pattern"].asString());
                // A pattern that cannot be read gets a fault of its own, so it is never mistaken
                // for a match.
                if (match < 0) Fault(path, "the validator does not know the pattern " + s["pattern"].asString());
                if (match == 0) Fault(path, "does not match the pattern");
            }
        }
    }

    void CheckObject(const Json::Value& v, const Json::Value& s, const std::string& path) {
        const Json::Value& props = s.isMember("properties") ? s["properties"] : Json::Value::nullSingleton();
        for (const std::string& k : v.getMemberNames()) {
            // additionalProperties covers only the names that "properties" does not list; with
            // neither, a member goes unchecked.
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
            // The schemas of prefixItems apply by position and "items" takes the elements after
            // them. With two prefix schemas and three elements, $[0] and $[1] use the prefix and
            // $[2] uses "items".
            if (prefix.isArray() && i < prefix.size())
                Check(v[i], prefix[i], at);
            else if (s.isMember("items"))
                Check(v[i], s["items"], at);
        }
        if (s.isMember("minItems") && v.size() < s["minItems"].asUInt64()) Fault(path, "fewer items than minItems");
        if (s.isMember("maxItems") && v.size() > s["maxItems"].asUInt64()) Fault(path, "more items than maxItems");
    }

    // Being empty is the sole sign of a valid value, which Validate's callers, anyOf and oneOf
    // among them, rely on.
    std::string faults_;
};

}  // namespace zebtest

#endif  // ZEB_TESTS_SCHEMA_VALIDATOR_H
