// SPDX-License-Identifier: MIT
// Service ports, time server and dynamic DNS records.
#include "records/net_service.h"

// Ties the service port, time server and dynamic DNS records to the shared record templates. Each
// Exchange hands its arguments on unchanged, and the record type decides which field list is used.
// The time server and dynamic DNS records contain texts and have their own set of life-cycle
// functions here; the port record consists of numbers, uses the plain exchanger macro and has no
// such set.
ZEB_DEFINE_PLAIN_EXCHANGER(IZEBConfigNetPort, ZEBCFG_NETPORT)
ZEB_DEFINE_EXCHANGER(IZEBConfigNTP, ZEBCFG_NTP)
ZEB_DEFINE_EXCHANGER(IZEBConfigDDNS, ZEBCFG_DDNS)

void IZEBConfigNetPort::Exchange(Json::Value& json, ZEBCFG_NETPORT* rec, int mode, const ZEBCFG_NETPORT* def) {
    zeb::ExchangeFields(json, rec, mode, def);
}

void IZEBConfigNTP::Exchange(Json::Value& json, ZEBCFG_NTP* rec, int mode, const ZEBCFG_NTP* def) {
    zeb::ExchangeFields(json, rec, mode, def);
}

void IZEBConfigDDNS::Exchange(Json::Value& json, ZEBCFG_DDNS* rec, int mode, const ZEBCFG_DDNS* def) {
    zeb::ExchangeFields(json, rec, mode, def);
}

bool ZEBCFG_NTP_Alloc(ZEBCFG_NTP** out) { return zeb::Alloc(out); }
// The Clear passed here is the one that Record<ZEBCFG_NTP> names in DeepOps.
bool ZEBCFG_NTP_Free(ZEBCFG_NTP** rec) { return zeb::Free(rec, ZEBCFG_NTP_Clear); }
bool ZEBCFG_NTP_Clear(ZEBCFG_NTP* rec) { return zeb::Clear(rec); }
bool ZEBCFG_NTP_Copy(ZEBCFG_NTP* dst, const ZEBCFG_NTP* src) { return zeb::Copy(dst, src); }
bool ZEBCFG_NTP_Equals(const ZEBCFG_NTP* a, const ZEBCFG_NTP* b) { return zeb::Equals(a, b); }

bool ZEBCFG_DDNS_Alloc(ZEBCFG_DDNS** out) { return zeb::Alloc(out); }
bool ZEBCFG_DDNS_Free(ZEBCFG_DDNS** rec) { return zeb::Free(rec, ZEBCFG_DDNS_Clear); }
bool ZEBCFG_DDNS_Clear(ZEBCFG_DDNS* rec) { return zeb::Clear(rec); }
bool ZEBCFG_DDNS_Copy(ZEBCFG_DDNS* dst, const ZEBCFG_DDNS* src) { return zeb::Copy(dst, src); }
bool ZEBCFG_DDNS_Equals(const ZEBCFG_DDNS* a, const ZEBCFG_DDNS* b) { return zeb::Equals(a, b); }
