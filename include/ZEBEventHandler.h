// SPDX-License-Identifier: MIT
/*
 * The reaction to an event (ZEBEVT_HANDLER) and the event schedule
 * (ZEBEVT_SCHEDULE).
 *
 * The two counts of a handler rule its variable parts: Outnum is the number
 * of bits of Output, Channum the number of bits of Record, Tour and Snapshot
 * and the number of entries of PTZ. ZEBEVT_HANDLER_Init and every exchange
 * keep them together:
 *   - "Outnum" and "Channum" are exchanged into working copies; a working
 *     count that differs from the record's (reading, or resetting) re-sizes
 *     that count's masks (and PTZ) before their members are exchanged, and
 *     is then stored (when memory for the re-sizing runs out, that count's
 *     members are released and the count stored is 0). Inside a mask or
 *     array object, its own "num" decides the final size.
 *   - A count of 0 removes its members ("Output", or "Record", "Tour",
 *     "Snapshot" and "PTZ") from the JSON object, in every mode.
 *
 * As JSON:
 *   ZEBEVT_HANDLER   {"Enable", "Outnum", "Channum", "Delay", "DelayAlarm",
 *                     "DelayRecord", "BeepTime", "Output": mask, "Record":
 *                     mask, "Tour": mask, "Snapshot": mask, "PTZ": array}
 *   ZEBEVT_SCHEDULE  {"Sche": Base64 text of the 42 day segments}
 *
 * Life-cycle functions: false for a null argument; _Free of a pointer to
 * null is true; _Copy and _Equals of the same pointer (two nulls included)
 * are true at once. ZEBEVT_HANDLER_Init sizes the masks and PTZ with the
 * counts as given and stores them as 16-bit values (a count above 65535
 * wraps in Outnum or Channum). ZEBEVT_SCHEDULE is a plain value without C
 * functions.
 */
#ifndef ZEBEVENTHANDLER_H
#define ZEBEVENTHANDLER_H

#include "JXBase.h"
#include "ZEBDay.h"
#include "ZEBExport.h"

/* Day segments of an event schedule. */
#define ZEBEVT_SCHEDULE_DAYS 42

typedef struct ZEBEVT_HANDLER {
    u32 Enable;      /* switch word of the reaction (any value) */
    u16 Outnum;      /* alarm outputs: bits of Output (0..255) */
    u16 Channum;     /* channels: bits of Record, Tour, Snapshot, entries of PTZ (0..65535) */
    u16 Delay;       /* delay (0..600) */
    u16 DelayAlarm;  /* alarm delay (0..300) */
    u16 DelayRecord; /* recording delay (0..300) */
    u16 BeepTime;    /* buzzer time (0..10) */
    JXMASK Output;   /* alarm outputs to drive, one bit per output */
    JXMASK Record;   /* channels to record, one bit per channel */
    JXMASK Tour;     /* channels of the tour, one bit per channel */
    JXMASK Snapshot; /* channels to take snapshots of, one bit per channel */
    JXARRAY_UINT PTZ; /* one PTZ value per channel */
} ZEBEVT_HANDLER;

typedef struct ZEBEVT_SCHEDULE {
    ZEBCFG_SCHEDAY Sche[ZEBEVT_SCHEDULE_DAYS]; /* the day segments, always all 42 */
} ZEBEVT_SCHEDULE;

ZEB_BEGIN_DECL

ZEB_API bool ZEBEVT_HANDLER_Alloc(ZEBEVT_HANDLER** out);
ZEB_API bool ZEBEVT_HANDLER_Free(ZEBEVT_HANDLER** rec);
ZEB_API bool ZEBEVT_HANDLER_Clear(ZEBEVT_HANDLER* rec);
/* Sizes Output for `outnum` bits, Record, Tour and Snapshot for `channum`
 * bits and PTZ for `channum` entries (all clear), sets every number to 0 and
 * stores the two counts. When memory runs out: false, and the handler is
 * left as _Clear leaves it. */
ZEB_API bool ZEBEVT_HANDLER_Init(ZEBEVT_HANDLER* rec, unsigned int outnum, unsigned int channum);
ZEB_API bool ZEBEVT_HANDLER_Copy(ZEBEVT_HANDLER* dst, const ZEBEVT_HANDLER* src);
ZEB_API bool ZEBEVT_HANDLER_Equals(const ZEBEVT_HANDLER* a, const ZEBEVT_HANDLER* b);

ZEB_END_DECL

#ifdef __cplusplus

#include "ZEBObject.h"

ZEB_HOLDER(ZEBEVT_HANDLER)
ZEB_HOLDER(ZEBEVT_SCHEDULE)

/* Exchanger of ZEBEVT_HANDLER; applies the count rules above. */
class ZEB_API IZEBConfigEventHandler : public IZEBCFGObjectT<ZEBEVT_HANDLER> {
    ZEB_EXCHANGER(IZEBConfigEventHandler, ZEBEVT_HANDLER)
};

/* Exchanger of ZEBEVT_SCHEDULE, a plain value. */
class ZEB_API IZEBConfigEventSchedule : public IZEBCFGObjectT<ZEBEVT_SCHEDULE> {
    ZEB_PLAIN_EXCHANGER(IZEBConfigEventSchedule, ZEBEVT_SCHEDULE)
};

#endif /* __cplusplus */

#endif /* ZEBEVENTHANDLER_H */
