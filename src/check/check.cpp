// SPDX-License-Identifier: MIT
#include "check.h"
#include "formats.h"

#include <ZEBCatalog.h>
#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string_view>

namespace zebcheck {

const char* const kSchemaPrefix = "urn:zebconfig:schema:";
const char* const kOutOfMemory = "out of memory";

namespace {

// Stands in for a secret value in messages and in before/after, and for the user information that
// HideSecrets takes out of a URL.
const char* const kHidden = "(hidden)";

// What is shown of one value: texts in a message, keys in a path, texts and
// nested values in before/after.
constexpr std::size_t kShownText = 48;
// Show cuts a nested value that exceeds this to 56 bytes and adds "...", which keeps the result at
// 59 bytes or fewer.
constexpr std::size_t kShownNested = 60;
constexpr std::size_t kKeyBytes = 256;
constexpr std::size_t kValueBytes = 256;

// ------------------------------------------------------------------ safe access

const Json::Value& Member(const Json::Value& v, const std::string& key) {
    // JsonCpp's find raises an error on a text, number or array, so the kind is tested first. A
    // missing member comes back as the shared null value, which lets calls be chained:
    // Member(Member(properties, key), "default") is null when either is missing.
    if (!v.isObject()) return Json::Value::nullSingleton();
    const Json::Value* found = v.find(key.data(), key.data() + key.size());
    return found != nullptr ? *found : Json::Value::nullSingleton();
}

bool Has(const Json::Value& v, const std::string& key) {
    // Tells a member that holds null from one that is missing; Member returns null for both.
    return v.isObject() && v.find(key.data(), key.data() + key.size()) != nullptr;
}

const Json::Value* Find(const Json::Value* v, const std::string& key) {
    // Accepts null so that Differ can go on descending after the path has left the located input.
    if (v == nullptr || !v->isObject()) return nullptr;
    return v->find(key.data(), key.data() + key.size());
}

const Json::Value* Element(const Json::Value* v, Json::ArrayIndex i) {
    if (v == nullptr || !v->isArray() || i >= v->size()) return nullptr;
    return &(*v)[i];
}

// The schema of element i: its own in "prefixItems", else "items".
const Json::Value& ItemSchema(const Json::Value& schema, Json::ArrayIndex i) {
    // A positional record such as the time of day has one schema per element in "prefixItems"; the
    // other arrays share the one in "items".
    const Json::Value& prefix = Member(schema, "prefixItems");
    if (prefix.isArray() && i < prefix.size()) return prefix[i];
    return Member(schema, "items");
}

// Where the parser found `v`; -1 for a value that was not parsed.
ptrdiff_t Offset(const Json::Value& v) {
    // A value built in code has start and limit both 0, so a limit above the start marks a parsed
    // one.
    return v.getOffsetLimit() > v.getOffsetStart() ? v.getOffsetStart() : -1;
}

// The text of `v` where it lies, without a copy; "" for a value that is no text.
std::string_view TextIn(const Json::Value& v) {
    const char* begin = nullptr;
    const char* end = nullptr;
    if (!v.getString(&begin, &end)) return std::string_view();
    return std::string_view(begin, static_cast<std::size_t>(end - begin));
}

std::string TextOf(const Json::Value& v) { return std::string(TextIn(v)); }

bool EmptyText(const Json::Value& v) {
    const char* begin = nullptr;
    const char* end = nullptr;
    return v.isString() && v.getString(&begin, &end) && begin == end;
}

// The longest prefix of at most n bytes that ends on a whole character.
std::string Prefix(const std::string& text, std::size_t n) {
    // Below this line text[n] exists and is the first byte to be dropped. While it is a UTF-8
    // continuation byte the cut would split a character, so n moves back: "aé" (3 bytes) with n =
    // 2 gives "a".
    if (n >= text.size()) return text;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return text.substr(0, n);
}

// JSON text of a text, as JsonCpp writes it with "emitUTF8": quotes,
// backslashes and control characters escaped, other bytes as they are.
// Built without a stream, which would turn a failure of memory into a
// silently shortened text.
std::string Quoted(const std::string& text) {
    static const char* const hex = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (u < 0x20) {
                    out += "\\u00";
                    out += hex[u >> 4];
                    out += hex[u & 15];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
    return out;
}

// Compact JSON text of a value that is no array or object.
std::string Compact(const Json::Value& v) {
    switch (v.type()) {
        case Json::intValue: return Json::valueToString(v.asLargestInt());
        case Json::uintValue: return Json::valueToString(v.asLargestUInt());
        case Json::realValue: return Json::valueToString(v.asDouble(), 15, Json::PrecisionType::significantDigits);
        case Json::booleanValue: return v.asBool() ? "true" : "false";
        case Json::stringValue: return Quoted(TextOf(v));
        default: return "null";
    }
}

// ------------------------------------------------------------------ paths

bool PlainName(const std::string& key) {
    // A name that fails here is written in brackets and quotes by Place::Key, so that dots, spaces
    // or a leading digit in a key cannot be mistaken for path syntax.
    if (key.empty() || (key[0] >= '0' && key[0] <= '9')) return false;
    return std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
    });
}

// A key as it may be shown: cut, and any URL in it without its user information.
std::string ShownKey(const std::string& key) {
    if (key.size() <= kKeyBytes && key.find("://") == std::string::npos) return key;
    std::string shown = HideSecrets(key, kKeyBytes);
    if (key.size() > kKeyBytes) shown += "...";
    return shown;
}

// Escapes a key for a JSON Pointer in a single pass, so the '~' of an escape just written is not
// escaped again: "a/b~c" becomes "a~1b~0c".
std::string PointerToken(const std::string& key) {
    std::string out;
    out.reserve(key.size());
    for (char c : key) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

// One position in the walked JSON in two notations, a path for people such as video[2].fps and the
// pointer /video/2/fps. Key and Index return a new Place and leave their own as it is, so a walker
// can derive all children from one parent. Both texts are empty at the root.
struct Place {
    std::string path;
    std::string pointer;

    Place Key(const std::string& key) const {
        // Path and pointer are both built from the displayable key, so a pointer too holds the
        // shortened or masked form of a long key or one with a URL.
        const std::string shown = ShownKey(key);
        Place p;
        if (!PlainName(shown))
            p.path = path + "[" + Quoted(shown) + "]";
        else
            p.path = path.empty() ? shown : path + "." + shown;
        p.pointer = pointer + "/" + PointerToken(shown);
        return p;
    }

    Place Index(Json::ArrayIndex i) const {
        return Place{path + "[" + std::to_string(i) + "]", pointer + "/" + std::to_string(i)};
    }
};

// ------------------------------------------------------------------ showing values

// Compact JSON of `v` with secrets hidden, stopping once it exceeds `limit`
// bytes (then false): a huge value costs no more than its first bytes.
bool WriteMasked(const Json::Value& v, std::size_t limit, std::string& out) {
    if (out.size() > limit) return false;
    if (v.isString()) {
        const std::string text = TextOf(v);
        out += Quoted(HideSecrets(text, limit + 1));
        return out.size() <= limit;
    }
    if (v.isArray()) {
        out += '[';
        for (Json::ArrayIndex i = 0; i < v.size(); ++i) {
            if (i > 0) out += ',';
            if (!WriteMasked(v[i], limit, out)) return false;
        }
        out += ']';
        return out.size() <= limit;
    }
    if (v.isObject()) {
        out += '{';
        bool first = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!first) out += ',';
            first = false;
            const std::string key = it.name();
            out += Quoted(ShownKey(key));
            out += ':';
            if (IsSecretKey(key))
                out += Quoted(kHidden);
            else if (!WriteMasked(*it, limit, out))
                return false;
            if (out.size() > limit) return false;
        }
        out += '}';
        return out.size() <= limit;
    }
    out += Compact(v);
    return out.size() <= limit;
}

