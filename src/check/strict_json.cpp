// SPDX-License-Identifier: MIT
#include "strict_json.h"

#include <json/json.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace zebcheck {

namespace {

const char* const kNoMemoryText = "out of memory";

// Line and column (from 1, the column in characters) of `offset`, counting line
// breaks as JsonCpp does ("\r\n", "\r" and "\n" are one each).
void Location(const std::string& text, std::size_t offset, int& line, int& column) {
    line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < offset && text[i + 1] == '\n') ++i;
        if (text[i] == '\r' || text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    // Columns count characters (UTF-8 code points) from 1, as the findings
    // of check do; a continuation byte is not a character of its own.
    column = 1;
    for (std::size_t i = lineStart; i < offset && i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++column;
}

// JsonCpp's place of an error (its column counts bytes) in characters.
void InCharacters(const std::string& text, int& line, int& column) {
    std::size_t lineStart = 0;
    int at = 1;
    for (std::size_t i = 0; i < text.size() && at < line; ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        if (text[i] == '\r' || text[i] == '\n') {
            ++at;
            lineStart = i + 1;
        }
    }
    if (at != line || column < 1) return;
    int l = 0;
    Location(text, lineStart + static_cast<std::size_t>(column - 1), l, column);
}

// The length of the well-formed UTF-8 sequence at `p` (RFC 3629: no
// overlong forms, no surrogates, nothing above U+10FFFF); 0 when there is none.
std::size_t Utf8Length(const unsigned char* p, const unsigned char* end) {
    const unsigned c = p[0];
    if (c < 0x80) return 1;
    std::size_t n;
    unsigned lo = 0x80;
    unsigned hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (static_cast<std::size_t>(end - p) < n || p[1] < lo || p[1] > hi) return 0;
    for (std::size_t i = 2; i < n; ++i)
        if ((p[i] & 0xC0) != 0x80) return 0;
    return n;
}

// The value of the four hex digits at text[i], or -1.
long Hex4(const std::string& text, std::size_t i) {
    if (i + 4 > text.size()) return -1;
    long v = 0;
    for (std::size_t k = i; k < i + 4; ++k) {
        const char c = text[k];
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                      : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) return -1;
        v = v * 16 + d;
    }
    return v;
}

// The length of the number token at text[i] ('-' or a digit), and whether
// it is a JSON number: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?.
std::size_t NumberToken(const std::string& text, std::size_t i, bool& valid) {
    std::size_t end = i;
    while (end < text.size() && std::strchr("0123456789+-.eE", text[end]) != nullptr && text[end] != '\0') ++end;
    std::size_t k = i;
    const auto digits = [&]() {
        const std::size_t from = k;
        while (k < end && text[k] >= '0' && text[k] <= '9') ++k;
        return k - from;
    };
    if (k < end && text[k] == '-') ++k;
    const std::size_t intStart = k;
    const std::size_t intDigits = digits();
    valid = intDigits > 0 && (text[intStart] != '0' || intDigits == 1);
    if (valid && k < end && text[k] == '.') {
        ++k;
        valid = digits() > 0;
    }
    if (valid && k < end && (text[k] == 'e' || text[k] == 'E')) {
        ++k;
        if (k < end && (text[k] == '+' || text[k] == '-')) ++k;
        valid = digits() > 0;
    }
    valid = valid && k == end;
    return end - i;
}

struct Fault {
    std::size_t offset = std::string::npos;  // npos: none
    const char* message = "";
    zebcheck::StrictError::Kind kind = zebcheck::StrictError::kSyntax;
};

// What JsonCpp lets through although JSON forbids it: comments (which some
// of its versions skip inside objects and arrays even in strict mode),
// bytes that are not UTF-8, raw control characters in texts and escapes
// of half a surrogate pair. The first such place in the text, if any.
Fault Scan(const std::string& text, bool requireUtf8) {
    const unsigned char* const begin = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = begin + text.size();
    bool inText = false;
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = begin[i];
        if (c >= 0x80 && !requireUtf8) {
            ++i;
        } else if (c >= 0x80) {
            const std::size_t n = Utf8Length(begin + i, end);
            if (n == 0) return {i, "invalid UTF-8", zebcheck::StrictError::kUtf8};
            i += n;
        } else if (!inText) {
            if (c == '/' && i + 1 < text.size() && (text[i + 1] == '/' || text[i + 1] == '*'))
                return {i, "comments are not allowed in JSON", zebcheck::StrictError::kComment};
            if (c == '-' || (c >= '0' && c <= '9')) {
                bool valid = false;
                const std::size_t n = NumberToken(text, i, valid);
                if (!valid) return {i, "not a JSON number"};
                i += n;
                continue;
            }
            inText = c == '"';
            ++i;
        } else if (c == '"') {
            inText = false;
            ++i;
        } else if (c < 0x20) {
            return {i, "control character in a text: write it as an escape (\\n, \\t, \\u0001)"};
        } else if (c != '\\') {
            ++i;
        } else if (i + 1 < text.size() && text[i + 1] == 'u') {
            const long u = Hex4(text, i + 2);
            if (u >= 0xDC00 && u <= 0xDFFF) return {i, "\\u escape of half a surrogate pair"};
            if (u >= 0xD800 && u <= 0xDBFF) {
                const long low = i + 7 < text.size() && text[i + 6] == '\\' && text[i + 7] == 'u' ? Hex4(text, i + 8) : -1;
                if (low < 0xDC00 || low > 0xDFFF) return {i, "\\u escape of half a surrogate pair"};
                i += 12;
            } else {
                i += 6;  // a malformed escape is JsonCpp's to report
            }
        } else {
            i += 2;
        }
    }
    return {};
}

