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
        v.num ("IDX",     &ZEBCFG_ETH::IDX,     0, 255, 0);
        v.num ("Bond",    &ZEBCFG_ETH::Bond,    0, 6,   0);
        v.num ("Miimon",  &ZEBCFG_ETH::Miimon,  0, 255, 5);
        v.num ("Type",    &ZEBCFG_ETH::Type,    0, 3,   0);
        v.num ("Mode",    &ZEBCFG_ETH::Mode,    0, 12,  5);
        v.num ("Flag",    &ZEBCFG_ETH::Flag,    0, 0xFFFFFFFFu, 0);
        v.text("Name",    &ZEBCFG_ETH::Name,    "");
        v.text("MAC",     &ZEBCFG_ETH::MAC,     "");
        v.text("IPv4",    &ZEBCFG_ETH::IPv4,    "192.168.10.10");
        v.text("IPv6",    &ZEBCFG_ETH::IPv6,    "");
        v.text("InnerIP", &ZEBCFG_ETH::InnerIP, "");
        v.text("Submask", &ZEBCFG_ETH::Submask, "255.255.255.0");
        v.text("Gateway", &ZEBCFG_ETH::Gateway, "192.168.10.1");
    }
};

// "BondLinkMode" travels second, although it is declared fourth.
template <>
struct Record<ZEBCFG_NETWORK>
    : DeepOps<ZEBCFG_NETWORK, IZEBConfigNetWork, ZEBCFG_NETWORK_Clear, ZEBCFG_NETWORK_Copy, ZEBCFG_NETWORK_Equals> {
    template <class V>
    static void Fields(V& v) {
        v.num    ("BondMode",      &ZEBCFG_NETWORK::BondMode,      0, 6,  2);
        v.num    ("BondLinkMode",  &ZEBCFG_NETWORK::BondLinkMode,  0, 12, 12);
        v.num    ("BondMainLan",   &ZEBCFG_NETWORK::BondMainLan,   1, 8,  1);
        v.num    ("BondDhcp",      &ZEBCFG_NETWORK::BondDhcp,      0, 1,  0);
        v.text   ("BondName",      &ZEBCFG_NETWORK::BondName,      "bond0");
        v.text   ("BondIPv4",      &ZEBCFG_NETWORK::BondIPv4,      "192.168.1.9");
        v.text   ("BondIPv6",      &ZEBCFG_NETWORK::BondIPv6,      "");
        v.text   ("BondSubmsk",    &ZEBCFG_NETWORK::BondSubmsk,    "255.255.255.0");
        v.text   ("BondGateway",   &ZEBCFG_NETWORK::BondGateway,   "192.168.1.1");
        v.text   ("PrimaryDNS",    &ZEBCFG_NETWORK::PrimaryDNS,    "192.168.1.1");
        v.text   ("SencondartDNS", &ZEBCFG_NETWORK::SencondartDNS, "8.8.8.8");
        v.objects("EthList",       &ZEBCFG_NETWORK::EthList);
    }
};

}  // namespace zeb

#endif  // ZEB_RECORDS_NET_WIRED_H
