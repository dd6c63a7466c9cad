// SPDX-License-Identifier: MIT
/*
 * Encoding abilities of a device: what it can encode, as opposed to how a
 * stream is set (ZEBStream.h).
 *
 * ZEBINFO_RESOLUTION (a width and a height) and ZEBINFO_RANGE (a minimum
 * and a maximum, with nothing requiring min <= max) are the building blocks
 * of the video abilities and serve every record that needs them.
 * ZEBINFO_STREAM_AB_BITREATE holds the bit-rate limits of one resolution.
 * ZEBABI_STREAM_VIDEO lists the video abilities; entry i of each of its five
 * tables belongs to resolution i. support_num tells how many entries are in
 * use, but clearing, copying, comparing and every exchange handle all 32.
 * ZEBCFG_ABI_ENCODE lists encoding abilities under an identifier.
 *
 * None of these records holds anything on the heap. Life-cycle functions
 * follow the library's pattern: false for a null argument; _Free of a
 * pointer to null is true; _Copy and _Equals of the same pointer (two nulls
 * included) are true at once. Every built-in default is 0.
 *
 * JSON forms:
 *   ZEBINFO_RESOLUTION          {"width": w, "height": h}
 *   ZEBINFO_RANGE               {"min": a, "max": b}
 *   ZEBINFO_STREAM_AB_BITREATE  {"low_bitrate":  [{"low_bitrate": L0}, ... L5],
 *                                "high_bitrate": [{"high_bitrate": H0}, ... H5]}
 *   ZEBABI_STREAM_VIDEO         "mask_codec", "support_num", "onvif_max_rate",
 *                               "onvif_min_rate", "iframe_range" and "fps_range"
 *                               (range objects), then five arrays of 32
 *                               elements: "ab_resolution", "ab_bitrate",
 *                               "ab_special_fps" in the forms above, and
 *                               "resol_sub_mask", "resolution_group" of one-key
 *                               objects ({"resol_sub_mask": n}).
 * Nested members are taken as objects and the tables as arrays in every
 * mode; reading a shorter array extends it to 32 elements, the entries
 * without an element take their defaults, elements after the 32nd are left
 * as they are.
 */
#ifndef ZEBSTREAMABILITY_H
#define ZEBSTREAMABILITY_H

#include "JXBase.h"
#include "ZEBExport.h"

/* Entries of each table of ZEBABI_STREAM_VIDEO. */
#define ZEBABI_STREAM_VIDEO_ENTRIES 32
/* Entries of each list of ZEBINFO_STREAM_AB_BITREATE. */
#define ZEBINFO_STREAM_AB_BITREATE_ENTRIES 6

typedef struct ZEBINFO_RESOLUTION {
    u16 width;  /* width */
    u16 height; /* height */
} ZEBINFO_RESOLUTION;

typedef struct ZEBINFO_RANGE {
    u16 min; /* lower bound */
    u16 max; /* upper bound */
} ZEBINFO_RANGE;

typedef struct ZEBINFO_STREAM_AB_BITREATE {
    u16 low_bitrate[ZEBINFO_STREAM_AB_BITREATE_ENTRIES];  /* lower bit-rate limits */
    u16 high_bitrate[ZEBINFO_STREAM_AB_BITREATE_ENTRIES]; /* upper limits, entry for entry */
} ZEBINFO_STREAM_AB_BITREATE;

typedef struct ZEBABI_STREAM_VIDEO {
    u16 mask_codec;                                                /* supported video codecs, one bit each */
    u16 support_num;                                               /* resolutions in use (0..32) */
    ZEBINFO_RESOLUTION ab_resolution[ZEBABI_STREAM_VIDEO_ENTRIES]; /* the supported resolutions */
    ZEBINFO_STREAM_AB_BITREATE ab_bitrate[ZEBABI_STREAM_VIDEO_ENTRIES]; /* bit-rate limits per resolution */
    ZEBINFO_RANGE ab_special_fps[ZEBABI_STREAM_VIDEO_ENTRIES];     /* special frame-rate range per resolution */
    u32 resol_sub_mask[ZEBABI_STREAM_VIDEO_ENTRIES];               /* mask per resolution */
    ZEBINFO_RANGE iframe_range;                                    /* range of the I-frame interval */
    ZEBINFO_RANGE fps_range;                                       /* range of the frame rate */
    u8 resolution_group[ZEBABI_STREAM_VIDEO_ENTRIES];              /* group number per resolution */
    u32 onvif_max_rate;                                            /* upper rate for ONVIF */
    u32 onvif_min_rate;                                            /* lower rate for ONVIF */
} ZEBABI_STREAM_VIDEO;

typedef struct ZEBCFG_ABI_ENCODE {
    u16 idc;            /* identifier (0..127), as idc of ZEBCFG_STREAM */
    u16 support_stream; /* supported streams */
    u8 compression;     /* compression abilities */
    u8 smart_enc;       /* smart-encoding abilities */
    u16 encode_fun;     /* encoding functions */
    u32 abi_encode_8x8; /* 8x8 encoding ability word */
} ZEBCFG_ABI_ENCODE;

ZEB_BEGIN_DECL

ZEB_API bool ZEBINFO_RESOLUTION_Alloc(ZEBINFO_RESOLUTION** out);
ZEB_API bool ZEBINFO_RESOLUTION_Free(ZEBINFO_RESOLUTION** rec);
ZEB_API bool ZEBINFO_RESOLUTION_Clear(ZEBINFO_RESOLUTION* rec);
ZEB_API bool ZEBINFO_RESOLUTION_Copy(ZEBINFO_RESOLUTION* dst, const ZEBINFO_RESOLUTION* src);
ZEB_API bool ZEBINFO_RESOLUTION_Equals(const ZEBINFO_RESOLUTION* a, const ZEBINFO_RESOLUTION* b);

