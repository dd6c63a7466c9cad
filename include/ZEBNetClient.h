// SPDX-License-Identifier: MIT
/*
 * Client service records: what a recorder sends to a remote client service
 * (ZEBCFG_CSAPP) and its account there (ZEBCFG_CSINFO).
 *
 * ZEBCFG_CSAPP is a plain value: no C functions, and its exchanger keeps the
 * holder's Release (nothing), Copy (value copy) and Equals (field by field).
 *
 * ZEBCFG_CSINFO owns its ten texts. Its life-cycle functions follow the
 * library's pattern: false for a null argument; _Free of a pointer to null is
 * true; _Copy and _Equals of the same pointer (two nulls included) are true
 * at once. _Copy gives the target its own heap copies of every text.
 *
 * Tokens and the secret are held exactly as they travel in JSON; the library
 * neither parses, checks nor prints them (checking a record reports only the
 * keys of numbers out of range).
 */
#ifndef ZEBNETCLIENT_H
#define ZEBNETCLIENT_H

#include "JXBase.h"
#include "ZEBExport.h"

typedef struct ZEBCFG_CSAPP {
    u16 RecEnable; /* recordings are sent (0..1) */
    u16 PicEnable; /* pictures are sent (0..1) */
    u16 Recmsk;    /* selects the recordings to send (default 6) */
    u16 Picmsk;    /* selects the pictures to send (default 2) */
} ZEBCFG_CSAPP;

typedef struct ZEBCFG_CSINFO {
    u8 Enable;           /* the service is on (0..1) */
    u8 Type;             /* type number of the service (0..255, default 1) */
    u8 Status;           /* status number of the account (0..255) */
    u8 AuthType;         /* type number of the authentication (0..255) */
    u32 FileLen;         /* file length setting (0..65535) */
    char* AccessToken;   /* access token of the account */
    char* RefreshToken;  /* refresh token of the account */
    char* RecFolderName; /* name of the folder for recordings */
    char* RecFolderId;   /* identifier of the folder for recordings */
    char* PicFolderName; /* name of the folder for pictures */
    char* PicFolderId;   /* identifier of the folder for pictures */
    char* UserId;        /* identifier of the user */
    char* Secret;        /* secret of the account */
    char* Username;      /* user name */
    char* UserInfo;      /* user information text */
} ZEBCFG_CSINFO;

ZEB_BEGIN_DECL

ZEB_API bool ZEBCFG_CSINFO_Alloc(ZEBCFG_CSINFO** out);
ZEB_API bool ZEBCFG_CSINFO_Free(ZEBCFG_CSINFO** rec);
ZEB_API bool ZEBCFG_CSINFO_Clear(ZEBCFG_CSINFO* rec);
ZEB_API bool ZEBCFG_CSINFO_Copy(ZEBCFG_CSINFO* dst, const ZEBCFG_CSINFO* src);
ZEB_API bool ZEBCFG_CSINFO_Equals(const ZEBCFG_CSINFO* a, const ZEBCFG_CSINFO* b);

ZEB_END_DECL

#ifdef __cplusplus

#include "ZEBObject.h"

ZEB_HOLDER(ZEBCFG_CSAPP)
ZEB_HOLDER(ZEBCFG_CSINFO)

/* Exchanger of ZEBCFG_CSAPP, a plain value. */
class ZEB_API IZEBConfigCSApp : public IZEBCFGObjectT<ZEBCFG_CSAPP> {
    ZEB_PLAIN_EXCHANGER(IZEBConfigCSApp, ZEBCFG_CSAPP)
};

/* Exchanger of ZEBCFG_CSINFO. A reset without a default record leaves every
 * text null. */
class ZEB_API IZEBConfigCSInfo : public IZEBCFGObjectT<ZEBCFG_CSINFO> {
    ZEB_EXCHANGER(IZEBConfigCSInfo, ZEBCFG_CSINFO)
};

#endif /* __cplusplus */

#endif /* ZEBNETCLIENT_H */
