// SPDX-License-Identifier: MIT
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
        v.num        ("Enable",    &ZEBCFG_EMAIL::Enable,    0, 1,     1, Label("Send mail", "1 when mail is sent, else 0"));
        v.num        ("SSlEnable", &ZEBCFG_EMAIL::SSlEnable, 0, 1,     1, Label("SSL", "1 when the mail connection uses SSL, else 0"));
        v.text       ("SMTP",      &ZEBCFG_EMAIL::SMTP,      "MailServer", Label("SMTP server", "name or address of the SMTP server").Format(Fmt::Hostname));
        v.num        ("Port",      &ZEBCFG_EMAIL::Port,      0, 65535, 25, Label("SMTP port", "port of the SMTP server"));
        v.text       ("UserName",  &ZEBCFG_EMAIL::UserName,  "", Label("User name", "user name of the mail account"));
        v.text       ("Password",  &ZEBCFG_EMAIL::Password,  "", Label("Password", "password of the mail account").Secret());
        v.text       ("Sender",    &ZEBCFG_EMAIL::Sender,    "", Label("Sender address", "sender address"));
        v.text       ("Titie",     &ZEBCFG_EMAIL::Titie,     "ALARM", Label("Subject", "subject line of the mails"));
        v.textObjects("Receivers", &ZEBCFG_EMAIL::Receivers, "receiver", "", Label("Receivers", "the three receiver addresses; always exactly three entries, with no count"));
    }
};

template <>
struct Record<ZEBCFG_FTP> : DeepOps<ZEBCFG_FTP, IZEBConfigFTP, ZEBCFG_FTP_Clear, ZEBCFG_FTP_Copy, ZEBCFG_FTP_Equals> {
    template <class V>
    static void Fields(V& v) {
        v.num ("Enable",    &ZEBCFG_FTP::Enable,    0, 1,     0, Label("FTP upload", "1 when upload is on, else 0"));
        v.num ("Type",      &ZEBCFG_FTP::Type,      0, 1,     0, Label("Upload type", "upload type (0 or 1)"));
        v.num ("FileLen",   &ZEBCFG_FTP::FileLen,   0, 65535, 0, Label("File length", "file length setting (0 to 65535)"));
        v.num ("Port",      &ZEBCFG_FTP::Port,      0, 65535, 3000, Label("Server port", "port of the server"));
        v.num ("Anonymous", &ZEBCFG_FTP::Anonymous, 0, 1,     0, Label("Anonymous login", "1 for anonymous login, else 0"));
        v.text("Domain",    &ZEBCFG_FTP::Domain,    "Record FTP", Label("Server", "name or address of the server"));
        v.text("Username",  &ZEBCFG_FTP::Username,  "", Label("User name", "user name of the account"));
        v.text("Password",  &ZEBCFG_FTP::Password,  "", Label("Password", "password of the account").Secret());
        v.text("Dir",       &ZEBCFG_FTP::Dir,       "", Label("Target folder", "target directory on the server"));
    }
};

template <>
struct Record<ZEBCFG_CLOUD> : PlainOps<ZEBCFG_CLOUD, IZEBConfigCloud> {
    template <class V>
    static void Fields(V& v) {
        v.num("Enable", &ZEBCFG_CLOUD::Enable, 0, 1, 0, Label("Cloud service", "1 when the cloud service is on, else 0"));
    }
};

template <>
struct Record<ZEBCFG_NETSCHE> : PlainOps<ZEBCFG_NETSCHE, IZEBConfigNetSche> {
    template <class V>
    static void Fields(V& v) {
        v.sche("Sche", &ZEBCFG_NETSCHE::Sche, Label("Network schedule", "fourteen day schedules; always exactly fourteen"));
    }
};

}  // namespace zeb

#endif  // ZEB_RECORDS_NET_UPLOAD_H
