// SPDX-License-Identifier: MIT
// Wired interfaces and the bonded network.
#include "records/net_wired.h"

ZEB_DEFINE_EXCHANGER(IZEBConfigETH, ZEBCFG_ETH)
ZEB_DEFINE_EXCHANGER(IZEBConfigNetWork, ZEBCFG_NETWORK)

void IZEBConfigETH::Exchange(Json::Value& json, ZEBCFG_ETH* rec, int mode, const ZEBCFG_ETH* def) {
    zeb::ExchangeFields(json, rec, mode, def);
}

// "EthList" is taken as an array in every mode and its first eight elements
// as objects, so a write always gives eight entries and a check or reset
// leaves at least eight elements behind.
void IZEBConfigNetWork::Exchange(Json::Value& json, ZEBCFG_NETWORK* rec, int mode, const ZEBCFG_NETWORK* def) {
    zeb::ExchangeFields(json, rec, mode, def);
}

bool ZEBCFG_ETH_Alloc(ZEBCFG_ETH** out) { return zeb::Alloc(out); }
bool ZEBCFG_ETH_Free(ZEBCFG_ETH** rec) { return zeb::Free(rec, ZEBCFG_ETH_Clear); }
bool ZEBCFG_ETH_Clear(ZEBCFG_ETH* rec) { return zeb::Clear(rec); }
bool ZEBCFG_ETH_Copy(ZEBCFG_ETH* dst, const ZEBCFG_ETH* src) { return zeb::CopyNoShortcut(dst, src); }
bool ZEBCFG_ETH_Equals(const ZEBCFG_ETH* a, const ZEBCFG_ETH* b) { return zeb::Equals(a, b); }

bool ZEBCFG_NETWORK_Alloc(ZEBCFG_NETWORK** out) { return zeb::Alloc(out); }
bool ZEBCFG_NETWORK_Free(ZEBCFG_NETWORK** rec) { return zeb::Free(rec, ZEBCFG_NETWORK_Clear); }
bool ZEBCFG_NETWORK_Clear(ZEBCFG_NETWORK* rec) { return zeb::Clear(rec); }
bool ZEBCFG_NETWORK_Copy(ZEBCFG_NETWORK* dst, const ZEBCFG_NETWORK* src) { return zeb::Copy(dst, src); }
bool ZEBCFG_NETWORK_Equals(const ZEBCFG_NETWORK* a, const ZEBCFG_NETWORK* b) { return zeb::Equals(a, b); }
