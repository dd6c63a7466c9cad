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
        v.num ("Enable",   &ZEBCFG_WIFI::Enable,   0, 1,   0);
        v.num ("Dhcp",     &ZEBCFG_WIFI::Dhcp,     0, 1,   1);
        v.num ("Type",     &ZEBCFG_WIFI::Type,     0, 255, 0);
        v.text("MAC",      &ZEBCFG_WIFI::MAC,      "");
        v.text("SSID",     &ZEBCFG_WIFI::SSID,     "");
        v.text("Password", &ZEBCFG_WIFI::Password, "");
        v.text("IPv4",     &ZEBCFG_WIFI::IPv4,     "");
        v.text("IPv6",     &ZEBCFG_WIFI::IPv6,     "");
        v.text("Submask",  &ZEBCFG_WIFI::Submask,  "");
        v.text("Gateway",  &ZEBCFG_WIFI::Gateway,  "");
    }
};

template <>
struct Record<ZEBCFG_MODEM>
    : DeepOps<ZEBCFG_MODEM, IZEBConfigModem, ZEBCFG_MODEM_Clear, ZEBCFG_MODEM_Copy, ZEBCFG_MODEM_Equals> {
    template <class V>
    static void Fields(V& v) {
        v.num ("Enable",   &ZEBCFG_MODEM::Enable,   0, 1, 0);
        v.num ("Type",     &ZEBCFG_MODEM::Type,     0, 2, 1);
        v.text("Access",   &ZEBCFG_MODEM::Access,   "");
        v.text("Number",   &ZEBCFG_MODEM::Number,   "");
        v.text("Username", &ZEBCFG_MODEM::Username, "");
        v.text("Password", &ZEBCFG_MODEM::Password, "");
    }
};

template <>
struct Record<ZEBCFG_AUTHEN>
    : DeepOps<ZEBCFG_AUTHEN, IZEBConfigAuthen, ZEBCFG_AUTHEN_Clear, ZEBCFG_AUTHEN_Copy, ZEBCFG_AUTHEN_Equals> {
    template <class V>
    static void Fields(V& v) {
        v.num ("Flag",     &ZEBCFG_AUTHEN::Flag,     0, 65535, 0);
        v.text("AuthAlgo", &ZEBCFG_AUTHEN::AuthAlgo, "");
        v.text("AuthPswd", &ZEBCFG_AUTHEN::AuthPswd, "");
        v.text("KeyAlgo",  &ZEBCFG_AUTHEN::KeyAlgo,  "");
        v.text("KeyPswd",  &ZEBCFG_AUTHEN::KeyPswd,  "");
    }
};

}  // namespace zeb

#endif  // ZEB_RECORDS_NET_WIRELESS_H
