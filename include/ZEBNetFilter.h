// SPDX-License-Identifier: MIT
/*
 * The address filter and SNMP.
 *
 * ZEBCFG_IPFILTER is the address filter with two fixed lists of sixty-four
 * addresses each ("BannedList", "TrustedList": arrays of {"ip": text}; an
 * entry without an address is null or empty). ZEBCFG_SNMP joins the settings
 * of SNMP versions 1 and 2 (ZEBCFG_SNMP12) and of version 3 (ZEBCFG_SNMP3,
 * with a ZEBCFG_AUTHEN of ZEBNetWireless.h for read and one for write
 * access). ZEBCFG_SNMP12 and ZEBCFG_SNMP3 have no exchanger of their own:
 * the static IZEBConfigSNMP::Exchange has an overload for each.
 *
 * Life-cycle functions follow the library's pattern (see ZEBSysInfo.h):
 * false for a null argument, _Free of a pointer to null is true, _Copy and
 * _Equals of the same pointer (two nulls included) are true at once. Nested
 * records are cleared, copied and compared with their own functions.
 *
 * Default communities. Where no default record is given, "ReadComm",
 * "CommName" and "ReadName" default to the default read community and
 * "WriteComm" and "WriteName" to the default write community, two settings
 * of the library that ZEBCFG_SNMP_SetDefaultCommunities changes. A default
 * record given to an Exchange always wins over them. Communities, like the
 * passwords and keys of the authentication records, go into the JSON on
 * writing, as the format wants; the library never prints or logs them.
 */
#ifndef ZEBNETFILTER_H
#define ZEBNETFILTER_H

#include "JXBase.h"
#include "ZEBExport.h"
#include "ZEBNetWireless.h"

/* The address filter. */
typedef struct ZEBCFG_IPFILTER {
    u8 Enable;             /* 1: the filter is on (default 1) */
    u16 Type;              /* filter type (0..1) */
    char* BannedList[64];  /* banned addresses, always sixty-four entries */
    char* TrustedList[64]; /* trusted addresses, always sixty-four entries */
} ZEBCFG_IPFILTER;

/* SNMP versions 1 and 2. */
typedef struct ZEBCFG_SNMP12 {
    u8 Enable;       /* enable bits of versions 1 and 2 (0..255, default 3) */
    u16 Port;        /* port of the SNMP peer (default 162) */
    char* Domain;    /* name or address of the peer (default "127.0.0.1") */
    char* ReadComm;  /* read community (default: the default read community) */
    char* WriteComm; /* write community (default: the default write community) */
    char* CommName;  /* community name (default: the default read community) */
} ZEBCFG_SNMP12;

/* SNMP version 3. */
typedef struct ZEBCFG_SNMP3 {
    u16 Enable;                /* 1: version 3 is on (0..1, default 1) */
    char* ReadName;            /* name for read access (default: the default read community) */
    ZEBCFG_AUTHEN ReadAuthen;  /* authentication for read access */
    char* WriteName;           /* name for write access (default: the default write community) */
    ZEBCFG_AUTHEN WriteAuthen; /* authentication for write access */
} ZEBCFG_SNMP3;

/* The SNMP settings. */
typedef struct ZEBCFG_SNMP {
    ZEBCFG_SNMP12 SNMP12; /* versions 1 and 2 */
    ZEBCFG_SNMP3 SNMP3;   /* version 3 */
} ZEBCFG_SNMP;

ZEB_BEGIN_DECL

ZEB_API bool ZEBCFG_IPFILTER_Alloc(ZEBCFG_IPFILTER** out);
ZEB_API bool ZEBCFG_IPFILTER_Free(ZEBCFG_IPFILTER** rec);
ZEB_API bool ZEBCFG_IPFILTER_Clear(ZEBCFG_IPFILTER* rec);
ZEB_API bool ZEBCFG_IPFILTER_Copy(ZEBCFG_IPFILTER* dst, const ZEBCFG_IPFILTER* src);
ZEB_API bool ZEBCFG_IPFILTER_Equals(const ZEBCFG_IPFILTER* a, const ZEBCFG_IPFILTER* b);

