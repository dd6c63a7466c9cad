// SPDX-License-Identifier: MIT
// Field lists of the system configuration records (internal).
#ifndef ZEB_RECORDS_SYS_CONFIG_H
#define ZEB_RECORDS_SYS_CONFIG_H

#include "ZEBSysCfg.h"
#include "records/sys_info.h"

namespace zeb {

template <>
struct Record<ZEBINFO_DST> : PlainOps<ZEBINFO_DST, IZEBInfoDST> {
    template <class V>
    static void Fields(V& v) {
        v.num ("Mode",     &ZEBINFO_DST::Mode,     0, 5, 0, Label("Rule mode", "rule mode (0 to 5)"));
        v.num ("Weeks",    &ZEBINFO_DST::Weeks,    0, 6, 0, Label("Start week", "week value of the start (0 to 6)"));
        v.num ("Weeke",    &ZEBINFO_DST::Weeke,    0, 6, 0, Label("End week", "week value of the end (0 to 6)"));
        v.wide("Times",    &ZEBINFO_DST::Times,    0, Label("Start time", "time value of the start"));
        v.wide("Timee",    &ZEBINFO_DST::Timee,    0, Label("End time", "time value of the end"));
        v.num ("WeekDays", &ZEBINFO_DST::WeekDays, 1, 7, 1, Label("Start day of the week", "day-of-week value of the start (1 to 7)"));
        v.num ("WeekDaye", &ZEBINFO_DST::WeekDaye, 1, 7, 1, Label("End day of the week", "day-of-week value of the end (1 to 7)"));
    }
};

template <>
struct Record<ZEBCFG_SYS> : DeepOps<ZEBCFG_SYS, IZEBConfigSYS, ZEBCFG_SYS_Clear, ZEBCFG_SYS_Copy, ZEBCFG_SYS_Equals> {
    template <class V>
    static void Fields(V& v) {
        v.num   ("Video_stdmask",  &ZEBCFG_SYS::Video_stdmask,  0, 255, 3, Label("Video standards offered", "mask of the video standards offered"));
        v.num   ("Video_std",      &ZEBCFG_SYS::Video_std,      0, 7,   0, Label("Video standard", "video standard in use (0 to 7)"));
        v.num   ("RecFull",        &ZEBCFG_SYS::RecFull,        0, 3,   0, Label("When the disks are full", "what recording does when the disks are full (0 to 3)"));
        v.num   ("date_spr",       &ZEBCFG_SYS::date_spr,       0, 2,   0, Label("Date separator", "date separator choice (0 to 2)"));
        v.num   ("date_fmt",       &ZEBCFG_SYS::date_fmt,       0, 2,   0, Label("Date format", "date format choice (0 to 2)"));
        v.num   ("time_fmt",       &ZEBCFG_SYS::time_fmt,       0, 1,   0, Label("Time format", "time format choice (0 or 1)"));
        v.num   ("Language",       &ZEBCFG_SYS::Language,       0, 63,  0, Label("Language", "language in use (0 to 63)"));
        v.wide  ("Language_mask",  &ZEBCFG_SYS::Language_mask,  0xFFFFFFFFu, Label("Languages offered", "mask of the languages offered"));
        v.num   ("time_zone",      &ZEBCFG_SYS::time_zone,      0, 32,  0, Label("Time zone", "time zone choice (0 to 32)"));
        v.num   ("startup_wizard", &ZEBCFG_SYS::startup_wizard, 0, 1,   0, Label("Start-up wizard", "start-up wizard switch (0 or 1)"));
        v.num   ("auto_logout",    &ZEBCFG_SYS::auto_logout,    0, 60,  0, Label("Automatic log-out", "automatic log-out setting (0 to 60)"));
        v.num   ("dst_enable",     &ZEBCFG_SYS::dst_enable,     0, 1,   0, Label("Daylight saving time", "daylight saving time switch (0 or 1)"));
        v.num   ("device_num",     &ZEBCFG_SYS::device_num,     0, 0xFFFFFFFFu, 0, Label("Device number", "device number"));
        v.num   ("Flag",           &ZEBCFG_SYS::Flag,           0, 0xFFFFFFFFu, 0, Label("Flags", "flag word"));
        v.object("dst",            &ZEBCFG_SYS::dst, Label("Daylight saving time rule", "daylight saving time rule"));
        v.object("info",           &ZEBCFG_SYS::info, Label("Device information", "system information"));
        v.text  ("hostname",       &ZEBCFG_SYS::hostname,       "LocalHost", Label("Host name", "host name").Format(Fmt::Hostname));
    }
};

}  // namespace zeb

#endif  // ZEB_RECORDS_SYS_CONFIG_H
