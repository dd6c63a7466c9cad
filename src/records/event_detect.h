// Field lists of the motion and mask events (internal).
#ifndef ZEB_RECORDS_EVENT_DETECT_H
#define ZEB_RECORDS_EVENT_DETECT_H

#include "ZEBEventDetect.h"
#include "records/event_handler.h"

namespace zeb {

// Describes the fields of the two detection events once, as lists that a visitor walks. For each
// number the list gives the key, the member, the lowest and highest value and the default; nested
// records go through object. The deep operations are tied to the public Clear, Copy and Equals
// functions, since both events contain a handler that holds sized blocks.
template <>
struct Record<ZEBEVT_MOTION>
    : DeepOps<ZEBEVT_MOTION, IZEBConfigEventMotion, ZEBEVT_MOTION_Clear, ZEBEVT_MOTION_Copy, ZEBEVT_MOTION_Equals> {
    template <class V>
    static void Fields(V& v) {
        v.num   ("Enable",      &ZEBEVT_MOTION::Enable,      0, 1,   0, "1 when motion detection is on, else 0");
        // The default 3 is also what ZEBEVT_MOTION_Clear writes, so change both together.
        v.num   ("Sensitivity", &ZEBEVT_MOTION::Sensitivity, 1, 6,   3, "sensitivity, 1 to 6");
        v.num   ("Interval",    &ZEBEVT_MOTION::Interval,    0, 600, 0, "interval (0 to 600)");
        v.scheIn("Sche", "Sche", &ZEBEVT_MOTION::Sche, "the event's schedule: 42 day schedules, the same content as a ZEBEVT_SCHEDULE; always exactly 42");
        // Reading may change the size, because the mask's own count in the JSON decides it.
        v.object("Area",        &ZEBEVT_MOTION::Area, "detection area as a bit mask; 396 bits after ZEBEVT_MOTION_Init");
        v.object("Handler",     &ZEBEVT_MOTION::Handler, "reaction to the event");
    }
};

template <>
struct Record<ZEBEVT_MASK>
    : DeepOps<ZEBEVT_MASK, IZEBConfigEventMask, ZEBEVT_MASK_Clear, ZEBEVT_MASK_Copy, ZEBEVT_MASK_Equals> {
    template <class V>
    static void Fields(V& v) {
        v.num   ("Enable",      &ZEBEVT_MASK::Enable,      0, 1, 0, "1 when the mask event is on, else 0");
        v.num   ("Sensitivity", &ZEBEVT_MASK::Sensitivity, 1, 6, 3, "sensitivity, 1 to 6");
        v.scheIn("Sche", "Sche", &ZEBEVT_MASK::Sche, "the event's schedule, as in ZEBEVT_MOTION");
        v.object("Handler",     &ZEBEVT_MASK::Handler, "reaction to the event");
    }
};

}  // namespace zeb

#endif  // ZEB_RECORDS_EVENT_DETECT_H
