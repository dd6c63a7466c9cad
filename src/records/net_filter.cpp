// SPDX-License-Identifier: MIT
// The address filter, SNMP and the default communities.
#include "records/net_filter.h"

#include <cstddef>
#include <cstring>
#include <mutex>

namespace {

// Keeps the library's current pair of default community names behind a lock, and supplies the JSON
// exchange and life-cycle functions of the address filter and SNMP records. The setter replaces
// the pair as a whole; DefaultCommunities hands out a copy, which the field lists of ZEBCFG_SNMP12
// and ZEBCFG_SNMP3 take as defaults for their community and name texts. A change therefore shows
// in walks that fetch the pair after it. The exchange and life-cycle functions hold no logic of
// their own: they forward to the zeb templates, which the record type steers to the right field
// list.
constexpr zeb::Communities kBuiltInCommunities = {"tovsek", "mendora"};

// Both are constant-initialised: nothing runs when the library is loaded.
std::mutex g_communitiesLock;
zeb::Communities g_communities = kBuiltInCommunities;

// Copies `text` into `out` when it fits (the NUL included).
bool Fits(const char* text, char (&out)[sizeof(zeb::Communities::read)]) {
    // The scan is bounded by the buffer size, so a long or unterminated text is not read past its
    // first 256 bytes.
    std::size_t length = 0;
    while (length < sizeof out && text[length] != '\0') ++length;
    // Reaching 256 means that no NUL turned up in time: 255 characters still fit, 256 are refused,
    // and `out` is left as it was.
    if (length == sizeof out) return false;
    // The extra byte takes the NUL along: "abc" copies four bytes and an empty text copies one.
    // Bytes behind the NUL keep their former content, so the arrays have to be compared as texts,
    // not as raw memory.
    std::memcpy(out, text, length + 1);
    return true;
}

}  // namespace

zeb::Communities zeb::DefaultCommunities() {
    std::lock_guard<std::mutex> guard(g_communitiesLock);
    return g_communities;
}

bool ZEBCFG_SNMP_SetDefaultCommunities(const char* read, const char* write) {
    // Starting from the built-in pair turns a call with two nulls into a reset.
    zeb::Communities fresh = kBuiltInCommunities;
    if (read != nullptr || write != nullptr) {
        // One null alone is refused, because the two names can only be replaced together.
        if (read == nullptr || write == nullptr) return false;
        // Both texts go into the local copy first, so a write name that is too long leaves the
        // current pair untouched even though the read name was already accepted.
        if (!Fits(read, fresh.read) || !Fits(write, fresh.write)) return false;
    }
    // The lock covers just the assignment; the caller's texts are scanned before it is taken.
    std::lock_guard<std::mutex> guard(g_communitiesLock);
    g_communities = fresh;
    return true;
}

ZEB_DEFINE_EXCHANGER(IZEBConfigIPFilter, ZEBCFG_IPFILTER)
ZEB_DEFINE_EXCHANGER(IZEBConfigSNMP, ZEBCFG_SNMP)

// Both lists are taken as arrays in every mode and their first sixty-four
// elements as objects; an empty address writes no "ip", so its element
// stays null.
void IZEBConfigIPFilter::Exchange(Json::Value& json, ZEBCFG_IPFILTER* rec, int mode, const ZEBCFG_IPFILTER* def) {
    zeb::ExchangeFields(json, rec, mode, def);
}

void IZEBConfigSNMP::Exchange(Json::Value& json, ZEBCFG_SNMP* rec, int mode, const ZEBCFG_SNMP* def) {
    zeb::ExchangeFields(json, rec, mode, def);
}

// The record type selects the overload, and through it the field list, so the outer SNMP record
// and its two parts share one exchanger class.
void IZEBConfigSNMP::Exchange(Json::Value& json, ZEBCFG_SNMP12* rec, int mode, const ZEBCFG_SNMP12* def) {
    zeb::ExchangeFields(json, rec, mode, def);
}

void IZEBConfigSNMP::Exchange(Json::Value& json, ZEBCFG_SNMP3* rec, int mode, const ZEBCFG_SNMP3* def) {
    zeb::ExchangeFields(json, rec, mode, def);
}

bool ZEBCFG_IPFILTER_Alloc(ZEBCFG_IPFILTER** out) { return zeb::Alloc(out); }
bool ZEBCFG_IPFILTER_Free(ZEBCFG_IPFILTER** rec) { return zeb::Free(rec, ZEBCFG_IPFILTER_Clear); }
bool ZEBCFG_IPFILTER_Clear(ZEBCFG_IPFILTER* rec) { return zeb::Clear(rec); }
bool ZEBCFG_IPFILTER_Copy(ZEBCFG_IPFILTER* dst, const ZEBCFG_IPFILTER* src) { return zeb::Copy(dst, src); }
bool ZEBCFG_IPFILTER_Equals(const ZEBCFG_IPFILTER* a, const ZEBCFG_IPFILTER* b) { return zeb::Equals(a, b); }

bool ZEBCFG_SNMP12_Alloc(ZEBCFG_SNMP12** out) { return zeb::Alloc(out); }
bool ZEBCFG_SNMP12_Free(ZEBCFG_SNMP12** rec) { return zeb::Free(rec, ZEBCFG_SNMP12_Clear); }
bool ZEBCFG_SNMP12_Clear(ZEBCFG_SNMP12* rec) { return zeb::Clear(rec); }
bool ZEBCFG_SNMP12_Copy(ZEBCFG_SNMP12* dst, const ZEBCFG_SNMP12* src) { return zeb::Copy(dst, src); }
bool ZEBCFG_SNMP12_Equals(const ZEBCFG_SNMP12* a, const ZEBCFG_SNMP12* b) { return zeb::Equals(a, b); }

bool ZEBCFG_SNMP3_Alloc(ZEBCFG_SNMP3** out) { return zeb::Alloc(out); }
bool ZEBCFG_SNMP3_Free(ZEBCFG_SNMP3** rec) { return zeb::Free(rec, ZEBCFG_SNMP3_Clear); }
bool ZEBCFG_SNMP3_Clear(ZEBCFG_SNMP3* rec) { return zeb::Clear(rec); }
bool ZEBCFG_SNMP3_Copy(ZEBCFG_SNMP3* dst, const ZEBCFG_SNMP3* src) { return zeb::Copy(dst, src); }
bool ZEBCFG_SNMP3_Equals(const ZEBCFG_SNMP3* a, const ZEBCFG_SNMP3* b) { return zeb::Equals(a, b); }

bool ZEBCFG_SNMP_Alloc(ZEBCFG_SNMP** out) { return zeb::Alloc(out); }
bool ZEBCFG_SNMP_Free(ZEBCFG_SNMP** rec) { return zeb::Free(rec, ZEBCFG_SNMP_Clear); }
bool ZEBCFG_SNMP_Clear(ZEBCFG_SNMP* rec) { return zeb::Clear(rec); }
bool ZEBCFG_SNMP_Copy(ZEBCFG_SNMP* dst, const ZEBCFG_SNMP* src) { return zeb::Copy(dst, src); }
bool ZEBCFG_SNMP_Equals(const ZEBCFG_SNMP* a, const ZEBCFG_SNMP* b) { return zeb::Equals(a, b); }
