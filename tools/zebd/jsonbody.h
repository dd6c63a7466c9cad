// SPDX-License-Identifier: MIT
// Reading JSON that comes from outside: strict JSON only (no comments, no
// trailing text, no duplicate keys, valid UTF-8), nesting at most kMaxDepth;
// the reader is zebcheck's, shared with zebcfg and the store, and the
// answers here are the service's own wording of its faults.
#ifndef ZEBD_JSONBODY_H
#define ZEBD_JSONBODY_H

#include <json/value.h>

#include <string>

namespace zebd {

constexpr unsigned kMaxDepth = 200;  // zebcheck::kStrictMaxDepth

enum ParseResult { kParsed = 0, kMalformed = 1, kTooDeep = 2, kNoMemory = 3 };

// Parses `text` into `out`; on failure `why` says what is wrong (with the
// line and column of a syntax error). Never throws.
// `anyRoot` also takes a scalar (a number, a string, ...) as the whole text.
int ParseJson(const std::string& text, Json::Value& out, std::string& why, bool anyRoot = false);

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF); `at` gets the offset of the first bad byte.
bool ValidUtf8(const std::string& text, std::size_t& at);

}  // namespace zebd

#endif  // ZEBD_JSONBODY_H