ZEB_API bool ZEBCFG_SNMP12_Alloc(ZEBCFG_SNMP12** out);
ZEB_API bool ZEBCFG_SNMP12_Free(ZEBCFG_SNMP12** rec);
ZEB_API bool ZEBCFG_SNMP12_Clear(ZEBCFG_SNMP12* rec);
ZEB_API bool ZEBCFG_SNMP12_Copy(ZEBCFG_SNMP12* dst, const ZEBCFG_SNMP12* src);
ZEB_API bool ZEBCFG_SNMP12_Equals(const ZEBCFG_SNMP12* a, const ZEBCFG_SNMP12* b);

ZEB_API bool ZEBCFG_SNMP3_Alloc(ZEBCFG_SNMP3** out);
ZEB_API bool ZEBCFG_SNMP3_Free(ZEBCFG_SNMP3** rec);
ZEB_API bool ZEBCFG_SNMP3_Clear(ZEBCFG_SNMP3* rec);
ZEB_API bool ZEBCFG_SNMP3_Copy(ZEBCFG_SNMP3* dst, const ZEBCFG_SNMP3* src);
ZEB_API bool ZEBCFG_SNMP3_Equals(const ZEBCFG_SNMP3* a, const ZEBCFG_SNMP3* b);

ZEB_API bool ZEBCFG_SNMP_Alloc(ZEBCFG_SNMP** out);
ZEB_API bool ZEBCFG_SNMP_Free(ZEBCFG_SNMP** rec);
ZEB_API bool ZEBCFG_SNMP_Clear(ZEBCFG_SNMP* rec);
ZEB_API bool ZEBCFG_SNMP_Copy(ZEBCFG_SNMP* dst, const ZEBCFG_SNMP* src);
ZEB_API bool ZEBCFG_SNMP_Equals(const ZEBCFG_SNMP* a, const ZEBCFG_SNMP* b);

/*
 * Sets the default read and write communities used from now on where an
 * exchange has no default record (built in: "tovsek" and "mendora"). Both
 * texts are copied, so the caller's buffers may go afterwards. Each may hold
 * up to 255 bytes; an empty text means no default community, and such
 * fields are then reset to empty. A longer text, or one null pointer with
 * the other not null, changes nothing and gives false. Two null pointers
 * restore the built-in defaults.
 *
 * Safe to call from any thread while other threads exchange records: each
 * exchange of a ZEBCFG_SNMP12 or a ZEBCFG_SNMP3 sees either the old pair or
 * the new one, never a mixture (the two parts of a ZEBCFG_SNMP take the pair
 * each on their own).
 */
ZEB_API bool ZEBCFG_SNMP_SetDefaultCommunities(const char* read, const char* write);

ZEB_END_DECL

#ifdef __cplusplus

#include "ZEBObject.h"

ZEB_HOLDER(ZEBCFG_IPFILTER)
ZEB_HOLDER(ZEBCFG_SNMP)

/* Exchanger of ZEBCFG_IPFILTER. */
class ZEB_API IZEBConfigIPFilter : public IZEBCFGObjectT<ZEBCFG_IPFILTER> {
    ZEB_EXCHANGER(IZEBConfigIPFilter, ZEBCFG_IPFILTER)
};

/* Exchanger of ZEBCFG_SNMP ("SNMP12" and "SNMP3" are nested objects), with
 * the static exchanges of its two parts. */
class ZEB_API IZEBConfigSNMP : public IZEBCFGObjectT<ZEBCFG_SNMP> {
    ZEB_EXCHANGER(IZEBConfigSNMP, ZEBCFG_SNMP)
    static void Exchange(Json::Value& json, ZEBCFG_SNMP12* rec, int mode, const ZEBCFG_SNMP12* def);
    static void Exchange(Json::Value& json, ZEBCFG_SNMP3* rec, int mode, const ZEBCFG_SNMP3* def);
};

#endif /* __cplusplus */

#endif /* ZEBNETFILTER_H */
