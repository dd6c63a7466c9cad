// SPDX-License-Identifier: MIT
// Stream abilities: what a device can encode.
#include "records/stream_ability.h"

// Exchanges the records that tell what a device can encode and supplies their C functions.
// Resolutions, ranges and bit-rate limits are small records with a full set of functions each, and
// they also serve as building blocks: the video ability's list nests objects of these kinds. The
// encode ability stands apart as a record of plain numbers. All the work is passed to the zeb
// templates, so what appears in the JSON is decided by the field lists in the header.
ZEB_DEFINE_FLAT_EXCHANGER(IZEBConfigResolution, ZEBINFO_RESOLUTION)
ZEB_DEFINE_FLAT_EXCHANGER(IZEBConfigRange, ZEBINFO_RANGE)
ZEB_DEFINE_FLAT_EXCHANGER(IZEBConfigStreamAbilityBitrate, ZEBINFO_STREAM_AB_BITREATE)
ZEB_DEFINE_FLAT_EXCHANGER(IZEBConfigAbilityStreamVideo, ZEBABI_STREAM_VIDEO)
ZEB_DEFINE_EXCHANGER(IZEBConfigEncodeABI, ZEBCFG_ABI_ENCODE)

void IZEBConfigResolution::Exchange(Json::Value& json, ZEBINFO_RESOLUTION* rec, int mode,
                                    const ZEBINFO_RESOLUTION* def) {
    zeb::ExchangeFields(json, rec, mode, def);
}

// The minimum and maximum are exchanged as two separate fields, and nothing at this level compares
// one with the other.
void IZEBConfigRange::Exchange(Json::Value& json, ZEBINFO_RANGE* rec, int mode, const ZEBINFO_RANGE* def) {
    zeb::ExchangeFields(json, rec, mode, def);
}

// The record type and its functions spell the word BITREATE, while the exchanger class says
// Bitrate; a search for one spelling misses the other.
void IZEBConfigStreamAbilityBitrate::Exchange(Json::Value& json, ZEBINFO_STREAM_AB_BITREATE* rec, int mode,
                                              const ZEBINFO_STREAM_AB_BITREATE* def) {
    zeb::ExchangeFields(json, rec, mode, def);
}

// This single call takes in both ranges and the five tables, because they are rows of the list and
// not steps of this method.
void IZEBConfigAbilityStreamVideo::Exchange(Json::Value& json, ZEBABI_STREAM_VIDEO* rec, int mode,
                                            const ZEBABI_STREAM_VIDEO* def) {
    zeb::ExchangeFields(json, rec, mode, def);
}

void IZEBConfigEncodeABI::Exchange(Json::Value& json, ZEBCFG_ABI_ENCODE* rec, int mode, const ZEBCFG_ABI_ENCODE* def) {
    zeb::ExchangeFields(json, rec, mode, def);
}

// Alloc takes the address of a pointer, through which the caller receives the new record; the bool
// result tells whether there is one.
bool ZEBINFO_RESOLUTION_Alloc(ZEBINFO_RESOLUTION** out) { return zeb::Alloc(out); }
bool ZEBINFO_RESOLUTION_Free(ZEBINFO_RESOLUTION** rec) { return zeb::Free(rec, ZEBINFO_RESOLUTION_Clear); }
bool ZEBINFO_RESOLUTION_Clear(ZEBINFO_RESOLUTION* rec) { return zeb::Clear(rec); }
bool ZEBINFO_RESOLUTION_Copy(ZEBINFO_RESOLUTION* dst, const ZEBINFO_RESOLUTION* src) { return zeb::Copy(dst, src); }
bool ZEBINFO_RESOLUTION_Equals(const ZEBINFO_RESOLUTION* a, const ZEBINFO_RESOLUTION* b) { return zeb::Equals(a, b); }

