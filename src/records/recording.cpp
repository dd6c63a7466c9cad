// SPDX-License-Identifier: MIT
// Recording schedules and recording channels.
#include "records/recording.h"

// Carries the recording schedule and the recording channel between records and JSON, and gives
// both the same set of C functions to allocate, free, clear, copy and compare. Nearly every body
// hands its arguments to a zeb template, which works from the field list that the header declares
// for the record type. A call on a channel object goes through its short Exchange, which supplies
// the held record, to the longer one that takes any record.
ZEB_DEFINE_EXCHANGER(IZEBConfigRecSchedule, ZEBCFG_RECSCHED)

void IZEBConfigRecSchedule::Exchange(Json::Value& json, ZEBCFG_RECSCHED* rec, int mode, const ZEBCFG_RECSCHED* def) {
    zeb::ExchangeFields(json, rec, mode, def);
}

// The channel's exchanger keeps the holder's whole-record Copy and Equals and
// adds its own assignment and comparison as virtual members; it is written
// out here rather than by the exchanger macros.
template class IZEBCFGObjectT<ZEBCFG_RECCHAN>;

IZEBConfigRECChan::IZEBConfigRECChan() {}
IZEBConfigRECChan::IZEBConfigRECChan(const IZEBConfigRECChan& other) : IZEBCFGObjectT<ZEBCFG_RECCHAN>(other) {}
// The qualified name binds the call to this class's Release, so the held record is cleared before
// the holder base is destroyed.
IZEBConfigRECChan::~IZEBConfigRECChan() { IZEBConfigRECChan::Release(); }

// The extra pointer argument selects the four-argument overload, so this call does not recurse.
void IZEBConfigRECChan::Exchange(Json::Value& json, int mode, const ZEBCFG_RECCHAN* def) {
    Exchange(json, &m_config, mode, def);
}

void IZEBConfigRECChan::Release() { ZEBCFG_RECCHAN_Clear(&m_config); }

// It returns nothing, so assignments cannot be chained: a = b = c does not compile.
void IZEBConfigRECChan::operator=(const IZEBConfigRECChan& other) { Copy(m_config, other.m_config); }

// An object compared with itself is equal by its address, without a look at the fields.
bool IZEBConfigRECChan::operator==(const IZEBConfigRECChan& other) {
    return &other == this || Equals(m_config, other.m_config);
}

void IZEBConfigRECChan::Exchange(Json::Value& json, ZEBCFG_RECCHAN* rec, int mode, const ZEBCFG_RECCHAN* def) {
    zeb::ExchangeFields(json, rec, mode, def);
}

bool ZEBCFG_RECSCHED_Alloc(ZEBCFG_RECSCHED** out) { return zeb::Alloc(out); }
bool ZEBCFG_RECSCHED_Free(ZEBCFG_RECSCHED** rec) { return zeb::Free(rec, ZEBCFG_RECSCHED_Clear); }
bool ZEBCFG_RECSCHED_Clear(ZEBCFG_RECSCHED* rec) { return zeb::Clear(rec); }
// Both records here copy with zeb::CopyNoShortcut, while the stream records use zeb::Copy; keep
// the two apart when adding a record by example.
bool ZEBCFG_RECSCHED_Copy(ZEBCFG_RECSCHED* dst, const ZEBCFG_RECSCHED* src) { return zeb::CopyNoShortcut(dst, src); }
bool ZEBCFG_RECSCHED_Equals(const ZEBCFG_RECSCHED* a, const ZEBCFG_RECSCHED* b) { return zeb::Equals(a, b); }

bool ZEBCFG_RECCHAN_Alloc(ZEBCFG_RECCHAN** out) { return zeb::Alloc(out); }
bool ZEBCFG_RECCHAN_Free(ZEBCFG_RECCHAN** rec) { return zeb::Free(rec, ZEBCFG_RECCHAN_Clear); }
bool ZEBCFG_RECCHAN_Clear(ZEBCFG_RECCHAN* rec) { return zeb::Clear(rec); }
bool ZEBCFG_RECCHAN_Copy(ZEBCFG_RECCHAN* dst, const ZEBCFG_RECCHAN* src) { return zeb::CopyNoShortcut(dst, src); }
bool ZEBCFG_RECCHAN_Equals(const ZEBCFG_RECCHAN* a, const ZEBCFG_RECCHAN* b) { return zeb::Equals(a, b); }