// A copy of a small value with its secrets hidden.
Json::Value Masked(const Json::Value& v) {
    // The recursion has no limit of its own; Shown calls it for a nested value after WriteMasked
    // has found that the value fits.
    if (v.isString()) return Json::Value(HideSecrets(TextOf(v)));
    if (v.isArray()) {
        Json::Value out(Json::arrayValue);
        for (const Json::Value& e : v) out.append(Masked(e));
        return out;
    }
    if (v.isObject()) {
        Json::Value out(Json::objectValue);
        for (auto it = v.begin(); it != v.end(); ++it) {
            const std::string key = it.name();
            out[ShownKey(key)] = IsSecretKey(key) ? Json::Value(kHidden) : Masked(*it);
        }
        return out;
    }
    return v;
}

// The value as a message shows it.
std::string Show(const Json::Value& v, bool secret) {
    // Comes before the tests of the kind, so that a number, list or object under a secret key is
    // hidden whole.
    if (secret) return kHidden;
    if (v.isString()) {
        const std::string text = TextOf(v);
        const std::string s = HideSecrets(text);
        // Both lengths count because masking can shorten a long text. Such a text takes the long
        // form below too, whose byte count is that of the given text.
        if (s.size() <= kShownText && text.size() <= kShownText) return Quoted(s);
        std::string quoted = Quoted(Prefix(s, 40));
        // Quoted ends with the closing quote and no line break, so this puts the dots inside the
        // quotes, as in "abc..." (60 bytes).
        quoted.insert(quoted.size() - 1, "...");
        return quoted + " (" + std::to_string(text.size()) + " bytes)";
    }
    if (v.isArray() || v.isObject()) {
        std::string text;
        if (WriteMasked(v, kShownNested, text)) return text;
        return Prefix(text, 56) + "...";
    }
    return Compact(v);
}

// The value as before/after hold it: hidden, cut, and small.
Json::Value Shown(const Json::Value& v, bool secret, bool& cut) {
    // Tested before `secret`: null also stands for "no value" in added, removed and ignored
    // members, and must not turn into a hidden one. ToJson leaves it out.
    if (v.isNull()) return v;
    if (secret) return Json::Value(kHidden);
    if (v.isString()) {
        const std::string text = TextOf(v);
        std::string s = HideSecrets(text);
        // A text above 1024 bytes counts as cut even when its masked form is short enough to be
        // kept whole.
        if (s.size() > kValueBytes || text.size() > 1024) {
            s = Prefix(s, kValueBytes);
            cut = true;
        }
        return Json::Value(s);
    }
    if (v.isArray() || v.isObject()) {
        std::string text;
        // A nested value that fits stays JSON in the finding; a larger one becomes a text with the
        // first bytes of its compact form.
        if (WriteMasked(v, kValueBytes, text)) return Masked(v);
        cut = true;
        return Json::Value(Prefix(text, kValueBytes) + "...");
    }
    return v;
}

// Integers and reals both fall to "number", so 5 stored for 5.5 is no change of type and
// Checker::Value can name the real cause.
const char* KindOf(const Json::Value& v) {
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
    return std::string(KindOf(v)) + " " + Show(v, secret);
}

// Whether the schema's "type" admits the kind of `v` (an integer is a number).
bool TypeAdmits(const Json::Value& schema, const Json::Value& v) {
    const Json::Value& type = Member(schema, "type");
    const std::string kind = KindOf(v);
    auto admits = [&](const Json::Value& t) {
        if (!t.isString()) return false;
        const std::string name = TextOf(t);
        // A fraction passes for an integer here. What TypeAdmits judges is the kind of the value,
        // not whether it is whole.
        return name == kind || (kind == "number" && name == "integer");
    };
    // The type is a list where null is allowed as well, for example ["object", "null"]. A schema
    // without a type admits nothing.
    if (type.isArray()) return std::any_of(type.begin(), type.end(), admits);
    return admits(type);
}

