// SPDX-License-Identifier: MIT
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
        v.num ("ID",       &ZEBCFG_URI::ID,       0, 0xFFFF0005u, 0, Label("Identifier", "identifier of the URI"));
        v.text("protocol", &ZEBCFG_URI::protocol, "nalo", Label("Protocol", "protocol name"));
        v.text("uri",      &ZEBCFG_URI::uri,      "", Label("Address", "the URI text").Format(Fmt::URI));
        v.text("username", &ZEBCFG_URI::username, "", Label("User name", "user name for the URI"));
        v.text("password", &ZEBCFG_URI::password, "", Label("Password", "password for the URI").Secret());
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
        v.object("uri",     &ZEBCFG_DEVURI::uri, Label("Device address", "the device's URI"));
        v.num   ("channum", &ZEBCFG_DEVURI::channum, 0, 128, 1, Label("Channels", "number of channels of the device (0 to 128)"));
        v.text  ("name",    &ZEBCFG_DEVURI::name,    "", Label("Device name", "device name"));
        v.text  ("bias",    &ZEBCFG_DEVURI::bias,    "", Label("Bias", "bias text"));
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
        v.objects("uri",      &ZEBCFG_CHANURI::uri, Label("Stream addresses", "the URIs of the channel's four streams; always exactly four, with no count; entry i is stream i"));
        v.object ("snapshot", &ZEBCFG_CHANURI::snapshot, Label("Snapshot address", "the snapshot URI of the channel"));
        v.num    ("uID",      &ZEBCFG_CHANURI::uID, 0, 0xFFFF0005u, 0, Label("Channel identifier", "identifier of the channel"));
        v.num    ("idx",      &ZEBCFG_CHANURI::idx, 0, 65535,       0, Label("Camera index", "index of the channel"));
    }
};

}  // namespace zeb

#endif  // ZEB_RECORDS_URI_H
