// Field lists of the motion and mask events (internal).
#ifndef ZEB_RECORDS_EVENT_DETECT_H
#define ZEB_RECORDS_EVENT_DETECT_H

#include "ZEBEventDetect.h"
#include "records/event_handler.h"

namespace zeb {

template <>
struct Record<ZEBEVT_MOTION>
    : DeepOps<ZEBEVT_MOTION, IZEBConfigEventMotion, ZEBEVT_MOTION_Clear, ZEBEVT_MOTION_Copy, ZEBEVT_MOTION_Equals> {
    template <class V>
    static void Fields(V& v) {
        v.num   ("Enable",      &ZEBEVT_MOTION::Enable,      0, 1,   0);
        v.num   ("Sensitivity", &ZEBEVT_MOTION::Sensitivity, 1, 6,   3);
        v.num   ("Interval",    &ZEBEVT_MOTION::Interval,    0, 600, 0);
        v.scheIn("Sche", "Sche", &ZEBEVT_MOTION::Sche);
        v.object("Area",        &ZEBEVT_MOTION::Area);
        v.object("Handler",     &ZEBEVT_MOTION::Handler);
    }
};

template <>
struct Record<ZEBEVT_MASK>
    : DeepOps<ZEBEVT_MASK, IZEBConfigEventMask, ZEBEVT_MASK_Clear, ZEBEVT_MASK_Copy, ZEBEVT_MASK_Equals> {
    template <class V>
    static void Fields(V& v) {
        v.num   ("Enable",      &ZEBEVT_MASK::Enable,      0, 1, 0);
        v.num   ("Sensitivity", &ZEBEVT_MASK::Sensitivity, 1, 6, 3);
        v.scheIn("Sche", "Sche", &ZEBEVT_MASK::Sche);
        v.object("Handler",     &ZEBEVT_MASK::Handler);
    }
};

}  // namespace zeb

#endif  // ZEB_RECORDS_EVENT_DETECT_H
