// SPDX-License-Identifier: MIT
/*
 * Events that a recorder detects: motion (ZEBEVT_MOTION) and the mask event
 * (ZEBEVT_MASK). Each holds its schedule as 42 day segments and its
 * reaction as a ZEBEVT_HANDLER (see ZEBEventHandler.h).
 *
 * As JSON:
 *   ZEBEVT_MOTION  {"Enable", "Sensitivity", "Interval",
 *                   "Sche": {"Sche": Base64 text of the 42 segments},
 *                   "Area": mask, "Handler": handler}
 *   ZEBEVT_MASK    {"Enable", "Sensitivity", "Sche": {"Sche": ...},
 *                   "Handler": handler}
 * A "Sche", "Area" or "Handler" member that is not an object is replaced by
 * null and read as an empty object. Without a default record, reading a
 * missing "Sensitivity" gives 3.
 *
 * Life-cycle functions: false for a null argument; _Free of a pointer to
 * null is true; _Copy and _Equals of the same pointer (two nulls included)
 * are true at once. The two records differ at their edges:
 *   - ZEBEVT_MOTION_Clear (and so _Free, and the exchanger's Release) leaves
 *     Sensitivity at 3; ZEBEVT_MASK_Clear sets it to 0, which a check then
 *     reports as out of range.
 *   - ZEBEVT_MOTION_Init sizes Area for ZEBEVT_MOTION_AREA_BITS bits and sets
 *     Sensitivity to 3; ZEBEVT_MASK_Init leaves Sensitivity at 0. Both set up
 *     the handler with ZEBEVT_HANDLER_Init(outnum, channum). When memory
 *     runs out, both return false and leave the record as their _Clear does.
 */
#ifndef ZEBEVENTDETECT_H
#define ZEBEVENTDETECT_H

#include "JXBase.h"
#include "ZEBDay.h"
#include "ZEBEventHandler.h"
#include "ZEBExport.h"

/* Bits of the detection area after ZEBEVT_MOTION_Init (13 words): a grid of
 * ZEBEVT_MOTION_AREA_ROWS rows of ZEBEVT_MOTION_AREA_COLS cells over the
 * picture (the 32-pixel blocks of a 704 x 576 picture, whatever the stream's
 * own size), row 0 at the top, cell 0 at the left; the cell of row r and
 * column c is bit r * ZEBEVT_MOTION_AREA_COLS + c (bit k is bit k % 32 of
 * word k / 32). */
#define ZEBEVT_MOTION_AREA_BITS 396
#define ZEBEVT_MOTION_AREA_ROWS 18
#define ZEBEVT_MOTION_AREA_COLS 22

typedef struct ZEBEVT_MOTION {
    u8 Enable;                                 /* 1 when motion detection is on (0..1) */
    u8 Sensitivity;                            /* sensitivity (1..6, default 3) */
    u16 Interval;                              /* interval (0..600) */
    ZEBCFG_SCHEDAY Sche[ZEBEVT_SCHEDULE_DAYS]; /* the event's schedule, always all 42 */
    JXMASK Area;                               /* detection area, one bit per cell */
    ZEBEVT_HANDLER Handler;                    /* reaction to the event */
} ZEBEVT_MOTION;

typedef struct ZEBEVT_MASK {
    u8 Enable;                                 /* 1 when the mask event is on (0..1) */
    u8 Sensitivity;                            /* sensitivity (1..6, default 3) */
    ZEBCFG_SCHEDAY Sche[ZEBEVT_SCHEDULE_DAYS]; /* the event's schedule, always all 42 */
    ZEBEVT_HANDLER Handler;                    /* reaction to the event */
} ZEBEVT_MASK;

ZEB_BEGIN_DECL

ZEB_API bool ZEBEVT_MOTION_Alloc(ZEBEVT_MOTION** out);
ZEB_API bool ZEBEVT_MOTION_Free(ZEBEVT_MOTION** rec);
ZEB_API bool ZEBEVT_MOTION_Clear(ZEBEVT_MOTION* rec);
ZEB_API bool ZEBEVT_MOTION_Init(ZEBEVT_MOTION* rec, unsigned int outnum, unsigned int channum);
ZEB_API bool ZEBEVT_MOTION_Copy(ZEBEVT_MOTION* dst, const ZEBEVT_MOTION* src);
ZEB_API bool ZEBEVT_MOTION_Equals(const ZEBEVT_MOTION* a, const ZEBEVT_MOTION* b);

ZEB_API bool ZEBEVT_MASK_Alloc(ZEBEVT_MASK** out);
ZEB_API bool ZEBEVT_MASK_Free(ZEBEVT_MASK** rec);
ZEB_API bool ZEBEVT_MASK_Clear(ZEBEVT_MASK* rec);
ZEB_API bool ZEBEVT_MASK_Init(ZEBEVT_MASK* rec, unsigned int outnum, unsigned int channum);
ZEB_API bool ZEBEVT_MASK_Copy(ZEBEVT_MASK* dst, const ZEBEVT_MASK* src);
ZEB_API bool ZEBEVT_MASK_Equals(const ZEBEVT_MASK* a, const ZEBEVT_MASK* b);

ZEB_END_DECL

#ifdef __cplusplus

#include "ZEBObject.h"

ZEB_HOLDER(ZEBEVT_MOTION)
ZEB_HOLDER(ZEBEVT_MASK)

/* Exchanger of ZEBEVT_MOTION; Release leaves Sensitivity at 3. */
class ZEB_API IZEBConfigEventMotion : public IZEBCFGObjectT<ZEBEVT_MOTION> {
    ZEB_EXCHANGER(IZEBConfigEventMotion, ZEBEVT_MOTION)
};

/* Exchanger of ZEBEVT_MASK. */
class ZEB_API IZEBConfigEventMask : public IZEBCFGObjectT<ZEBEVT_MASK> {
    ZEB_EXCHANGER(IZEBConfigEventMask, ZEBEVT_MASK)
};

#endif /* __cplusplus */

#endif /* ZEBEVENTDETECT_H */
