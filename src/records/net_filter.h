// SPDX-License-Identifier: MIT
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
        v.num        ("Enable",      &ZEBCFG_IPFILTER::Enable,      0, 1, 1, Label("Address filter", "1 when the filter is on, else 0"));
        v.num        ("Type",        &ZEBCFG_IPFILTER::Type,        0, 1, 0, Label("Filter type", "filter type (0 or 1)"));
        v.textObjects("BannedList",  &ZEBCFG_IPFILTER::BannedList,  "ip", "", Label("Banned addresses", "the banned addresses; always exactly sixty-four entries (an entry without an address is null or empty), with no count"));
        v.textObjects("TrustedList", &ZEBCFG_IPFILTER::TrustedList, "ip", "", Label("Trusted addresses", "the trusted addresses; always exactly sixty-four entries (an entry without an address is null or empty), with no count"));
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
        v.num ("Enable",    &ZEBCFG_SNMP12::Enable,    0, 255,   3, Label("SNMP v1/v2c versions", "enable bits of SNMP versions 1 and 2 (0 to 255)"));
        v.num ("Port",      &ZEBCFG_SNMP12::Port,      0, 65535, 162, Label("Peer port", "port of the SNMP peer"));
        v.text("Domain",    &ZEBCFG_SNMP12::Domain,    "127.0.0.1", Label("SNMP peer", "name or address of the SNMP peer").Format(Fmt::Hostname));
        v.text("ReadComm",  &ZEBCFG_SNMP12::ReadComm,  names.read, Label("Read community", "read community").Secret());
        v.text("WriteComm", &ZEBCFG_SNMP12::WriteComm, names.write, Label("Write community", "write community").Secret());
        v.text("CommName",  &ZEBCFG_SNMP12::CommName,  names.read, Label("Community name", "community name").Secret());
    }
};

// "WriteName" travels before "ReadAuthen", although it is declared after it.
template <>
struct Record<ZEBCFG_SNMP3>
    : DeepOps<ZEBCFG_SNMP3, IZEBConfigSNMP, ZEBCFG_SNMP3_Clear, ZEBCFG_SNMP3_Copy, ZEBCFG_SNMP3_Equals> {
    template <class V>
    static void Fields(V& v) {
        const Communities names = DefaultCommunities();
        v.num   ("Enable",      &ZEBCFG_SNMP3::Enable,      0, 1, 1, Label("SNMP v3", "1 when SNMP version 3 is on, else 0"));
        v.text  ("ReadName",    &ZEBCFG_SNMP3::ReadName,    names.read, Label("Read user", "name for read access").Secret());
        v.text  ("WriteName",   &ZEBCFG_SNMP3::WriteName,   names.write, Label("Write user", "name for write access").Secret());
        v.object("ReadAuthen",  &ZEBCFG_SNMP3::ReadAuthen, Label("Read authentication", "authentication settings for read access"));
        v.object("WriteAuthen", &ZEBCFG_SNMP3::WriteAuthen, Label("Write authentication", "authentication settings for write access"));
    }
};

template <>
struct Record<ZEBCFG_SNMP>
    : DeepOps<ZEBCFG_SNMP, IZEBConfigSNMP, ZEBCFG_SNMP_Clear, ZEBCFG_SNMP_Copy, ZEBCFG_SNMP_Equals> {
    template <class V>
    static void Fields(V& v) {
        v.object("SNMP12", &ZEBCFG_SNMP::SNMP12, Label("SNMP v1/v2c", "settings of versions 1 and 2"));
        v.object("SNMP3",  &ZEBCFG_SNMP::SNMP3, Label("SNMP v3", "settings of version 3"));
    }
};

}  // namespace zeb

#endif  // ZEB_RECORDS_NET_FILTER_H
