// Field lists of the mail, file upload, cloud and network schedule records (internal).
#ifndef ZEB_RECORDS_NET_UPLOAD_H
#define ZEB_RECORDS_NET_UPLOAD_H

#include "ZEBNetUpload.h"
#include "framework/record.h"

namespace zeb {

template <>
struct Record<ZEBCFG_EMAIL>
    : DeepOps<ZEBCFG_EMAIL, IZEBConfigEmail, ZEBCFG_EMAIL_Clear, ZEBCFG_EMAIL_Copy, ZEBCFG_EMAIL_Equals> {
    template <class V>
    static void Fields(V& v) {
        v.num        ("Enable",    &ZEBCFG_EMAIL::Enable,    0, 1,     1);
        v.num        ("SSlEnable", &ZEBCFG_EMAIL::SSlEnable, 0, 1,     1);
        v.text       ("SMTP",      &ZEBCFG_EMAIL::SMTP,      "MailServer");
        v.num        ("Port",      &ZEBCFG_EMAIL::Port,      0, 65535, 25);
        v.text       ("UserName",  &ZEBCFG_EMAIL::UserName,  "");
        v.text       ("Password",  &ZEBCFG_EMAIL::Password,  "");
        v.text       ("Sender",    &ZEBCFG_EMAIL::Sender,    "");
        v.text       ("Titie",     &ZEBCFG_EMAIL::Titie,     "ALARM");
        v.textObjects("Receivers", &ZEBCFG_EMAIL::Receivers, "receiver", "");
    }
};

template <>
struct Record<ZEBCFG_FTP> : DeepOps<ZEBCFG_FTP, IZEBConfigFTP, ZEBCFG_FTP_Clear, ZEBCFG_FTP_Copy, ZEBCFG_FTP_Equals> {
    template <class V>
    static void Fields(V& v) {
        v.num ("Enable",    &ZEBCFG_FTP::Enable,    0, 1,     0);
        v.num ("Type",      &ZEBCFG_FTP::Type,      0, 1,     0);
        v.num ("FileLen",   &ZEBCFG_FTP::FileLen,   0, 65535, 0);
        v.num ("Port",      &ZEBCFG_FTP::Port,      0, 65535, 3000);
        v.num ("Anonymous", &ZEBCFG_FTP::Anonymous, 0, 1,     0);
        v.text("Domain",    &ZEBCFG_FTP::Domain,    "Record FTP");
        v.text("Username",  &ZEBCFG_FTP::Username,  "");
        v.text("Password",  &ZEBCFG_FTP::Password,  "");
        v.text("Dir",       &ZEBCFG_FTP::Dir,       "");
    }
};

template <>
struct Record<ZEBCFG_CLOUD> : PlainOps<ZEBCFG_CLOUD, IZEBConfigCloud> {
    template <class V>
    static void Fields(V& v) {
        v.num("Enable", &ZEBCFG_CLOUD::Enable, 0, 1, 0);
    }
};

template <>
struct Record<ZEBCFG_NETSCHE> : PlainOps<ZEBCFG_NETSCHE, IZEBConfigNetSche> {
    template <class V>
    static void Fields(V& v) {
        v.sche("Sche", &ZEBCFG_NETSCHE::Sche);
    }
};

}  // namespace zeb

#endif  // ZEB_RECORDS_NET_UPLOAD_H
