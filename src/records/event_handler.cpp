// SPDX-License-Identifier: MIT
// The reaction to an event and the event schedule.
#include <type_traits>

#include "records/event_handler.h"

namespace {

using Handler = ZEBEVT_HANDLER;

// The count of outputs sizes Output; the count of channels sizes Record,
// Tour, Snapshot and PTZ. A count that differs from the record's re-sizes
// its members (all clear) and is stored; applying it again changes nothing.
// When memory runs out the members are released and the count becomes 0, so
// that a count never promises more than its members hold.
void ApplyOutputCount(Handler& rec, u16 count) {
    if (count == rec.Outnum) return;
    if (JXMASK_Init(&rec.Output, count)) {
        rec.Outnum = count;
    } else {
        zeb::prim::Noted(0);
        JXMASK_Clear(&rec.Output);
        rec.Outnum = 0;
    }
}

void ApplyChannelCount(Handler& rec, u16 count) {
    if (count == rec.Channum) return;
    if (JXMASK_Init(&rec.Record, count) && JXMASK_Init(&rec.Tour, count) && JXMASK_Init(&rec.Snapshot, count) &&
        JXARRAY_UINT_Init(&rec.PTZ, count)) {
        rec.Channum = count;
    } else {
        zeb::prim::Noted(0);
        JXMASK_Clear(&rec.Record);
        JXMASK_Clear(&rec.Tour);
        JXMASK_Clear(&rec.Snapshot);
        JXARRAY_UINT_Clear(&rec.PTZ);
        rec.Channum = 0;
    }
}

template <class A, class B>
bool SameField(A Handler::*a, B Handler::*b) {
    if constexpr (std::is_same_v<A, B>)
        return a == b;
    else
        return false;
}

// The handler's list in one mode, with the rules of its two counts:
//  1. "Outnum" and "Channum" go into working copies, not into the record:
//     writing and checking keep the record's counts, reading takes them from
//     the JSON (clamped, or the default), resetting takes the defaults.
//  2. Before a member that a count rules is exchanged, that count is applied
//     (Output follows the outputs; Record, Tour, Snapshot and PTZ the channels).
//  3. A member whose count is 0 is removed from the JSON, in every mode; the
//     others are exchanged as a mask or as the PTZ array, whose own "num"
//     then decides the final size.
struct HandlerExchange : zeb::ExchangeVisitor<Handler> {
    u16 outnum;
    u16 channum;

    template <class T>
    void num(const char* key, T Handler::*f, zeb::Same<T> min, zeb::Same<T> max, zeb::Same<T> builtin,
             const char* about) {
        if constexpr (std::is_same_v<T, u16>) {
            u16* working = f == &Handler::Outnum ? &outnum : f == &Handler::Channum ? &channum : nullptr;
            if (working != nullptr) {
                IZEBCFGObject::Exchange(json, key, *working, min, max, def ? def->*f : builtin, mode);
                return;
            }
        }
        ExchangeVisitor::num(key, f, min, max, builtin, about);
    }

    template <class S>
    void object(const char* key, S Handler::*f, const char* about) {
        const bool output = SameField(f, &Handler::Output);  // every other member is a channel member
        if (output)
            ApplyOutputCount(*rec, outnum);
        else
            ApplyChannelCount(*rec, channum);
        if ((output ? rec->Outnum : rec->Channum) != 0) {
            ExchangeVisitor::object(key, f, about);
        } else {
            Json::Value none;
            IZEBCFGObject::SetValue(json, key, none);
        }
    }
};

}  // namespace

ZEB_DEFINE_EXCHANGER(IZEBConfigEventHandler, ZEBEVT_HANDLER)
ZEB_DEFINE_PLAIN_EXCHANGER(IZEBConfigEventSchedule, ZEBEVT_SCHEDULE)

void IZEBConfigEventHandler::Exchange(Json::Value& json, ZEBEVT_HANDLER* rec, int mode, const ZEBEVT_HANDLER* def) {
    if (rec == nullptr || !zeb::KnownMode(mode)) return;
    HandlerExchange v{{json, rec, mode, def}, rec->Outnum, rec->Channum};
    zeb::Record<ZEBEVT_HANDLER>::Fields(v);
}

void IZEBConfigEventSchedule::Exchange(Json::Value& json, ZEBEVT_SCHEDULE* rec, int mode, const ZEBEVT_SCHEDULE* def) {
    zeb::ExchangeFields(json, rec, mode, def);
}

bool ZEBEVT_HANDLER_Alloc(ZEBEVT_HANDLER** out) { return zeb::Alloc(out); }
bool ZEBEVT_HANDLER_Free(ZEBEVT_HANDLER** rec) { return zeb::Free(rec, ZEBEVT_HANDLER_Clear); }
bool ZEBEVT_HANDLER_Clear(ZEBEVT_HANDLER* rec) { return zeb::Clear(rec); }
bool ZEBEVT_HANDLER_Copy(ZEBEVT_HANDLER* dst, const ZEBEVT_HANDLER* src) { return zeb::Copy(dst, src); }
bool ZEBEVT_HANDLER_Equals(const ZEBEVT_HANDLER* a, const ZEBEVT_HANDLER* b) { return zeb::Equals(a, b); }

bool ZEBEVT_HANDLER_Init(ZEBEVT_HANDLER* rec, unsigned int outnum, unsigned int channum) {
    if (rec == nullptr) return false;
    const bool sized = JXMASK_Init(&rec->Output, outnum) && JXMASK_Init(&rec->Record, channum) &&
                       JXMASK_Init(&rec->Tour, channum) && JXMASK_Init(&rec->Snapshot, channum) &&
                       JXARRAY_UINT_Init(&rec->PTZ, channum);
    if (!sized) {
        // Out of memory: an empty handler rather than one whose counts
        // promise more than its masks hold.
        zeb::Clear(rec);
        return false;
    }
    rec->Enable = 0;
    rec->Delay = 0;
    rec->DelayAlarm = 0;
    rec->DelayRecord = 0;
    rec->BeepTime = 0;
    rec->Outnum = static_cast<u16>(outnum);
    rec->Channum = static_cast<u16>(channum);
    return true;
}