bool SameValue(const Json::Value& a, const Json::Value& b) {
    // JsonCpp's == calls a signed 5 and an unsigned 5 different because their types differ, so
    // numbers are compared by value here.
    if (a.isNumeric() && b.isNumeric()) {
        // Exact 64-bit comparison comes first, since doubles cannot tell large neighbours apart:
        // 2^53 and 2^53 + 1 would look equal. A real such as 5.0 counts as a 64-bit integer too
        // and equals 5.
        if (a.isInt64() && b.isInt64()) return a.asInt64() == b.asInt64();
        if (a.isUInt64() && b.isUInt64()) return a.asUInt64() == b.asUInt64();
        if (a.isIntegral() != b.isIntegral()) return false;
        return a.asDouble() == b.asDouble();
    }
    return a == b;
}

bool IsCut(const Json::Value& in, const Json::Value& out) {
    if (!in.isString() || !out.isString()) return false;
    const std::string_view a = TextIn(in);
    const std::string_view b = TextIn(out);
    return b.size() < a.size() && a.compare(0, b.size(), b) == 0;
}

std::string Lower(const std::string& s) {
    std::string out(s);
    // Bytes outside A to Z stay as they are, so the length and any UTF-8 sequence are kept.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// ------------------------------------------------------------------ collecting

// Findings go to a sink; a walk over an array collects each element's
// findings in a sink of its own to tell runs of identical elements.
class Collector {
 public:
    explicit Collector(const Options& options) : options_(options) {}

    bool Stopped() const { return stopped_; }

    // False when the limit stopped it.
    bool Add(const Place& at, const char* kind, const std::string& message, const Json::Value& before,
             const Json::Value& after, bool secret, ptrdiff_t offset, std::size_t count = 1) {
        if (stopped_) return false;
        if (live_ >= options_.maxFindings) {
            stopped_ = true;
            stop_ = at;
            stopOffset_ = offset;
            return false;
        }
        Finding f;
        f.path = at.path;
        f.pointer = at.pointer;
        f.kind = kind;
        f.message = message;
        f.before = Shown(before, secret, f.cut);
        f.after = Shown(after, secret, f.cut);
        f.offset = offset;
        f.count = count;
        sink_->push_back(std::move(f));
        ++live_;
        return true;
    }

    // Adds the findings of the stop, when the limit was reached.
    void Finish(std::vector<Finding>& out) const {
        if (!stopped_) return;
        Finding f;
        f.path = stop_.path;
        f.pointer = stop_.pointer;
        f.kind = "findings-cut";
        f.message = "stopped after " + std::to_string(options_.maxFindings) +
                    " findings; the rest of the input is not checked";
        f.offset = stopOffset_;
        out.push_back(std::move(f));
    }

 protected:
    const Options& options_;
    // Where Add puts findings. A derived constructor has to set it before the walk, since Add uses
    // it untested; Elements redirects it for the time of one element.
    std::vector<Finding>* sink_ = nullptr;
    // Includes findings that Elements holds back, and goes down again when repeats are folded, so
    // a long run of like elements does not use up the limit.
    std::size_t live_ = 0;  // findings kept in every sink
    bool stopped_ = false;
    Place stop_;
    ptrdiff_t stopOffset_ = -1;

    // The findings of one element, told apart from the next only by index.
    static bool SameFindings(const std::vector<Finding>& a, std::size_t aPrefix, const std::vector<Finding>& b,
                             std::size_t bPrefix) {
        // The prefixes cover the array's path and the index, so "a[9].x" and "a[10].x" compare
        // just ".x". Kind and message must agree as well; before and after are not compared.
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (a[i].kind != b[i].kind || a[i].message != b[i].message) return false;
            if (a[i].path.compare(aPrefix, std::string::npos, b[i].path, bPrefix, std::string::npos) != 0)
                return false;
        }
        return true;
    }

    // Walks elements [0, n) with `each(i)` adding the findings of element i,
    // and summarises runs of elements whose findings are the same.
    template <typename Each>
    void Elements(const Place& at, Json::ArrayIndex n, Each each) {
        std::vector<Finding>* const parent = sink_;
        std::vector<Finding> head;     // findings of the element that starts the run
        std::size_t headPrefix = 0;
        std::vector<std::vector<Finding>> held;  // its repeats, while few
        std::vector<Finding> firstRepeat;        // where the summary points
        Json::ArrayIndex headIndex = 0;
        Json::ArrayIndex repeats = 0;
        bool summarised = false;

        auto endRun = [&]() {
            if (summarised) {
                const std::string range =
                    "[" + std::to_string(headIndex + 1) + ".." + std::to_string(headIndex + repeats) + "]";
                const std::size_t prefix = at.path.size() + 2 + std::to_string(headIndex + 1).size();
                for (std::size_t k = 0; k < head.size(); ++k) {
                    Finding f = firstRepeat[k];
                    f.path = at.path + range + firstRepeat[k].path.substr(prefix);
                    f.count = repeats;
                    f.message += " (each of " + std::to_string(repeats) + " elements)";
                    parent->push_back(std::move(f));
                    ++live_;
                }
            } else {
                for (std::vector<Finding>& h : held)
                    for (Finding& f : h) parent->push_back(std::move(f));
            }
            head.clear();
            held.clear();
            firstRepeat.clear();
            repeats = 0;
            summarised = false;
        };

        for (Json::ArrayIndex i = 0; i < n && !stopped_; ++i) {
            std::vector<Finding> mine;
            sink_ = &mine;
            each(i);
            sink_ = parent;
            const std::size_t prefix = at.path.size() + 2 + std::to_string(i).size();
            if (!head.empty() && !mine.empty() && !stopped_ && SameFindings(mine, prefix, head, headPrefix)) {
                ++repeats;
                live_ -= mine.size();
                if (repeats == 1) firstRepeat = mine;
                if (!summarised && held.size() < options_.runShown) {
                    live_ += mine.size();
                    held.push_back(std::move(mine));
                } else if (!summarised) {
                    for (const std::vector<Finding>& h : held) live_ -= h.size();
                    held.clear();
                    summarised = true;
                }
                continue;
            }
            endRun();
            if (mine.empty()) continue;
            for (const Finding& f : mine) parent->push_back(f);
            head = std::move(mine);
            headPrefix = prefix;
            headIndex = i;
        }
        endRun();
    }
};

