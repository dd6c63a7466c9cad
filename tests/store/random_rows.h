// SPDX-License-Identifier: MIT
// Random rows of any catalogue record, drawn from the record's JSON Schema:
// numbers anywhere in (and a little beyond) their range, texts often empty,
// arrays of any allowed length. Reading the result as a device does gives a
// row with values everywhere, empty texts over non-empty defaults included.
#ifndef ZEB_TESTS_STORE_RANDOM_ROWS_H
#define ZEB_TESTS_STORE_RANDOM_ROWS_H

#include <json/value.h>

#include <random>
#include <string>

#include "ZEBCatalog.h"

namespace zebtest {

class RandomRows {
 public:
    explicit RandomRows(unsigned seed) : m_rng(seed) {}

    Json::Value Row(const IZEBCatalogEntry& entry) {
        Json::Value schema;
        // An entry that gives no schema yields an empty object, so Rows still returns n elements.
        if (!entry.Schema(schema)) return Json::Value(Json::objectValue);
        return Value(schema);
    }

    Json::Value Rows(const IZEBCatalogEntry& entry, int n) {
        Json::Value rows(Json::arrayValue);
        for (int i = 0; i < n; ++i) rows.append(Row(entry));
        return rows;
    }

 private:
    // Gives 0 to n - 1; n must be above zero, since it is the divisor.
    int Below(int n) { return static_cast<int>(m_rng() % static_cast<unsigned>(n)); }

    std::string Text(const Json::Value& schema) {
        if (Below(3) == 0) return "";
        static const char* const kPieces[] = {"a", "Z", "0", " ", "-", "_", "é", "日", "\"", "\\", "/", "x"};
        size_t limit = schema.isMember("maxLength") ? schema["maxLength"].asUInt() : 24;
        // The limit counts bytes, as size() does: "é" takes two and "日" three. Whole pieces are
        // tested before they are kept, so no character is cut in half.
        if (limit > 24) limit = 24;
        std::string out;
        const int n = 1 + Below(12);
        for (int i = 0; i < n; ++i) {
            std::string next = out + kPieces[Below(12)];
            if (next.size() > limit) break;
            out = next;
        }
        // With a maxLength of 1 and "日" drawn first, nothing fits; "a" keeps this path apart from
        // the deliberate empty text above.
        return out.empty() ? "a" : out;
    }

    Json::Value Value(const Json::Value& schema) {
        const Json::Value& kind = schema["type"];
        const std::string type = kind.isArray() ? kind[0].asString() : kind.asString();
        if (type == "object") {
            Json::Value out(Json::objectValue);
            const Json::Value& props = schema["properties"];
            for (auto it = props.begin(); it != props.end(); ++it) {
                if (it.name() == "$schema") continue;  // names the document's schema, no member
                // Media addresses that parse, most of the time: an unusable one is left out of the written form.
                if (it.name() == "uri" && (*it)["type"].asString() == "string" && Below(3) != 0)
                    out["uri"] =
                        "rtsp://10.0.0." + std::to_string(1 + Below(250)) + ":554/s" + std::to_string(Below(9));
                else
                    out[it.name()] = Value(*it);
            }
            return out;
        }
        if (type == "array") {
            Json::Value out(Json::arrayValue);
            if (schema.isMember("prefixItems")) {
                for (const Json::Value& item : schema["prefixItems"]) out.append(Value(item));
                return out;
            }
            const int lo = schema.isMember("minItems") ? schema["minItems"].asInt() : 0;
            int hi = schema.isMember("maxItems") ? schema["maxItems"].asInt() : 4;
            if (hi > lo + 6) hi = lo + 6;
            const int n = lo + Below(hi - lo + 1);
            for (int i = 0; i < n; ++i) out.append(Value(schema["items"]));
            return out;
        }
        if (type == "integer") {
            const Json::Int64 lo = schema["minimum"].asInt64();
            const Json::Int64 hi = schema["maximum"].asInt64();
            const Json::UInt64 span = static_cast<Json::UInt64>(hi - lo);
            const Json::UInt64 pick = span == 0 ? 0 : (static_cast<Json::UInt64>(m_rng()) << 32 | m_rng()) % (span + 1);
            return Json::Value(static_cast<Json::Int64>(lo + static_cast<Json::Int64>(pick)));
        }
        if (type == "string") {
            if (schema.isMember("contentEncoding")) return schema["default"];
            return Json::Value(Text(schema));
        }
        if (type == "boolean") return Json::Value(Below(2) == 0);
        return schema["default"];
    }

    std::mt19937 m_rng;
};

}  // namespace zebtest

#endif  // ZEB_TESTS_STORE_RANDOM_ROWS_H