ZEB_API bool ZEBINFO_RANGE_Alloc(ZEBINFO_RANGE** out);
ZEB_API bool ZEBINFO_RANGE_Free(ZEBINFO_RANGE** rec);
ZEB_API bool ZEBINFO_RANGE_Clear(ZEBINFO_RANGE* rec);
ZEB_API bool ZEBINFO_RANGE_Copy(ZEBINFO_RANGE* dst, const ZEBINFO_RANGE* src);
ZEB_API bool ZEBINFO_RANGE_Equals(const ZEBINFO_RANGE* a, const ZEBINFO_RANGE* b);

ZEB_API bool ZEBINFO_STREAM_AB_BITREATE_Alloc(ZEBINFO_STREAM_AB_BITREATE** out);
ZEB_API bool ZEBINFO_STREAM_AB_BITREATE_Free(ZEBINFO_STREAM_AB_BITREATE** rec);
ZEB_API bool ZEBINFO_STREAM_AB_BITREATE_Clear(ZEBINFO_STREAM_AB_BITREATE* rec);
ZEB_API bool ZEBINFO_STREAM_AB_BITREATE_Copy(ZEBINFO_STREAM_AB_BITREATE* dst, const ZEBINFO_STREAM_AB_BITREATE* src);
ZEB_API bool ZEBINFO_STREAM_AB_BITREATE_Equals(const ZEBINFO_STREAM_AB_BITREATE* a,
                                               const ZEBINFO_STREAM_AB_BITREATE* b);

ZEB_API bool ZEBABI_STREAM_VIDEO_Alloc(ZEBABI_STREAM_VIDEO** out);
ZEB_API bool ZEBABI_STREAM_VIDEO_Free(ZEBABI_STREAM_VIDEO** rec);
ZEB_API bool ZEBABI_STREAM_VIDEO_Clear(ZEBABI_STREAM_VIDEO* rec);
ZEB_API bool ZEBABI_STREAM_VIDEO_Copy(ZEBABI_STREAM_VIDEO* dst, const ZEBABI_STREAM_VIDEO* src);
ZEB_API bool ZEBABI_STREAM_VIDEO_Equals(const ZEBABI_STREAM_VIDEO* a, const ZEBABI_STREAM_VIDEO* b);

ZEB_API bool ZEBCFG_ABI_ENCODE_Alloc(ZEBCFG_ABI_ENCODE** out);
ZEB_API bool ZEBCFG_ABI_ENCODE_Free(ZEBCFG_ABI_ENCODE** rec);
ZEB_API bool ZEBCFG_ABI_ENCODE_Clear(ZEBCFG_ABI_ENCODE* rec);
ZEB_API bool ZEBCFG_ABI_ENCODE_Copy(ZEBCFG_ABI_ENCODE* dst, const ZEBCFG_ABI_ENCODE* src);
ZEB_API bool ZEBCFG_ABI_ENCODE_Equals(const ZEBCFG_ABI_ENCODE* a, const ZEBCFG_ABI_ENCODE* b);

ZEB_END_DECL

#ifdef __cplusplus

#include "ZEBObject.h"

ZEB_HOLDER(ZEBINFO_RESOLUTION)
ZEB_HOLDER(ZEBINFO_RANGE)
ZEB_HOLDER(ZEBINFO_STREAM_AB_BITREATE)
ZEB_HOLDER(ZEBABI_STREAM_VIDEO)
ZEB_HOLDER(ZEBCFG_ABI_ENCODE)

/* Exchanger of ZEBINFO_RESOLUTION. */
class ZEB_API IZEBConfigResolution : public IZEBCFGObjectT<ZEBINFO_RESOLUTION> {
    ZEB_FLAT_EXCHANGER(IZEBConfigResolution, ZEBINFO_RESOLUTION)
};

/* Exchanger of ZEBINFO_RANGE. */
class ZEB_API IZEBConfigRange : public IZEBCFGObjectT<ZEBINFO_RANGE> {
    ZEB_FLAT_EXCHANGER(IZEBConfigRange, ZEBINFO_RANGE)
};

/* Exchanger of ZEBINFO_STREAM_AB_BITREATE. */
class ZEB_API IZEBConfigStreamAbilityBitrate : public IZEBCFGObjectT<ZEBINFO_STREAM_AB_BITREATE> {
    ZEB_FLAT_EXCHANGER(IZEBConfigStreamAbilityBitrate, ZEBINFO_STREAM_AB_BITREATE)
};

/* Exchanger of ZEBABI_STREAM_VIDEO. */
class ZEB_API IZEBConfigAbilityStreamVideo : public IZEBCFGObjectT<ZEBABI_STREAM_VIDEO> {
    ZEB_FLAT_EXCHANGER(IZEBConfigAbilityStreamVideo, ZEBABI_STREAM_VIDEO)
};

/* Exchanger of ZEBCFG_ABI_ENCODE; Release and the destructor zero the held
 * record. */
class ZEB_API IZEBConfigEncodeABI : public IZEBCFGObjectT<ZEBCFG_ABI_ENCODE> {
    ZEB_EXCHANGER(IZEBConfigEncodeABI, ZEBCFG_ABI_ENCODE)
};

#endif /* __cplusplus */

#endif /* ZEBSTREAMABILITY_H */
