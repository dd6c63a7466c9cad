// SPDX-License-Identifier: MIT
// Day schedules (one segment as an object, runs as one Base64 text) and
// work days.
#include <cstdlib>
#include <memory>

#include "framework/record.h"

namespace {

void Put16(unsigned char* p, u16 v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
void Put32(unsigned char* p, u32 v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
u16 Get16(const unsigned char* p) { return static_cast<u16>(p[0] | (p[1] << 8)); }
u32 Get32(const unsigned char* p) {
    return u32(p[0]) | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24);
}

void PackTime(unsigned char* p, const JXTIME_HMS& t) {
    Put16(p, t.millisecond);
    p[2] = t.second;
    p[3] = t.minute;
    Put32(p + 4, t.hour);
}
void UnpackTime(const unsigned char* p, JXTIME_HMS& t) {
    t.millisecond = Get16(p);
    t.second = p[2];
    t.minute = p[3];
    t.hour = Get32(p + 4);
}

void Pack(unsigned char* out, const ZEBCFG_SCHEDAY* days, int count) {
    for (int i = 0; i < count; ++i, out += ZEBCFG_SCHEDAY_PACKED) {
        Put32(out, days[i].mask);
        PackTime(out + 4, days[i].tms);
        PackTime(out + 12, days[i].tme);
    }
}
void Unpack(const unsigned char* in, ZEBCFG_SCHEDAY* days, int count) {
    for (int i = 0; i < count; ++i, in += ZEBCFG_SCHEDAY_PACKED) {
        days[i].mask = Get32(in);
        UnpackTime(in + 4, days[i].tms);
        UnpackTime(in + 12, days[i].tme);
    }
}

// Decodes `text` over the packed image of the run, so that bytes the text
// does not hold keep their values; no text (or an invalid one) changes nothing.
void Decode(const char* text, ZEBCFG_SCHEDAY* days, int count) {
    if (text == nullptr) return;
    const unsigned size = static_cast<unsigned>(count) * ZEBCFG_SCHEDAY_PACKED;
    unsigned char* image = static_cast<unsigned char*>(std::malloc(size));
    if (!zeb::prim::Noted(image != nullptr)) return;
    Pack(image, days, count);
    if (JXBASE64DecodeExt2(image, size, text, 0) > 0) Unpack(image, days, count);
    std::free(image);
}

// The Base64 text of a run, from the C heap; null (and counted) when memory
// ran out.
char* Encode(const ZEBCFG_SCHEDAY* days, int count) {
    const unsigned size = static_cast<unsigned>(count) * ZEBCFG_SCHEDAY_PACKED;
    unsigned char* image = static_cast<unsigned char*>(std::malloc(size));
    if (!zeb::prim::Noted(image != nullptr)) return nullptr;
    Pack(image, days, count);
    char* text = nullptr;
    unsigned length = 0;
    zeb::prim::Noted(JXBASE64Encode(&text, &length, image, size));
    std::free(image);
    return text;
}

}  // namespace

ZEB_DEFINE_PLAIN_EXCHANGER(IZEBConfigSCHEDay, ZEBCFG_SCHEDAY)
ZEB_DEFINE_EXCHANGER(IZEBConfigWorkday, ZEBWORK_DAY)

void IZEBConfigSCHEDay::Exchange(Json::Value& json, ZEBCFG_SCHEDAY* day, int mode, const ZEBCFG_SCHEDAY* def) {
    zeb::ExchangeFields(json, day, mode, def);
}

void IZEBConfigSCHEDay::Exchange(Json::Value& json, const char* key, ZEBCFG_SCHEDAY* days, int count, int mode,
                                 const ZEBCFG_SCHEDAY* def) {
    // A run longer than this is no schedule; refusing it keeps the image small.
    const int kMaxRun = 1 << 16;
    if (count < 0 || count > kMaxRun || !zeb::KnownMode(mode)) return;
    if (count == 0) {
        // No bytes, so an empty text: it travels as every empty text does,
        // left out when written, an explicit null removed when read.
        if (mode == 0) IZEBCFGObject::SetValue(json, key, static_cast<const char*>(nullptr));
        if (mode == 1) zeb::prim::GetValue(json, key, static_cast<const char*>(nullptr));
        return;
    }
    if (days == nullptr) return;
    switch (mode) {
        case 0: {
            // Held so that it is freed even when storing it in the JSON
            // throws (JsonCpp reports running out of memory that way).
            const std::unique_ptr<char, decltype(&std::free)> text(Encode(days, count), &std::free);
            IZEBCFGObject::SetValue(json, key, text.get());
            break;
        }
        case 1:
            // Decoded straight from the JSON's own text, which nothing
            // changes meanwhile; reading it removes a null member as a text
            // field's reading does.
            Decode(zeb::prim::GetValue(json, key, static_cast<const char*>(nullptr)), days, count);
            break;
        case 3: {
            char* text = def ? Encode(def, count) : nullptr;
            Decode(text, days, count);
            std::free(text);
            break;
        }
        default:
            break;
    }
}

void IZEBConfigWorkday::Exchange(Json::Value& json, ZEBWORK_DAY* rec, int mode, const ZEBWORK_DAY* def) {
    zeb::ExchangeFields(json, rec, mode, def);
}

bool ZEBWORK_DAY_Alloc(ZEBWORK_DAY** out) { return zeb::Alloc(out); }
bool ZEBWORK_DAY_Free(ZEBWORK_DAY** rec) { return zeb::Free(rec, ZEBWORK_DAY_Clear); }
bool ZEBWORK_DAY_Clear(ZEBWORK_DAY* rec) { return zeb::Clear(rec); }
bool ZEBWORK_DAY_Init(ZEBWORK_DAY* rec) { return zeb::Clear(rec); }
bool ZEBWORK_DAY_Copy(ZEBWORK_DAY* dst, const ZEBWORK_DAY* src) { return zeb::Copy(dst, src); }
bool ZEBWORK_DAY_Equals(const ZEBWORK_DAY* a, const ZEBWORK_DAY* b) { return zeb::Equals(a, b); }
