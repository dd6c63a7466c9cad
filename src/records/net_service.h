// Field lists of the service port, time server and dynamic DNS records (internal).
#ifndef ZEB_RECORDS_NET_SERVICE_H
#define ZEB_RECORDS_NET_SERVICE_H

#include "ZEBNetService.h"
#include "framework/record.h"

namespace zeb {

template <>
struct Record<ZEBCFG_NETPORT> : PlainOps<ZEBCFG_NETPORT, IZEBConfigNetPort> {
    template <class V>
    static void Fields(V& v) {
        v.num("PortEnable",   &ZEBCFG_NETPORT::PortEnable,   0, 1,     1);
        v.num("UPNPEnable",   &ZEBCFG_NETPORT::UPNPEnable,   0, 1,     0);
        v.num("UPNPManual",   &ZEBCFG_NETPORT::UPNPManual,   0, 1,     0);
        v.num("Portnalo",     &ZEBCFG_NETPORT::Portnalo,     0, 65535, 34567);
        v.num("PortnaloW",    &ZEBCFG_NETPORT::PortnaloW,    0, 65535, 0);
        v.num("Porthttp",     &ZEBCFG_NETPORT::Porthttp,     0, 65535, 80);
        v.num("PorthttpW",    &ZEBCFG_NETPORT::PorthttpW,    0, 65535, 0);
        v.num("Porthttps",    &ZEBCFG_NETPORT::Porthttps,    0, 65535, 443);
        v.num("PorthttpsW",   &ZEBCFG_NETPORT::PorthttpsW,   0, 65535, 0);
        v.num("Portrtsp",     &ZEBCFG_NETPORT::Portrtsp,     0, 65535, 554);
        v.num("PortrtspW",    &ZEBCFG_NETPORT::PortrtspW,    0, 65535, 0);
        v.num("Portrtmp",     &ZEBCFG_NETPORT::Portrtmp,     0, 65535, 1935);
        v.num("PortrtmpW",    &ZEBCFG_NETPORT::PortrtmpW,    0, 65535, 554);
        v.num("Porthls",      &ZEBCFG_NETPORT::Porthls,      0, 65535, 8080);
        v.num("PorthlsW",     &ZEBCFG_NETPORT::PorthlsW,     0, 65535, 0);
        v.num("Porthandset",  &ZEBCFG_NETPORT::Porthandset,  0, 65535, 5801);
        v.num("PorthandsetW", &ZEBCFG_NETPORT::PorthandsetW, 0, 65535, 0);
    }
};

template <>
struct Record<ZEBCFG_NTP> : DeepOps<ZEBCFG_NTP, IZEBConfigNTP, ZEBCFG_NTP_Clear, ZEBCFG_NTP_Copy, ZEBCFG_NTP_Equals> {
    template <class V>
    static void Fields(V& v) {
        v.num ("Enable",     &ZEBCFG_NTP::Enable,     0, 1,     0);
        v.num ("Port",       &ZEBCFG_NTP::Port,       0, 65535, 3000);
        v.num ("Updatetime", &ZEBCFG_NTP::Updatetime, 0, 65535, 0);
        v.text("Domain",     &ZEBCFG_NTP::Domain,     "");
    }
};

template <>
struct Record<ZEBCFG_DDNS>
    : DeepOps<ZEBCFG_DDNS, IZEBConfigDDNS, ZEBCFG_DDNS_Clear, ZEBCFG_DDNS_Copy, ZEBCFG_DDNS_Equals> {
    template <class V>
    static void Fields(V& v) {
        v.num ("Enable",   &ZEBCFG_DDNS::Enable,   0, 1,   0);
        v.num ("Type",     &ZEBCFG_DDNS::Type,     0, 255, 1);
        v.text("Domain",   &ZEBCFG_DDNS::Domain,   "");
        v.text("UserName", &ZEBCFG_DDNS::UserName, "");
        v.text("Password", &ZEBCFG_DDNS::Password, "");
    }
};

}  // namespace zeb

#endif  // ZEB_RECORDS_NET_SERVICE_H
