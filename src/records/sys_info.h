// SPDX-License-Identifier: MIT
// Field lists of the device information records (internal).
#ifndef ZEB_RECORDS_SYS_INFO_H
#define ZEB_RECORDS_SYS_INFO_H

#include "ZEBSysInfo.h"
#include "framework/record.h"

namespace zeb {

template <>
struct Record<ZEBINFO_SYS>
    : DeepOps<ZEBINFO_SYS, IZEBInfoSYS, ZEBINFO_SYS_Clear, ZEBINFO_SYS_Copy, ZEBINFO_SYS_Equals> {
    template <class V>
    static void Fields(V& v) {
        v.num   ("Type",     &ZEBINFO_SYS::Type,     0, 200,   100, Label("Device type", "device type (0 to 200)"));
        v.num   ("ChanD",    &ZEBINFO_SYS::ChanD,    0, 32768, 0, Label("Digital channels", "number of digital channels"));
        v.num   ("ChanA",    &ZEBINFO_SYS::ChanA,    0, 32768, 0, Label("Analogue channels", "number of analogue channels"));
        v.num   ("PortIn",   &ZEBINFO_SYS::PortIn,   0, 32768, 0, Label("Alarm inputs", "number of input ports"));
        v.num   ("PortOut",  &ZEBINFO_SYS::PortOut,  0, 32768, 0, Label("Alarm outputs", "number of output ports"));
        v.num   ("AudioIn",  &ZEBINFO_SYS::AudioIn,  0, 16,    0, Label("Audio inputs", "number of audio inputs (0 to 16)"));
        v.num   ("AudioOut", &ZEBINFO_SYS::AudioOut, 0, 16,    0, Label("Audio outputs", "number of audio outputs (0 to 16)"));
        v.num   ("Sata",     &ZEBINFO_SYS::Sata,     0, 1024,  0, Label("SATA disks", "number of SATA disks"));
        v.num   ("Nas",      &ZEBINFO_SYS::Nas,      0, 1024,  0, Label("Network storages", "number of network storages"));
        v.num   ("ESata",    &ZEBINFO_SYS::ESata,    0, 1024,  0, Label("eSATA disks", "number of eSATA disks"));
        v.num   ("Ethnet",   &ZEBINFO_SYS::Ethnet,   0, 8,     1, Label("Ethernet interfaces", "number of Ethernet interfaces (0 to 8)"));
        v.text  ("Name",     &ZEBINFO_SYS::Name,     "", Label("Device name", "device name"));
        v.text  ("Model",    &ZEBINFO_SYS::Model,    "", Label("Model", "model"));
        v.text  ("Version",  &ZEBINFO_SYS::Version,  "", Label("Version", "version"));
        v.hidden(            &ZEBINFO_SYS::Extra);
        v.text  ("SN",       &ZEBINFO_SYS::SN,       "", Label("Serial number", "serial number"));
        v.text  ("Cloud",    &ZEBINFO_SYS::Cloud,    "", Label("Cloud identity", "cloud identity"));
    }
};

template <>
struct Record<ZEBINFO_ALARM_CHN> {
    template <class V>
    static void Fields(V& v) {
        // Both members are hidden, so this record has nothing to show in JSON.
        v.hidden(&ZEBINFO_ALARM_CHN::Value1);
        v.hidden(&ZEBINFO_ALARM_CHN::Value2);
    }
};

template <>
struct Record<ZEBCFG_PROFILE_IE> {
    template <class V>
    static void Fields(V& v) {
        v.hidden(&ZEBCFG_PROFILE_IE::Value);
        v.hidden(&ZEBCFG_PROFILE_IE::Text);
    }
};

}  // namespace zeb

#endif  // ZEB_RECORDS_SYS_INFO_H
