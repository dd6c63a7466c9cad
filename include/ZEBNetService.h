// SPDX-License-Identifier: MIT
/*
 * Service ports, time synchronisation and dynamic DNS.
 *
 * ZEBCFG_NETPORT is a plain value (numbers only): it has no C functions, and
 * its exchanger keeps the holder's Release (nothing), Copy (value copy) and
 * Equals (field by field). Each service port has a second port whose key is
 * the first one's with a "W" suffix.
 *
 * ZEBCFG_NTP and ZEBCFG_DDNS own their texts. Their life-cycle functions
 * follow the library's pattern: false for a null argument; _Free of a
 * pointer to null is true; _Copy and _Equals of the same pointer (two nulls
 * included) are true at once. _Copy gives the target its own heap copies.
 *
 * The DDNS password is held as it travels in JSON. The library never prints
 * it: checking a record reports only the keys of numbers out of range.
 */
#ifndef ZEBNETSERVICE_H
#define ZEBNETSERVICE_H

#include "JXBase.h"
#include "ZEBExport.h"

typedef struct ZEBCFG_NETPORT {
    u32 PortEnable;   /* port settings in force (0..1, default 1) */
    u32 UPNPEnable;   /* UPnP on (0..1) */
    u32 UPNPManual;   /* manual UPnP (0..1) */
    u16 Portnalo;     /* the recorder's own protocol (default 34567) */
    u16 PortnaloW;    /* its second port */
    u16 Porthttp;     /* HTTP (default 80) */
    u16 PorthttpW;    /* second HTTP port */
    u16 Porthttps;    /* HTTPS (default 443) */
    u16 PorthttpsW;   /* second HTTPS port */
    u16 Portrtsp;     /* RTSP (default 554) */
    u16 PortrtspW;    /* second RTSP port */
    u16 Portrtmp;     /* RTMP (default 1935) */
    u16 PortrtmpW;    /* second RTMP port (default 554) */
    u16 Porthls;      /* HLS (default 8080) */
    u16 PorthlsW;     /* second HLS port */
    u16 Porthandset;  /* handset service (default 5801) */
    u16 PorthandsetW; /* second handset port */
} ZEBCFG_NETPORT;

typedef struct ZEBCFG_NTP {
    u16 Enable;     /* time synchronisation on (0..1) */
    u16 Port;       /* port of the time server (default 3000) */
    u16 Updatetime; /* update value of the synchronisation */
    char* Domain;   /* name or address of the time server */
} ZEBCFG_NTP;

typedef struct ZEBCFG_DDNS {
    u8 Enable;      /* dynamic DNS on (0..1) */
    u8 Type;        /* type number of the service (0..255, default 1) */
    char* Domain;   /* the domain kept up to date */
    char* UserName; /* user name of the account */
    char* Password; /* password of the account */
} ZEBCFG_DDNS;

ZEB_BEGIN_DECL

ZEB_API bool ZEBCFG_NTP_Alloc(ZEBCFG_NTP** out);
ZEB_API bool ZEBCFG_NTP_Free(ZEBCFG_NTP** rec);
ZEB_API bool ZEBCFG_NTP_Clear(ZEBCFG_NTP* rec);
ZEB_API bool ZEBCFG_NTP_Copy(ZEBCFG_NTP* dst, const ZEBCFG_NTP* src);
ZEB_API bool ZEBCFG_NTP_Equals(const ZEBCFG_NTP* a, const ZEBCFG_NTP* b);

ZEB_API bool ZEBCFG_DDNS_Alloc(ZEBCFG_DDNS** out);
ZEB_API bool ZEBCFG_DDNS_Free(ZEBCFG_DDNS** rec);
ZEB_API bool ZEBCFG_DDNS_Clear(ZEBCFG_DDNS* rec);
ZEB_API bool ZEBCFG_DDNS_Copy(ZEBCFG_DDNS* dst, const ZEBCFG_DDNS* src);
ZEB_API bool ZEBCFG_DDNS_Equals(const ZEBCFG_DDNS* a, const ZEBCFG_DDNS* b);

ZEB_END_DECL

#ifdef __cplusplus

#include "ZEBObject.h"

ZEB_HOLDER(ZEBCFG_NETPORT)
ZEB_HOLDER(ZEBCFG_NTP)
ZEB_HOLDER(ZEBCFG_DDNS)

/* Exchanger of ZEBCFG_NETPORT, a plain value. */
class ZEB_API IZEBConfigNetPort : public IZEBCFGObjectT<ZEBCFG_NETPORT> {
    ZEB_PLAIN_EXCHANGER(IZEBConfigNetPort, ZEBCFG_NETPORT)
};

/* Exchanger of ZEBCFG_NTP. */
class ZEB_API IZEBConfigNTP : public IZEBCFGObjectT<ZEBCFG_NTP> {
    ZEB_EXCHANGER(IZEBConfigNTP, ZEBCFG_NTP)
};

/* Exchanger of ZEBCFG_DDNS. */
class ZEB_API IZEBConfigDDNS : public IZEBCFGObjectT<ZEBCFG_DDNS> {
    ZEB_EXCHANGER(IZEBConfigDDNS, ZEBCFG_DDNS)
};

#endif /* __cplusplus */

#endif /* ZEBNETSERVICE_H */
