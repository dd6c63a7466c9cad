// Field lists of the client service records (internal).
#ifndef ZEB_RECORDS_NET_CLIENT_H
#define ZEB_RECORDS_NET_CLIENT_H

#include "ZEBNetClient.h"
#include "framework/record.h"

namespace zeb {

template <>
struct Record<ZEBCFG_CSAPP> : PlainOps<ZEBCFG_CSAPP, IZEBConfigCSApp> {
    template <class V>
    static void Fields(V& v) {
        v.num("RecEnable", &ZEBCFG_CSAPP::RecEnable, 0, 1,     0);
        v.num("PicEnable", &ZEBCFG_CSAPP::PicEnable, 0, 1,     0);
        v.num("Recmsk",    &ZEBCFG_CSAPP::Recmsk,    0, 65535, 6);
        v.num("Picmsk",    &ZEBCFG_CSAPP::Picmsk,    0, 65535, 2);
    }
};

// Texts default to no text at all (null), not to "".
template <>
struct Record<ZEBCFG_CSINFO>
    : DeepOps<ZEBCFG_CSINFO, IZEBConfigCSInfo, ZEBCFG_CSINFO_Clear, ZEBCFG_CSINFO_Copy, ZEBCFG_CSINFO_Equals> {
    template <class V>
    static void Fields(V& v) {
        v.num ("Enable",        &ZEBCFG_CSINFO::Enable,        0, 1,     0);
        v.num ("Type",          &ZEBCFG_CSINFO::Type,          0, 255,   1);
        v.num ("Status",        &ZEBCFG_CSINFO::Status,        0, 255,   0);
        v.num ("AuthType",      &ZEBCFG_CSINFO::AuthType,      0, 255,   0);
        v.num ("FileLen",       &ZEBCFG_CSINFO::FileLen,       0, 65535, 0);
        v.text("AccessToken",   &ZEBCFG_CSINFO::AccessToken,   nullptr);
        v.text("RefreshToken",  &ZEBCFG_CSINFO::RefreshToken,  nullptr);
        v.text("RecFolderName", &ZEBCFG_CSINFO::RecFolderName, nullptr);
        v.text("RecFolderId",   &ZEBCFG_CSINFO::RecFolderId,   nullptr);
        v.text("PicFolderName", &ZEBCFG_CSINFO::PicFolderName, nullptr);
        v.text("PicFolderId",   &ZEBCFG_CSINFO::PicFolderId,   nullptr);
        v.text("UserId",        &ZEBCFG_CSINFO::UserId,        nullptr);
        v.text("Secret",        &ZEBCFG_CSINFO::Secret,        nullptr);
        v.text("Username",      &ZEBCFG_CSINFO::Username,      nullptr);
        v.text("UserInfo",      &ZEBCFG_CSINFO::UserInfo,      nullptr);
    }
};

}  // namespace zeb

#endif  // ZEB_RECORDS_NET_CLIENT_H
