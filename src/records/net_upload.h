// Field lists of the mail, file upload, cloud and network schedule records (internal).
#ifndef ZEB_RECORDS_NET_UPLOAD_H
#define ZEB_RECORDS_NET_UPLOAD_H

#include "ZEBNetUpload.h"
#include "framework/record.h"

namespace zeb {

// Gives the shared templates the field lists of the mail, file upload, cloud and network schedule
// records. Fields reports each member to whichever visitor is walking the record, together with
// its JSON name and, for numbers and texts, its default. Records with texts name their own Clear,
// Copy and Equals through DeepOps; the cloud and schedule records use PlainOps.
template <>
struct Record<ZEBCFG_EMAIL>
    : DeepOps<ZEBCFG_EMAIL, IZEBConfigEmail, ZEBCFG_EMAIL_Clear, ZEBCFG_EMAIL_Copy, ZEBCFG_EMAIL_Equals> {
    template <class V>
    static void Fields(V& v) {
        v.num        ("Enable",    &ZEBCFG_EMAIL::Enable,    0, 1,     1, "1 when mail is sent, else 0");
        v.num        ("SSlEnable", &ZEBCFG_EMAIL::SSlEnable, 0, 1,     1, "1 when the mail connection uses SSL, else 0");
        v.text       ("SMTP",      &ZEBCFG_EMAIL::SMTP,      "MailServer", "name or address of the SMTP server");
        v.num        ("Port",      &ZEBCFG_EMAIL::Port,      0, 65535, 25, "port of the SMTP server");
        v.text       ("UserName",  &ZEBCFG_EMAIL::UserName,  "", "user name of the mail account");
        v.text       ("Password",  &ZEBCFG_EMAIL::Password,  "", "password of the mail account");
        v.text       ("Sender",    &ZEBCFG_EMAIL::Sender,    "", "sender address");
        // The JSON key is "Titie", letter for letter; any other spelling is a different key.
        v.text       ("Titie",     &ZEBCFG_EMAIL::Titie,     "ALARM", "subject line of the mails");
        // Each address is wrapped in an object of its own, as in {"receiver": text}, so the JSON
        // array holds objects and not bare strings. The empty string is the default of each
        // address.
        v.textObjects("Receivers", &ZEBCFG_EMAIL::Receivers, "receiver", "", "the three receiver addresses; always exactly three entries, with no count");
    }
};

template <>
struct Record<ZEBCFG_FTP> : DeepOps<ZEBCFG_FTP, IZEBConfigFTP, ZEBCFG_FTP_Clear, ZEBCFG_FTP_Copy, ZEBCFG_FTP_Equals> {
    template <class V>
    static void Fields(V& v) {
        v.num ("Enable",    &ZEBCFG_FTP::Enable,    0, 1,     0, "1 when upload is on, else 0");
        v.num ("Type",      &ZEBCFG_FTP::Type,      0, 1,     0, "upload type (0 or 1)");
        v.num ("FileLen",   &ZEBCFG_FTP::FileLen,   0, 65535, 0, "file length setting (0 to 65535)");
        v.num ("Port",      &ZEBCFG_FTP::Port,      0, 65535, 3000, "port of the server");
        v.num ("Anonymous", &ZEBCFG_FTP::Anonymous, 0, 1,     0, "1 for anonymous login, else 0");
        v.text("Domain",    &ZEBCFG_FTP::Domain,    "Record FTP", "name or address of the server");
        // The key is "Username" here but "UserName" in the mail record; JSON keys are
        // case-sensitive, so the two cannot be swapped.
        v.text("Username",  &ZEBCFG_FTP::Username,  "", "user name of the account");
        v.text("Password",  &ZEBCFG_FTP::Password,  "", "password of the account");
        v.text("Dir",       &ZEBCFG_FTP::Dir,       "", "target directory on the server");
    }
};

// A single number and no text, so PlainOps is enough and no life-cycle functions have to be named.
template <>
struct Record<ZEBCFG_CLOUD> : PlainOps<ZEBCFG_CLOUD, IZEBConfigCloud> {
    template <class V>
    static void Fields(V& v) {
        v.num("Enable", &ZEBCFG_CLOUD::Enable, 0, 1, 0, "1 when the cloud service is on, else 0");
    }
};

template <>
struct Record<ZEBCFG_NETSCHE> : PlainOps<ZEBCFG_NETSCHE, IZEBConfigNetSche> {
    template <class V>
    static void Fields(V& v) {
        // This entry states neither limits nor a default, unlike the number entries; handling the
        // schedules is left to the visitor's sche.
        v.sche("Sche", &ZEBCFG_NETSCHE::Sche, "fourteen day schedules; always exactly fourteen");
    }
};

}  // namespace zeb

#endif  // ZEB_RECORDS_NET_UPLOAD_H
