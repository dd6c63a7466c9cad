// SPDX-License-Identifier: MIT
/*
 * Value records: the bit mask JXMASK, the unsigned array JXARRAY_UINT and
 * the time of day JXTIME_HMS (declared in JXBase.h), as they travel in JSON.
 *
 *   JXMASK        {"num": word count (0..32768, default 4), "mask": [word, ...]}
 *   JXARRAY_UINT  {"num": element count (0..32768, default 0), "val": [value, ...]}
 *   JXTIME_HMS    [hour (0..2147483647), minute (0..59), second (0..59),
 *                  millisecond (0..999)]
 *
 * Reading or resetting a mask or array re-sizes it when "num" (or the
 * default count) differs from its count; words or values missing from the
 * JSON take their defaults (the default record's when it has the same count,
 * else 0). An empty mask or array is written without its "mask"/"val" member.
 */
#ifndef ZEBVALUE_H
#define ZEBVALUE_H

#include "ZEBObject.h"

#ifdef __cplusplus

ZEB_HOLDER(JXMASK)
ZEB_HOLDER(JXARRAY_UINT)
ZEB_HOLDER(JXTIME_HMS)

/* Exchanger of JXMASK; releases, copies and compares with JXMASK_*. */
class ZEB_API IZEBConfigMask : public IZEBCFGObjectT<JXMASK> {
    ZEB_EXCHANGER(IZEBConfigMask, JXMASK)
};

/* Exchanger of JXARRAY_UINT; releases, copies and compares with JXARRAY_UINT_*. */
class ZEB_API IZEBConfigArrayUINT : public IZEBCFGObjectT<JXARRAY_UINT> {
    ZEB_EXCHANGER(IZEBConfigArrayUINT, JXARRAY_UINT)
};

/* Exchanger of JXTIME_HMS, a plain value; `json` is the time's JSON array. */
class ZEB_API IZEBConfigTimeHMS : public IZEBCFGObjectT<JXTIME_HMS> {
    ZEB_PLAIN_EXCHANGER(IZEBConfigTimeHMS, JXTIME_HMS)
};

#endif /* __cplusplus */

#endif /* ZEBVALUE_H */
