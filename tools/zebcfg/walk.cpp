#include "walk.h"

#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

namespace zebcfg {

namespace {

const char* const kHidden = "(hidden)";

// ------------------------------------------------------------------ safe access

const Json::Value& Member(const Json::Value& v, const std::string& key) {
    if (!v.isObject()) return Json::Value::nullSingleton();
    const Json::Value* found = v.find(key.data(), key.data() + key.size());
    return found != nullptr ? *found : Json::Value::nullSingleton();
}

bool Has(const Json::Value& v, const std::string& key) {
    return v.isObject() && v.find(key.data(), key.data() + key.size()) != nullptr;
}

// The schema of element i: its own in "prefixItems", else "items".
const Json::Value& ItemSchema(const Json::Value& schema, Json::ArrayIndex i) {
    const Json::Value& prefix = Member(schema, "prefixItems");
    if (prefix.isArray() && i < prefix.size()) return prefix[i];
    return Member(schema, "items");
}

// ------------------------------------------------------------------ paths

bool PlainName(const std::string& key) {
    if (key.empty() || (key[0] >= '0' && key[0] <= '9')) return false;
    return std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

std::string Compact(const Json::Value& v) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["precision"] = 15;
    builder["emitUTF8"] = true;
    return Json::writeString(builder, v);
}

std::string MemberPath(const std::string& path, const std::string& key) {
    if (!PlainName(key)) return path + "[" + Compact(Json::Value(key)) + "]";
    return path.empty() ? key : path + "." + key;
}

std::string ElementPath(const std::string& path, Json::ArrayIndex i) {
    return path + "[" + std::to_string(i) + "]";
}

// ------------------------------------------------------------------ showing values

// "scheme://user:password@host..." with the password hidden.
std::string HideUrlPassword(const std::string& s) {
    std::string out = s;
    std::size_t from = 0;
    while ((from = out.find("://", from)) != std::string::npos) {
        const std::size_t start = from + 3;
        const std::size_t end = std::min(out.find_first_of("/?#", start), out.size());
        const std::size_t at = out.rfind('@', end);
        if (at != std::string::npos && at >= start) {
            const std::size_t colon = out.find(':', start);
            if (colon != std::string::npos && colon < at) out.replace(colon + 1, at - colon - 1, kHidden);
        }
        from = start;
    }
    return out;
}

// A copy whose secret members and URL passwords are hidden.
Json::Value Masked(const Json::Value& v) {
    if (v.isString()) return Json::Value(HideUrlPassword(v.asString()));
    if (v.isArray()) {
        Json::Value out(Json::arrayValue);
        for (const Json::Value& e : v) out.append(Masked(e));
        return out;
    }
    if (v.isObject()) {
        Json::Value out(Json::objectValue);
        for (const std::string& key : v.getMemberNames())
            out[key] = IsSecretKey(key) ? Json::Value(kHidden) : Masked(Member(v, key));
        return out;
    }
    return v;
}

// The longest prefix of at most n bytes that ends on a whole character.
std::string Prefix(const std::string& text, std::size_t n) {
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return text.substr(0, n);
}

std::string Show(const Json::Value& v, bool secret) {
    if (secret) return kHidden;
    if (v.isString()) {
        const std::string s = HideUrlPassword(v.asString());
        if (s.size() <= 48) return Compact(Json::Value(s));
        std::string quoted = Compact(Json::Value(Prefix(s, 40)));
        quoted.insert(quoted.size() - 1, "...");
        return quoted + " (" + std::to_string(s.size()) + " bytes)";
    }
    if (v.isArray() || v.isObject()) {
        const std::string text = Compact(Masked(v));
        return text.size() <= 60 ? text : Prefix(text, 56) + "...";
    }
    return Compact(v);
}

const char* Kind(const Json::Value& v) {
    switch (v.type()) {
        case Json::nullValue: return "null";
        case Json::booleanValue: return "boolean";
        case Json::stringValue: return "string";
        case Json::arrayValue: return "array";
        case Json::objectValue: return "object";
        default: return "number";
    }
}

// "string \"PAL\"", "number 5", "null".
std::string Describe(const Json::Value& v, bool secret) {
    if (v.isNull()) return "null";
    return std::string(Kind(v)) + " " + Show(v, secret);
}

// Whether the schema's "type" admits the kind of `v` (an integer is a number).
bool TypeAdmits(const Json::Value& schema, const Json::Value& v) {
    const Json::Value& type = Member(schema, "type");
    const std::string kind = Kind(v);
    auto admits = [&](const Json::Value& t) {
        return t.isString() && (t.asString() == kind || (kind == "number" && t.asString() == "integer"));
    };
    if (type.isArray()) return std::any_of(type.begin(), type.end(), admits);
    return admits(type);
}

bool SameValue(const Json::Value& a, const Json::Value& b) {
    if (a.isNumeric() && b.isNumeric()) {
        if (a.isInt64() && b.isInt64()) return a.asInt64() == b.asInt64();
        if (a.isUInt64() && b.isUInt64()) return a.asUInt64() == b.asUInt64();
        if (a.isIntegral() != b.isIntegral()) return false;
        return a.asDouble() == b.asDouble();
    }
    return a == b;
}

// ------------------------------------------------------------------ check

class Checker {
 public:
    std::vector<std::string> lines;