// ------------------------------------------------------------------ check

class Checker : public Collector {
 public:
    Checker(const Options& options, std::vector<Finding>& out, const std::string& skipTopKey)
        : Collector(options), skipTopKey_(skipTopKey) {
        sink_ = &out;
    }

    // `kept`, when known, is the same place in what the record holds (its
    // lossless form): there a record's own rule may keep what its written
    // form leaves out (an unusable URI), and a null there is a nested
    // record that holds what a reset gives it.
    void Value(const Place& at, const Json::Value& in, const Json::Value& out, const Json::Value& schema,
               bool secret, const Json::Value* kept = nullptr) {
        if (stopped_) return;
        // A nested record that wrote nothing leaves null where an object was read.
        if (in.isObject() && (out.isObject() || out.isNull())) return Object(at, in, out, schema, secret, kept);
        if (in.isArray() && out.isArray()) return Array(at, in, out, schema, secret, kept);
        if (in.isString() && out.isString()) Format(at, in, schema, secret);
        if (SameValue(in, out)) return;
        const ptrdiff_t where = Offset(in);
        if (in.isNull())
            return (void)Add(at, "null-value", "null (taken as missing), stored as " + Show(out, secret), in, out,
                             secret, where);
        if (std::string(KindOf(in)) != KindOf(out))
            return (void)Add(at, "wrong-type",
                             "wrong type (" + Describe(in, secret) + "), stored as " + Show(out, secret), in, out,
                             secret, where);
        if (in.isNumeric() && std::floor(in.asDouble()) != in.asDouble() && Member(schema, "type") == "integer")
            return (void)Add(at, "not-whole",
                             Show(in, secret) + " is not a whole number, stored as " + Show(out, secret), in, out,
                             secret, where);
        if (in.isNumeric() && Has(schema, "minimum") && Has(schema, "maximum")) {
            const Json::Value& min = Member(schema, "minimum");
            const Json::Value& max = Member(schema, "maximum");
            if (min.isNumeric() && max.isNumeric() &&
                (in.asDouble() < min.asDouble() || in.asDouble() > max.asDouble()))
                return (void)Add(at, "out-of-range",
                           Show(in, secret) + " is outside " + Compact(min) + ".." + Compact(max) + ", stored as " +
                               Show(out, secret),
                           in, out, secret, where);
        }
        Add(at, IsCut(in, out) ? "cut" : "changed", Show(in, secret) + " stored as " + Show(out, secret), in, out,
            secret, where);
    }

 private:
    // A member to pass over at the root, empty for none. CheckRecord names "$schema" here when it
    // has judged that member itself.
    const std::string skipTopKey_;

    // A member the catalogue describes (its schema names a widget) is
    // secret when its field list says so; any other (unknown to the record,
    // or of a schema from elsewhere) when its name looks like a secret's.
    static bool SecretMember(const Json::Value& properties, const std::string& key) {
        const Json::Value* known = Find(&properties, key);
        if (known == nullptr || !Has(*known, "x-zeb-widget")) return IsSecretKey(key);
        const Json::Value& flag = Member(*known, "x-zeb-secret");
        return flag.isBool() && flag.asBool();
    }

    // A text that a member with a format holds otherwise; the device keeps
    // it all the same.
    void Format(const Place& at, const Json::Value& in, const Json::Value& schema, bool secret) {
        const Json::Value& format = Member(schema, "x-zeb-format");
        if (!format.isString() || secret) return;
        const std::string name = TextOf(format);
        const char* words = FormatWords(name);
        if (words == nullptr || MatchesFormat(name, TextIn(in))) return;
        Add(at, "format", Show(in, secret) + " is not " + words + "; a device stores it as given", in, Json::Value(),
            secret, Offset(in));
    }

    void Object(const Place& at, const Json::Value& in, const Json::Value& out, const Json::Value& schema,
                bool secret, const Json::Value* kept) {
        const Json::Value& properties = Member(schema, "properties");
        // The record holds a reset record here: what equals its default is kept.
        const bool atReset = kept != nullptr && kept->isNull() && out.isNull();
        std::vector<std::string> known;  // for suggestions, made when first needed
        bool knownMade = false;
        for (auto it = in.begin(); it != in.end() && !stopped_; ++it) {
            const std::string key = it.name();
            if (at.path.empty() && at.pointer.empty() && !skipTopKey_.empty() && key == skipTopKey_) continue;
            const Place here = at.Key(key);
            const bool hidden = secret || SecretMember(properties, key);
            const Json::Value& value = *it;
            const ptrdiff_t where = Offset(value);
            const Json::Value* keptHere = Find(kept, key);
            if (Has(out, key)) {
                Value(here, value, Member(out, key), Member(properties, key), hidden, keptHere);
            } else if (!Has(properties, key)) {
                std::string message = "unknown member " + Show(value, hidden) + ", ignored";
                if (live_ < options_.maxFindings) {
                    if (!knownMade && properties.isObject()) known = properties.getMemberNames();
                    knownMade = true;
                    const std::string near = Suggest(key, known);
                    if (!near.empty()) message += " (did you mean " + Quoted(near) + "?)";
                }
                Add(here, "unknown-member", message, value, Json::Value(), hidden, where);
            } else if (EmptyText(value)) {
                // An empty text is not written; a reset device then takes
                // the default, which matters only when there is one.
                const Json::Value& def = Member(Member(properties, key), "default");
                if (options_.emptyTextReverts && def.isString() && !EmptyText(def))
                    Add(here, "empty-text-reverts",
                        "\"\" is left out of the written form; a reset device takes the default " +
                            Show(def, hidden),
                        value, def, hidden, where);
            } else if (keptHere != nullptr && !keptHere->isNull()) {
                // Left out of the written form by the record's own rule, but held.
                Value(here, value, *keptHere, Member(properties, key), hidden, keptHere);
            } else if (keptHere != nullptr && value.isObject()) {
                Object(here, value, Json::Value::nullSingleton(), Member(properties, key), hidden, keptHere);
            } else if (atReset && SameValue(value, Member(Member(properties, key), "default"))) {
                // The record holds its default here, which is what was given.
            } else if (value.isNull()) {
                Add(here, "null-value", "null (taken as missing), discarded", value, Json::Value(), hidden, where);
            } else if (!TypeAdmits(Member(properties, key), value)) {
                Add(here, "wrong-type", "wrong type (" + Describe(value, hidden) + "), discarded", value,
                    Json::Value(), hidden, where);
            } else {
                Add(here, "discarded", Show(value, hidden) + " discarded", value, Json::Value(), hidden, where);
            }
        }
    }

