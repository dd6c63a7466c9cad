// SPDX-License-Identifier: MIT
/*
 * On-screen display settings and information.
 *
 * ZEBINFO_OSD is the display of one channel (name and time shown, date and
 * time formats, channel name); the commands that read and set a channel's
 * display carry it. ZEBCFG_OSD is a channel's display configuration: the
 * channel index, four title switches and a ZEBINFO_OSD carried along.
 *
 * Life-cycle functions follow the library's pattern: false for a null
 * argument; _Free of a pointer to null is true; _Copy and _Equals of the same
 * pointer (two nulls included) are true at once. ZEBCFG_OSD's functions
 * clear, copy and compare its `osd` as well.
 *
 * JSON:
 *   ZEBINFO_OSD {"show_name": 0..1, "show_time": 0..1, "date_fmt": 0..2,
 *                "time_fmt": 0..1, "channel_name": text}
 *   ZEBCFG_OSD  {"idx": 0..65535, "title_time", "title_channel",
 *                "title_record", "title_alarm": 0..1 each}
 * Every built-in default is 0 (or no text). The `osd` of a ZEBCFG_OSD has
 * no JSON form: an "osd" member is removed in every mode, and reading or
 * resetting leaves `osd` as it is.
 */
#ifndef ZEBOSD_H
#define ZEBOSD_H

#include "JXBase.h"
#include "ZEBExport.h"

typedef struct ZEBINFO_OSD {
    u8 show_name;       /* 1 when the channel name is shown (0..1) */
    u8 show_time;       /* 1 when the time is shown (0..1) */
    u8 date_fmt;        /* date format number (0..2) */
    u8 time_fmt;        /* time format number (0..1) */
    char* channel_name; /* the channel name */
} ZEBINFO_OSD;

typedef struct ZEBCFG_OSD {
    u16 idx;           /* channel index */
    u8 title_time;     /* title switch for the time (0..1) */
    u8 title_channel;  /* title switch for the channel (0..1) */
    u8 title_record;   /* title switch for recording (0..1) */
    u8 title_alarm;    /* title switch for alarms (0..1) */
    ZEBINFO_OSD osd;   /* the channel's display; never exchanged with the rest */
} ZEBCFG_OSD;

ZEB_BEGIN_DECL

ZEB_API bool ZEBINFO_OSD_Alloc(ZEBINFO_OSD** out);
ZEB_API bool ZEBINFO_OSD_Free(ZEBINFO_OSD** rec);
ZEB_API bool ZEBINFO_OSD_Clear(ZEBINFO_OSD* rec);
ZEB_API bool ZEBINFO_OSD_Copy(ZEBINFO_OSD* dst, const ZEBINFO_OSD* src);
ZEB_API bool ZEBINFO_OSD_Equals(const ZEBINFO_OSD* a, const ZEBINFO_OSD* b);

ZEB_API bool ZEBCFG_OSD_Alloc(ZEBCFG_OSD** out);
ZEB_API bool ZEBCFG_OSD_Free(ZEBCFG_OSD** rec);
ZEB_API bool ZEBCFG_OSD_Clear(ZEBCFG_OSD* rec);
ZEB_API bool ZEBCFG_OSD_Copy(ZEBCFG_OSD* dst, const ZEBCFG_OSD* src);
ZEB_API bool ZEBCFG_OSD_Equals(const ZEBCFG_OSD* a, const ZEBCFG_OSD* b);

ZEB_END_DECL

#ifdef __cplusplus

#include "ZEBObject.h"

ZEB_HOLDER(ZEBINFO_OSD)
ZEB_HOLDER(ZEBCFG_OSD)

/* Exchanger of ZEBINFO_OSD. */
class ZEB_API IZEBInfoOSD : public IZEBCFGObjectT<ZEBINFO_OSD> {
    ZEB_EXCHANGER(IZEBInfoOSD, ZEBINFO_OSD)
};

/* Exchanger of ZEBCFG_OSD. */
class ZEB_API IZEBConfigOSD : public IZEBCFGObjectT<ZEBCFG_OSD> {
    ZEB_EXCHANGER(IZEBConfigOSD, ZEBCFG_OSD)
};

#endif /* __cplusplus */

#endif /* ZEBOSD_H */
