// SPDX-License-Identifier: MIT
/*
 * Stream and device URIs.
 *
 * ZEBCFG_URI is one media address: an identifier, the protocol name, the URI
 * text and its credentials. ZEBCFG_DEVURI (a whole device) and ZEBCFG_CHANURI
 * (one channel: four stream URIs and a snapshot URI) hold it by value, as
 * does the physical disk record ZEBCFG_HDDPHY (ZEBStorage.h).
 *
 * Life-cycle functions: false for a null argument; _Free of a pointer to null
 * is true; _Equals of the same pointer (two nulls included) is true.
 * ZEBCFG_URI_Copy and ZEBCFG_DEVURI_Copy have no same-pointer shortcut: two
 * nulls give false, and a record copied onto itself stays as it is.
 * ZEBCFG_CHANURI_Copy of the same pointer (two nulls included) is true at
 * once.
 *
 * A URI is usable (ZEBCFG_URI_IsEmpty false) when it has a protocol, and its
 * `uri` text parses as a URL with a scheme, a host other than "0.0.0.0" and
 * a port other than 0 (given, or the scheme's well-known one).
 *
 * JSON:
 *   ZEBCFG_URI     {"ID": 0..0xFFFF0005, "protocol": text (default "nalo"),
 *                   "uri", "username", "password": texts}
 *   ZEBCFG_DEVURI  {"uri": URI, "channum": 0..128 (default 1), "name", "bias"}
 *                  no "uri" member when the device URI is not usable
 *   ZEBCFG_CHANURI {"uri": [URI, URI, URI, URI], "snapshot": URI,
 *                   "uID": 0..0xFFFF0005, "idx": 0..65535}
 *                  an unusable stream URI is a null element, and there is no
 *                  "uri" member when none of the four is usable; "snapshot"
 *                  is always there
 * These members are dropped in every mode, reading, checking and resetting
 * included.
 *
 * The password is kept in clear in the record and in its JSON, as the
 * device needs it; the library never prints it (diagnostics name keys only).
 */
#ifndef ZEBURI_H
#define ZEBURI_H

#include "JXBase.h"
#include "ZEBExport.h"

typedef struct ZEBCFG_URI {
    u32 ID;         /* identifier of the URI (0..0xFFFF0005) */
    char* protocol; /* protocol name (default "nalo") */
    char* uri;      /* the URI text, scheme://host[:port][/path] */
    char* username; /* user name for the URI */
    char* password; /* password for the URI */
} ZEBCFG_URI;

typedef struct ZEBCFG_DEVURI {
    u32 channum;    /* number of channels of the device (0..128, default 1) */
    ZEBCFG_URI uri; /* the device's URI */
    char* name;     /* device name */
    char* bias;     /* bias text */
} ZEBCFG_DEVURI;

typedef struct ZEBCFG_CHANURI {
    u32 uID;             /* identifier of the channel (0..0xFFFF0005) */
    u16 idx;             /* index of the channel */
    ZEBCFG_URI uri[4];   /* the URIs of the channel's streams 0 to 3 */
    ZEBCFG_URI snapshot; /* the snapshot URI of the channel */
} ZEBCFG_CHANURI;

ZEB_BEGIN_DECL

ZEB_API bool ZEBCFG_URI_Alloc(ZEBCFG_URI** out);
ZEB_API bool ZEBCFG_URI_Free(ZEBCFG_URI** rec);
ZEB_API bool ZEBCFG_URI_Clear(ZEBCFG_URI* rec);
ZEB_API bool ZEBCFG_URI_Copy(ZEBCFG_URI* dst, const ZEBCFG_URI* src);
ZEB_API bool ZEBCFG_URI_Equals(const ZEBCFG_URI* a, const ZEBCFG_URI* b);
/* True when the URI is not usable (see above); a null record is not usable. */
ZEB_API bool ZEBCFG_URI_IsEmpty(const ZEBCFG_URI* rec);

ZEB_API bool ZEBCFG_DEVURI_Alloc(ZEBCFG_DEVURI** out);
ZEB_API bool ZEBCFG_DEVURI_Free(ZEBCFG_DEVURI** rec);
ZEB_API bool ZEBCFG_DEVURI_Clear(ZEBCFG_DEVURI* rec);
ZEB_API bool ZEBCFG_DEVURI_Copy(ZEBCFG_DEVURI* dst, const ZEBCFG_DEVURI* src);
ZEB_API bool ZEBCFG_DEVURI_Equals(const ZEBCFG_DEVURI* a, const ZEBCFG_DEVURI* b);

ZEB_API bool ZEBCFG_CHANURI_Alloc(ZEBCFG_CHANURI** out);
ZEB_API bool ZEBCFG_CHANURI_Free(ZEBCFG_CHANURI** rec);
ZEB_API bool ZEBCFG_CHANURI_Clear(ZEBCFG_CHANURI* rec);
ZEB_API bool ZEBCFG_CHANURI_Copy(ZEBCFG_CHANURI* dst, const ZEBCFG_CHANURI* src);
ZEB_API bool ZEBCFG_CHANURI_Equals(const ZEBCFG_CHANURI* a, const ZEBCFG_CHANURI* b);
/*
 * Sets stream URI `index` (0..3) of `rec` to heap copies of the texts of
 * `uri`, or empties it when `uri` is null. The stream's ID is the channel's
 * uID with its two lowest bits replaced by (index + 1) % 4: streams 0, 1, 2
 * and 3 get the low bits 1, 2, 3 and 0; the ID of `uri` is not kept.
 * False for a null `rec` or an index of 4 or more (nothing changes then),
 * and when memory ran out for a text (that text keeps its old value).
 */
ZEB_API bool ZEBCFG_CHANURI_SetStreamUri(ZEBCFG_CHANURI* rec, unsigned short index, const ZEBCFG_URI* uri);

ZEB_END_DECL

#ifdef __cplusplus

#include "ZEBObject.h"

ZEB_HOLDER(ZEBCFG_URI)
ZEB_HOLDER(ZEBCFG_DEVURI)
ZEB_HOLDER(ZEBCFG_CHANURI)

/* Exchanger of ZEBCFG_URI. It has a copy constructor and no default
 * constructor; the records that hold a URI use its static Exchange. */
class ZEB_API IZEBConfigURI : public IZEBCFGObjectT<ZEBCFG_URI> {
    ZEB_EXCHANGER_COMMON(IZEBConfigURI, ZEBCFG_URI)
    void Release() override;
    bool Equals(const ZEBCFG_URI& a, const ZEBCFG_URI& b) override;
    void Copy(ZEBCFG_URI& dst, const ZEBCFG_URI& src) override;
};

/* Exchanger of ZEBCFG_DEVURI. */
class ZEB_API IZEBConfigURIDevice : public IZEBCFGObjectT<ZEBCFG_DEVURI> {
    ZEB_EXCHANGER(IZEBConfigURIDevice, ZEBCFG_DEVURI)
};

/* Exchanger of ZEBCFG_CHANURI. */
class ZEB_API IZEBConfigURIChannel : public IZEBCFGObjectT<ZEBCFG_CHANURI> {
    ZEB_EXCHANGER(IZEBConfigURIChannel, ZEBCFG_CHANURI)
};

#endif /* __cplusplus */

#endif /* ZEBURI_H */