    void Value(const std::string& path, const Json::Value& in, const Json::Value& out, const Json::Value& schema,
               bool secret) {
        // A nested record that wrote nothing leaves null where an object was read.
        if (in.isObject() && (out.isObject() || out.isNull())) return Object(path, in, out, schema, secret);
        if (in.isArray() && out.isArray()) return Array(path, in, out, schema, secret);
        if (SameValue(in, out)) return;
        if (in.isNull()) return Add(path, "null (taken as missing), stored as " + Show(out, secret));
        if (std::string(Kind(in)) != Kind(out))
            return Add(path, "wrong type (" + Describe(in, secret) + "), stored as " + Show(out, secret));
        if (in.isNumeric() && std::floor(in.asDouble()) != in.asDouble() && Member(schema, "type") == "integer")
            return Add(path, Show(in, secret) + " is not a whole number, stored as " + Show(out, secret));
        if (in.isNumeric() && Has(schema, "minimum") && Has(schema, "maximum")) {
            const Json::Value& min = Member(schema, "minimum");
            const Json::Value& max = Member(schema, "maximum");
            if (in.asDouble() < min.asDouble() || in.asDouble() > max.asDouble())
                return Add(path, Show(in, secret) + " is outside " + Compact(min) + ".." + Compact(max) +
                                     ", stored as " + Show(out, secret));
        }
        Add(path, Show(in, secret) + " stored as " + Show(out, secret));
    }

 private:
    void Add(const std::string& path, const std::string& what) { lines.push_back(path + ": " + what); }

    void Object(const std::string& path, const Json::Value& in, const Json::Value& out, const Json::Value& schema,
                bool secret) {
        const Json::Value& properties = Member(schema, "properties");
        for (const std::string& key : in.getMemberNames()) {
            const std::string at = MemberPath(path, key);
            const bool hidden = secret || IsSecretKey(key);
            const Json::Value& value = Member(in, key);
            if (Has(out, key)) {
                Value(at, value, Member(out, key), Member(properties, key), hidden);
            } else if (!Has(properties, key)) {
                Add(at, "unknown member " + Show(value, hidden) + ", ignored");
            } else if (value.isString() && value.asString().empty()) {
                // An empty text is no text: nothing to store, nothing lost.
            } else if (value.isNull()) {
                Add(at, "null (taken as missing), discarded");
            } else if (!TypeAdmits(Member(properties, key), value)) {
                Add(at, "wrong type (" + Describe(value, hidden) + "), discarded");
            } else {
                Add(at, Show(value, hidden) + " discarded");
            }
        }
    }

    void Array(const std::string& path, const Json::Value& in, const Json::Value& out, const Json::Value& schema,
               bool secret) {
        for (Json::ArrayIndex i = 0; i < in.size(); ++i) {
            const std::string at = ElementPath(path, i);
            if (i < out.size())
                Value(at, in[i], out[i], ItemSchema(schema, i), secret);
            else
                Add(at, "element " + Show(in[i], secret) + " beyond the " + std::to_string(out.size()) +
                            " that are kept, ignored");
        }
    }
};

// ------------------------------------------------------------------ diff

class Differ {
 public:
    std::vector<std::string> lines;

    void Value(const std::string& path, const Json::Value& a, const Json::Value& b, bool secret) {
        if (a.isObject() && b.isObject()) {
            std::set<std::string> keys;
            for (const std::string& k : a.getMemberNames()) keys.insert(k);
            for (const std::string& k : b.getMemberNames()) keys.insert(k);
            for (const std::string& k : keys) {
                const std::string at = MemberPath(path, k);
                const bool hidden = secret || IsSecretKey(k);
                if (!Has(a, k))
                    Add(at, "(none) -> " + Show(Member(b, k), hidden));
                else if (!Has(b, k))
                    Add(at, Show(Member(a, k), hidden) + " -> (none)");
                else
                    Value(at, Member(a, k), Member(b, k), hidden);
            }
            return;
        }
        if (a.isArray() && b.isArray()) {
            const Json::ArrayIndex n = std::max(a.size(), b.size());
            for (Json::ArrayIndex i = 0; i < n; ++i) {
                const std::string at = ElementPath(path, i);
                if (i >= a.size())
                    Add(at, "(none) -> " + Show(b[i], secret));
                else if (i >= b.size())
                    Add(at, Show(a[i], secret) + " -> (none)");
                else
                    Value(at, a[i], b[i], secret);
            }
            return;
        }
        if (!SameValue(a, b)) Add(path, Show(a, secret) + " -> " + Show(b, secret));
    }

 private:
    void Add(const std::string& path, const std::string& what) {
        lines.push_back((path.empty() ? std::string("(root)") : path) + ": " + what);
    }
};

}  // namespace

bool IsSecretKey(const std::string& key) {
    std::string k(key);
    for (char& c : k)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    static const char* const parts[] = {"pass", "pswd", "pwd", "secret", "token", "key", "comm", "psk",
                                        "credential", "userinfo"};
    for (const char* part : parts)
        if (k.find(part) != std::string::npos) return true;
    return k == "readname" || k == "writename";
}

std::vector<std::string> Check(const Json::Value& input, const Json::Value& stored, const Json::Value& schema) {
    Checker checker;
    checker.Value("", input, stored, schema, false);
    return checker.lines;
}

std::vector<std::string> Diff(const Json::Value& a, const Json::Value& b) {
    Differ differ;
    differ.Value("", a, b, false);
    return differ.lines;
}

}  // namespace zebcfg
