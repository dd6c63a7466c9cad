// SPDX-License-Identifier: MIT
// Device information records.
#include "records/sys_info.h"

// Gives three record types their allocate, free, clear, copy and compare functions, and
// ZEBINFO_SYS a JSON exchange as well. The bodies only hand over to the shared zeb templates,
// which work from the field lists in the header.
ZEB_DEFINE_EXCHANGER(IZEBInfoSYS, ZEBINFO_SYS)

void IZEBInfoSYS::Exchange(Json::Value& json, ZEBINFO_SYS* rec, int mode, const ZEBINFO_SYS* def) {
    zeb::ExchangeFields(json, rec, mode, def);
}

bool ZEBINFO_SYS_Alloc(ZEBINFO_SYS** out) { return zeb::Alloc(out); }
// Takes the address of the caller's pointer and passes the type's own clear function along, so
// both must belong to the same record type.
bool ZEBINFO_SYS_Free(ZEBINFO_SYS** rec) { return zeb::Free(rec, ZEBINFO_SYS_Clear); }
bool ZEBINFO_SYS_Clear(ZEBINFO_SYS* rec) { return zeb::Clear(rec); }
bool ZEBINFO_SYS_Copy(ZEBINFO_SYS* dst, const ZEBINFO_SYS* src) { return zeb::Copy(dst, src); }
bool ZEBINFO_SYS_Equals(const ZEBINFO_SYS* a, const ZEBINFO_SYS* b) { return zeb::Equals(a, b); }

// This type and ZEBCFG_PROFILE_IE get no exchanger here: their field lists are all hidden, so they
// have no JSON members to exchange.
bool ZEBINFO_ALARM_CHN_Alloc(ZEBINFO_ALARM_CHN** out) { return zeb::Alloc(out); }
bool ZEBINFO_ALARM_CHN_Free(ZEBINFO_ALARM_CHN** rec) { return zeb::Free(rec, ZEBINFO_ALARM_CHN_Clear); }
bool ZEBINFO_ALARM_CHN_Clear(ZEBINFO_ALARM_CHN* rec) { return zeb::Clear(rec); }
bool ZEBINFO_ALARM_CHN_Copy(ZEBINFO_ALARM_CHN* dst, const ZEBINFO_ALARM_CHN* src) { return zeb::Copy(dst, src); }
bool ZEBINFO_ALARM_CHN_Equals(const ZEBINFO_ALARM_CHN* a, const ZEBINFO_ALARM_CHN* b) { return zeb::Equals(a, b); }

bool ZEBCFG_PROFILE_IE_Alloc(ZEBCFG_PROFILE_IE** out) { return zeb::Alloc(out); }
bool ZEBCFG_PROFILE_IE_Free(ZEBCFG_PROFILE_IE** rec) { return zeb::Free(rec, ZEBCFG_PROFILE_IE_Clear); }
bool ZEBCFG_PROFILE_IE_Clear(ZEBCFG_PROFILE_IE* rec) { return zeb::Clear(rec); }
bool ZEBCFG_PROFILE_IE_Copy(ZEBCFG_PROFILE_IE* dst, const ZEBCFG_PROFILE_IE* src) { return zeb::Copy(dst, src); }
bool ZEBCFG_PROFILE_IE_Equals(const ZEBCFG_PROFILE_IE* a, const ZEBCFG_PROFILE_IE* b) { return zeb::Equals(a, b); }
