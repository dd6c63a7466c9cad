// SPDX-License-Identifier: MIT
/*
 * Wired interfaces and bonding.
 *
 * ZEBCFG_ETH is one Ethernet interface; ZEBCFG_NETWORK is the whole wired
 * network: the bonded interface, the two DNS servers and exactly eight
 * ZEBCFG_ETH entries held by value ("EthList", always eight, no count).
 * Addresses, masks and names are texts exactly as they travel; the library
 * neither parses nor checks them.
 *
 * Life-cycle functions follow the library's pattern (see ZEBSysInfo.h):
 * false for a null argument, _Free of a pointer to null is true, every text
 * is the record's own heap block. The edges that differ:
 *  - ZEBCFG_ETH_Copy has no same-pointer shortcut: two null pointers give
 *    false, and a record copied onto itself is copied field by field (it
 *    stays the same).
 *  - ZEBCFG_NETWORK_Copy and both _Equals are true at once for the same
 *    pointer, two nulls included.
 * ZEBCFG_NETWORK_Clear, _Copy and _Equals apply the ZEBCFG_ETH functions to
 * each of the eight entries.
 */
#ifndef ZEBNETWIRED_H
#define ZEBNETWIRED_H

#include "JXBase.h"
#include "ZEBExport.h"

/* One Ethernet interface. */
typedef struct ZEBCFG_ETH {
    u8 IDX;        /* index of the interface */
    u8 Bond;       /* bonding setting (0..6) */
    u8 Miimon;     /* MII link-monitoring value (default 5) */
    u8 Type;       /* interface type (0..3) */
    u32 Mode;      /* mode (0..12, default 5; the range of the bond's link mode) */
    u32 Flag;      /* flag word */
    char* Name;    /* interface name */
    char* MAC;     /* MAC address */
    char* IPv6;    /* IPv6 address */
    char* IPv4;    /* IPv4 address (default "192.168.10.10") */
    char* InnerIP; /* inner IP address */
    char* Submask; /* subnet mask (default "255.255.255.0") */
    char* Gateway; /* gateway (default "192.168.10.1") */
} ZEBCFG_ETH;

/* The wired network: the bond, the DNS servers and eight interfaces. */
typedef struct ZEBCFG_NETWORK {
    u8 BondMode;          /* bonding mode (0..6, default 2) */
    u8 BondMainLan;       /* main interface of the bond (1..8, default 1) */
    u8 BondDhcp;          /* 1: the bond takes its address by DHCP */
    u8 BondLinkMode;      /* link mode of the bond (0..12, default 12) */
    char* BondName;       /* name of the bonded interface (default "bond0") */
    char* BondIPv4;       /* IPv4 address of the bond (default "192.168.1.9") */
    char* BondIPv6;       /* IPv6 address of the bond */
    char* BondSubmsk;     /* subnet mask of the bond (default "255.255.255.0") */
    char* BondGateway;    /* gateway of the bond (default "192.168.1.1") */
    char* PrimaryDNS;     /* first DNS server (default "192.168.1.1") */
    char* SencondartDNS;  /* second DNS server (default "8.8.8.8") */
    ZEBCFG_ETH EthList[8]; /* the eight interfaces, always all eight */
} ZEBCFG_NETWORK;

ZEB_BEGIN_DECL

ZEB_API bool ZEBCFG_ETH_Alloc(ZEBCFG_ETH** out);
ZEB_API bool ZEBCFG_ETH_Free(ZEBCFG_ETH** rec);
ZEB_API bool ZEBCFG_ETH_Clear(ZEBCFG_ETH* rec);
ZEB_API bool ZEBCFG_ETH_Copy(ZEBCFG_ETH* dst, const ZEBCFG_ETH* src);
ZEB_API bool ZEBCFG_ETH_Equals(const ZEBCFG_ETH* a, const ZEBCFG_ETH* b);

ZEB_API bool ZEBCFG_NETWORK_Alloc(ZEBCFG_NETWORK** out);
ZEB_API bool ZEBCFG_NETWORK_Free(ZEBCFG_NETWORK** rec);
ZEB_API bool ZEBCFG_NETWORK_Clear(ZEBCFG_NETWORK* rec);
ZEB_API bool ZEBCFG_NETWORK_Copy(ZEBCFG_NETWORK* dst, const ZEBCFG_NETWORK* src);
ZEB_API bool ZEBCFG_NETWORK_Equals(const ZEBCFG_NETWORK* a, const ZEBCFG_NETWORK* b);

ZEB_END_DECL

#ifdef __cplusplus

#include "ZEBObject.h"

ZEB_HOLDER(ZEBCFG_ETH)
ZEB_HOLDER(ZEBCFG_NETWORK)

/* Exchanger of ZEBCFG_ETH. */
class ZEB_API IZEBConfigETH : public IZEBCFGObjectT<ZEBCFG_ETH> {
    ZEB_EXCHANGER(IZEBConfigETH, ZEBCFG_ETH)
};

/* Exchanger of ZEBCFG_NETWORK; "EthList" is an array of eight objects. */
class ZEB_API IZEBConfigNetWork : public IZEBCFGObjectT<ZEBCFG_NETWORK> {
    ZEB_EXCHANGER(IZEBConfigNetWork, ZEBCFG_NETWORK)
};

#endif /* __cplusplus */

#endif /* ZEBNETWIRED_H */
