// SPDX-License-Identifier: MIT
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
        v.num("RecEnable", &ZEBCFG_CSAPP::RecEnable, 0, 1,     0, Label("Send recordings", "1 when recordings are sent, else 0"));
        v.num("PicEnable", &ZEBCFG_CSAPP::PicEnable, 0, 1,     0, Label("Send pictures", "1 when pictures are sent, else 0"));
        v.num("Recmsk",    &ZEBCFG_CSAPP::Recmsk,    0, 65535, 6, Label("Recordings to send", "mask that selects the recordings to send"));
        v.num("Picmsk",    &ZEBCFG_CSAPP::Picmsk,    0, 65535, 2, Label("Pictures to send", "mask that selects the pictures to send"));
    }
};

// Texts default to no text at all (null), not to "".
template <>
struct Record<ZEBCFG_CSINFO>
    : DeepOps<ZEBCFG_CSINFO, IZEBConfigCSInfo, ZEBCFG_CSINFO_Clear, ZEBCFG_CSINFO_Copy, ZEBCFG_CSINFO_Equals> {
    template <class V>
    static void Fields(V& v) {
        v.num ("Enable",        &ZEBCFG_CSINFO::Enable,        0, 1,     0, Label("Client service", "1 when the service is on, else 0"));
        v.num ("Type",          &ZEBCFG_CSINFO::Type,          0, 255,   1, Label("Service type", "type number of the service"));
        v.num ("Status",        &ZEBCFG_CSINFO::Status,        0, 255,   0, Label("Account status", "status number of the account"));
        v.num ("AuthType",      &ZEBCFG_CSINFO::AuthType,      0, 255,   0, Label("Authentication type", "type number of the authentication"));
        v.num ("FileLen",       &ZEBCFG_CSINFO::FileLen,       0, 65535, 0, Label("File length", "file length setting (0 to 65535)"));
        v.text("AccessToken",   &ZEBCFG_CSINFO::AccessToken,   nullptr, Label("Access token", "access token of the account").Secret());
        v.text("RefreshToken",  &ZEBCFG_CSINFO::RefreshToken,  nullptr, Label("Refresh token", "refresh token of the account").Secret());
        v.text("RecFolderName", &ZEBCFG_CSINFO::RecFolderName, nullptr, Label("Recordings folder", "name of the folder for recordings"));
        v.text("RecFolderId",   &ZEBCFG_CSINFO::RecFolderId,   nullptr, Label("Recordings folder identifier", "identifier of the folder for recordings"));
        v.text("PicFolderName", &ZEBCFG_CSINFO::PicFolderName, nullptr, Label("Pictures folder", "name of the folder for pictures"));
        v.text("PicFolderId",   &ZEBCFG_CSINFO::PicFolderId,   nullptr, Label("Pictures folder identifier", "identifier of the folder for pictures"));
        v.text("UserId",        &ZEBCFG_CSINFO::UserId,        nullptr, Label("User identifier", "identifier of the user"));
        v.text("Secret",        &ZEBCFG_CSINFO::Secret,        nullptr, Label("Account secret", "secret of the account").Secret());
        v.text("Username",      &ZEBCFG_CSINFO::Username,      nullptr, Label("User name", "user name"));
        v.text("UserInfo",      &ZEBCFG_CSINFO::UserInfo,      nullptr, Label("User information", "user information text").Secret());
    }
};

}  // namespace zeb

#endif  // ZEB_RECORDS_NET_CLIENT_H
