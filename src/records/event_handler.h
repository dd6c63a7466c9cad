// SPDX-License-Identifier: MIT
// Field lists of the event handler and the event schedule (internal).
#ifndef ZEB_RECORDS_EVENT_HANDLER_H
#define ZEB_RECORDS_EVENT_HANDLER_H

#include "ZEBEventHandler.h"
#include "framework/record.h"

namespace zeb {

// The handler's exchange does not walk this list with the plain exchange
// visitor: event_handler.cpp adds the rules of the two counts to it.
template <>
struct Record<ZEBEVT_HANDLER>
    : DeepOps<ZEBEVT_HANDLER, IZEBConfigEventHandler, ZEBEVT_HANDLER_Clear, ZEBEVT_HANDLER_Copy,
              ZEBEVT_HANDLER_Equals> {
    template <class V>
    static void Fields(V& v) {
        v.num   ("Enable",      &ZEBEVT_HANDLER::Enable,      0, 0xFFFFFFFFu, 0, Label("Reaction switches", "switch word of the handler (any 32-bit value)"));
        v.num   ("Outnum",      &ZEBEVT_HANDLER::Outnum,      0, 255,   0, Label("Alarm outputs", "number of alarm outputs, which is the number of bits of Output (0 to 255)"));
        v.num   ("Channum",     &ZEBEVT_HANDLER::Channum,     0, 65535, 0, Label("Channels", "number of channels, which is the number of bits of Record, Tour and Snapshot and the number of entries of PTZ"));
        v.num   ("Delay",       &ZEBEVT_HANDLER::Delay,       0, 600,   0, Label("Delay", "delay (0 to 600)"));
        v.num   ("DelayAlarm",  &ZEBEVT_HANDLER::DelayAlarm,  0, 300,   0, Label("Alarm delay", "alarm delay (0 to 300)"));
        v.num   ("DelayRecord", &ZEBEVT_HANDLER::DelayRecord, 0, 300,   0, Label("Recording delay", "recording delay (0 to 300)"));
        v.num   ("BeepTime",    &ZEBEVT_HANDLER::BeepTime,    0, 10,    0, Label("Buzzer time", "buzzer time (0 to 10)"));
        v.object("Output",      &ZEBEVT_HANDLER::Output, Label("Alarm outputs to drive", "alarm outputs to drive, one bit per output"));
        v.object("Record",      &ZEBEVT_HANDLER::Record, Label("Cameras to record", "channels to record, one bit per channel"));
        v.object("Tour",        &ZEBEVT_HANDLER::Tour, Label("Cameras of the tour", "channels of the tour, one bit per channel"));
        v.object("Snapshot",    &ZEBEVT_HANDLER::Snapshot, Label("Cameras to take snapshots of", "channels to take snapshots of, one bit per channel"));
        v.object("PTZ",         &ZEBEVT_HANDLER::PTZ, Label("PTZ values", "one unsigned 32-bit PTZ value per channel"));
    }
};

template <>
struct Record<ZEBEVT_SCHEDULE> : PlainOps<ZEBEVT_SCHEDULE, IZEBConfigEventSchedule> {
    template <class V>
    static void Fields(V& v) {
        v.sche("Sche", &ZEBEVT_SCHEDULE::Sche, Label("Arming schedule", "42 day schedules; always exactly 42, with no count"));
    }
};

}  // namespace zeb

#endif  // ZEB_RECORDS_EVENT_HANDLER_H
