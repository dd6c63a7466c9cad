// SPDX-License-Identifier: MIT
#include "path.h"

#include <json/json.h>

#include <algorithm>
#include <cctype>
#include <sstream>

namespace zebcfg {

namespace {

// At most nine digits, so std::stoul cannot overflow and the largest value, 999999999, still fits
// a 32-bit index.
bool Digits(const std::string& s) {
    return !s.empty() && s.size() <= 9 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Decides whether PathText may print a key bare. A '.' or '[' inside a bare name would end it in
// ParsePath, so such keys take the quoted form, as do empty keys and keys that start with a digit.
bool PlainName(const std::string& key) {
    if (key.empty() || (key[0] >= '0' && key[0] <= '9')) return false;
    return std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

std::string Quoted(const std::string& key) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, Json::Value(key));
}

// The caller has seen the leading '/', so scanning starts after it. An empty token is a valid
// empty key: "/" gives one step with key "", and "/a/" gives "a" and then "".
bool ParsePointer(const std::string& text, std::vector<PathStep>& steps, std::string& error) {
    std::size_t from = 1;
    while (true) {
        const std::size_t slash = std::min(text.find('/', from), text.size());
        std::string token;
        for (std::size_t i = from; i < slash; ++i) {
            if (text[i] != '~') {
                token += text[i];
            } else if (i + 1 < slash && (text[i + 1] == '0' || text[i + 1] == '1')) {
                // Decoding in a single pass turns "~01" into "~1"; replacing "~0" first and "~1"
                // afterwards would make it "/".
                token += text[++i] == '0' ? '~' : '/';
            } else {
                error = "'" + text + "': '~' must be followed by 0 or 1 in a JSON Pointer";
                return false;
            }
        }
        PathStep step;
        step.key = token;
        // "01" is a key, not an element (RFC 6901).
        step.mayBeIndex = Digits(token) && (token == "0" || token[0] != '0');
        if (step.mayBeIndex) step.index = static_cast<Json::ArrayIndex>(std::stoul(token));
        steps.push_back(step);
        if (slash == text.size()) return true;
        from = slash + 1;
    }
}

// Edit distance, for suggesting a key close to a mistyped one.
std::size_t Distance(const std::string& a, const std::string& b) {
    // One row is enough: row[j] is the distance from the first i characters of a to the first j of
    // b, and `diagonal` keeps the previous row's value that was just overwritten. Letter case
    // costs nothing, so "mode" and "Mode" are 0 apart.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                              std::tolower(static_cast<unsigned char>(b[j - 1]));
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::string Suggestion(const Json::Value& properties, const std::string& key) {
    std::string best;
    // Allows two edits, or a third of the key's length if that is more: a 12-letter key starts at
    // 5 and so accepts up to 4. Of equally near names the first one stays.
    std::size_t bestDistance = std::max<std::size_t>(2, key.size() / 3) + 1;
    for (const std::string& candidate : properties.getMemberNames()) {
        const std::size_t d = Distance(key, candidate);
        if (d < bestDistance) {
            best = candidate;
            bestDistance = d;
        }
    }
    return best.empty() ? "" : " (did you mean '" + best + "'?)";
}

}  // namespace

// A missing key or a non-object gives the shared null value, so lookups can be chained without
// checks. Otherwise the reference points into v.
const Json::Value& SchemaMember(const Json::Value& v, const std::string& key) {
    if (!v.isObject()) return Json::Value::nullSingleton();
    const Json::Value* found = v.find(key.data(), key.data() + key.size());
    return found != nullptr ? *found : Json::Value::nullSingleton();
}

std::string SchemaKind(const Json::Value& schema) {
    const Json::Value& type = SchemaMember(schema, "type");
    if (type.isString()) return type.asString();
    if (type.isArray() && !type.empty() && type[0].isString()) return type[0].asString();
    return "";
}

bool ParsePath(const std::string& text, std::vector<PathStep>& steps, std::string& error) {
    steps.clear();
    if (text.empty() || text == ".") return true;
    if (text[0] == '/') return ParsePointer(text, steps, error);
    std::size_t i = 0;
    // Captures i by reference, so the message tells how far parsing got, counted from 1: "a..b"
    // fails at character 3.
    const auto bad = [&](const std::string& why) {
        error = "bad path '" + text + "' at character " + std::to_string(i + 1) + ": " + why;
        return false;
    };
    while (i < text.size()) {
        PathStep step;
        if (text[i] == '[') {
            const std::size_t close = text.find(']', i);
            if (i + 1 < text.size() && text[i + 1] == '"') {
                // A quoted key: a JSON string, as zebcfg prints keys that are not plain names.
                std::size_t end = i + 2;
                while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
                if (end + 1 >= text.size() || text[end + 1] != ']') return bad("a quoted key ends with \"]");
                Json::Value key;
                Json::CharReaderBuilder builder;
                std::string errors;
                // Includes both quotes, so the parser gets a whole JSON string: in ["a.b"] i is 0
                // and end is 5, which takes the five characters from position 1.
                const std::string quoted = text.substr(i + 1, end - i);
                std::istringstream in(quoted);
                if (!Json::parseFromStream(builder, in, &key, &errors) || !key.isString())
                    return bad("not a JSON string");
                step.key = key.asString();
                i = end + 2;
            } else {
                if (close == std::string::npos) return bad("'[' without ']'");
                step.key = text.substr(i + 1, close - i - 1);
                if (!Digits(step.key)) return bad("an index is a whole number");
                step.isIndex = true;
                // Leading zeros are accepted here, unlike in a pointer: "[01]" is element 1, and
                // PathText prints it as "[1]".
                step.index = static_cast<Json::ArrayIndex>(std::stoul(step.key));
                i = close + 1;
            }
        } else {
            if (text[i] == '.') {
                if (steps.empty()) return bad("a path does not begin with '.'");
                ++i;
            } else if (!steps.empty()) {
                return bad("expected '.' or '['");
            }
            const std::size_t end = std::min(text.find_first_of(".[", i), text.size());
            if (end == i) return bad("a member name is missing");
            step.key = text.substr(i, end - i);
            i = end;
        }
        steps.push_back(step);
    }
    return true;
}

bool ResolvePath(const Json::Value& schema, const std::vector<PathStep>& steps, std::vector<ResolvedStep>& out,
                 std::string& error) {
    out.clear();
    const Json::Value* node = &schema;
    for (const PathStep& given : steps) {
        ResolvedStep r{given, nullptr};
        const std::string kind = SchemaKind(*node);
        // Names the container being entered, not the step that fails, because `out` does not hold
        // the current step yet.
        const std::string here = out.empty() ? "the record" : PathText(out);
        if (kind == "object" && !given.isIndex) {
            const Json::Value& properties = SchemaMember(*node, "properties");
            r.step.isIndex = false;
            const Json::Value& member = SchemaMember(properties, given.key);
            if (!member.isObject()) {
                // The missing member is added so that PathText can print the full path to it.
                // After this failure `out` ends with a step whose schema is null.
                out.push_back(r);
                error = "no member '" + PathText(out) + "'" + Suggestion(properties, given.key);
                return false;
            }
            r.schema = &member;
        } else if (kind == "array" && (given.isIndex || given.mayBeIndex)) {
            r.step.isIndex = true;
            const Json::Value& maxItems = SchemaMember(*node, "maxItems");
            const Json::Value& prefix = SchemaMember(*node, "prefixItems");
            // An array without a bound of its own still takes no index a
            // device would never hold.
            const Json::ArrayIndex bound = maxItems.isUInt() ? maxItems.asUInt() : 65536;
            if (given.index >= bound) {
                error = here + " has at most " + std::to_string(bound) + " elements; [" +
                        std::to_string(given.index) + "] is beyond them";
                return false;
            }
            // With two entries in prefixItems, indexes 0 and 1 use their own schemas and index 2
            // falls back to "items". If "items" is absent or false it is not an object, and the
            // next check refuses the element.
            r.schema = prefix.isArray() && given.index < prefix.size() ? &prefix[given.index]
                                                                      : &SchemaMember(*node, "items");
            if (!r.schema->isObject()) {
                error = here + " has no element [" + std::to_string(given.index) + "]";
                return false;
            }
        } else if (kind == "array") {
            error = here + " is an array: '" + given.key + "' is not an index";
            return false;
        } else if (kind == "object") {
            error = here + " is an object: [" + given.key + "] is an index";
            return false;
        } else {
            error = here + " is a" + std::string(kind == "integer" ? "n " : " ") + kind + ", without members";
            return false;
        }
        out.push_back(r);
        node = r.schema;
    }
    return true;
}

std::string PathText(const std::vector<ResolvedStep>& steps) {
    std::string path;
    for (const ResolvedStep& r : steps) {
        if (r.step.isIndex)
            path += "[" + std::to_string(r.step.index) + "]";
        else if (!PlainName(r.step.key))
            path += "[" + Quoted(r.step.key) + "]";
        else
            path += (path.empty() ? "" : ".") + r.step.key;
    }
    return path;
}

}  // namespace zebcfg
