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
        v.num   ("Enable",      &ZEBEVT_HANDLER::Enable,      0, 0xFFFFFFFFu, 0);
        v.num   ("Outnum",      &ZEBEVT_HANDLER::Outnum,      0, 255,   0);
        v.num   ("Channum",     &ZEBEVT_HANDLER::Channum,     0, 65535, 0);
        v.num   ("Delay",       &ZEBEVT_HANDLER::Delay,       0, 600,   0);
        v.num   ("DelayAlarm",  &ZEBEVT_HANDLER::DelayAlarm,  0, 300,   0);
        v.num   ("DelayRecord", &ZEBEVT_HANDLER::DelayRecord, 0, 300,   0);
        v.num   ("BeepTime",    &ZEBEVT_HANDLER::BeepTime,    0, 10,    0);
        v.object("Output",      &ZEBEVT_HANDLER::Output);
        v.object("Record",      &ZEBEVT_HANDLER::Record);
        v.object("Tour",        &ZEBEVT_HANDLER::Tour);
        v.object("Snapshot",    &ZEBEVT_HANDLER::Snapshot);
        v.object("PTZ",         &ZEBEVT_HANDLER::PTZ);
    }
};

template <>
struct Record<ZEBEVT_SCHEDULE> : PlainOps<ZEBEVT_SCHEDULE, IZEBConfigEventSchedule> {
    template <class V>
    static void Fields(V& v) {
        v.sche("Sche", &ZEBEVT_SCHEDULE::Sche);
    }
};

}  // namespace zeb

#endif  // ZEB_RECORDS_EVENT_HANDLER_H
