// SPDX-License-Identifier: MIT
// Field lists of the wired network records (internal).
#ifndef ZEB_RECORDS_NET_WIRED_H
#define ZEB_RECORDS_NET_WIRED_H

#include "ZEBNetWired.h"
#include "framework/record.h"

namespace zeb {

// "IPv4" travels before "IPv6", although IPv6 is declared first.
template <>
struct Record<ZEBCFG_ETH> : DeepOps<ZEBCFG_ETH, IZEBConfigETH, ZEBCFG_ETH_Clear, ZEBCFG_ETH_Copy, ZEBCFG_ETH_Equals> {
    template <class V>
    static void Fields(V& v) {
        v.num ("IDX",     &ZEBCFG_ETH::IDX,     0, 255, 0, Label("Interface index", "index of the interface"));
        v.num ("Bond",    &ZEBCFG_ETH::Bond,    0, 6,   0, Label("Bonding", "bonding setting of the interface (0 to 6)"));
        v.num ("Miimon",  &ZEBCFG_ETH::Miimon,  0, 255, 5, Label("Link monitoring", "MII link-monitoring value"));
        v.num ("Type",    &ZEBCFG_ETH::Type,    0, 3,   0, Label("Interface type", "interface type number (0 to 3)"));
        v.num ("Mode",    &ZEBCFG_ETH::Mode,    0, 12,  5, Label("Link mode", "mode number (0 to 12; the same range as BondLinkMode of the bond)"));
        v.num ("Flag",    &ZEBCFG_ETH::Flag,    0, 0xFFFFFFFFu, 0, Label("Flags", "flag word"));
        v.text("Name",    &ZEBCFG_ETH::Name,    "", Label("Interface name", "interface name"));
        v.text("MAC",     &ZEBCFG_ETH::MAC,     "", Label("MAC address", "MAC address").Format(Fmt::MAC));
        v.text("IPv4",    &ZEBCFG_ETH::IPv4,    "192.168.10.10", Label("IPv4 address", "IPv4 address").Format(Fmt::IPv4));
        v.text("IPv6",    &ZEBCFG_ETH::IPv6,    "", Label("IPv6 address", "IPv6 address").Format(Fmt::IPv6));
        v.text("InnerIP", &ZEBCFG_ETH::InnerIP, "", Label("Inner IP address", "inner IP address").Format(Fmt::IPv4));
        v.text("Submask", &ZEBCFG_ETH::Submask, "255.255.255.0", Label("Subnet mask", "subnet mask").Format(Fmt::IPv4));
        v.text("Gateway", &ZEBCFG_ETH::Gateway, "192.168.10.1", Label("Gateway", "gateway address").Format(Fmt::IPv4));
    }
};

// "BondLinkMode" travels second, although it is declared fourth.
template <>
struct Record<ZEBCFG_NETWORK>
    : DeepOps<ZEBCFG_NETWORK, IZEBConfigNetWork, ZEBCFG_NETWORK_Clear, ZEBCFG_NETWORK_Copy, ZEBCFG_NETWORK_Equals> {
    template <class V>
    static void Fields(V& v) {
        v.num    ("BondMode",      &ZEBCFG_NETWORK::BondMode,      0, 6,  2, Label("Bonding mode", "bonding mode (0 to 6)"));
        v.num    ("BondLinkMode",  &ZEBCFG_NETWORK::BondLinkMode,  0, 12, 12, Label("Bond link mode", "link mode of the bond (0 to 12)"));
        v.num    ("BondMainLan",   &ZEBCFG_NETWORK::BondMainLan,   1, 8,  1, Label("Main interface of the bond", "number of the main interface of the bond (1 to 8)"));
        v.num    ("BondDhcp",      &ZEBCFG_NETWORK::BondDhcp,      0, 1,  0, Label("DHCP on the bond", "1 when the bond takes its address by DHCP, else 0"));
        v.text   ("BondName",      &ZEBCFG_NETWORK::BondName,      "bond0", Label("Bond name", "name of the bonded interface"));
        v.text   ("BondIPv4",      &ZEBCFG_NETWORK::BondIPv4,      "192.168.1.9", Label("Bond IPv4 address", "IPv4 address of the bond").Format(Fmt::IPv4));
        v.text   ("BondIPv6",      &ZEBCFG_NETWORK::BondIPv6,      "", Label("Bond IPv6 address", "IPv6 address of the bond").Format(Fmt::IPv6));
        v.text   ("BondSubmsk",    &ZEBCFG_NETWORK::BondSubmsk,    "255.255.255.0", Label("Bond subnet mask", "subnet mask of the bond").Format(Fmt::IPv4));
        v.text   ("BondGateway",   &ZEBCFG_NETWORK::BondGateway,   "192.168.1.1", Label("Bond gateway", "gateway of the bond").Format(Fmt::IPv4));
        v.text   ("PrimaryDNS",    &ZEBCFG_NETWORK::PrimaryDNS,    "192.168.1.1", Label("Primary DNS server", "first DNS server").Format(Fmt::IPv4));
        v.text   ("SencondartDNS", &ZEBCFG_NETWORK::SencondartDNS, "8.8.8.8", Label("Secondary DNS server", "second DNS server").Format(Fmt::IPv4));
        v.objects("EthList",       &ZEBCFG_NETWORK::EthList, Label("Ethernet interfaces", "the eight Ethernet interfaces; always exactly eight entries, with no count"));
    }
};

}  // namespace zeb

#endif  // ZEB_RECORDS_NET_WIRED_H