    void Array(const Place& at, const Json::Value& in, const Json::Value& out, const Json::Value& schema,
               bool secret, const Json::Value* held) {
        const Json::ArrayIndex kept = std::min(in.size(), out.size());
        Elements(at, kept, [&](Json::ArrayIndex i) {
            Value(at.Index(i), in[i], out[i], ItemSchema(schema, i), secret, Element(held, i));
        });
        if (stopped_ || in.size() <= kept) return;
        // Everything beyond the kept length is one finding, however long.
        const Json::ArrayIndex extra = in.size() - kept;
        const std::string beyond = " beyond the " + std::to_string(out.size()) + " that are kept, ignored";
        if (extra == 1) {
            Add(at.Index(kept), "extra-element", "element " + Show(in[kept], secret) + beyond, in[kept],
                Json::Value(), secret, Offset(in[kept]));
            return;
        }
        Place range = at.Index(kept);
        range.path = at.path + "[" + std::to_string(kept) + ".." + std::to_string(in.size() - 1) + "]";
        Add(range, "extra-element", std::to_string(extra) + " elements" + beyond, in[kept], Json::Value(), secret,
            Offset(in[kept]), extra);
    }
};

// ------------------------------------------------------------------ diff

class Differ : public Collector {
 public:
    Differ(const Options& options, std::vector<Finding>& out) : Collector(options) { sink_ = &out; }

    // `src` is where the path lies in the located input (null once it has
    // left it); `near` the offset of the nearest value it had.
    void Value(const Place& at, const Json::Value& a, const Json::Value& b, bool secret, const Json::Value* src,
               ptrdiff_t near) {
        if (stopped_) return;
        // Moves the fallback offset inward whenever the current value was parsed, so that a
        // finding without a source of its own points at the closest enclosing value.
        if (src != nullptr && Offset(*src) >= 0) near = Offset(*src);
        if (a.isObject() && b.isObject()) {
            // The union of both key sets visits each key once and in sorted order, whichever side
            // holds it.
            std::set<std::string> keys;
            for (auto it = a.begin(); it != a.end(); ++it) keys.insert(it.name());
            for (auto it = b.begin(); it != b.end(); ++it) keys.insert(it.name());
            for (const std::string& k : keys) {
                if (stopped_) return;
                const Place here = at.Key(k);
                const bool hidden = secret || IsSecretKey(k);
                const Json::Value* inner = Find(src, k);
                // A member that the located input lacks has no offset and takes that of the object
                // around it.
                const ptrdiff_t where = inner != nullptr && Offset(*inner) >= 0 ? Offset(*inner) : near;
                if (!Has(a, k))
                    Add(here, "added", "(none) -> " + Show(Member(b, k), hidden), Json::Value(), Member(b, k), hidden,
                        where);
                else if (!Has(b, k))
                    Add(here, "removed", Show(Member(a, k), hidden) + " -> (none)", Member(a, k), Json::Value(),
                        hidden, where);
                else
                    Value(here, Member(a, k), Member(b, k), hidden, inner, near);
            }
            return;
        }
        if (a.isArray() && b.isArray()) {
            // Elements are paired by index, so one inserted at the front shows up as differences
            // all along the array and one "added" at its end, unless neighbours are equal.
            const Json::ArrayIndex n = std::max(a.size(), b.size());
            for (Json::ArrayIndex i = 0; i < n && !stopped_; ++i) {
                const Place here = at.Index(i);
                const Json::Value* inner = Element(src, i);
                const ptrdiff_t where = inner != nullptr && Offset(*inner) >= 0 ? Offset(*inner) : near;
                if (i >= a.size())
                    Add(here, "added", "(none) -> " + Show(b[i], secret), Json::Value(), b[i], secret, where);
                else if (i >= b.size())
                    Add(here, "removed", Show(a[i], secret) + " -> (none)", a[i], Json::Value(), secret, where);
                else
                    Value(here, a[i], b[i], secret, inner, near);
            }
            return;
        }
        // Also reached by two values of different kinds, for example an object against a number,
        // which give one finding without a descent.
        if (!SameValue(a, b)) Add(at, "differs", Show(a, secret) + " -> " + Show(b, secret), a, b, secret, near);
    }
};

// The record's JSON kind: "object", or "array" for the time of day.
std::string FormKind(const Json::Value& schema) {
    const Json::Value& type = Member(schema, "type");
    // A record whose members may all be left out has the type ["object", "null"]; the schema
    // builder puts the real kind first.
    if (type.isArray() && type.size() > 0 && type[0].isString()) return TextOf(type[0]);
    if (type.isString()) return TextOf(type);
    return "object";
}

