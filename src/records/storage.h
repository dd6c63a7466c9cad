// SPDX-License-Identifier: MIT
// Field lists of the disk and storage records (internal).
#ifndef ZEB_RECORDS_STORAGE_H
#define ZEB_RECORDS_STORAGE_H

#include "ZEBStorage.h"
#include "records/uri.h"

namespace zeb {

// BitMask's "num" and "mask" stand in the group's own object (storage.cpp).
template <>
struct Record<ZEBCFG_HDDGROUP>
    : DeepOps<ZEBCFG_HDDGROUP, IZEBConfigHDDGroup, ZEBCFG_HDDGROUP_Clear, ZEBCFG_HDDGROUP_Copy,
              ZEBCFG_HDDGROUP_Equals> {
    template <class V>
    static void Fields(V& v) {
        v.num     ("IDGroup", &ZEBCFG_HDDGROUP::IDGroup, 0, 255,         0, Label("Group identifier", "group identifier"));
        v.num     ("Quota",   &ZEBCFG_HDDGROUP::Quota,   0, 2,           0, Label("Quota", "quota value of the group (0 to 2)"));
        v.num     ("HDDMask", &ZEBCFG_HDDGROUP::HDDMask, 0, 0xFFFFFFFFu, 0, Label("Disks of the group", "disk mask (any 32-bit value)"));
        v.embedded(           &ZEBCFG_HDDGROUP::BitMask);
    }
};

template <>
struct Record<ZEBCFG_HDDPHY>
    : DeepOps<ZEBCFG_HDDPHY, IZEBConfigHDDPhy, ZEBCFG_HDDPHY_Clear, ZEBCFG_HDDPHY_Copy, ZEBCFG_HDDPHY_Equals> {
    template <class V>
    static void Fields(V& v) {
        v.object("uri",      &ZEBCFG_HDDPHY::uri, Label("Disk address", "URI of the disk"));
        v.num   ("SlotID",   &ZEBCFG_HDDPHY::SlotID,   0, 255, 0, Label("Slot", "slot identifier"));
        v.num   ("SlotType", &ZEBCFG_HDDPHY::SlotType, 0, 255, 0, Label("Slot type", "slot type"));
        v.num   ("Mode",     &ZEBCFG_HDDPHY::Mode,     0, 255, 0, Label("Disk mode", "mode of the disk"));
        v.num   ("Flag",     &ZEBCFG_HDDPHY::Flag,     0, 255, 0, Label("Flags", "flag byte"));
        v.wide  ("Space",    &ZEBCFG_HDDPHY::Space,    0, Label("Disk space", "space of the disk"));
    }
};

template <>
struct Record<ZEBCFG_HDD> : DeepOps<ZEBCFG_HDD, IZEBConfigHDD, ZEBCFG_HDD_Clear, ZEBCFG_HDD_Copy, ZEBCFG_HDD_Equals> {
    template <class V>
    static void Fields(V& v) {
        v.num ("ID",        &ZEBCFG_HDD::ID,        0, 255,         0, Label("Disk identifier", "disk identifier (0 to 255)"));
        v.num ("Mask",      &ZEBCFG_HDD::Mask,      0, 0xFFFFFFFFu, 0, Label("Mask", "mask word (any 32-bit value)"));
        v.num ("Group",     &ZEBCFG_HDD::Group,     0, 0xFFFFFFFFu, 0, Label("Group", "group word (any 32-bit value)"));
        v.num ("Mode",      &ZEBCFG_HDD::Mode,      0, 10,          0, Label("Disk mode", "mode (0 to 10)"));
        v.text("aliasname", &ZEBCFG_HDD::aliasname, "", Label("Disk name", "alias name of the disk"));
    }
};

template <>
struct Record<ZEBCFG_STORAGE>
    : DeepOps<ZEBCFG_STORAGE, IZEBConfigStorage, ZEBCFG_STORAGE_Clear, ZEBCFG_STORAGE_Copy, ZEBCFG_STORAGE_Equals> {
    template <class V>
    static void Fields(V& v) {
        v.num("flag",       &ZEBCFG_STORAGE::flag,       0, 32768, 7, Label("Flags", "flag word (0 to 32768)"));
        v.num("quotamode",  &ZEBCFG_STORAGE::quotamode,  0, 3,     0, Label("Quota mode", "quota mode (0 to 3)"));
        v.num("AutodelDay", &ZEBCFG_STORAGE::AutodelDay, 0, 255,   1, Label("Delete recordings after", "days after which recordings are deleted automatically").Unit("days"));
        v.num("FaceSlot",   &ZEBCFG_STORAGE::FaceSlot,   0, 255,   0, Label("Face slot", "face slot"));
        v.num("SataNum",    &ZEBCFG_STORAGE::SataNum,    0, 16,    16, Label("SATA disks", "number of SATA disks (0 to 16)"));
        v.num("NasNum",     &ZEBCFG_STORAGE::NasNum,     0, 8,     0, Label("NAS disks", "number of NAS disks (0 to 8)"));
        v.num("EsataNum",   &ZEBCFG_STORAGE::EsataNum,   0, 2,     0, Label("eSATA disks", "number of eSATA disks (0 to 2)"));
        v.num("SlotNum",    &ZEBCFG_STORAGE::SlotNum,    0, 32,    32, Label("Slots", "number of slots (0 to 32)"));
        v.num("GroupNum",   &ZEBCFG_STORAGE::GroupNum,   0, 32,    16, Label("Disk groups", "number of groups (0 to 32)"));
    }
};

// No JSON form: the list drives _Clear only.
template <>
struct Record<ZEBINFO_HDD> {
    // Without a DeepOps base this type has no exchanger, copy or comparison tied to it. The hidden
    // rows therefore need no key, range or default.
    template <class V>
    static void Fields(V& v) {
        v.hidden  (&ZEBINFO_HDD::Status);
        v.hidden  (&ZEBINFO_HDD::Capacity);
        v.hidden  (&ZEBINFO_HDD::FreeSpace);
        v.embedded(&ZEBINFO_HDD::hdd);
    }
};

}  // namespace zeb

#endif  // ZEB_RECORDS_STORAGE_H
