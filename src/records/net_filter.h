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
        v.num        ("Enable",      &ZEBCFG_IPFILTER::Enable,      0, 1, 1, "1 when the filter is on, else 0");
        v.num        ("Type",        &ZEBCFG_IPFILTER::Type,        0, 1, 0, "filter type (0 or 1)");
        v.textObjects("BannedList",  &ZEBCFG_IPFILTER::BannedList,  "ip", "", "the banned addresses; always exactly sixty-four entries (an entry without an address is null or empty), with no count");
        v.textObjects("TrustedList", &ZEBCFG_IPFILTER::TrustedList, "ip", "", "the trusted addresses; always exactly sixty-four entries (an entry without an address is null or empty), with no count");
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
        v.num ("Enable",    &ZEBCFG_SNMP12::Enable,    0, 255,   3, "enable bits of SNMP versions 1 and 2 (0 to 255)");
        v.num ("Port",      &ZEBCFG_SNMP12::Port,      0, 65535, 162, "port of the SNMP peer");
        v.text("Domain",    &ZEBCFG_SNMP12::Domain,    "127.0.0.1", "name or address of the SNMP peer");
        v.text("ReadComm",  &ZEBCFG_SNMP12::ReadComm,  names.read, "read community");
        v.text("WriteComm", &ZEBCFG_SNMP12::WriteComm, names.write, "write community");
        v.text("CommName",  &ZEBCFG_SNMP12::CommName,  names.read, "community name");
    }
};

// "WriteName" travels before "ReadAuthen", although it is declared after it.
template <>
struct Record<ZEBCFG_SNMP3>
    : DeepOps<ZEBCFG_SNMP3, IZEBConfigSNMP, ZEBCFG_SNMP3_Clear, ZEBCFG_SNMP3_Copy, ZEBCFG_SNMP3_Equals> {
    template <class V>
    static void Fields(V& v) {
        const Communities names = DefaultCommunities();
        v.num   ("Enable",      &ZEBCFG_SNMP3::Enable,      0, 1, 1, "1 when SNMP version 3 is on, else 0");
        v.text  ("ReadName",    &ZEBCFG_SNMP3::ReadName,    names.read, "name for read access");
        v.text  ("WriteName",   &ZEBCFG_SNMP3::WriteName,   names.write, "name for write access");
        v.object("ReadAuthen",  &ZEBCFG_SNMP3::ReadAuthen, "authentication settings for read access");
        v.object("WriteAuthen", &ZEBCFG_SNMP3::WriteAuthen, "authentication settings for write access");
    }
};

template <>
struct Record<ZEBCFG_SNMP>
    : DeepOps<ZEBCFG_SNMP, IZEBConfigSNMP, ZEBCFG_SNMP_Clear, ZEBCFG_SNMP_Copy, ZEBCFG_SNMP_Equals> {
    template <class V>
    static void Fields(V& v) {
        v.object("SNMP12", &ZEBCFG_SNMP::SNMP12, "settings of versions 1 and 2");
        v.object("SNMP3",  &ZEBCFG_SNMP::SNMP3, "settings of version 3");
    }
};

}  // namespace zeb

#endif  // ZEB_RECORDS_NET_FILTER_H