// A copy of what of `input` a reader of `schema` can take: members of an
// object that closes its members (additionalProperties false) that it does
// not know, and elements beyond an array's maxItems, are never read, so a
// large unknown member or a long array costs no second copy.
Json::Value Readable(const Json::Value& input, const Json::Value& schema) {
    if (input.isObject()) {
        const Json::Value& properties = Member(schema, "properties");
        const Json::Value& additional = Member(schema, "additionalProperties");
        const bool closed = additional.isBool() && !additional.asBool();
        Json::Value out(Json::objectValue);
        for (auto it = input.begin(); it != input.end(); ++it) {
            const std::string key = it.name();
            if (Has(properties, key))
                out[key] = Readable(*it, Member(properties, key));
            else if (!closed)
                out[key] = *it;
        }
        return out;
    }
    if (input.isArray()) {
        const Json::Value& most = Member(schema, "maxItems");
        Json::ArrayIndex n = input.size();
        if (most.isUInt() && most.asUInt() < n) n = most.asUInt();
        Json::Value out(Json::arrayValue);
        if (n > 0) out.resize(n);
        for (Json::ArrayIndex i = 0; i < n; ++i) out[i] = Readable(input[i], ItemSchema(schema, i));
        return out;
    }
    return input;
}

// Whether comparing `input` with `out`, its written form, ever looks at
// what the record holds (Checker's `kept`): only where a member the record
// knows was read but left out of the written form, or a nested record wrote
// nothing. It follows the comparison's walk; `skipTopKey` is skipped there.
bool LooksAtHeld(const Json::Value& input, const Json::Value& out, const Json::Value& schema,
                 const std::string& skipTopKey, bool top = true) {
    if (input.isObject() && (out.isObject() || out.isNull())) {
        const Json::Value& properties = Member(schema, "properties");
        for (auto it = input.begin(); it != input.end(); ++it) {
            const std::string key = it.name();
            if (top && !skipTopKey.empty() && key == skipTopKey) continue;
            if (Has(out, key)) {
                if (LooksAtHeld(*it, Member(out, key), Member(properties, key), skipTopKey, false)) return true;
            } else if (Has(properties, key) && !EmptyText(*it)) {
                return true;
            }
        }
        return false;
    }
    if (input.isArray() && out.isArray()) {
        const Json::ArrayIndex n = std::min(input.size(), out.size());
        for (Json::ArrayIndex i = 0; i < n; ++i)
            if (LooksAtHeld(input[i], out[i], ItemSchema(schema, i), skipTopKey, false)) return true;
    }
    return false;
}

// The written form of what reading `input` onto a reset record gives;
// with `held`, its lossless form too when comparing `input` with the
// written form looks at it (LooksAtHeld), else null: a second copy of the
// record's every text costs as much as the written form.
bool NormalizeWith(const IZEBCatalogEntry& entry, const Json::Value& schema, const Json::Value& input,
                   Json::Value& out, std::string* error, Json::Value* held = nullptr,
                   const std::string& skipTopKey = std::string()) {
    const std::string kind = FormKind(schema);
    if ((kind == "array" && !input.isArray()) || (kind == "object" && !input.isObject())) {
        if (error != nullptr) *error = std::string("a ") + entry.Name() + " is a JSON " + kind;
        return false;
    }
    const Json::ValueType form = kind == "array" ? Json::arrayValue : Json::objectValue;
    IZEBCatalogRecord rec(entry);
    Json::Value scratch(form);
    Json::Value read = Readable(input, schema);  // reading changes the JSON it reads
    out = Json::Value(form);
    bool ok = rec.Get() != nullptr && rec.Exchange(scratch, 3) && rec.Exchange(read, 1);
    read = Json::Value();  // freed before the record is written: the peak holds one copy less
    ok = ok && rec.Exchange(out, 0);
    if (ok && held != nullptr) {
        *held = Json::Value();
        if (LooksAtHeld(input, out, schema, skipTopKey)) ok = rec.WriteLossless(*held = Json::Value(form));
    }
    if (!ok) {
        if (error != nullptr) *error = kOutOfMemory;
        return false;
    }
    return true;
}

// What the exception in flight means: JsonCpp reports a text it could not
// allocate as a Json::RuntimeError, not std::bad_alloc.
std::string Failure() {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    } catch (const Json::RuntimeError&) {
        return kOutOfMemory;
    } catch (const std::exception& e) {
        return std::string("internal error: ") + e.what();
    } catch (...) {
        return "internal error";
    }
}

std::string NamedType(const Json::Value& input) {
    const Json::Value& schema = Member(input, "$schema");
    if (!schema.isString()) return std::string();
    const std::string text = TextOf(schema);
    const std::string prefix = kSchemaPrefix;
    if (text.size() <= prefix.size() || text.compare(0, prefix.size(), prefix) != 0) return std::string();
    return text.substr(prefix.size());
}

// The written-form schema of a catalogue entry, made once for all entries:
// making it for every record checked cost more than the check itself.
// Schemas are read only, so threads share them. Throws std::bad_alloc when
// memory runs out while they are made; the next call tries again.
const Json::Value& SchemaOf(const IZEBCatalogEntry& entry) {
    // Each is made when its record is first checked: a run that checks one
    // kind of record does not hold the schemas of all the others.
    static std::mutex mutex;
    static std::map<const IZEBCatalogEntry*, Json::Value> schemas;  // an entry once made is never changed
    std::lock_guard<std::mutex> lock(mutex);
    const auto it = schemas.find(&entry);
    if (it != schemas.end()) return it->second;
    const IZEBCatalog::Range all = IZEBCatalog::All();
    const std::less<const IZEBCatalogEntry*> before;
    if (before(&entry, all.begin()) || !before(&entry, all.end()))
        throw std::invalid_argument("not a catalogue entry");
    Json::Value schema;
    if (!entry.Schema(schema)) throw std::bad_alloc();
    return schemas.emplace(&entry, std::move(schema)).first->second;
}

void SetError(std::string* error, const std::string& message) {
    // Assigning the text can itself throw when memory has run out. That is swallowed, so the
    // caller still gets its false, though perhaps without a message.
    if (error == nullptr) return;
    try {
        *error = message;
    } catch (...) {
    }
}

}  // namespace

// ------------------------------------------------------------------ public

