// Field lists of the address filter and the SNMP records (internal).
#ifndef ZEB_RECORDS_NET_FILTER_H
#define ZEB_RECORDS_NET_FILTER_H

#include "ZEBNetFilter.h"
#include "records/net_wireless.h"

namespace zeb {

// The default read and write communities, a setting of the library.
struct Communities {
    char read[256];
    char write[256];
};

// The current pair, copied out in one piece under the setting's lock.
Communities DefaultCommunities();

// Each list is an array of sixty-four {"ip": text} objects.
template <>
struct Record<ZEBCFG_IPFILTER>
    : DeepOps<ZEBCFG_IPFILTER, IZEBConfigIPFilter, ZEBCFG_IPFILTER_Clear, ZEBCFG_IPFILTER_Copy,
              ZEBCFG_IPFILTER_Equals> {
    template <class V>
    static void Fields(V& v) {
        v.num        ("Enable",      &ZEBCFG_IPFILTER::Enable,      0, 1, 1);
        v.num        ("Type",        &ZEBCFG_IPFILTER::Type,        0, 1, 0);
        v.textObjects("BannedList",  &ZEBCFG_IPFILTER::BannedList,  "ip", "");
        v.textObjects("TrustedList", &ZEBCFG_IPFILTER::TrustedList, "ip", "");
    }
};

// The communities' built-in defaults are the setting's current pair, taken
// once for the whole walk.
template <>
struct Record<ZEBCFG_SNMP12>
    : DeepOps<ZEBCFG_SNMP12, IZEBConfigSNMP, ZEBCFG_SNMP12_Clear, ZEBCFG_SNMP12_Copy, ZEBCFG_SNMP12_Equals> {
    template <class V>
    static void Fields(V& v) {
        const Communities names = DefaultCommunities();
        v.num ("Enable",    &ZEBCFG_SNMP12::Enable,    0, 255,   3);
        v.num ("Port",      &ZEBCFG_SNMP12::Port,      0, 65535, 162);
        v.text("Domain",    &ZEBCFG_SNMP12::Domain,    "127.0.0.1");
        v.text("ReadComm",  &ZEBCFG_SNMP12::ReadComm,  names.read);
        v.text("WriteComm", &ZEBCFG_SNMP12::WriteComm, names.write);
        v.text("CommName",  &ZEBCFG_SNMP12::CommName,  names.read);
    }
};

// "WriteName" travels before "ReadAuthen", although it is declared after it.
template <>
struct Record<ZEBCFG_SNMP3>
    : DeepOps<ZEBCFG_SNMP3, IZEBConfigSNMP, ZEBCFG_SNMP3_Clear, ZEBCFG_SNMP3_Copy, ZEBCFG_SNMP3_Equals> {
    template <class V>
    static void Fields(V& v) {
        const Communities names = DefaultCommunities();
        v.num   ("Enable",      &ZEBCFG_SNMP3::Enable,      0, 1, 1);
        v.text  ("ReadName",    &ZEBCFG_SNMP3::ReadName,    names.read);
        v.text  ("WriteName",   &ZEBCFG_SNMP3::WriteName,   names.write);
        v.object("ReadAuthen",  &ZEBCFG_SNMP3::ReadAuthen);
        v.object("WriteAuthen", &ZEBCFG_SNMP3::WriteAuthen);
    }
};

template <>
struct Record<ZEBCFG_SNMP>
    : DeepOps<ZEBCFG_SNMP, IZEBConfigSNMP, ZEBCFG_SNMP_Clear, ZEBCFG_SNMP_Copy, ZEBCFG_SNMP_Equals> {
    template <class V>
    static void Fields(V& v) {
        v.object("SNMP12", &ZEBCFG_SNMP::SNMP12);
        v.object("SNMP3",  &ZEBCFG_SNMP::SNMP3);
    }
};

}  // namespace zeb

#endif  // ZEB_RECORDS_NET_FILTER_H
