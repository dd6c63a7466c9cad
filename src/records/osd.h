// SPDX-License-Identifier: MIT
// Field lists of the on-screen display records (internal).
#ifndef ZEB_RECORDS_OSD_H
#define ZEB_RECORDS_OSD_H

#include "ZEBOsd.h"
#include "framework/record.h"

namespace zeb {

template <>
struct Record<ZEBINFO_OSD>
    : DeepOps<ZEBINFO_OSD, IZEBInfoOSD, ZEBINFO_OSD_Clear, ZEBINFO_OSD_Copy, ZEBINFO_OSD_Equals> {
    template <class V>
    static void Fields(V& v) {
        v.num ("show_name",    &ZEBINFO_OSD::show_name,    0, 1, 0, Label("Show the camera name", "1 when the channel name is shown, else 0"));
        v.num ("show_time",    &ZEBINFO_OSD::show_time,    0, 1, 0, Label("Show the time", "1 when the time is shown, else 0"));
        v.num ("date_fmt",     &ZEBINFO_OSD::date_fmt,     0, 2, 0, Label("Date format", "date format number (0 to 2)"));
        v.num ("time_fmt",     &ZEBINFO_OSD::time_fmt,     0, 1, 0, Label("Time format", "time format number (0 or 1)"));
        v.text("channel_name", &ZEBINFO_OSD::channel_name, "", Label("Camera name", "the channel name"));
    }
};

// "osd" is removed from the JSON in every mode (osd.cpp).
template <>
struct Record<ZEBCFG_OSD> : DeepOps<ZEBCFG_OSD, IZEBConfigOSD, ZEBCFG_OSD_Clear, ZEBCFG_OSD_Copy, ZEBCFG_OSD_Equals> {
    template <class V>
    static void Fields(V& v) {
        v.num     ("idx",           &ZEBCFG_OSD::idx,           0, 65535, 0, Label("Camera index", "channel index"));
        v.num     ("title_time",    &ZEBCFG_OSD::title_time,    0, 1,     0, Label("Time title", "title switch for the time (0 or 1)"));
        v.num     ("title_channel", &ZEBCFG_OSD::title_channel, 0, 1,     0, Label("Camera title", "title switch for the channel (0 or 1)"));
        v.num     ("title_record",  &ZEBCFG_OSD::title_record,  0, 1,     0, Label("Recording title", "title switch for recording (0 or 1)"));
        v.num     ("title_alarm",   &ZEBCFG_OSD::title_alarm,   0, 1,     0, Label("Alarm title", "title switch for alarms (0 or 1)"));
        v.embedded(                 &ZEBCFG_OSD::osd);
    }
};

}  // namespace zeb

#endif  // ZEB_RECORDS_OSD_H
