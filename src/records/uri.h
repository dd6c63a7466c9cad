// Field lists of the stream and device URI records (internal).
#ifndef ZEB_RECORDS_URI_H
#define ZEB_RECORDS_URI_H

#include "ZEBUri.h"
#include "framework/record.h"

namespace zeb {

template <>
struct Record<ZEBCFG_URI> : DeepOps<ZEBCFG_URI, IZEBConfigURI, ZEBCFG_URI_Clear, ZEBCFG_URI_Copy, ZEBCFG_URI_Equals> {
    template <class V>
    static void Fields(V& v) {
        v.num ("ID",       &ZEBCFG_URI::ID,       0, 0xFFFF0005u, 0);
        v.text("protocol", &ZEBCFG_URI::protocol, "nalo");
        v.text("uri",      &ZEBCFG_URI::uri,      "");
        v.text("username", &ZEBCFG_URI::username, "");
        v.text("password", &ZEBCFG_URI::password, "");
    }
};

// "uri" is dropped from the JSON when the URI is not usable (uri.cpp); the
// lossless form keeps it when it holds more than a reset gives.
template <>
struct Record<ZEBCFG_DEVURI>
    : DeepOps<ZEBCFG_DEVURI, IZEBConfigURIDevice, ZEBCFG_DEVURI_Clear, ZEBCFG_DEVURI_Copy, ZEBCFG_DEVURI_Equals> {
    static void Lossless(Json::Value& json, ZEBCFG_DEVURI* rec, const ZEBCFG_DEVURI* def);
    template <class V>
    static void Fields(V& v) {
        v.object("uri",     &ZEBCFG_DEVURI::uri);
        v.num   ("channum", &ZEBCFG_DEVURI::channum, 0, 128, 1);
        v.text  ("name",    &ZEBCFG_DEVURI::name,    "");
        v.text  ("bias",    &ZEBCFG_DEVURI::bias,    "");
    }
};

// Unusable stream URIs become null elements of "uri", and "uri" is dropped
// when none is usable (uri.cpp); the lossless form keeps each that holds
// more than a reset gives.
template <>
struct Record<ZEBCFG_CHANURI>
    : DeepOps<ZEBCFG_CHANURI, IZEBConfigURIChannel, ZEBCFG_CHANURI_Clear, ZEBCFG_CHANURI_Copy,
              ZEBCFG_CHANURI_Equals> {
    static void Lossless(Json::Value& json, ZEBCFG_CHANURI* rec, const ZEBCFG_CHANURI* def);
    template <class V>
    static void Fields(V& v) {
        v.objects("uri",      &ZEBCFG_CHANURI::uri);
        v.object ("snapshot", &ZEBCFG_CHANURI::snapshot);
        v.num    ("uID",      &ZEBCFG_CHANURI::uID, 0, 0xFFFF0005u, 0);
        v.num    ("idx",      &ZEBCFG_CHANURI::idx, 0, 65535,       0);
    }
};

}  // namespace zeb

#endif  // ZEB_RECORDS_URI_H
