// SPDX-License-Identifier: MIT
// On-screen display settings and information.
#include "records/osd.h"

// Supplies the JSON exchange and life-cycle functions of the on-screen display information and
// configuration records. Most of it forwards to the shared zeb templates; the configuration's
// Exchange first checks its arguments and resets the "osd" entry of the JSON before the walk.
ZEB_DEFINE_EXCHANGER(IZEBInfoOSD, ZEBINFO_OSD)
ZEB_DEFINE_EXCHANGER(IZEBConfigOSD, ZEBCFG_OSD)

void IZEBInfoOSD::Exchange(Json::Value& json, ZEBINFO_OSD* rec, int mode, const ZEBINFO_OSD* def) {
    zeb::ExchangeFields(json, rec, mode, def);
}

void IZEBConfigOSD::Exchange(Json::Value& json, ZEBCFG_OSD* rec, int mode, const ZEBCFG_OSD* def) {
    // This check has to come before SetValue: otherwise a null record or an unknown mode would
    // still change the caller's JSON.
    if (rec == nullptr || !zeb::KnownMode(mode)) return;
    // The channel's display travels on its own, never inside its configuration.
    Json::Value none;
    // A default-constructed Json::Value is null. It is set in each known mode, so `json` is
    // modified even when it serves as the input.
    IZEBCFGObject::SetValue(json, "osd", none);
    zeb::ExchangeFields(json, rec, mode, def);
}

bool ZEBINFO_OSD_Alloc(ZEBINFO_OSD** out) { return zeb::Alloc(out); }
bool ZEBINFO_OSD_Free(ZEBINFO_OSD** rec) { return zeb::Free(rec, ZEBINFO_OSD_Clear); }
bool ZEBINFO_OSD_Clear(ZEBINFO_OSD* rec) { return zeb::Clear(rec); }
bool ZEBINFO_OSD_Copy(ZEBINFO_OSD* dst, const ZEBINFO_OSD* src) { return zeb::Copy(dst, src); }
bool ZEBINFO_OSD_Equals(const ZEBINFO_OSD* a, const ZEBINFO_OSD* b) { return zeb::Equals(a, b); }

bool ZEBCFG_OSD_Alloc(ZEBCFG_OSD** out) { return zeb::Alloc(out); }
bool ZEBCFG_OSD_Free(ZEBCFG_OSD** rec) { return zeb::Free(rec, ZEBCFG_OSD_Clear); }
bool ZEBCFG_OSD_Clear(ZEBCFG_OSD* rec) { return zeb::Clear(rec); }
bool ZEBCFG_OSD_Copy(ZEBCFG_OSD* dst, const ZEBCFG_OSD* src) { return zeb::Copy(dst, src); }
bool ZEBCFG_OSD_Equals(const ZEBCFG_OSD* a, const ZEBCFG_OSD* b) { return zeb::Equals(a, b); }
