// SPDX-License-Identifier: MIT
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
        v.num("PortEnable",   &ZEBCFG_NETPORT::PortEnable,   0, 1,     1, Label("Port settings in force", "1 when the port settings are in force, else 0"));
        v.num("UPNPEnable",   &ZEBCFG_NETPORT::UPNPEnable,   0, 1,     0, Label("UPnP", "1 when UPnP is on, else 0"));
        v.num("UPNPManual",   &ZEBCFG_NETPORT::UPNPManual,   0, 1,     0, Label("Manual UPnP", "1 for manual UPnP, else 0"));
        v.num("Portnalo",     &ZEBCFG_NETPORT::Portnalo,     0, 65535, 34567, Label("Device protocol port", "port of the recorder's own protocol"));
        v.num("PortnaloW",    &ZEBCFG_NETPORT::PortnaloW,    0, 65535, 0, Label("Second device protocol port", "second (\"W\") port of the recorder's own protocol"));
        v.num("Porthttp",     &ZEBCFG_NETPORT::Porthttp,     0, 65535, 80, Label("HTTP port", "HTTP port"));
        v.num("PorthttpW",    &ZEBCFG_NETPORT::PorthttpW,    0, 65535, 0, Label("Second HTTP port", "second HTTP port"));
        v.num("Porthttps",    &ZEBCFG_NETPORT::Porthttps,    0, 65535, 443, Label("HTTPS port", "HTTPS port"));
        v.num("PorthttpsW",   &ZEBCFG_NETPORT::PorthttpsW,   0, 65535, 0, Label("Second HTTPS port", "second HTTPS port"));
        v.num("Portrtsp",     &ZEBCFG_NETPORT::Portrtsp,     0, 65535, 554, Label("RTSP port", "RTSP port"));
        v.num("PortrtspW",    &ZEBCFG_NETPORT::PortrtspW,    0, 65535, 0, Label("Second RTSP port", "second RTSP port"));
        v.num("Portrtmp",     &ZEBCFG_NETPORT::Portrtmp,     0, 65535, 1935, Label("RTMP port", "RTMP port"));
        v.num("PortrtmpW",    &ZEBCFG_NETPORT::PortrtmpW,    0, 65535, 554, Label("Second RTMP port", "second RTMP port"));
        v.num("Porthls",      &ZEBCFG_NETPORT::Porthls,      0, 65535, 8080, Label("HLS port", "HLS port"));
        v.num("PorthlsW",     &ZEBCFG_NETPORT::PorthlsW,     0, 65535, 0, Label("Second HLS port", "second HLS port"));
        v.num("Porthandset",  &ZEBCFG_NETPORT::Porthandset,  0, 65535, 5801, Label("Handset service port", "port of the handset service"));
        v.num("PorthandsetW", &ZEBCFG_NETPORT::PorthandsetW, 0, 65535, 0, Label("Second handset service port", "second port of the handset service"));
    }
};

template <>
struct Record<ZEBCFG_NTP> : DeepOps<ZEBCFG_NTP, IZEBConfigNTP, ZEBCFG_NTP_Clear, ZEBCFG_NTP_Copy, ZEBCFG_NTP_Equals> {
    template <class V>
    static void Fields(V& v) {
        v.num ("Enable",     &ZEBCFG_NTP::Enable,     0, 1,     0, Label("Time synchronisation", "1 when time synchronisation is on, else 0"));
        v.num ("Port",       &ZEBCFG_NTP::Port,       0, 65535, 3000, Label("Time server port", "port of the time server"));
        v.num ("Updatetime", &ZEBCFG_NTP::Updatetime, 0, 65535, 0, Label("Update interval", "update value of the synchronisation"));
        v.text("Domain",     &ZEBCFG_NTP::Domain,     "", Label("Time server", "name or address of the time server").Format(Fmt::Hostname));
    }
};

template <>
struct Record<ZEBCFG_DDNS>
    : DeepOps<ZEBCFG_DDNS, IZEBConfigDDNS, ZEBCFG_DDNS_Clear, ZEBCFG_DDNS_Copy, ZEBCFG_DDNS_Equals> {
    template <class V>
    static void Fields(V& v) {
        v.num ("Enable",   &ZEBCFG_DDNS::Enable,   0, 1,   0, Label("Dynamic DNS", "1 when dynamic DNS is on, else 0"));
        v.num ("Type",     &ZEBCFG_DDNS::Type,     0, 255, 1, Label("Service type", "type number of the dynamic DNS service"));
        v.text("Domain",   &ZEBCFG_DDNS::Domain,   "", Label("Domain", "the domain to keep up to date").Format(Fmt::Hostname));
        v.text("UserName", &ZEBCFG_DDNS::UserName, "", Label("User name", "user name of the account"));
        v.text("Password", &ZEBCFG_DDNS::Password, "", Label("Password", "password of the account").Secret());
    }
};

}  // namespace zeb

#endif  // ZEB_RECORDS_NET_SERVICE_H
