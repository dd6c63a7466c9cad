// SPDX-License-Identifier: MIT
/*
 * System configuration: video standard, full-disk behaviour, date and time
 * formats, language, time zone, start-up wizard, automatic log-out,
 * daylight saving time (ZEBINFO_DST, a plain value), device number, host
 * name and the device's information (ZEBINFO_SYS).
 *
 * Life-cycle functions follow the library's pattern (see ZEBSysInfo.h).
 */
#ifndef ZEBSYSCFG_H
#define ZEBSYSCFG_H

#include "JXBase.h"
#include "ZEBExport.h"
#include "ZEBSysInfo.h"

/* A daylight saving time rule. */
typedef struct ZEBINFO_DST {
    u8 Mode;      /* rule mode (0..5) */
    u8 Weeks;     /* week of the start (0..6) */
    u8 Weeke;     /* week of the end (0..6) */
    u64 Times;    /* time of the start */
    u64 Timee;    /* time of the end */
    u32 WeekDays; /* day of the week of the start (1..7) */
    u32 WeekDaye; /* day of the week of the end (1..7) */
} ZEBINFO_DST;

typedef struct ZEBCFG_SYS {
    u8 Video_stdmask;  /* video standards offered (default 3) */
    u8 Video_std;      /* video standard in use (0..7) */
    u8 RecFull;        /* recording when the disks are full (0..3) */
    u8 date_spr;       /* date separator (0..2) */
    u8 date_fmt;       /* date format (0..2) */
    u8 time_fmt;       /* time format (0..1) */
    u16 Language;      /* language in use (0..63) */
    u64 Language_mask; /* languages offered (default 0xFFFFFFFF) */
    u8 time_zone;      /* time zone (0..32) */
    u8 startup_wizard; /* start-up wizard (0..1) */
    u8 auto_logout;    /* automatic log-out (0..60) */
    u8 dst_enable;     /* daylight saving time on (0..1) */
    u32 device_num;    /* device number */
    u32 Flag;          /* flag word */
    ZEBINFO_DST dst;   /* daylight saving time rule */
    ZEBINFO_SYS info;  /* the device's information */
    char* hostname;    /* host name (default "LocalHost") */
} ZEBCFG_SYS;

ZEB_BEGIN_DECL

ZEB_API bool ZEBCFG_SYS_Alloc(ZEBCFG_SYS** out);
ZEB_API bool ZEBCFG_SYS_Free(ZEBCFG_SYS** rec);
ZEB_API bool ZEBCFG_SYS_Clear(ZEBCFG_SYS* rec);
ZEB_API bool ZEBCFG_SYS_Copy(ZEBCFG_SYS* dst, const ZEBCFG_SYS* src);
ZEB_API bool ZEBCFG_SYS_Equals(const ZEBCFG_SYS* a, const ZEBCFG_SYS* b);

ZEB_END_DECL

#ifdef __cplusplus

#include "ZEBObject.h"

ZEB_HOLDER(ZEBINFO_DST)
ZEB_HOLDER(ZEBCFG_SYS)

/* Exchanger of ZEBINFO_DST, a plain value. */
class ZEB_API IZEBInfoDST : public IZEBCFGObjectT<ZEBINFO_DST> {
    ZEB_PLAIN_EXCHANGER(IZEBInfoDST, ZEBINFO_DST)
};

/* Exchanger of ZEBCFG_SYS; "dst" and "info" are nested objects. */
class ZEB_API IZEBConfigSYS : public IZEBCFGObjectT<ZEBCFG_SYS> {
    ZEB_EXCHANGER(IZEBConfigSYS, ZEBCFG_SYS)
};

#endif /* __cplusplus */

#endif /* ZEBSYSCFG_H */
