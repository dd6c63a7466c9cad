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
        v.num ("Mode",     &ZEBINFO_DST::Mode,     0, 5, 0);
        v.num ("Weeks",    &ZEBINFO_DST::Weeks,    0, 6, 0);
        v.num ("Weeke",    &ZEBINFO_DST::Weeke,    0, 6, 0);
        v.wide("Times",    &ZEBINFO_DST::Times,    0);
        v.wide("Timee",    &ZEBINFO_DST::Timee,    0);
        v.num ("WeekDays", &ZEBINFO_DST::WeekDays, 1, 7, 1);
        v.num ("WeekDaye", &ZEBINFO_DST::WeekDaye, 1, 7, 1);
    }
};

template <>
struct Record<ZEBCFG_SYS> : DeepOps<ZEBCFG_SYS, IZEBConfigSYS, ZEBCFG_SYS_Clear, ZEBCFG_SYS_Copy, ZEBCFG_SYS_Equals> {
    template <class V>
    static void Fields(V& v) {
        v.num   ("Video_stdmask",  &ZEBCFG_SYS::Video_stdmask,  0, 255, 3);
        v.num   ("Video_std",      &ZEBCFG_SYS::Video_std,      0, 7,   0);
        v.num   ("RecFull",        &ZEBCFG_SYS::RecFull,        0, 3,   0);
        v.num   ("date_spr",       &ZEBCFG_SYS::date_spr,       0, 2,   0);
        v.num   ("date_fmt",       &ZEBCFG_SYS::date_fmt,       0, 2,   0);
        v.num   ("time_fmt",       &ZEBCFG_SYS::time_fmt,       0, 1,   0);
        v.num   ("Language",       &ZEBCFG_SYS::Language,       0, 63,  0);
        v.wide  ("Language_mask",  &ZEBCFG_SYS::Language_mask,  0xFFFFFFFFu);
        v.num   ("time_zone",      &ZEBCFG_SYS::time_zone,      0, 32,  0);
        v.num   ("startup_wizard", &ZEBCFG_SYS::startup_wizard, 0, 1,   0);
        v.num   ("auto_logout",    &ZEBCFG_SYS::auto_logout,    0, 60,  0);
        v.num   ("dst_enable",     &ZEBCFG_SYS::dst_enable,     0, 1,   0);
        v.num   ("device_num",     &ZEBCFG_SYS::device_num,     0, 0xFFFFFFFFu, 0);
        v.num   ("Flag",           &ZEBCFG_SYS::Flag,           0, 0xFFFFFFFFu, 0);
        v.object("dst",            &ZEBCFG_SYS::dst);
        v.object("info",           &ZEBCFG_SYS::info);
        v.text  ("hostname",       &ZEBCFG_SYS::hostname,       "LocalHost");
    }
};

}  // namespace zeb

#endif  // ZEB_RECORDS_SYS_CONFIG_H
