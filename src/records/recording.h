// SPDX-License-Identifier: MIT
// Field lists of the recording schedule and the recording channel (internal).
#ifndef ZEB_RECORDS_RECORDING_H
#define ZEB_RECORDS_RECORDING_H

#include "ZEBRecording.h"
#include "framework/record.h"

namespace zeb {

template <>
struct Record<ZEBCFG_RECSCHED>
    : DeepOps<ZEBCFG_RECSCHED, IZEBConfigRecSchedule, ZEBCFG_RECSCHED_Clear, ZEBCFG_RECSCHED_Copy,
              ZEBCFG_RECSCHED_Equals> {
    template <class V>
    static void Fields(V& v) {
        v.num ("PrevRecTime", &ZEBCFG_RECSCHED::PrevRecTime, 0, 32768, 0, Label("Pre-record time", "pre-record time (0 to 32768)"));
        v.num ("RecStream",   &ZEBCFG_RECSCHED::RecStream,   0, 3,     0, Label("Recorded stream", "number of the stream that is recorded (0 to 3)"));
        v.num ("Redundancy",  &ZEBCFG_RECSCHED::Redundancy,  0, 255,   0, Label("Redundancy", "redundancy value"));
        v.num ("RecANR",      &ZEBCFG_RECSCHED::RecANR,      0, 255,   0, Label("ANR recording", "ANR recording value"));
        v.sche("Sche",        &ZEBCFG_RECSCHED::Sche, Label("Recording schedule", "42 day schedules; always exactly 42, with no count"));
    }
};

template <>
struct Record<ZEBCFG_RECCHAN>
    : DeepOps<ZEBCFG_RECCHAN, IZEBConfigRECChan, ZEBCFG_RECCHAN_Clear, ZEBCFG_RECCHAN_Copy,
              ZEBCFG_RECCHAN_Equals> {
    template <class V>
    static void Fields(V& v) {
        v.num ("IDRec",          &ZEBCFG_RECCHAN::IDRec,          0, 32768,       0, Label("Record identifier", "record identifier (0 to 32768)"));
        v.num ("IDGroup",        &ZEBCFG_RECCHAN::IDGroup,        0, 32768,       0, Label("Disk group", "group identifier (0 to 32768)"));
        v.num ("IDChan",         &ZEBCFG_RECCHAN::IDChan,         0, 32768,       0, Label("Channel identifier", "channel identifier (0 to 32768)"));
        v.num ("MaskGroup",      &ZEBCFG_RECCHAN::MaskGroup,      0, 0xFFFFFFFFu, 0, Label("Group mask", "group mask (any 32-bit value)"));
        v.num ("Quota0",         &ZEBCFG_RECCHAN::Quota0,         0, 2147483647,  0, Label("First quota", "first quota (0 to 2147483647)"));
        v.num ("Quota1",         &ZEBCFG_RECCHAN::Quota1,         0, 2147483647,  0, Label("Second quota", "second quota (0 to 2147483647)"));
        v.wide("QuotaUsed0",     &ZEBCFG_RECCHAN::QuotaUsed0,     0, Label("Space used of the first quota", "space used of the first quota"));
        v.wide("QuotaUsed1",     &ZEBCFG_RECCHAN::QuotaUsed1,     0, Label("Space used of the second quota", "space used of the second quota"));
        v.wide("QuotaSpace0",    &ZEBCFG_RECCHAN::QuotaSpace0,    0, Label("Space of the first quota", "space of the first quota"));
        v.wide("QuotaSpace1",    &ZEBCFG_RECCHAN::QuotaSpace1,    0, Label("Space of the second quota", "space of the second quota"));
        v.num ("QuotaTimeUsed0", &ZEBCFG_RECCHAN::QuotaTimeUsed0, 0, 32767,       0, Label("Time used of the first quota", "time used of the first quota (0 to 32767)"));
        v.num ("QuotaTimeUsed1", &ZEBCFG_RECCHAN::QuotaTimeUsed1, 0, 32767,       0, Label("Time used of the second quota", "time used of the second quota (0 to 32767)"));
        v.num ("QuotaTime0",     &ZEBCFG_RECCHAN::QuotaTime0,     0, 32767,       0, Label("Time of the first quota", "time of the first quota (0 to 32767)"));
        v.num ("QuotaTime1",     &ZEBCFG_RECCHAN::QuotaTime1,     0, 32767,       0, Label("Time of the second quota", "time of the second quota (0 to 32767)"));
    }
};

}  // namespace zeb

#endif  // ZEB_RECORDS_RECORDING_H
