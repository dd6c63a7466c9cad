// SPDX-License-Identifier: MIT
/*
 * Day schedules and work days.
 *
 * ZEBCFG_SCHEDAY is one time segment of a day. As a JSON object:
 *   {"tms": [h, m, s, ms], "tme": [h, m, s, ms], "mask": 0..65535}
 * Runs of segments (14 or 42 of them in the records that hold schedules)
 * travel packed as one Base64 text: 20 bytes a segment, little-endian, no
 * gaps: mask (4), tms millisecond (2), second (1), minute (1), hour (4),
 * then the same for tme.
 *
 * ZEBWORK_DAY holds the work days of a week as seven flag bits, bit 0 for
 * Monday up to bit 6 for Sunday. As JSON: {"Workday": 0..127}.
 */
#ifndef ZEBDAY_H
#define ZEBDAY_H

#include "JXBase.h"
#include "ZEBExport.h"

typedef struct ZEBCFG_SCHEDAY {
    u32 mask;       /* mask of the segment (0..65535) */
    JXTIME_HMS tms; /* start of the segment */
    JXTIME_HMS tme; /* end of the segment */
} ZEBCFG_SCHEDAY;

/* Bytes of one packed segment in the Base64 form. */
#define ZEBCFG_SCHEDAY_PACKED 20

typedef struct ZEBWORK_DAY {
    u8 Workday; /* work days, bit 0 Monday .. bit 6 Sunday (0..127) */
} ZEBWORK_DAY;

ZEB_BEGIN_DECL

/* Life cycle of ZEBWORK_DAY. Each returns false for a null argument, except
 * that _Free of a pointer to null, and _Copy/_Equals of the same pointer
 * (two nulls included), are true. _Init does what _Clear does. */
ZEB_API bool ZEBWORK_DAY_Alloc(ZEBWORK_DAY** out);
ZEB_API bool ZEBWORK_DAY_Free(ZEBWORK_DAY** rec);
ZEB_API bool ZEBWORK_DAY_Clear(ZEBWORK_DAY* rec);
ZEB_API bool ZEBWORK_DAY_Init(ZEBWORK_DAY* rec);
ZEB_API bool ZEBWORK_DAY_Copy(ZEBWORK_DAY* dst, const ZEBWORK_DAY* src);
ZEB_API bool ZEBWORK_DAY_Equals(const ZEBWORK_DAY* a, const ZEBWORK_DAY* b);

ZEB_END_DECL

#ifdef __cplusplus

#include "ZEBObject.h"

ZEB_HOLDER(ZEBCFG_SCHEDAY)
ZEB_HOLDER(ZEBWORK_DAY)

/* Exchanger of ZEBCFG_SCHEDAY, a plain value. */
class ZEB_API IZEBConfigSCHEDay : public IZEBCFGObjectT<ZEBCFG_SCHEDAY> {
    ZEB_PLAIN_EXCHANGER(IZEBConfigSCHEDay, ZEBCFG_SCHEDAY)

    /* A run of `count` segments as one Base64 text under `key` of `json`;
     * `def`, when not null, points to `count` default segments.
     * Write: the packed run is stored; a run of count 0 packs to no bytes,
     * an empty text, so its member is removed as an empty text's is.
     * Read: the text is decoded over the segments; a null member is
     * removed (for count 0 too); a missing, null,
     * non-string or invalid text leaves them as they are, a short one
     * overwrites only the bytes it holds, and nothing beyond count × 20
     * bytes is ever written. Reset: the segments become copies of `def`'s;
     * without `def` they stay as they are. Check: nothing. */
    static void Exchange(Json::Value& json, const char* key, ZEBCFG_SCHEDAY* days, int count, int mode,
                         const ZEBCFG_SCHEDAY* def);
};

/* Exchanger of ZEBWORK_DAY; Release and the destructor set Workday to 0. */
class ZEB_API IZEBConfigWorkday : public IZEBCFGObjectT<ZEBWORK_DAY> {
    ZEB_EXCHANGER(IZEBConfigWorkday, ZEBWORK_DAY)
};

#endif /* __cplusplus */

#endif /* ZEBDAY_H */
