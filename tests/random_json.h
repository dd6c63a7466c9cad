// SPDX-License-Identifier: MIT
// Random documents drawn from a record's JSON Schema, as a device might be
// given them: numbers at and between the ends of their ranges, texts that
// are empty, short, URL-like or random, members left out, schedule runs of
// random bytes. Reading one onto a reset record fills it with random values
// that JSON can carry.
#ifndef ZEB_TESTS_RANDOM_JSON_H
#define ZEB_TESTS_RANDOM_JSON_H

#include <json/value.h>

#include <cstdlib>
#include <random>
#include <string>

#include "JXBase.h"

namespace zebtest {

class RandomJson {
 public:
    // `small`: wide ranges keep to their low end, so that counts size small
    // masks and arrays.
    explicit RandomJson(unsigned seed, bool small = false) : rng_(seed), small_(small) {}

    Json::Value From(const Json::Value& schema) {
        const Json::Value& type = schema["type"];
        std::string t;
        if (type.isString()) t = type.asString();
        for (const Json::Value& one : type.isArray() ? type : Json::Value(Json::arrayValue))
            if (one.asString() != "null" && t.empty()) t = one.asString();
        if (t == "integer") return Integer(schema);
        if (t == "string") return Text(schema);
        if (t == "object") return Object(schema);
        if (t == "array") return Array(schema);
        return Json::Value();
    }

    unsigned Below(unsigned n) { return n == 0 ? 0 : static_cast<unsigned>(rng_() % n); }

 private:
    Json::Value Integer(const Json::Value& s) {
        const Json::Int64 min = s["minimum"].asInt64();
        const Json::Int64 max = s["maximum"].asInt64();
        const Json::UInt64 span = static_cast<Json::UInt64>(max - min);
        // Wide ranges (counts that size masks among them) reach their far
        // end rarely, so that documents stay small.
        const unsigned far = span > 4096 ? 16 : 4;
        const unsigned pick = small_ && span > 4096 ? 3 + Below(far) : Below(far);
        if (pick == 0) return Json::Value(min);
        if (pick == 1) return Json::Value(max);
        if (pick == 2)
            return Json::Value(min + static_cast<Json::Int64>(std::uniform_int_distribution<Json::UInt64>(0, span)(rng_)));
        return Json::Value(min + static_cast<Json::Int64>(Below(static_cast<unsigned>(span < 40 ? span + 1 : 40))));
    }

    Json::Value Text(const Json::Value& s) {
        if (s.isMember("contentEncoding")) return Schedules(s["minLength"].asUInt());
        static const char* const pool[] = {"",
                                           "",
                                           "a",
                                           "LocalHost",
                                           "rtsp://10.0.0.5:554/live",
                                           "http://[fe80::1]:8080/snap.jpg",
                                           "rtsp://0.0.0.0:554/none",
                                           "ftp://host",
                                           "p\xc3\xa4ss w\"rd"};
        const unsigned pick = Below(sizeof pool / sizeof pool[0] + 1);
        if (pick < sizeof pool / sizeof pool[0]) return Json::Value(pool[pick]);
        std::string random(1 + Below(12), 'x');
        for (char& c : random) c = static_cast<char>('!' + Below(94));
        return Json::Value(random);
    }

    // Random bytes as the Base64 text of `length` characters: a whole number
    // of 20-byte segments.
    Json::Value Schedules(unsigned length) {
        unsigned bytes = 0;
        for (unsigned b = 20; 4 * ((b + 2) / 3) <= length; b += 20)
            if (4 * ((b + 2) / 3) == length) bytes = b;
        std::string image(bytes, '\0');
        for (char& c : image) c = static_cast<char>(Below(256));
        char* text = nullptr;
        unsigned n = 0;
        JXBASE64Encode(&text, &n, image.data(), bytes);
        Json::Value out(text != nullptr ? text : "");
        std::free(text);
        return out;
    }

    Json::Value Object(const Json::Value& s) {
        Json::Value out(Json::objectValue);
        const Json::Value& props = s["properties"];
        for (const std::string& key : props.getMemberNames()) {
            if (Below(6) == 0) continue;  // left out
            out[key] = From(props[key]);
        }
        return out;
    }

    Json::Value Array(const Json::Value& s) {
        Json::Value out(Json::arrayValue);
        const Json::Value& prefix = s["prefixItems"];
        for (const Json::Value& p : prefix) out.append(From(p));
        if (!s.isMember("items")) return out;
        unsigned n = s["minItems"].asUInt();
        if (!s.isMember("minItems")) n = Below(7);  // as many entries as a count says
        if (s.isMember("maxItems") && n > s["maxItems"].asUInt()) n = s["maxItems"].asUInt();
        for (unsigned i = 0; i < n; ++i) out.append(From(s["items"]));
        return out;
    }

    std::mt19937 rng_;
    bool small_;
};

}  // namespace zebtest

#endif  // ZEB_TESTS_RANDOM_JSON_H
