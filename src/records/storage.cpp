// SPDX-License-Identifier: MIT
// Disk groups, physical disks, disks and storage.
#include "records/storage.h"

// Gives disk groups, physical disks, disks and the storage settings their JSON exchange and their
// C functions, mostly by forwarding to the zeb templates and the field lists in the header. The
// disk group is the exception: its bit mask needs a step of its own both when a group is allocated
// and when it is exchanged. The last record, ZEBINFO_HDD, has no exchanger and can just be
// allocated, freed and cleared.
ZEB_DEFINE_EXCHANGER(IZEBConfigHDDGroup, ZEBCFG_HDDGROUP)
ZEB_DEFINE_EXCHANGER(IZEBConfigHDDPhy, ZEBCFG_HDDPHY)
ZEB_DEFINE_EXCHANGER(IZEBConfigStorage, ZEBCFG_STORAGE)

// IZEBConfigHDD's assignment is virtual and returns nothing: its
// constructors, destructor and assignment are written out here.
ZEB_DEFINE_EXCHANGER_SLOTS(IZEBConfigHDD, ZEBCFG_HDD)
IZEBConfigHDD::IZEBConfigHDD() {}
// The base is built with its default constructor, not its copy constructor, so the record is
// copied once, by the body, into a holder that already exists.
IZEBConfigHDD::IZEBConfigHDD(const IZEBConfigHDD& other) : IZEBCFGObjectT<ZEBCFG_HDD>() {
    Copy(m_config, other.m_config);
}
// As the qualified call names this class, the destructor clears the held disk without virtual
// dispatch.
IZEBConfigHDD::~IZEBConfigHDD() { IZEBConfigHDD::Release(); }
// Both work on the held disks directly, not through Copy and Equals.
void IZEBConfigHDD::operator=(const IZEBConfigHDD& other) { ZEBCFG_HDD_Copy(&m_config, &other.m_config); }
// The address test settles the comparison of a disk with itself; otherwise the answer is that of
// ZEBCFG_HDD_Equals.
bool IZEBConfigHDD::operator==(const IZEBConfigHDD& other) {
    return &other == this || ZEBCFG_HDD_Equals(&m_config, &other.m_config);
}

// A group is exchanged in two steps on the same JSON object, first the listed fields and then the
// mask. When there is no default record, the mask gets a null default too, so no address is formed
// from a null pointer.
void IZEBConfigHDDGroup::Exchange(Json::Value& json, ZEBCFG_HDDGROUP* rec, int mode, const ZEBCFG_HDDGROUP* def) {
    // The check must come first because the mask step below uses rec itself. A null record or an
    // unknown mode leaves json as it was, and the caller is not told.
    if (rec == nullptr || !zeb::KnownMode(mode)) return;
    zeb::ExchangeFields(json, rec, mode, def);
    // The mask's "num" and "mask" stand beside the group's own members.
    IZEBConfigMask::Exchange(json, &rec->BitMask, mode, def ? &def->BitMask : nullptr);
}

void IZEBConfigHDDPhy::Exchange(Json::Value& json, ZEBCFG_HDDPHY* rec, int mode, const ZEBCFG_HDDPHY* def) {
    zeb::ExchangeFields(json, rec, mode, def);
}

void IZEBConfigHDD::Exchange(Json::Value& json, ZEBCFG_HDD* rec, int mode, const ZEBCFG_HDD* def) {
    zeb::ExchangeFields(json, rec, mode, def);
}

void IZEBConfigStorage::Exchange(Json::Value& json, ZEBCFG_STORAGE* rec, int mode, const ZEBCFG_STORAGE* def) {
    zeb::ExchangeFields(json, rec, mode, def);
}