const std::vector<Kind>& Kinds() {
    static const std::vector<Kind> kinds = {
        {"out-of-range", "A number outside the member's range; the value stored is within it."},
        {"not-whole", "A fraction where the member holds a whole number."},
        {"wrong-type", "A value of the wrong JSON type; the member's default is stored or the value discarded."},
        {"null-value", "null, taken as a missing member."},
        {"cut", "A text longer than the member holds; it is cut."},
        {"changed", "A value that is stored otherwise than it was given."},
        {"discarded", "A known member whose value the record does not take."},
        {"format", "A text that is not of its member's format (an address, host name, URI or port); a device stores it as given."},
        {"unknown-member", "A member the record does not know; it is ignored."},
        {"extra-element", "Array elements beyond the fixed length that is kept; they are ignored."},
        {"empty-text-reverts",
         "A text given as \"\" is left out of the written form, so a reset device takes its default instead."},
        {"schema-mismatch", "\"$schema\" names another record's schema than the one checked."},
        {"findings-cut", "Too many findings: checking stopped here."},
        {"syntax-error", "The input is not strict JSON; nothing in it was checked."},
        {"unreadable", "The input could not be read (missing, not permitted, too large, or a folder without .json files)."},
        {"no-type", "No record type is known for the input: no TYPE, no \"$schema\" naming a record, no folder named after one."},
        {"differs", "A value that differs between the two configurations."},
        {"added", "A member or element that only the second configuration has."},
        {"removed", "A member or element that only the first configuration has."},
        {"bad-table", "A table of a profile that cannot be read (unknown type, rows of the wrong form, the same table twice); nothing of the profile is applied."},
    };
    return kinds;
}

std::string SchemaType(const Json::Value& input) {
    try {
        return NamedType(input);
    } catch (...) {
        return std::string();
    }
}

bool Normalize(const IZEBCatalogEntry& entry, const Json::Value& input, Json::Value& out, std::string* error) {
    try {
        const Json::Value& schema = SchemaOf(entry);
        return NormalizeWith(entry, schema, input, out, error);
    } catch (...) {
        SetError(error, Failure());
    }
    return false;
}

bool CheckRecord(const IZEBCatalogEntry& entry, const Json::Value& input, std::vector<Finding>& out,
                 std::string* error, const Options& options) {
    try {
        return CheckRecord(entry, SchemaOf(entry), input, out, error, options);
    } catch (...) {
        SetError(error, Failure());
    }
    return false;
}

