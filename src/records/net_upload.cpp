// SPDX-License-Identifier: MIT
// Mail, file upload, cloud and network schedule records.
#include "records/net_upload.h"

// Connects the mail, file upload, cloud and network schedule records to the shared record
// templates. Each Exchange passes the JSON, the record, the mode and the defaults straight on, and
// the record type picks the field list. The mail and upload records carry texts and therefore have
// a full set of life-cycle functions; the cloud and schedule records use the plain exchanger macro
// and have none here.
ZEB_DEFINE_EXCHANGER(IZEBConfigEmail, ZEBCFG_EMAIL)
ZEB_DEFINE_EXCHANGER(IZEBConfigFTP, ZEBCFG_FTP)
ZEB_DEFINE_PLAIN_EXCHANGER(IZEBConfigCloud, ZEBCFG_CLOUD)
ZEB_DEFINE_PLAIN_EXCHANGER(IZEBConfigNetSche, ZEBCFG_NETSCHE)

void IZEBConfigEmail::Exchange(Json::Value& json, ZEBCFG_EMAIL* rec, int mode, const ZEBCFG_EMAIL* def) {
    zeb::ExchangeFields(json, rec, mode, def);
}

void IZEBConfigFTP::Exchange(Json::Value& json, ZEBCFG_FTP* rec, int mode, const ZEBCFG_FTP* def) {
    zeb::ExchangeFields(json, rec, mode, def);
}

void IZEBConfigCloud::Exchange(Json::Value& json, ZEBCFG_CLOUD* rec, int mode, const ZEBCFG_CLOUD* def) {
    zeb::ExchangeFields(json, rec, mode, def);
}

void IZEBConfigNetSche::Exchange(Json::Value& json, ZEBCFG_NETSCHE* rec, int mode, const ZEBCFG_NETSCHE* def) {
    // The whole record passes through the single "Sche" entry of its list.
    zeb::ExchangeFields(json, rec, mode, def);
}

bool ZEBCFG_EMAIL_Alloc(ZEBCFG_EMAIL** out) { return zeb::Alloc(out); }
bool ZEBCFG_EMAIL_Free(ZEBCFG_EMAIL** rec) { return zeb::Free(rec, ZEBCFG_EMAIL_Clear); }
bool ZEBCFG_EMAIL_Clear(ZEBCFG_EMAIL* rec) { return zeb::Clear(rec); }
bool ZEBCFG_EMAIL_Copy(ZEBCFG_EMAIL* dst, const ZEBCFG_EMAIL* src) { return zeb::Copy(dst, src); }
bool ZEBCFG_EMAIL_Equals(const ZEBCFG_EMAIL* a, const ZEBCFG_EMAIL* b) { return zeb::Equals(a, b); }

bool ZEBCFG_FTP_Alloc(ZEBCFG_FTP** out) { return zeb::Alloc(out); }
// Hands over the same Clear that Record<ZEBCFG_FTP> names in DeepOps, so the two have to stay in
// step.
bool ZEBCFG_FTP_Free(ZEBCFG_FTP** rec) { return zeb::Free(rec, ZEBCFG_FTP_Clear); }
bool ZEBCFG_FTP_Clear(ZEBCFG_FTP* rec) { return zeb::Clear(rec); }
bool ZEBCFG_FTP_Copy(ZEBCFG_FTP* dst, const ZEBCFG_FTP* src) { return zeb::Copy(dst, src); }
bool ZEBCFG_FTP_Equals(const ZEBCFG_FTP* a, const ZEBCFG_FTP* b) { return zeb::Equals(a, b); }