// Allocation is all or nothing: a true result means that both the record and the room for its mask
// exist.
bool ZEBCFG_HDDGROUP_Alloc(ZEBCFG_HDDGROUP** out) {
    // On failure the function leaves before *out is used, as there is no record whose mask could
    // be set up.
    if (!zeb::Alloc(out)) return false;
    if (!JXMASK_Init(&(*out)->BitMask, 128)) {  // a new group has room for 128 bits, or is not made
        // Frees the record made a moment ago, which would otherwise leak, since a caller that gets
        // false has no reason to free it.
        ZEBCFG_HDDGROUP_Free(out);
        return false;
    }
    return true;
}
bool ZEBCFG_HDDGROUP_Free(ZEBCFG_HDDGROUP** rec) { return zeb::Free(rec, ZEBCFG_HDDGROUP_Clear); }
// The mask needs no extra step here, unlike in Alloc, because the field list names it in an
// embedded row.
bool ZEBCFG_HDDGROUP_Clear(ZEBCFG_HDDGROUP* rec) { return zeb::Clear(rec); }
bool ZEBCFG_HDDGROUP_Copy(ZEBCFG_HDDGROUP* dst, const ZEBCFG_HDDGROUP* src) { return zeb::CopyNoShortcut(dst, src); }
bool ZEBCFG_HDDGROUP_Equals(const ZEBCFG_HDDGROUP* a, const ZEBCFG_HDDGROUP* b) { return zeb::Equals(a, b); }

bool ZEBCFG_HDDPHY_Alloc(ZEBCFG_HDDPHY** out) { return zeb::Alloc(out); }
bool ZEBCFG_HDDPHY_Free(ZEBCFG_HDDPHY** rec) { return zeb::Free(rec, ZEBCFG_HDDPHY_Clear); }
bool ZEBCFG_HDDPHY_Clear(ZEBCFG_HDDPHY* rec) { return zeb::Clear(rec); }
bool ZEBCFG_HDDPHY_Copy(ZEBCFG_HDDPHY* dst, const ZEBCFG_HDDPHY* src) { return zeb::CopyNoShortcut(dst, src); }
bool ZEBCFG_HDDPHY_Equals(const ZEBCFG_HDDPHY* a, const ZEBCFG_HDDPHY* b) { return zeb::Equals(a, b); }

bool ZEBCFG_HDD_Alloc(ZEBCFG_HDD** out) { return zeb::Alloc(out); }
bool ZEBCFG_HDD_Free(ZEBCFG_HDD** rec) { return zeb::Free(rec, ZEBCFG_HDD_Clear); }
bool ZEBCFG_HDD_Clear(ZEBCFG_HDD* rec) { return zeb::Clear(rec); }
bool ZEBCFG_HDD_Copy(ZEBCFG_HDD* dst, const ZEBCFG_HDD* src) { return zeb::CopyNoShortcut(dst, src); }
bool ZEBCFG_HDD_Equals(const ZEBCFG_HDD* a, const ZEBCFG_HDD* b) { return zeb::Equals(a, b); }

bool ZEBCFG_STORAGE_Alloc(ZEBCFG_STORAGE** out) { return zeb::Alloc(out); }
bool ZEBCFG_STORAGE_Free(ZEBCFG_STORAGE** rec) { return zeb::Free(rec, ZEBCFG_STORAGE_Clear); }
bool ZEBCFG_STORAGE_Clear(ZEBCFG_STORAGE* rec) { return zeb::Clear(rec); }
bool ZEBCFG_STORAGE_Copy(ZEBCFG_STORAGE* dst, const ZEBCFG_STORAGE* src) { return zeb::CopyNoShortcut(dst, src); }
bool ZEBCFG_STORAGE_Equals(const ZEBCFG_STORAGE* a, const ZEBCFG_STORAGE* b) { return zeb::Equals(a, b); }

bool ZEBINFO_HDD_Alloc(ZEBINFO_HDD** out) { return zeb::Alloc(out); }
bool ZEBINFO_HDD_Free(ZEBINFO_HDD** rec) { return zeb::Free(rec, ZEBINFO_HDD_Clear); }
// Works from a list without JSON keys, which also takes in the disk record held inside.
bool ZEBINFO_HDD_Clear(ZEBINFO_HDD* rec) { return zeb::Clear(rec); }
