#include "jsonbody.h"

#include <json/json.h>

#include <cstdio>
#include <memory>

namespace zebd {

bool ValidUtf8(const std::string& text, std::size_t& at) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        std::size_t len = 0;
        unsigned lo = 0x80, hi = 0xBF;  // bounds of the second byte
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            at = i;
            return false;
        }
        if (i + len > n || s[i + 1] < lo || s[i + 1] > hi) {
            at = i;
            return false;
        }
        for (std::size_t k = 2; k < len; ++k)
            if (s[i + k] < 0x80 || s[i + k] > 0xBF) {
                at = i;
                return false;
            }
        i += len;
    }
    return true;
}

// The offset of the first '/' outside a string: JsonCpp, even in its strict
// mode, lets some comments through; JSON has none.
std::size_t CommentAt(const std::string& text) {
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '/') {
            return i;
        }
    }
    return std::string::npos;
}

int ParseJson(const std::string& text, Json::Value& out, std::string& why, bool anyRoot) {
    std::size_t bad = 0;
    if (!ValidUtf8(text, bad)) {
        why = "not valid UTF-8 at byte " + std::to_string(bad);
        return kMalformed;
    }
    const std::size_t comment = CommentAt(text);
    if (comment != std::string::npos) {
        why = "malformed JSON at byte " + std::to_string(comment) + ": comments are not JSON";
        return kMalformed;
    }
    static const Json::CharReaderBuilder strict = [] {
        Json::CharReaderBuilder b;
        Json::CharReaderBuilder::strictMode(&b.settings_);
        b["stackLimit"] = kMaxDepth;
        return b;
    }();
    static const Json::CharReaderBuilder scalar = [] {
        Json::CharReaderBuilder b = strict;
        b["strictRoot"] = false;
        return b;
    }();
    std::unique_ptr<Json::CharReader> reader((anyRoot ? scalar : strict).newCharReader());
    std::string errors;
    bool parsed = false;
    try {
        parsed = reader->parse(text.data(), text.data() + text.size(), &out, &errors);
    } catch (const Json::Exception&) {
        why = "JSON nested deeper than " + std::to_string(kMaxDepth) + " levels";
        return kTooDeep;
    }
    if (parsed) return kParsed;
    // "* Line 3, Column 14\n  Missing ',' or '}'\n" becomes "3:14: Missing ...".
    int line = 0, column = 0;
    if (std::sscanf(errors.c_str(), "* Line %d, Column %d", &line, &column) == 2) {
        const std::size_t nl = errors.find('\n');
        std::string message = nl == std::string::npos ? "" : errors.substr(nl + 1);
        const std::size_t a = message.find_first_not_of(' ');
        const std::size_t b = message.find('\n', a == std::string::npos ? 0 : a);
        message = a == std::string::npos ? "syntax error" : message.substr(a, b == std::string::npos ? b : b - a);
        why = "malformed JSON at line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + message;
    } else {
        why = "malformed JSON";
    }
    return kMalformed;
}

}  // namespace zebd
