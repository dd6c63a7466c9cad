// SPDX-License-Identifier: MIT
// Field lists of the motion and mask events (internal).
#ifndef ZEB_RECORDS_EVENT_DETECT_H
#define ZEB_RECORDS_EVENT_DETECT_H

#include "ZEBEventDetect.h"
#include "records/event_handler.h"

namespace zeb {

// Checked at compile time: changing the rows, the columns or the bit count alone stops the build.
static_assert(ZEBEVT_MOTION_AREA_ROWS * ZEBEVT_MOTION_AREA_COLS == ZEBEVT_MOTION_AREA_BITS,
              "the detection grid covers the area's bits");

// Fields is a template over the visitor, so one list serves whatever walks the record. DeepOps is
// given the public Clear, Copy and Equals of the type, so generic code goes through the same
// functions as callers do.
template <>
struct Record<ZEBEVT_MOTION>
    : DeepOps<ZEBEVT_MOTION, IZEBConfigEventMotion, ZEBEVT_MOTION_Clear, ZEBEVT_MOTION_Copy, ZEBEVT_MOTION_Equals> {
    template <class V>
    static void Fields(V& v) {
        v.num   ("Enable",      &ZEBEVT_MOTION::Enable,      0, 1,   0, Label("Motion detection", "1 when motion detection is on, else 0"));
        // The three numbers are lowest, highest and default. The default of 3 is also what
        // ZEBEVT_MOTION_Clear sets, so change both together.
        v.num   ("Sensitivity", &ZEBEVT_MOTION::Sensitivity, 1, 6,   3, Label("Sensitivity", "sensitivity, 1 to 6"));
        v.num   ("Interval",    &ZEBEVT_MOTION::Interval,    0, 600, 0, Label("Interval", "interval (0 to 600)"));
        v.scheIn("Sche", "Sche", &ZEBEVT_MOTION::Sche, Label("Arming schedule", "the event's schedule: 42 day schedules, the same content as a ZEBEVT_SCHEDULE; always exactly 42"));
        // The grid uses the same constants as the assertion above, which ties its shape to the
        // number of bits.
        v.object("Area",        &ZEBEVT_MOTION::Area, Label("Detection area", "detection area as a bit mask; 396 bits after ZEBEVT_MOTION_Init")
                                                                   .Grid(ZEBEVT_MOTION_AREA_ROWS, ZEBEVT_MOTION_AREA_COLS));
        v.object("Handler",     &ZEBEVT_MOTION::Handler, Label("Reaction", "reaction to the event"));
    }
};

// Mirrors the motion event but has no interval and no area.
template <>
struct Record<ZEBEVT_MASK>
    : DeepOps<ZEBEVT_MASK, IZEBConfigEventMask, ZEBEVT_MASK_Clear, ZEBEVT_MASK_Copy, ZEBEVT_MASK_Equals> {
    template <class V>
    static void Fields(V& v) {
        v.num   ("Enable",      &ZEBEVT_MASK::Enable,      0, 1, 0, Label("Mask event", "1 when the mask event is on, else 0"));
        // The default of 3 stands in this list alone; ZEBEVT_MASK_Clear, unlike its motion
        // counterpart, does not set it.
        v.num   ("Sensitivity", &ZEBEVT_MASK::Sensitivity, 1, 6, 3, Label("Sensitivity", "sensitivity, 1 to 6"));
        v.scheIn("Sche", "Sche", &ZEBEVT_MASK::Sche, Label("Arming schedule", "the event's schedule, as in ZEBEVT_MOTION"));
        v.object("Handler",     &ZEBEVT_MASK::Handler, Label("Reaction", "reaction to the event"));
    }
};

}  // namespace zeb

#endif  // ZEB_RECORDS_EVENT_DETECT_H
