// SPDX-License-Identifier: MIT
// Bit masks, unsigned arrays and times of day in JSON.
#include "framework/record.h"

namespace {

// The shared shape of masks and arrays: a count that sizes the heap block,
// then the words or values, one index each (see zeb::CountedForm).
template <class Block>
void ExchangeCounted(Json::Value& json, Block* block, int mode, const Block* def, u32* Block::*words,
                     int (*init)(Block*, u32)) {
    // An unknown mode or a null block leaves the JSON untouched, because the return comes before
    // the count is exchanged.
    if (block == nullptr || !zeb::KnownMode(mode)) return;
    const zeb::CountedForm& form = zeb::Record<Block>::kForm;
    // The count goes through a copy, so the block's own num still tells its present size when the
    // two are compared below.
    unsigned n = block->num;
    zeb::prim::Exchange(json, form.count, n, 0u, form.maxCount, def ? def->num : form.defaultCount, mode);
    // An unchanged count skips init, so the block and its present values stay. The product turns
    // entries into the unit that init expects.
    if (n != block->num) zeb::prim::Noted(init(block, n * form.initPerEntry));
    // The count is taken from the block again, not from n, so the loop follows what init left
    // there.
    if (block->num == 0 || block->*words == nullptr) return;

    Json::Value& list = zeb::prim::GetArray(json, form.member);
    // Defaults apply only when the sizes match: a default of 3 entries against a block of 4 gives
    // 0 for all four, not just for the last.
    const bool useDef = def != nullptr && def->num == block->num && def->*words != nullptr;
    for (u32 i = 0; i < block->num; ++i)
        zeb::prim::Exchange(list, static_cast<int>(i), (block->*words)[i], 0u, 0xFFFFFFFFu,
                            useDef ? (def->*words)[i] : 0u, mode);
}

}  // namespace

ZEB_DEFINE_EXCHANGER(IZEBConfigMask, JXMASK)
ZEB_DEFINE_EXCHANGER(IZEBConfigArrayUINT, JXARRAY_UINT)
ZEB_DEFINE_PLAIN_EXCHANGER(IZEBConfigTimeHMS, JXTIME_HMS)

void IZEBConfigMask::Exchange(Json::Value& json, JXMASK* mask, int mode, const JXMASK* def) {
    ExchangeCounted(json, mask, mode, def, &JXMASK::mask, JXMASK_Init);
}

void IZEBConfigArrayUINT::Exchange(Json::Value& json, JXARRAY_UINT* array, int mode, const JXARRAY_UINT* def) {
    ExchangeCounted(json, array, mode, def, &JXARRAY_UINT::val, JXARRAY_UINT_Init);
}

void IZEBConfigTimeHMS::Exchange(Json::Value& json, JXTIME_HMS* time, int mode, const JXTIME_HMS* def) {
    if (time == nullptr || !zeb::KnownMode(mode)) return;
    // The four parts sit at indexes 0 to 3, so their order is the stored format. Hours may exceed
    // 23, while the other parts stop at 59, 59 and 999.
    zeb::prim::Exchange(json, 0, time->hour, 0u, 2147483647u, def ? def->hour : 0u, mode);
    zeb::prim::Exchange(json, 1, time->minute, u8(0), u8(59), def ? def->minute : u8(0), mode);
    zeb::prim::Exchange(json, 2, time->second, u8(0), u8(59), def ? def->second : u8(0), mode);
    zeb::prim::Exchange(json, 3, time->millisecond, u16(0), u16(999), def ? def->millisecond : u16(0), mode);
}
