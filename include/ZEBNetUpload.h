// SPDX-License-Identifier: MIT
/*
 * Mail, file upload, cloud and the network schedule.
 *
 * ZEBCFG_EMAIL and ZEBCFG_FTP own their texts, the three mail receivers
 * included. Their life-cycle functions follow the library's pattern: false
 * for a null argument; _Free of a pointer to null is true; _Copy and _Equals
 * of the same pointer (two nulls included) are true at once. _Copy gives the
 * target its own heap copies of every text.
 *
 * ZEBCFG_CLOUD and ZEBCFG_NETSCHE are plain values: no C functions, and
 * their exchangers keep the holder's Release (nothing), Copy (value copy)
 * and Equals (field by field).
 *
 * Passwords are held as they travel in JSON. The library never prints them:
 * checking a record reports only the keys of numbers out of range.
 */
#ifndef ZEBNETUPLOAD_H
#define ZEBNETUPLOAD_H

#include "JXBase.h"
#include "ZEBExport.h"
#include "ZEBDay.h"

/* Receivers of a mail: always exactly this many entries. */
#define ZEBCFG_EMAIL_RECEIVERS 3

/* Day schedules of the network schedule: always exactly this many. */
#define ZEBCFG_NETSCHE_DAYS 14

typedef struct ZEBCFG_EMAIL {
    u8 Enable;        /* mail is sent (0..1, default 1) */
    u8 SSlEnable;     /* the connection uses SSL (0..1, default 1) */
    u16 Port;         /* port of the SMTP server (default 25) */
    char* SMTP;       /* name or address of the SMTP server (default "MailServer") */
    char* UserName;   /* user name of the mail account */
    char* Password;   /* password of the mail account */
    char* Sender;     /* sender address */
    char* Titie;      /* subject line (default "ALARM") */
    char* Receivers[ZEBCFG_EMAIL_RECEIVERS]; /* receiver addresses; as JSON
                                                [{"receiver": text}, ...] */
} ZEBCFG_EMAIL;

typedef struct ZEBCFG_FTP {
    u16 Enable;     /* upload on (0..1) */
    u16 Type;       /* upload type (0..1) */
    u32 FileLen;    /* file length setting (0..65535) */
    u16 Port;       /* port of the server (default 3000) */
    u8 Anonymous;   /* anonymous login (0..1) */
    char* Domain;   /* name or address of the server (default "Record FTP") */
    char* Username; /* user name of the account */
    char* Password; /* password of the account */
    char* Dir;      /* target directory on the server */
} ZEBCFG_FTP;

typedef struct ZEBCFG_CLOUD {
    u32 Enable; /* cloud service on (0..1) */
} ZEBCFG_CLOUD;

typedef struct ZEBCFG_NETSCHE {
    ZEBCFG_SCHEDAY Sche[ZEBCFG_NETSCHE_DAYS]; /* as one Base64 text under "Sche" */
} ZEBCFG_NETSCHE;

ZEB_BEGIN_DECL

ZEB_API bool ZEBCFG_EMAIL_Alloc(ZEBCFG_EMAIL** out);
ZEB_API bool ZEBCFG_EMAIL_Free(ZEBCFG_EMAIL** rec);
ZEB_API bool ZEBCFG_EMAIL_Clear(ZEBCFG_EMAIL* rec);
ZEB_API bool ZEBCFG_EMAIL_Copy(ZEBCFG_EMAIL* dst, const ZEBCFG_EMAIL* src);
ZEB_API bool ZEBCFG_EMAIL_Equals(const ZEBCFG_EMAIL* a, const ZEBCFG_EMAIL* b);

ZEB_API bool ZEBCFG_FTP_Alloc(ZEBCFG_FTP** out);
ZEB_API bool ZEBCFG_FTP_Free(ZEBCFG_FTP** rec);
ZEB_API bool ZEBCFG_FTP_Clear(ZEBCFG_FTP* rec);
ZEB_API bool ZEBCFG_FTP_Copy(ZEBCFG_FTP* dst, const ZEBCFG_FTP* src);
ZEB_API bool ZEBCFG_FTP_Equals(const ZEBCFG_FTP* a, const ZEBCFG_FTP* b);

ZEB_END_DECL

#ifdef __cplusplus

#include "ZEBObject.h"

ZEB_HOLDER(ZEBCFG_EMAIL)
ZEB_HOLDER(ZEBCFG_FTP)
ZEB_HOLDER(ZEBCFG_CLOUD)
ZEB_HOLDER(ZEBCFG_NETSCHE)

/* Exchanger of ZEBCFG_EMAIL. "SMTP" travels before "Port". Each receiver is
 * element i of the "Receivers" array as {"receiver": text}: an element of
 * another kind counts as missing and becomes null, elements past the third
 * are ignored, and an empty receiver is written as no member. */
class ZEB_API IZEBConfigEmail : public IZEBCFGObjectT<ZEBCFG_EMAIL> {
    ZEB_EXCHANGER(IZEBConfigEmail, ZEBCFG_EMAIL)
};

/* Exchanger of ZEBCFG_FTP; its user name travels as "Username". */
class ZEB_API IZEBConfigFTP : public IZEBCFGObjectT<ZEBCFG_FTP> {
    ZEB_EXCHANGER(IZEBConfigFTP, ZEBCFG_FTP)
};

/* Exchanger of ZEBCFG_CLOUD, a plain value. */
class ZEB_API IZEBConfigCloud : public IZEBCFGObjectT<ZEBCFG_CLOUD> {
    ZEB_PLAIN_EXCHANGER(IZEBConfigCloud, ZEBCFG_CLOUD)
};

/* Exchanger of ZEBCFG_NETSCHE, a plain value. The fourteen day schedules
 * travel packed as one Base64 text under "Sche" (see ZEBDay.h); checking
 * looks at nothing, and a reset without a default record keeps them. */
class ZEB_API IZEBConfigNetSche : public IZEBCFGObjectT<ZEBCFG_NETSCHE> {
    ZEB_PLAIN_EXCHANGER(IZEBConfigNetSche, ZEBCFG_NETSCHE)
};

#endif /* __cplusplus */

#endif /* ZEBNETUPLOAD_H */
