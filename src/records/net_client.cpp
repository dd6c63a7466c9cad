// SPDX-License-Identifier: MIT
// Client service records.
#include "records/net_client.h"

// Exchanges two client service records with JSON by walking their field lists. The first is a
// plain record; the second holds texts, so it also gets functions to allocate, free, clear, copy
// and compare it.
ZEB_DEFINE_PLAIN_EXCHANGER(IZEBConfigCSApp, ZEBCFG_CSAPP)
ZEB_DEFINE_EXCHANGER(IZEBConfigCSInfo, ZEBCFG_CSINFO)

void IZEBConfigCSApp::Exchange(Json::Value& json, ZEBCFG_CSAPP* rec, int mode, const ZEBCFG_CSAPP* def) {
    zeb::ExchangeFields(json, rec, mode, def);
}

void IZEBConfigCSInfo::Exchange(Json::Value& json, ZEBCFG_CSINFO* rec, int mode, const ZEBCFG_CSINFO* def) {
    zeb::ExchangeFields(json, rec, mode, def);
}

bool ZEBCFG_CSINFO_Alloc(ZEBCFG_CSINFO** out) { return zeb::Alloc(out); }
// Free takes the record's Clear as well, so that its texts are dealt with along with the record.
bool ZEBCFG_CSINFO_Free(ZEBCFG_CSINFO** rec) { return zeb::Free(rec, ZEBCFG_CSINFO_Clear); }
bool ZEBCFG_CSINFO_Clear(ZEBCFG_CSINFO* rec) { return zeb::Clear(rec); }
bool ZEBCFG_CSINFO_Copy(ZEBCFG_CSINFO* dst, const ZEBCFG_CSINFO* src) { return zeb::Copy(dst, src); }
bool ZEBCFG_CSINFO_Equals(const ZEBCFG_CSINFO* a, const ZEBCFG_CSINFO* b) { return zeb::Equals(a, b); }
