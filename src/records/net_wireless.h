// SPDX-License-Identifier: MIT
// Field lists of the wireless and authentication records (internal).
#ifndef ZEB_RECORDS_NET_WIRELESS_H
#define ZEB_RECORDS_NET_WIRELESS_H

#include "ZEBNetWireless.h"
#include "framework/record.h"

namespace zeb {

template <>
struct Record<ZEBCFG_WIFI>
    : DeepOps<ZEBCFG_WIFI, IZEBConfigWIFI, ZEBCFG_WIFI_Clear, ZEBCFG_WIFI_Copy, ZEBCFG_WIFI_Equals> {
    template <class V>
    static void Fields(V& v) {
        v.num ("Enable",   &ZEBCFG_WIFI::Enable,   0, 1,   0, Label("Wireless LAN", "1 when the wireless interface is on, else 0"));
        v.num ("Dhcp",     &ZEBCFG_WIFI::Dhcp,     0, 1,   1, Label("DHCP", "1 when the interface takes its address by DHCP, else 0"));
        v.num ("Type",     &ZEBCFG_WIFI::Type,     0, 255, 0, Label("Connection type", "type number of the wireless connection"));
        v.text("MAC",      &ZEBCFG_WIFI::MAC,      "", Label("MAC address", "MAC address").Format(Fmt::MAC));
        v.text("SSID",     &ZEBCFG_WIFI::SSID,     "", Label("Network name (SSID)", "name of the wireless network"));
        v.text("Password", &ZEBCFG_WIFI::Password, "", Label("Wireless password", "password of the wireless network").Secret());
        v.text("IPv4",     &ZEBCFG_WIFI::IPv4,     "", Label("IPv4 address", "IPv4 address").Format(Fmt::IPv4));
        v.text("IPv6",     &ZEBCFG_WIFI::IPv6,     "", Label("IPv6 address", "IPv6 address").Format(Fmt::IPv6));
        v.text("Submask",  &ZEBCFG_WIFI::Submask,  "", Label("Subnet mask", "subnet mask").Format(Fmt::IPv4));
        v.text("Gateway",  &ZEBCFG_WIFI::Gateway,  "", Label("Gateway", "gateway address").Format(Fmt::IPv4));
    }
};

template <>
struct Record<ZEBCFG_MODEM>
    : DeepOps<ZEBCFG_MODEM, IZEBConfigModem, ZEBCFG_MODEM_Clear, ZEBCFG_MODEM_Copy, ZEBCFG_MODEM_Equals> {
    template <class V>
    static void Fields(V& v) {
        v.num ("Enable",   &ZEBCFG_MODEM::Enable,   0, 1, 0, Label("Modem", "1 when the modem is on, else 0"));
        v.num ("Type",     &ZEBCFG_MODEM::Type,     0, 2, 1, Label("Modem type", "modem type (0 to 2)"));
        v.text("Access",   &ZEBCFG_MODEM::Access,   "", Label("Access point name", "access point name"));
        v.text("Number",   &ZEBCFG_MODEM::Number,   "", Label("Number to dial", "number to dial"));
        v.text("Username", &ZEBCFG_MODEM::Username, "", Label("User name", "user name of the account"));
        v.text("Password", &ZEBCFG_MODEM::Password, "", Label("Password", "password of the account").Secret());
    }
};

template <>
struct Record<ZEBCFG_AUTHEN>
    : DeepOps<ZEBCFG_AUTHEN, IZEBConfigAuthen, ZEBCFG_AUTHEN_Clear, ZEBCFG_AUTHEN_Copy, ZEBCFG_AUTHEN_Equals> {
    template <class V>
    static void Fields(V& v) {
        v.num ("Flag",     &ZEBCFG_AUTHEN::Flag,     0, 65535, 0, Label("Flags", "flag word"));
        v.text("AuthAlgo", &ZEBCFG_AUTHEN::AuthAlgo, "", Label("Authentication algorithm", "name of the authentication algorithm"));
        v.text("AuthPswd", &ZEBCFG_AUTHEN::AuthPswd, "", Label("Authentication password", "authentication password").Secret());
        v.text("KeyAlgo",  &ZEBCFG_AUTHEN::KeyAlgo,  "", Label("Privacy algorithm", "name of the key (privacy) algorithm"));
        v.text("KeyPswd",  &ZEBCFG_AUTHEN::KeyPswd,  "", Label("Privacy password", "key (privacy) password").Secret());
    }
};

}  // namespace zeb

#endif  // ZEB_RECORDS_NET_WIRELESS_H
