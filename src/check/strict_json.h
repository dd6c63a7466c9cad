// SPDX-License-Identifier: MIT
// The strict JSON reader shared by zebcfg, the store and the service: JSON
// as RFC 8259 writes it and nothing more. JsonCpp's strict mode alone lets
// through comments inside objects and arrays (some of its versions skip
// them there), bytes that are not UTF-8, raw control characters in texts,
// \u escapes of half a surrogate pair and numbers JSON does not have
// ("01", "1.", "+1"); a scan of the text refuses those first, then JsonCpp
// parses with duplicate keys, trailing text and trailing commas refused
// and nesting bounded by kStrictMaxDepth. A leading UTF-8 byte order mark
// is passed over.
//
// Places are a line and a column from 1; the column counts characters
// (UTF-8 code points), as the findings of check do, and "\r\n", "\r" and
// "\n" are one line break each. Never throws.
#ifndef ZEBCHECK_STRICT_JSON_H
#define ZEBCHECK_STRICT_JSON_H

#include <json/value.h>

#include <cstddef>
#include <string>

namespace zebcheck {

constexpr unsigned kStrictMaxDepth = 200;

struct StrictOptions {
    bool anyRoot = false;     // a scalar (a number, a string, ...) may be the whole text
    bool requireUtf8 = true;  // false: bytes of 0x80 and above are taken as they are
};

struct StrictError {
    enum Kind {
        kNone = 0,
        kSyntax,    // not JSON; `message` says why
        kComment,   // a comment, at `offset`
        kUtf8,      // a byte that is not UTF-8, at `offset`
        kTooDeep,   // nested deeper than kStrictMaxDepth
        kNoMemory,  // the reader could not allocate
    };
    Kind kind = kNone;
    int line = 0;    // 0 when there is no place
    int column = 0;
    std::size_t offset = std::string::npos;  // byte offset, where the scan found the fault
    std::string message;                     // without the place
};

// Parses `text` into `out`. False, with `error` set and `out` null, when the
// text is not strict JSON.
bool ParseStrictJson(const std::string& text, Json::Value& out, StrictError& error,
                     const StrictOptions& options = StrictOptions());

// True when `text` is well-formed UTF-8 (RFC 3629: no overlong forms, no
// surrogates, nothing above U+10FFFF); `at` gets the offset of the first
// bad byte.
bool ValidUtf8(const std::string& text, std::size_t& at);

// "line:column: message", or the message alone when there is no place.
std::string StrictErrorText(const StrictError& error);

}  // namespace zebcheck

#endif  // ZEBCHECK_STRICT_JSON_H
