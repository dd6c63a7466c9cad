// SPDX-License-Identifier: MIT
// Helpers shared by the fuzz targets: JSON parsing with a bounded depth, a
// count of live heap blocks, capture of the library's diagnostics, and the
// way a broken property stops the run.
#ifndef ZEB_FUZZ_SUPPORT_H
#define ZEB_FUZZ_SUPPORT_H

#include <json/json.h>
#include <sanitizer/allocator_interface.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "JXBase.h"

namespace zebfuzz {

// ------------------------------------------------------------------ failing

// Prints what broke, with the values that show it, and aborts: libFuzzer
// keeps the input as a crash.
[[noreturn]] inline void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "\n*** property broken: %s\n%s\n", what, detail.c_str());
    std::fflush(stderr);
    std::abort();
}

// Compact text of a JSON value; NaN and the infinities are spelled out and
// reals keep all their digits, so that two texts are equal only when the
// values are.
inline std::string Text(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["useSpecialFloats"] = true;
    builder["precision"] = 17;
    return Json::writeString(builder, value);
}

// Equal JSON values, NaN being equal to NaN.
inline bool Same(const Json::Value& a, const Json::Value& b) { return a == b || Text(a) == Text(b); }

// ------------------------------------------------------------------ parsing

// Parses `size` bytes as JSON into `out`. Depth is bounded well below the
// point where the parser's recursion could exhaust the stack; NaN and the
// infinities are let through, as a sender may produce them. False when the
// text is not JSON.
inline bool ParseJson(const char* data, std::size_t size, Json::Value& out) {
    static const std::unique_ptr<Json::CharReader> reader = [] {
        Json::CharReaderBuilder builder;
        builder["stackLimit"] = 200;
        builder["allowSpecialFloats"] = true;
        return std::unique_ptr<Json::CharReader>(builder.newCharReader());
    }();
    try {
        return reader->parse(data, data + size, &out, nullptr);
    } catch (const Json::Exception&) {
        return false;
    }
}

// ------------------------------------------------------------------ heap blocks

// Live heap blocks of the process, counted through the sanitizer's
// allocation hooks (every malloc, calloc, realloc and new, from any library).
inline long& LiveBlocks() {
    static long live = 0;
    return live;
}

inline void CountMalloc(const volatile void* p, std::size_t) {
    if (p != nullptr) ++LiveBlocks();
}
inline void CountFree(const volatile void* p) {
    if (p != nullptr) --LiveBlocks();
}

inline void InstallBlockCounter() { __sanitizer_install_malloc_and_free_hooks(CountMalloc, CountFree); }

// ------------------------------------------------------------------ diagnostics

// Catches what JXPrintf prints, without allocating, so that the block count
// is not disturbed. Only the first message since the last Reset is kept.
class Diagnostics {
 public:
    static void Install() { JXSetPrintHandler(&Diagnostics::Collect, nullptr); }
    static void Reset() {
        Seen() = false;
        First()[0] = '\0';
    }
    static bool Any() { return Seen(); }
    static const char* FirstMessage() { return First(); }

 private:
    static bool& Seen() {
        static bool seen = false;
        return seen;
    }
    static char* First() {
        static char first[160];
        return first;
    }
    static void Collect(const char* text, void*) {
        if (!Seen()) std::snprintf(First(), 160, "%s", text);
        Seen() = true;
    }
};

}  // namespace zebfuzz

#endif  // ZEB_FUZZ_SUPPORT_H
