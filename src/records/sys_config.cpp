// SPDX-License-Identifier: MIT
// System configuration and its daylight-saving rule.
#include "records/sys_config.h"

// Exchanges the system settings and their daylight-saving rule with JSON through the field lists
// in the header.
ZEB_DEFINE_PLAIN_EXCHANGER(IZEBInfoDST, ZEBINFO_DST)
ZEB_DEFINE_EXCHANGER(IZEBConfigSYS, ZEBCFG_SYS)

void IZEBInfoDST::Exchange(Json::Value& json, ZEBINFO_DST* rec, int mode, const ZEBINFO_DST* def) {
    zeb::ExchangeFields(json, rec, mode, def);
}

void IZEBConfigSYS::Exchange(Json::Value& json, ZEBCFG_SYS* rec, int mode, const ZEBCFG_SYS* def) {
    zeb::ExchangeFields(json, rec, mode, def);
}

// The C functions exist here for the system record alone; the daylight-saving rule is handled as a
// part of it or through its exchanger class.
bool ZEBCFG_SYS_Alloc(ZEBCFG_SYS** out) { return zeb::Alloc(out); }
bool ZEBCFG_SYS_Free(ZEBCFG_SYS** rec) { return zeb::Free(rec, ZEBCFG_SYS_Clear); }
bool ZEBCFG_SYS_Clear(ZEBCFG_SYS* rec) { return zeb::Clear(rec); }
bool ZEBCFG_SYS_Copy(ZEBCFG_SYS* dst, const ZEBCFG_SYS* src) { return zeb::Copy(dst, src); }
bool ZEBCFG_SYS_Equals(const ZEBCFG_SYS* a, const ZEBCFG_SYS* b) { return zeb::Equals(a, b); }
