// SPDX-License-Identifier: MIT
/*
 * Device information: what a recorder is and has.
 *
 * ZEBINFO_SYS travels on its own and inside ZEBCFG_SYS (under "info").
 * ZEBINFO_ALARM_CHN and ZEBCFG_PROFILE_IE have C functions only and no JSON
 * form; the library stores, copies and compares their values without giving
 * them a meaning.
 *
 * Life-cycle functions follow the library's pattern: false for a null
 * argument; _Free of a pointer to null is true; _Copy and _Equals of the same
 * pointer (two nulls included) are true at once.
 */
#ifndef ZEBSYSINFO_H
#define ZEBSYSINFO_H

#include "JXBase.h"
#include "ZEBExport.h"

typedef struct ZEBINFO_SYS {
    u16 Type;     /* device type (0..200, default 100) */
    u16 ChanD;    /* digital channels (0..32768) */
    u16 ChanA;    /* analogue channels (0..32768) */
    u16 PortIn;   /* input ports (0..32768) */
    u16 PortOut;  /* output ports (0..32768) */
    u16 AudioIn;  /* audio inputs (0..16) */
    u16 AudioOut; /* audio outputs (0..16) */
    u16 Sata;     /* SATA disks (0..1024) */
    u16 Nas;      /* network storages (0..1024) */
    u16 ESata;    /* eSATA disks (0..1024) */
    u16 Ethnet;   /* Ethernet interfaces (0..8, default 1) */
    char* Name;    /* device name */
    char* Model;   /* model */
    char* Version; /* version */
    char* Extra;   /* a further text: cleared, copied and compared, never exchanged */
    char* SN;      /* serial number */
    char* Cloud;   /* cloud identity */
} ZEBINFO_SYS;

typedef struct ZEBINFO_ALARM_CHN {
    u32 Value1;
    u32 Value2;
} ZEBINFO_ALARM_CHN;

/* Parameter of the profile import and export commands. */
typedef struct ZEBCFG_PROFILE_IE {
    u16 Value;
    char* Text;
} ZEBCFG_PROFILE_IE;

ZEB_BEGIN_DECL

ZEB_API bool ZEBINFO_SYS_Alloc(ZEBINFO_SYS** out);
ZEB_API bool ZEBINFO_SYS_Free(ZEBINFO_SYS** rec);
ZEB_API bool ZEBINFO_SYS_Clear(ZEBINFO_SYS* rec);
ZEB_API bool ZEBINFO_SYS_Copy(ZEBINFO_SYS* dst, const ZEBINFO_SYS* src);
ZEB_API bool ZEBINFO_SYS_Equals(const ZEBINFO_SYS* a, const ZEBINFO_SYS* b);

ZEB_API bool ZEBINFO_ALARM_CHN_Alloc(ZEBINFO_ALARM_CHN** out);
ZEB_API bool ZEBINFO_ALARM_CHN_Free(ZEBINFO_ALARM_CHN** rec);
ZEB_API bool ZEBINFO_ALARM_CHN_Clear(ZEBINFO_ALARM_CHN* rec);
ZEB_API bool ZEBINFO_ALARM_CHN_Copy(ZEBINFO_ALARM_CHN* dst, const ZEBINFO_ALARM_CHN* src);
ZEB_API bool ZEBINFO_ALARM_CHN_Equals(const ZEBINFO_ALARM_CHN* a, const ZEBINFO_ALARM_CHN* b);

ZEB_API bool ZEBCFG_PROFILE_IE_Alloc(ZEBCFG_PROFILE_IE** out);
ZEB_API bool ZEBCFG_PROFILE_IE_Free(ZEBCFG_PROFILE_IE** rec);
ZEB_API bool ZEBCFG_PROFILE_IE_Clear(ZEBCFG_PROFILE_IE* rec);
ZEB_API bool ZEBCFG_PROFILE_IE_Copy(ZEBCFG_PROFILE_IE* dst, const ZEBCFG_PROFILE_IE* src);
ZEB_API bool ZEBCFG_PROFILE_IE_Equals(const ZEBCFG_PROFILE_IE* a, const ZEBCFG_PROFILE_IE* b);

ZEB_END_DECL

#ifdef __cplusplus

#include "ZEBObject.h"

ZEB_HOLDER(ZEBINFO_SYS)

/* Exchanger of ZEBINFO_SYS. */
class ZEB_API IZEBInfoSYS : public IZEBCFGObjectT<ZEBINFO_SYS> {
    ZEB_EXCHANGER(IZEBInfoSYS, ZEBINFO_SYS)
};

#endif /* __cplusplus */

#endif /* ZEBSYSINFO_H */
