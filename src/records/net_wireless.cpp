// SPDX-License-Identifier: MIT
// Wi-Fi, modem and authentication settings.
#include "records/net_wireless.h"

// Supplies the JSON exchange and life-cycle functions of the Wi-Fi, modem and authentication
// records. Each Exchange forwards to the shared field walk, which the record type steers to the
// right list. The Wi-Fi functions call the zeb templates directly, while those of the modem and
// authentication records go through one class template first; both routes end in the same zeb
// functions.
ZEB_DEFINE_EXCHANGER(IZEBConfigWIFI, ZEBCFG_WIFI)
ZEB_DEFINE_EXCHANGER(IZEBConfigModem, ZEBCFG_MODEM)
ZEB_DEFINE_EXCHANGER(IZEBConfigAuthen, ZEBCFG_AUTHEN)

void IZEBConfigWIFI::Exchange(Json::Value& json, ZEBCFG_WIFI* rec, int mode, const ZEBCFG_WIFI* def) {
    zeb::ExchangeFields(json, rec, mode, def);
}

void IZEBConfigModem::Exchange(Json::Value& json, ZEBCFG_MODEM* rec, int mode, const ZEBCFG_MODEM* def) {
    zeb::ExchangeFields(json, rec, mode, def);
}

void IZEBConfigAuthen::Exchange(Json::Value& json, ZEBCFG_AUTHEN* rec, int mode, const ZEBCFG_AUTHEN* def) {
    zeb::ExchangeFields(json, rec, mode, def);
}

bool ZEBCFG_WIFI_Alloc(ZEBCFG_WIFI** out) { return zeb::Alloc(out); }
bool ZEBCFG_WIFI_Free(ZEBCFG_WIFI** rec) { return zeb::Free(rec, ZEBCFG_WIFI_Clear); }
bool ZEBCFG_WIFI_Clear(ZEBCFG_WIFI* rec) { return zeb::Clear(rec); }
bool ZEBCFG_WIFI_Copy(ZEBCFG_WIFI* dst, const ZEBCFG_WIFI* src) { return zeb::Copy(dst, src); }
bool ZEBCFG_WIFI_Equals(const ZEBCFG_WIFI* a, const ZEBCFG_WIFI* b) { return zeb::Equals(a, b); }

// The modem and the authentication record have one shape, sixteen bits of
// numbers and then four heap texts, and one life cycle: the template below,
// walked over each record's own list. Neither record is ever reached through
// the other's type.
namespace {

// Holds no state, just static functions for one record type R. Modem and Authen are distinct
// types, so handing one record to the other's functions is a compile error and not a silent
// mix-up.
template <class R>
struct FourTextLifeCycle {
    static bool Alloc(R** out) { return zeb::Alloc(out); }
    // Clear names the static member below, not the exported function. The exported Clear forwards
    // to that same member, so both routes do the same work.
    static bool Free(R** rec) { return zeb::Free(rec, Clear); }
    static bool Clear(R* rec) { return zeb::Clear(rec); }
    static bool Copy(R* dst, const R* src) { return zeb::Copy(dst, src); }
    static bool Equals(const R* a, const R* b) { return zeb::Equals(a, b); }
};

using Modem = FourTextLifeCycle<ZEBCFG_MODEM>;
using Authen = FourTextLifeCycle<ZEBCFG_AUTHEN>;

}  // namespace

bool ZEBCFG_MODEM_Alloc(ZEBCFG_MODEM** out) { return Modem::Alloc(out); }
bool ZEBCFG_MODEM_Free(ZEBCFG_MODEM** rec) { return Modem::Free(rec); }
bool ZEBCFG_MODEM_Clear(ZEBCFG_MODEM* rec) { return Modem::Clear(rec); }
bool ZEBCFG_MODEM_Copy(ZEBCFG_MODEM* dst, const ZEBCFG_MODEM* src) { return Modem::Copy(dst, src); }
bool ZEBCFG_MODEM_Equals(const ZEBCFG_MODEM* a, const ZEBCFG_MODEM* b) { return Modem::Equals(a, b); }

bool ZEBCFG_AUTHEN_Alloc(ZEBCFG_AUTHEN** out) { return Authen::Alloc(out); }
bool ZEBCFG_AUTHEN_Free(ZEBCFG_AUTHEN** rec) { return Authen::Free(rec); }
// Record<ZEBCFG_AUTHEN> names this exported function in DeepOps, so its signature has to fit there
// as well as for outside callers.
bool ZEBCFG_AUTHEN_Clear(ZEBCFG_AUTHEN* rec) { return Authen::Clear(rec); }
bool ZEBCFG_AUTHEN_Copy(ZEBCFG_AUTHEN* dst, const ZEBCFG_AUTHEN* src) { return Authen::Copy(dst, src); }
bool ZEBCFG_AUTHEN_Equals(const ZEBCFG_AUTHEN* a, const ZEBCFG_AUTHEN* b) { return Authen::Equals(a, b); }