bool ZEBINFO_RANGE_Alloc(ZEBINFO_RANGE** out) { return zeb::Alloc(out); }
bool ZEBINFO_RANGE_Free(ZEBINFO_RANGE** rec) { return zeb::Free(rec, ZEBINFO_RANGE_Clear); }
bool ZEBINFO_RANGE_Clear(ZEBINFO_RANGE* rec) { return zeb::Clear(rec); }
bool ZEBINFO_RANGE_Copy(ZEBINFO_RANGE* dst, const ZEBINFO_RANGE* src) { return zeb::Copy(dst, src); }
bool ZEBINFO_RANGE_Equals(const ZEBINFO_RANGE* a, const ZEBINFO_RANGE* b) { return zeb::Equals(a, b); }

bool ZEBINFO_STREAM_AB_BITREATE_Alloc(ZEBINFO_STREAM_AB_BITREATE** out) { return zeb::Alloc(out); }
// Clear is passed along as a function, so it must match this record type; the same pairing recurs
// in each Free here.
bool ZEBINFO_STREAM_AB_BITREATE_Free(ZEBINFO_STREAM_AB_BITREATE** rec) {
    return zeb::Free(rec, ZEBINFO_STREAM_AB_BITREATE_Clear);
}
bool ZEBINFO_STREAM_AB_BITREATE_Clear(ZEBINFO_STREAM_AB_BITREATE* rec) { return zeb::Clear(rec); }
bool ZEBINFO_STREAM_AB_BITREATE_Copy(ZEBINFO_STREAM_AB_BITREATE* dst, const ZEBINFO_STREAM_AB_BITREATE* src) {
    return zeb::Copy(dst, src);
}
bool ZEBINFO_STREAM_AB_BITREATE_Equals(const ZEBINFO_STREAM_AB_BITREATE* a, const ZEBINFO_STREAM_AB_BITREATE* b) {
    return zeb::Equals(a, b);
}

bool ZEBABI_STREAM_VIDEO_Alloc(ZEBABI_STREAM_VIDEO** out) { return zeb::Alloc(out); }
bool ZEBABI_STREAM_VIDEO_Free(ZEBABI_STREAM_VIDEO** rec) { return zeb::Free(rec, ZEBABI_STREAM_VIDEO_Clear); }
// The nested ranges and tables are named in the field list, so clearing needs no separate call for
// them.
bool ZEBABI_STREAM_VIDEO_Clear(ZEBABI_STREAM_VIDEO* rec) { return zeb::Clear(rec); }
bool ZEBABI_STREAM_VIDEO_Copy(ZEBABI_STREAM_VIDEO* dst, const ZEBABI_STREAM_VIDEO* src) { return zeb::Copy(dst, src); }
bool ZEBABI_STREAM_VIDEO_Equals(const ZEBABI_STREAM_VIDEO* a, const ZEBABI_STREAM_VIDEO* b) {
    return zeb::Equals(a, b);
}

bool ZEBCFG_ABI_ENCODE_Alloc(ZEBCFG_ABI_ENCODE** out) { return zeb::Alloc(out); }
bool ZEBCFG_ABI_ENCODE_Free(ZEBCFG_ABI_ENCODE** rec) { return zeb::Free(rec, ZEBCFG_ABI_ENCODE_Clear); }
bool ZEBCFG_ABI_ENCODE_Clear(ZEBCFG_ABI_ENCODE* rec) { return zeb::Clear(rec); }
// The encode ability's exchanger comes from a different macro than the other four, yet its copy
// uses zeb::Copy like theirs.
bool ZEBCFG_ABI_ENCODE_Copy(ZEBCFG_ABI_ENCODE* dst, const ZEBCFG_ABI_ENCODE* src) { return zeb::Copy(dst, src); }
bool ZEBCFG_ABI_ENCODE_Equals(const ZEBCFG_ABI_ENCODE* a, const ZEBCFG_ABI_ENCODE* b) { return zeb::Equals(a, b); }
