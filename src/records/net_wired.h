// Field lists of the wired network records (internal).
#ifndef ZEB_RECORDS_NET_WIRED_H
#define ZEB_RECORDS_NET_WIRED_H

#include "ZEBNetWired.h"
#include "framework/record.h"

namespace zeb {

// "IPv4" travels before "IPv6", although IPv6 is declared first.
template <>
struct Record<ZEBCFG_ETH> : DeepOps<ZEBCFG_ETH, IZEBConfigETH, ZEBCFG_ETH_Clear, ZEBCFG_ETH_Copy, ZEBCFG_ETH_Equals> {
    // The visitor type is a parameter, so one list serves different kinds of walk, and the order
    // of the calls is the order in which a visitor meets the fields.
    template <class V>
    static void Fields(V& v) {
        v.num ("IDX",     &ZEBCFG_ETH::IDX,     0, 255, 0, "index of the interface");
        // Has the same range as BondMode of the bonded network, but defaults to 0 where that one
        // defaults to 2.
        v.num ("Bond",    &ZEBCFG_ETH::Bond,    0, 6,   0, "bonding setting of the interface (0 to 6)");
        v.num ("Miimon",  &ZEBCFG_ETH::Miimon,  0, 255, 5, "MII link-monitoring value");
        v.num ("Type",    &ZEBCFG_ETH::Type,    0, 3,   0, "interface type number (0 to 3)");
        // Defaults to 5, while BondLinkMode, with the same range, defaults to 12.
        v.num ("Mode",    &ZEBCFG_ETH::Mode,    0, 12,  5, "mode number (0 to 12; the same range as BondLinkMode of the bond)");
        // The limit is 4294967295, all 32 bits set, so no combination of flags in a 32-bit word
        // falls outside the range. It lies above the signed 32-bit maximum, so limits must not be
        // narrowed to a signed 32-bit type.
        v.num ("Flag",    &ZEBCFG_ETH::Flag,    0, 0xFFFFFFFFu, 0, "flag word");
        v.text("Name",    &ZEBCFG_ETH::Name,    "", "interface name");
        v.text("MAC",     &ZEBCFG_ETH::MAC,     "", "MAC address");
        v.text("IPv4",    &ZEBCFG_ETH::IPv4,    "192.168.10.10", "IPv4 address");
        v.text("IPv6",    &ZEBCFG_ETH::IPv6,    "", "IPv6 address");
        v.text("InnerIP", &ZEBCFG_ETH::InnerIP, "", "inner IP address");
        v.text("Submask", &ZEBCFG_ETH::Submask, "255.255.255.0", "subnet mask");
        v.text("Gateway", &ZEBCFG_ETH::Gateway, "192.168.10.1", "gateway address");
    }
};

// "BondLinkMode" travels second, although it is declared fourth.
template <>
struct Record<ZEBCFG_NETWORK>
    : DeepOps<ZEBCFG_NETWORK, IZEBConfigNetWork, ZEBCFG_NETWORK_Clear, ZEBCFG_NETWORK_Copy, ZEBCFG_NETWORK_Equals> {
    template <class V>
    static void Fields(V& v) {
        v.num    ("BondMode",      &ZEBCFG_NETWORK::BondMode,      0, 6,  2, "bonding mode (0 to 6)");
        v.num    ("BondLinkMode",  &ZEBCFG_NETWORK::BondLinkMode,  0, 12, 12, "link mode of the bond (0 to 12)");
        // Counts from 1, so 0 is below the range; the upper limit of 8 equals the number of
        // entries in EthList.
        v.num    ("BondMainLan",   &ZEBCFG_NETWORK::BondMainLan,   1, 8,  1, "number of the main interface of the bond (1 to 8)");
        v.num    ("BondDhcp",      &ZEBCFG_NETWORK::BondDhcp,      0, 1,  0, "1 when the bond takes its address by DHCP, else 0");
        v.text   ("BondName",      &ZEBCFG_NETWORK::BondName,      "bond0", "name of the bonded interface");
        v.text   ("BondIPv4",      &ZEBCFG_NETWORK::BondIPv4,      "192.168.1.9", "IPv4 address of the bond");
        v.text   ("BondIPv6",      &ZEBCFG_NETWORK::BondIPv6,      "", "IPv6 address of the bond");
        v.text   ("BondSubmsk",    &ZEBCFG_NETWORK::BondSubmsk,    "255.255.255.0", "subnet mask of the bond");
        v.text   ("BondGateway",   &ZEBCFG_NETWORK::BondGateway,   "192.168.1.1", "gateway of the bond");
        v.text   ("PrimaryDNS",    &ZEBCFG_NETWORK::PrimaryDNS,    "192.168.1.1", "first DNS server");
        // The key is spelled like the member, "SencondartDNS"; JSON with another spelling does not
        // match it.
        v.text   ("SencondartDNS", &ZEBCFG_NETWORK::SencondartDNS, "8.8.8.8", "second DNS server");
        // Only the name and the member are given: limits and defaults come from the elements' own
        // field list, not from this entry.
        v.objects("EthList",       &ZEBCFG_NETWORK::EthList, "the eight Ethernet interfaces; always exactly eight entries, with no count");
    }
};

}  // namespace zeb

#endif  // ZEB_RECORDS_NET_WIRED_H