bool CheckRecord(const IZEBCatalogEntry& entry, const Json::Value& schema, const Json::Value& input,
                 std::vector<Finding>& out, std::string* error, const Options& options) {
    try {
        // A "$schema" text annotates the document and is never stored; it
        // is a finding only when it names another record's schema.
        std::string skip;
        if (Member(input, "$schema").isString()) skip = "$schema";
        Json::Value stored, held;
        if (!NormalizeWith(entry, schema, input, stored, error, &held, skip)) return false;

        std::vector<Finding> mismatch;
        const std::string named = NamedType(input);
        if (!named.empty()) {
            const IZEBCatalogEntry* other = IZEBCatalog::Find(named.c_str());
            if (other != &entry) {
                Finding f;
                f.path = "$schema";
                f.pointer = "/$schema";
                f.kind = "schema-mismatch";
                f.message = std::string("names ") +
                            (other != nullptr ? std::string("the schema of ") + other->Name()
                                              : "an unknown record type " + Quoted(ShownKey(named))) +
                            ", checked as " + entry.Name();
                f.before = Json::Value(HideSecrets(TextOf(Member(input, "$schema")), kValueBytes));
                f.offset = Offset(Member(input, "$schema"));
                mismatch.push_back(std::move(f));
            }
        }
        std::vector<Finding> found = Compare(input, stored, schema, options, skip, held.isNull() ? nullptr : &held);
        // "$schema" sorts before every letter: it comes first, as it would in the walk.
        found.insert(found.begin(), mismatch.begin(), mismatch.end());
        out.insert(out.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
        return true;
    } catch (...) {
        SetError(error, Failure());
    }
    return false;
}

std::vector<Finding> Compare(const Json::Value& input, const Json::Value& stored, const Json::Value& schema,
                             const Options& options, const std::string& skipTopKey, const Json::Value* held) {
    std::vector<Finding> out;
    Checker checker(options, out, skipTopKey);
    checker.Value(Place(), input, stored, schema, false, held);
    checker.Finish(out);
    return out;
}

std::vector<Finding> Diff(const Json::Value& a, const Json::Value& b, const Json::Value* located,
                          const Options& options) {
    std::vector<Finding> out;
    Differ differ(options, out);
    differ.Value(Place(), a, b, false, located, located != nullptr ? Offset(*located) : -1);
    differ.Finish(out);
    return out;
}

Json::Value ToJson(const Finding& f) {
    Json::Value out(Json::objectValue);
    out["path"] = f.path;
    out["pointer"] = f.pointer;
    out["kind"] = f.kind;
    out["message"] = f.message;
    // Left out when null, which covers both a side that has no value and one that holds null; the
    // message tells the two apart.
    if (!f.before.isNull()) out["before"] = f.before;
    if (!f.after.isNull()) out["after"] = f.after;
    if (f.count > 1) out["count"] = static_cast<Json::UInt64>(f.count);
    if (f.cut) out["cut"] = true;
    return out;
}

std::string Text(const Finding& f) { return (f.path.empty() ? std::string("(root)") : f.path) + ": " + f.message; }

bool IsSecretKey(const std::string& key) {
    // Looks for a part anywhere in the lowercased key, so "WifiKey" and "Password" are secret and
    // "Keyboard" is hidden along with them.
    const std::string k = Lower(key);
    static const char* const parts[] = {"pass", "pswd", "pwd", "secret", "token", "key", "comm", "psk",
                                        "credential", "userinfo"};
    for (const char* part : parts)
        if (k.find(part) != std::string::npos) return true;
    // These two count as whole names: "ReadName" is hidden, "ReadNames" is not.
    return k == "readname" || k == "writename";
}

std::string HideSecrets(const std::string& text, std::size_t scanLimit) {
    if (text.find("://") == std::string::npos) return text.size() > scanLimit ? Prefix(text, scanLimit) : text;
    const bool truncated = text.size() > scanLimit;
    const std::string s = truncated ? Prefix(text, scanLimit) : text;
    const std::size_t n = s.size();
    auto control = [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; };
    std::string out;
    out.reserve(n);
    std::size_t i = 0;
    while (i < n) {
        const std::size_t sep = s.find("://", i);
        if (sep == std::string::npos) {
            out.append(s, i, std::string::npos);
            break;
        }
        // The URL runs to the next control character: a password may hold
        // any delimiter, so its '@' is the URL's last.
        const std::size_t start = sep + 3;
        std::size_t end = start;
        while (end < n && !control(s[end])) ++end;
        std::size_t at = std::string::npos;
        for (std::size_t k = end; k > start; --k)
            if (s[k - 1] == '@') {
                at = k - 1;
                break;
            }
        out.append(s, i, start - i);
        if (truncated && end == n) {
            out += kHidden;  // its last '@' may lie beyond the cut
        } else if (at != std::string::npos) {
            const std::size_t colon = s.find(':', start);
            if (colon < at) out.append(s, start, colon + 1 - start);
            out += kHidden;
            out.append(s, at, end - at);
        } else {
            out.append(s, start, end - start);
        }
        i = end;
    }
    return out;
}

std::string Suggest(const std::string& word, const std::vector<std::string>& candidates) {
    constexpr std::size_t kLongest = 64;
    if (word.empty() || word.size() > kLongest) return std::string();
    // The edits allowed grow with the word: 1 up to 4 bytes, 2 up to 8, 3 beyond, so that a short
    // word is not matched to an unrelated name.
    const std::size_t bound = word.size() <= 4 ? 1 : word.size() <= 8 ? 2 : 3;
    const std::string w = Lower(word);
    std::string best;
    // One above the bound, so the strict comparison at the end accepts just the candidates within
    // it.
    std::size_t bestDistance = bound + 1;
    // Edit distance with swaps of neighbours as one edit ("DTS" -> "DST").
    std::vector<std::size_t> d;
    for (const std::string& candidate : candidates) {
        if (candidate.size() > kLongest) continue;
        // The distance is at least the difference in length, so a candidate too long or too short
        // is dropped before any table is filled.
        const std::size_t diff = candidate.size() > w.size() ? candidate.size() - w.size() : w.size() - candidate.size();
        if (diff > bound) continue;
        const std::string c = Lower(candidate);
        const std::size_t cols = c.size() + 1;
        // A flat table in which d[i * cols + j] is the distance between the first i bytes of the
        // word and the first j of the candidate. Row 0 and column 0 count plain insertions and
        // deletions.
        d.assign((w.size() + 1) * cols, 0);
        for (std::size_t j = 0; j < cols; ++j) d[j] = j;
        for (std::size_t i = 1; i <= w.size(); ++i) {
            d[i * cols] = i;
            for (std::size_t j = 1; j < cols; ++j) {
                const std::size_t cost = w[i - 1] == c[j - 1] ? 0 : 1;
                std::size_t v = std::min({d[(i - 1) * cols + j] + 1, d[i * cols + j - 1] + 1,
                                          d[(i - 1) * cols + j - 1] + cost});
                // For "dts" and "dst" at i = j = 3 the last two letters are crossed, so the
                // distance is d[1][1] + 1 = 1. As two separate edits it would be 2, over the bound
                // of 1 for three letters.
                if (i > 1 && j > 1 && w[i - 1] == c[j - 2] && w[i - 2] == c[j - 1])
                    v = std::min(v, d[(i - 2) * cols + j - 2] + 1);
                d[i * cols + j] = v;
            }
        }
        const std::size_t distance = d[w.size() * cols + c.size()];
        // Of equally close candidates the first one stays. A word that differs just in letter case
        // has distance 0 and gets the proper spelling suggested.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = candidate;
        }
    }
    return best;
}

// Offsets count from behind a UTF-8 byte order mark, as the parser's do, so bom_ is taken off each
// line start and added again when At reads the text.
TextPositions::TextPositions(const std::string& text)
    : text_(text), bom_(text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0) {
    lineStarts_.push_back(0);
    for (std::size_t i = bom_; i < text.size(); ++i)
        if (text[i] == '\n') lineStarts_.push_back(i + 1 - bom_);
}

TextPositions::Position TextPositions::At(ptrdiff_t offset) const {
    Position p;
    // A negative offset, such as the -1 of a value that was not parsed, or one beyond the text
    // gives the default Position. The offset right behind the last byte is still accepted.
    if (offset < 0 || static_cast<std::size_t>(offset) > text_.size() - bom_) return p;
    const std::size_t at = static_cast<std::size_t>(offset);
    // Finds the first line that starts after `at`; the one before it holds the offset. With starts
    // 0, 5 and 9, offset 6 finds 9, so the line is 2 and its start 5.
    const auto next = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), at);
    const std::size_t start = *(next - 1);
    p.line = static_cast<std::size_t>(next - lineStarts_.begin());
    // Counting goes on from the last answer when it lies before on the same
    // line, so offsets asked in order cost one pass over a long line.
    std::size_t from = start;
    p.column = 1;
    if (lastLine_ == p.line && lastOffset_ <= at) {
        from = lastOffset_;
        p.column = lastColumn_;
    }
    // Counts characters, not bytes, by passing over UTF-8 continuation bytes: after "é" with its
    // two bytes the column is 2.
    for (std::size_t i = from; i < at; ++i)
        if ((static_cast<unsigned char>(text_[bom_ + i]) & 0xC0) != 0x80) ++p.column;
    // At changes these although it is const, so two threads sharing one object need a lock.
    lastLine_ = p.line;
    lastOffset_ = at;
    lastColumn_ = p.column;
    return p;
}

}  // namespace zebcheck
