// SPDX-License-Identifier: MIT
// Checksums of stored rows and tables, and the JSON text rows are kept in.
#include <json/reader.h>
#include <json/writer.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <sstream>

#include "check.h"
#include "store/store_impl.h"
#include "strict_json.h"

namespace zebstore {

namespace {

// 64-bit FNV-1a.
uint64_t Fnv(const std::string& text, uint64_t hash = 14695981039346656037ull) {
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

int64_t AsStored(uint64_t sum) {
    int64_t out;
    std::memcpy(&out, &sum, sizeof out);
    return out;
}

}  // namespace

// A row's checksum covers its key as well as its text, so that a flipped
// byte that moves a row to another place is found too.
int64_t RowSum(const std::string& type, int64_t id, int kind, int64_t row, const std::string& json) {
    std::string key = type;
    key += '\0';
    key += std::to_string(id) + '\0' + std::to_string(kind) + '\0' + std::to_string(row) + '\0';
    return AsStored(Fnv(json, Fnv(key)));
}

int64_t TableSum(const std::string& type, int64_t id, int64_t count, int64_t used, int64_t defused) {
    std::string key = type;
    key += '\0';
    key += std::to_string(id) + '\0' + std::to_string(count) + '\0' + std::to_string(used) + '\0' +
           std::to_string(defused);
    return AsStored(Fnv(key));
}

// ------------------------------------------------------------------ JSON text

std::string CompactText(const Json::Value& value) {
    // One writer and stream per thread: making a writer reads its settings
    // from a JSON object, which cost as much as writing a small row.
    struct Writer {
        std::unique_ptr<Json::StreamWriter> writer;
        std::ostringstream out;
        Writer() {
            Json::StreamWriterBuilder builder;
            builder["indentation"] = "";
            builder["commentStyle"] = "None";
            builder["emitUTF8"] = true;
            writer.reset(builder.newStreamWriter());
        }
    };
    thread_local Writer w;
    w.out.str(std::string());
    w.out.clear();
    try {
        w.writer->write(value, &w.out);
    } catch (...) {
        w.out.str(std::string());
        w.out.clear();
        throw;
    }
    return w.out.str();
}

// A stored row: the store's own writing, read by the shared strict reader.
// Its texts keep the bytes the library gave them, which need not be UTF-8,
// so only the syntax is checked. Throws std::bad_alloc when the reader
// cannot allocate: a row is never called damaged for want of memory.
bool ParseStrict(const std::string& text, Json::Value& out) {
    zebcheck::StrictOptions options;
    options.requireUtf8 = false;
    zebcheck::StrictError error;
    if (zebcheck::ParseStrictJson(text, out, error, options)) return true;
    if (error.kind == zebcheck::StrictError::kNoMemory) throw std::bad_alloc();
    return false;
}

// A row whose checksum matched is the store's own writing, byte for byte:
// JsonCpp's reader, strict in every setting it has, reads it at a fraction
// of the cost of the checking reader, which a large table's attach pays for
// every row. Anything it refuses goes to the checking reader, whose verdict
// stands.
bool ParseStored(const std::string& text, Json::Value& out) {
    thread_local std::unique_ptr<Json::CharReader> reader = [] {
        Json::CharReaderBuilder builder;
        Json::CharReaderBuilder::strictMode(&builder.settings_);
        builder["stackLimit"] = 200;
        return std::unique_ptr<Json::CharReader>(builder.newCharReader());
    }();
    try {
        Json::Value value;
        if (reader->parse(text.data(), text.data() + text.size(), &value, nullptr)) {
            out.swap(value);
            return true;
        }
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
    }
    return ParseStrict(text, out);
}

// Adds every "" text of `extra` that `out` lacks (the two are the written
// forms of one record and differ only in such texts).
namespace {

void AddEmptyTexts(Json::Value& out, const Json::Value& extra) {
    if (out.isObject() && extra.isObject()) {
        for (auto it = extra.begin(); it != extra.end(); ++it) {
            const std::string key = it.name();
            if (!out.isMember(key)) {
                if (it->isString() && it->asString().empty()) out[key] = "";
            } else {
                AddEmptyTexts(out[key], *it);
            }
        }
    } else if (out.isArray() && extra.isArray()) {
        const Json::ArrayIndex n = out.size() < extra.size() ? out.size() : extra.size();
        for (Json::ArrayIndex i = 0; i < n; ++i) AddEmptyTexts(out[i], extra[i]);
    }
}

// Whether `def` is the entry's built-in reset record, against which the
// lossless form is the one written without a default. The reset record of
// each entry is made once (and kept for the process).
bool IsReset(const IZEBCatalogEntry& entry, const void* def) {
    static std::mutex mutex;
    static auto* resets = new std::map<const IZEBCatalogEntry*, std::unique_ptr<IZEBCatalogRecord>>;
    const void* reset = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::unique_ptr<IZEBCatalogRecord>& made = (*resets)[&entry];
        if (!made) {
            auto fresh = std::make_unique<IZEBCatalogRecord>(entry);
            Json::Value scratch;
            if (fresh->Get() == nullptr || !entry.Exchange(scratch, fresh->Get(), 3, nullptr)) return false;
            made = std::move(fresh);
        }
        reset = made->Get();
    }
    return entry.Equals(def, reset);
}

}  // namespace

// The lossless form against both the row's default and the built-in reset
// values, so that the text reads back the same onto either (a profile may
// be imported where the defaults are others).
bool Lossless(const IZEBCatalogEntry& entry, Json::Value& json, void* rec, const void* def, Json::Value* written) {
    Json::Value out;
    if (written != nullptr) {
        out.swap(*written);
    } else if (!entry.WriteLossless(out, rec, def)) {
        return false;
    }
    if (def != nullptr && !IsReset(entry, def)) {
        Json::Value plain;
        if (!entry.WriteLossless(plain, rec, nullptr)) return false;
        AddEmptyTexts(out, plain);
    }
    json.swap(out);
    return true;
}

}  // namespace zebstore
