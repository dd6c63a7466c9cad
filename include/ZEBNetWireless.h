// SPDX-License-Identifier: MIT
/*
 * Wi-Fi, modem and authentication settings.
 *
 * ZEBCFG_WIFI is the wireless LAN interface, ZEBCFG_MODEM the mobile modem,
 * ZEBCFG_AUTHEN one set of authentication settings (SNMP version 3 holds two
 * of them, see ZEBNetFilter.h). Addresses, names and passwords are texts
 * exactly as they travel; the library neither parses nor checks them.
 * Passwords and keys are stored as given and go into the JSON on writing,
 * as the format wants; the library never prints or logs them (a check
 * prints only the key of a number out of range).
 *
 * Life-cycle functions follow the library's pattern (see ZEBSysInfo.h):
 * false for a null argument, _Free of a pointer to null is true, _Copy and
 * _Equals of the same pointer (two nulls included) are true at once.
 * ZEBCFG_MODEM and ZEBCFG_AUTHEN have one shape (sixteen bits of numbers,
 * then four heap texts) and one life cycle.
 */
#ifndef ZEBNETWIRELESS_H
#define ZEBNETWIRELESS_H

#include "JXBase.h"
#include "ZEBExport.h"

/* The wireless LAN interface. */
typedef struct ZEBCFG_WIFI {
    u8 Enable;      /* 1: the interface is on */
    u8 Dhcp;        /* 1: the address comes by DHCP (default 1) */
    u8 Type;        /* type of the wireless connection (0..255) */
    char* MAC;      /* MAC address */
    char* SSID;     /* name of the wireless network */
    char* Password; /* password of the wireless network */
    char* IPv4;     /* IPv4 address */
    char* IPv6;     /* IPv6 address */
    char* Submask;  /* subnet mask */
    char* Gateway;  /* gateway */
} ZEBCFG_WIFI;

/* The mobile modem. */
typedef struct ZEBCFG_MODEM {
    u8 Enable;      /* 1: the modem is on */
    u8 Type;        /* modem type (0..2, default 1) */
    char* Access;   /* access point name */
    char* Number;   /* number to dial */
    char* Username; /* user name of the account */
    char* Password; /* password of the account */
} ZEBCFG_MODEM;

/* One set of authentication settings. */
typedef struct ZEBCFG_AUTHEN {
    u16 Flag;       /* flag word */
    char* AuthAlgo; /* authentication algorithm */
    char* AuthPswd; /* authentication password */
    char* KeyAlgo;  /* key (privacy) algorithm */
    char* KeyPswd;  /* key (privacy) password */
} ZEBCFG_AUTHEN;

ZEB_BEGIN_DECL

ZEB_API bool ZEBCFG_WIFI_Alloc(ZEBCFG_WIFI** out);
ZEB_API bool ZEBCFG_WIFI_Free(ZEBCFG_WIFI** rec);
ZEB_API bool ZEBCFG_WIFI_Clear(ZEBCFG_WIFI* rec);
ZEB_API bool ZEBCFG_WIFI_Copy(ZEBCFG_WIFI* dst, const ZEBCFG_WIFI* src);
ZEB_API bool ZEBCFG_WIFI_Equals(const ZEBCFG_WIFI* a, const ZEBCFG_WIFI* b);

ZEB_API bool ZEBCFG_MODEM_Alloc(ZEBCFG_MODEM** out);
ZEB_API bool ZEBCFG_MODEM_Free(ZEBCFG_MODEM** rec);
ZEB_API bool ZEBCFG_MODEM_Clear(ZEBCFG_MODEM* rec);
ZEB_API bool ZEBCFG_MODEM_Copy(ZEBCFG_MODEM* dst, const ZEBCFG_MODEM* src);
ZEB_API bool ZEBCFG_MODEM_Equals(const ZEBCFG_MODEM* a, const ZEBCFG_MODEM* b);

ZEB_API bool ZEBCFG_AUTHEN_Alloc(ZEBCFG_AUTHEN** out);
ZEB_API bool ZEBCFG_AUTHEN_Free(ZEBCFG_AUTHEN** rec);
ZEB_API bool ZEBCFG_AUTHEN_Clear(ZEBCFG_AUTHEN* rec);
ZEB_API bool ZEBCFG_AUTHEN_Copy(ZEBCFG_AUTHEN* dst, const ZEBCFG_AUTHEN* src);
ZEB_API bool ZEBCFG_AUTHEN_Equals(const ZEBCFG_AUTHEN* a, const ZEBCFG_AUTHEN* b);

ZEB_END_DECL

#ifdef __cplusplus

#include "ZEBObject.h"

ZEB_HOLDER(ZEBCFG_WIFI)
ZEB_HOLDER(ZEBCFG_MODEM)
ZEB_HOLDER(ZEBCFG_AUTHEN)

/* Exchanger of ZEBCFG_WIFI. */
class ZEB_API IZEBConfigWIFI : public IZEBCFGObjectT<ZEBCFG_WIFI> {
    ZEB_EXCHANGER(IZEBConfigWIFI, ZEBCFG_WIFI)
};

/* Exchanger of ZEBCFG_MODEM. */
class ZEB_API IZEBConfigModem : public IZEBCFGObjectT<ZEBCFG_MODEM> {
    ZEB_EXCHANGER(IZEBConfigModem, ZEBCFG_MODEM)
};

/* Exchanger of ZEBCFG_AUTHEN; records that hold one exchange it as a
 * nested object through the static Exchange. */
class ZEB_API IZEBConfigAuthen : public IZEBCFGObjectT<ZEBCFG_AUTHEN> {
    ZEB_EXCHANGER(IZEBConfigAuthen, ZEBCFG_AUTHEN)
};

#endif /* __cplusplus */

#endif /* ZEBNETWIRELESS_H */
