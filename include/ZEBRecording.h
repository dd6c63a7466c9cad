// SPDX-License-Identifier: MIT
/*
 * Recording settings: the recording schedule (ZEBCFG_RECSCHED) and the
 * storage bookkeeping of one recording channel (ZEBCFG_RECCHAN). Both hold
 * plain values only; the library gives them no meaning beyond their ranges.
 *
 * As JSON:
 *   ZEBCFG_RECSCHED  {"PrevRecTime", "RecStream", "Redundancy", "RecANR",
 *                     "Sche": Base64 text of the 42 day segments}
 *   ZEBCFG_RECCHAN   {"IDRec", "IDGroup", "IDChan", "MaskGroup", "Quota0",
 *                     "Quota1", "QuotaUsed0", "QuotaUsed1", "QuotaSpace0",
 *                     "QuotaSpace1", "QuotaTimeUsed0", "QuotaTimeUsed1",
 *                     "QuotaTime0", "QuotaTime1"}
 *   The u64 values travel as [low 32 bits, high 32 bits] and are not checked.
 *
 * Life-cycle functions: false for a null argument; _Free of a pointer to
 * null is true; _Equals of the same pointer (two nulls included) is true.
 * _Copy has no same-pointer shortcut: two nulls give false, and a record
 * copied onto itself is true and stays as it is.
 */
#ifndef ZEBRECORDING_H
#define ZEBRECORDING_H

#include "JXBase.h"
#include "ZEBDay.h"
#include "ZEBExport.h"

/* Day segments of a recording schedule. */
#define ZEBCFG_RECSCHED_DAYS 42

typedef struct ZEBCFG_RECSCHED {
    u16 PrevRecTime;                           /* pre-record time (0..32768) */
    u16 RecStream;                             /* stream that is recorded (0..3) */
    u8 Redundancy;                             /* redundancy value (0..255) */
    u8 RecANR;                                 /* ANR recording value (0..255) */
    ZEBCFG_SCHEDAY Sche[ZEBCFG_RECSCHED_DAYS]; /* the day segments, always all 42 */
} ZEBCFG_RECSCHED;

typedef struct ZEBCFG_RECCHAN {
    u16 IDRec;          /* record identifier (0..32768) */
    u16 IDGroup;        /* group identifier (0..32768) */
    u32 IDChan;         /* channel identifier (0..32768) */
    u32 MaskGroup;      /* group mask (any value) */
    u32 Quota0;         /* first quota (0..2147483647) */
    u32 Quota1;         /* second quota (0..2147483647) */
    u64 QuotaUsed0;     /* space used of the first quota */
    u64 QuotaUsed1;     /* space used of the second quota */
    u64 QuotaSpace0;    /* space of the first quota */
    u64 QuotaSpace1;    /* space of the second quota */
    u16 QuotaTimeUsed0; /* time used of the first quota (0..32767) */
    u16 QuotaTimeUsed1; /* time used of the second quota (0..32767) */
    u16 QuotaTime0;     /* time of the first quota (0..32767) */
    u16 QuotaTime1;     /* time of the second quota (0..32767) */
} ZEBCFG_RECCHAN;

ZEB_BEGIN_DECL

ZEB_API bool ZEBCFG_RECSCHED_Alloc(ZEBCFG_RECSCHED** out);
ZEB_API bool ZEBCFG_RECSCHED_Free(ZEBCFG_RECSCHED** rec);
ZEB_API bool ZEBCFG_RECSCHED_Clear(ZEBCFG_RECSCHED* rec);
ZEB_API bool ZEBCFG_RECSCHED_Copy(ZEBCFG_RECSCHED* dst, const ZEBCFG_RECSCHED* src);
ZEB_API bool ZEBCFG_RECSCHED_Equals(const ZEBCFG_RECSCHED* a, const ZEBCFG_RECSCHED* b);

ZEB_API bool ZEBCFG_RECCHAN_Alloc(ZEBCFG_RECCHAN** out);
ZEB_API bool ZEBCFG_RECCHAN_Free(ZEBCFG_RECCHAN** rec);
ZEB_API bool ZEBCFG_RECCHAN_Clear(ZEBCFG_RECCHAN* rec);
ZEB_API bool ZEBCFG_RECCHAN_Copy(ZEBCFG_RECCHAN* dst, const ZEBCFG_RECCHAN* src);
ZEB_API bool ZEBCFG_RECCHAN_Equals(const ZEBCFG_RECCHAN* a, const ZEBCFG_RECCHAN* b);

ZEB_END_DECL

#ifdef __cplusplus

#include "ZEBObject.h"

ZEB_HOLDER(ZEBCFG_RECSCHED)
ZEB_HOLDER(ZEBCFG_RECCHAN)

/* Exchanger of ZEBCFG_RECSCHED; Release and the destructor zero the record. */
class ZEB_API IZEBConfigRecSchedule : public IZEBCFGObjectT<ZEBCFG_RECSCHED> {
    ZEB_EXCHANGER(IZEBConfigRecSchedule, ZEBCFG_RECSCHED)
};

/*
 * Exchanger of ZEBCFG_RECCHAN. Release and the destructor zero the record;
 * Copy and Equals are the holder's whole-record ones. Two virtual members
 * follow Copy: assignment from another exchanger (copies its record, returns
 * nothing) and comparison with another exchanger (true for the object
 * itself, else whether the two records are equal).
 */
class ZEB_API IZEBConfigRECChan : public IZEBCFGObjectT<ZEBCFG_RECCHAN> {
 public:
    IZEBConfigRECChan();
    IZEBConfigRECChan(const IZEBConfigRECChan& other);
    ~IZEBConfigRECChan() override;
    using IZEBCFGObjectT<ZEBCFG_RECCHAN>::operator=;
    using IZEBCFGObjectT<ZEBCFG_RECCHAN>::operator==;
    void Exchange(Json::Value& json, int mode, const ZEBCFG_RECCHAN* def) override;
    void Release() override;
    virtual void operator=(const IZEBConfigRECChan& other);
    virtual bool operator==(const IZEBConfigRECChan& other);
    static void Exchange(Json::Value& json, ZEBCFG_RECCHAN* rec, int mode, const ZEBCFG_RECCHAN* def);
};

#endif /* __cplusplus */

#endif /* ZEBRECORDING_H */
