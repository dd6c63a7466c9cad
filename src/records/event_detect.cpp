// SPDX-License-Identifier: MIT
// Motion and mask events.
#include "records/event_detect.h"

ZEB_DEFINE_EXCHANGER(IZEBConfigEventMotion, ZEBEVT_MOTION)
ZEB_DEFINE_EXCHANGER(IZEBConfigEventMask, ZEBEVT_MASK)

void IZEBConfigEventMotion::Exchange(Json::Value& json, ZEBEVT_MOTION* rec, int mode, const ZEBEVT_MOTION* def) {
    // Names, ranges and defaults come from the record's field list in the header, so a field is
    // changed there and not here.
    zeb::ExchangeFields(json, rec, mode, def);
}

void IZEBConfigEventMask::Exchange(Json::Value& json, ZEBEVT_MASK* rec, int mode, const ZEBEVT_MASK* def) {
    zeb::ExchangeFields(json, rec, mode, def);
}

bool ZEBEVT_MOTION_Alloc(ZEBEVT_MOTION** out) { return zeb::Alloc(out); }
// Free is given the record's own Clear, so a part that Clear handles is also handled when the
// record is freed.
bool ZEBEVT_MOTION_Free(ZEBEVT_MOTION** rec) { return zeb::Free(rec, ZEBEVT_MOTION_Clear); }
bool ZEBEVT_MOTION_Copy(ZEBEVT_MOTION* dst, const ZEBEVT_MOTION* src) { return zeb::Copy(dst, src); }
bool ZEBEVT_MOTION_Equals(const ZEBEVT_MOTION* a, const ZEBEVT_MOTION* b) { return zeb::Equals(a, b); }

// A cleared motion event keeps the middle sensitivity.
bool ZEBEVT_MOTION_Clear(ZEBEVT_MOTION* rec) {
    // If the clear fails, the sensitivity is left untouched and the failure is passed on.
    if (!zeb::Clear(rec)) return false;
    rec->Sensitivity = 3;
    return true;
}

// Starts from Clear, so the sensitivity of 3 holds after Init as well.
bool ZEBEVT_MOTION_Init(ZEBEVT_MOTION* rec, unsigned int outnum, unsigned int channum) {
    if (!ZEBEVT_MOTION_Clear(rec)) return false;
    // The handler is set up only if the area succeeded; when either fails, the Clear below also
    // undoes an area that was already set up.
    if (!JXMASK_Init(&rec->Area, ZEBEVT_MOTION_AREA_BITS) || !ZEBEVT_HANDLER_Init(&rec->Handler, outnum, channum)) {
        ZEBEVT_MOTION_Clear(rec);  // out of memory: left as cleared
        return false;
    }
    return true;
}

bool ZEBEVT_MASK_Alloc(ZEBEVT_MASK** out) { return zeb::Alloc(out); }
bool ZEBEVT_MASK_Free(ZEBEVT_MASK** rec) { return zeb::Free(rec, ZEBEVT_MASK_Clear); }
bool ZEBEVT_MASK_Clear(ZEBEVT_MASK* rec) { return zeb::Clear(rec); }
bool ZEBEVT_MASK_Copy(ZEBEVT_MASK* dst, const ZEBEVT_MASK* src) { return zeb::Copy(dst, src); }
bool ZEBEVT_MASK_Equals(const ZEBEVT_MASK* a, const ZEBEVT_MASK* b) { return zeb::Equals(a, b); }

// Unlike the motion event, the mask event is set up with a sensitivity of 0.
bool ZEBEVT_MASK_Init(ZEBEVT_MASK* rec, unsigned int outnum, unsigned int channum) {
    if (!ZEBEVT_MASK_Clear(rec)) return false;
    // The handler is the only part set up here, so its result is the result of the whole call.
    return ZEBEVT_HANDLER_Init(&rec->Handler, outnum, channum);
}