// JsonCpp reports "* Line 3, Column 14\n  Missing ',' or '}'...\n"; the
// first error's place and message.
bool FirstSyntaxError(const std::string& errors, int& line, int& column, std::string& message) {
    if (std::sscanf(errors.c_str(), "* Line %d, Column %d", &line, &column) != 2) return false;
    const std::size_t first = errors.find('\n');
    const std::size_t start = first == std::string::npos ? first : errors.find_first_not_of(' ', first + 1);
    const std::size_t end = start == std::string::npos ? start : errors.find('\n', start);
    message = start == std::string::npos ? "syntax error" : errors.substr(start, end - start);
    return true;
}

// JsonCpp converts numbers with a string stream, which fails, and says the
// number is not one, when it cannot allocate. Every number token has been
// checked by then: one that is well-formed and within range failed for
// want of memory.
bool NumberFailedForMemory(const std::string& message) {
    const std::string tail = "' is not a number.";
    if (message.size() < tail.size() + 2 || message[0] != '\'' ||
        message.compare(message.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    const std::string token = message.substr(1, message.size() - tail.size() - 1);
    bool valid = false;
    if (token.empty() || NumberToken(token, 0, valid) != token.size() || !valid) return false;
    errno = 0;
    const double value = std::strtod(token.c_str(), nullptr);
    return errno != ERANGE && std::isfinite(value);
}


// Sets `error` to the scan's fault.
void FromFault(const std::string& text, const Fault& fault, StrictError& error) {
    error.kind = fault.kind;
    error.offset = fault.offset;
    Location(text, fault.offset, error.line, error.column);
    error.message = fault.message;
}

bool Parse(const std::string& text, Json::Value& out, StrictError& error, const StrictOptions& options) {
    const Fault fault = Scan(text, options.requireUtf8);
    const bool faulty = fault.offset != std::string::npos;
    int faultLine = 0;
    int faultColumn = 0;
    if (faulty) Location(text, fault.offset, faultLine, faultColumn);

    Json::CharReaderBuilder builder;
    Json::CharReaderBuilder::strictMode(&builder.settings_);
    builder["stackLimit"] = kStrictMaxDepth;
    builder["skipBom"] = true;
    if (options.anyRoot) builder["strictRoot"] = false;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    bool parsed = false;
    try {
        parsed = reader->parse(text.data(), text.data() + text.size(), &out, &errors);
    } catch (const Json::Exception& e) {
        // The reader throws for too deep a nesting; JsonCpp's values throw
        // Json::RuntimeError, not std::bad_alloc, when a text cannot be copied.
        if (std::strstr(e.what(), "stackLimit") == nullptr) {
            error.kind = StrictError::kNoMemory;
            error.message = kNoMemoryText;
        } else if (faulty) {
            FromFault(text, fault, error);
        } else {
            error.kind = StrictError::kTooDeep;
            error.message = "JSON nested deeper than " + std::to_string(kStrictMaxDepth) + " levels";
        }
        return false;
    }
    if (!parsed) {
        int line = 0;
        int column = 0;
        std::string message;
        const bool placed = FirstSyntaxError(errors, line, column, message);
        if (placed) InCharacters(text, line, column);
        if (faulty && (!placed || faultLine < line || (faultLine == line && faultColumn <= column))) {
            FromFault(text, fault, error);
        } else if (!placed) {
            error.kind = StrictError::kSyntax;
            error.message = errors;
        } else if (NumberFailedForMemory(message)) {
            error.kind = StrictError::kNoMemory;
            error.message = kNoMemoryText;
        } else {
            error.kind = StrictError::kSyntax;
            error.line = line;
            error.column = column;
            const std::string notNumber = "' is not a number.";
            const bool range = message.size() > notNumber.size() &&
                               message.compare(message.size() - notNumber.size(), notNumber.size(), notNumber) == 0;
            error.message = range ? "number out of range" : message;
        }
        return false;
    }
    if (faulty) {
        FromFault(text, fault, error);
        return false;
    }
    return true;
}

}  // namespace

bool ParseStrictJson(const std::string& text, Json::Value& out, StrictError& error, const StrictOptions& options) {
    error = StrictError();
    try {
        if (Parse(text, out, error, options)) return true;
    } catch (...) {
        error = StrictError();
        error.kind = StrictError::kNoMemory;
        error.message = kNoMemoryText;
    }
    out = Json::Value();
    return false;
}

bool ValidUtf8(const std::string& text, std::size_t& at) {
    const unsigned char* const begin = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = begin + text.size();
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = Utf8Length(begin + i, end);
        if (n == 0) {
            at = i;
            return false;
        }
        i += n;
    }
    return true;
}

std::string StrictErrorText(const StrictError& error) {
    if (error.line <= 0) return error.message;
    return std::to_string(error.line) + ":" + std::to_string(error.column) + ": " + error.message;
}

}  // namespace zebcheck
