// Field lists of the client service records (internal).
#ifndef ZEB_RECORDS_NET_CLIENT_H
#define ZEB_RECORDS_NET_CLIENT_H

#include "ZEBNetClient.h"
#include "framework/record.h"

namespace zeb {

// Lists the JSON fields of the client service records, with the range and default of each number
// and the default of each text. The first record has only numbers and uses the plain operations.
// The second has texts that can be null, so its operations go through its own Clear, Copy and
// Equals functions. The key strings are the stored format: renaming one means that values saved
// under the old key are no longer found.
template <>
struct Record<ZEBCFG_CSAPP> : PlainOps<ZEBCFG_CSAPP, IZEBConfigCSApp> {
    template <class V>
    static void Fields(V& v) {
        v.num("RecEnable", &ZEBCFG_CSAPP::RecEnable, 0, 1,     0, "1 when recordings are sent, else 0");
        v.num("PicEnable", &ZEBCFG_CSAPP::PicEnable, 0, 1,     0, "1 when pictures are sent, else 0");
        // The default 6 is binary 110, so bits 1 and 2 are set and bit 0 is not. The upper limit
        // 65535 leaves room for 16 selection bits.
        v.num("Recmsk",    &ZEBCFG_CSAPP::Recmsk,    0, 65535, 6, "mask that selects the recordings to send");
        // The default 2 sets bit 1 alone, one of the two bits set by default in Recmsk.
        v.num("Picmsk",    &ZEBCFG_CSAPP::Picmsk,    0, 65535, 2, "mask that selects the pictures to send");
    }
};

// Texts default to no text at all (null), not to "".
template <>
struct Record<ZEBCFG_CSINFO>
    : DeepOps<ZEBCFG_CSINFO, IZEBConfigCSInfo, ZEBCFG_CSINFO_Clear, ZEBCFG_CSINFO_Copy, ZEBCFG_CSINFO_Equals> {
    template <class V>
    static void Fields(V& v) {
        v.num ("Enable",        &ZEBCFG_CSINFO::Enable,        0, 1,     0, "1 when the service is on, else 0");
        // Unlike the other numbers of this record, the default is 1 and not 0, though 0 is within
        // the range.
        v.num ("Type",          &ZEBCFG_CSINFO::Type,          0, 255,   1, "type number of the service");
        v.num ("Status",        &ZEBCFG_CSINFO::Status,        0, 255,   0, "status number of the account");
        v.num ("AuthType",      &ZEBCFG_CSINFO::AuthType,      0, 255,   0, "type number of the authentication");
        v.num ("FileLen",       &ZEBCFG_CSINFO::FileLen,       0, 65535, 0, "file length setting (0 to 65535)");
        // This and the texts below take part in the exchange like any other field, so written JSON
        // carries the tokens and the secret too.
        v.text("AccessToken",   &ZEBCFG_CSINFO::AccessToken,   nullptr, "access token of the account");
        v.text("RefreshToken",  &ZEBCFG_CSINFO::RefreshToken,  nullptr, "refresh token of the account");
        v.text("RecFolderName", &ZEBCFG_CSINFO::RecFolderName, nullptr, "name of the folder for recordings");
        v.text("RecFolderId",   &ZEBCFG_CSINFO::RecFolderId,   nullptr, "identifier of the folder for recordings");
        v.text("PicFolderName", &ZEBCFG_CSINFO::PicFolderName, nullptr, "name of the folder for pictures");
        v.text("PicFolderId",   &ZEBCFG_CSINFO::PicFolderId,   nullptr, "identifier of the folder for pictures");
        v.text("UserId",        &ZEBCFG_CSINFO::UserId,        nullptr, "identifier of the user");
        v.text("Secret",        &ZEBCFG_CSINFO::Secret,        nullptr, "secret of the account");
        v.text("Username",      &ZEBCFG_CSINFO::Username,      nullptr, "user name");
        v.text("UserInfo",      &ZEBCFG_CSINFO::UserInfo,      nullptr, "user information text");
    }
};

}  // namespace zeb

#endif  // ZEB_RECORDS_NET_CLIENT_H
