// SPDX-License-Identifier: MIT
/*
 * Disk groups, physical disks, disks and storage.
 *
 * ZEBCFG_HDDGROUP is a disk group with a bit mask (128 bits after
 * ZEBCFG_HDDGROUP_Alloc), ZEBCFG_HDDPHY a physical disk in a slot (with a
 * ZEBCFG_URI for a disk reached over the network, ZEBUri.h), ZEBCFG_HDD a
 * logical disk, ZEBCFG_STORAGE the storage settings of the whole device, and
 * ZEBINFO_HDD the information record of one disk (C functions only, no JSON
 * form). The library gives the bits of the masks and flag words and the mode
 * and type numbers no meaning beyond their ranges.
 *
 * Life-cycle functions: false for a null argument; _Free of a pointer to
 * null is true; _Equals of the same pointer (two nulls included) is true.
 * No _Copy here has a same-pointer shortcut: two nulls give false, and a
 * record copied onto itself stays as it is.
 *
 * JSON:
 *   ZEBCFG_HDDGROUP {"IDGroup": 0..255, "Quota": 0..2, "HDDMask": u32,
 *                    "num": words, "mask": [word, ...]}
 *                   the bit mask's members stand in the group's own object
 *                   (4 words when "num" is missing and there is no default)
 *   ZEBCFG_HDDPHY   {"uri": URI, "SlotID", "SlotType", "Mode", "Flag": 0..255,
 *                    "Space": [low 32 bits, high 32 bits]}
 *                   "uri" is there also when the URI is not usable
 *   ZEBCFG_HDD      {"ID": 0..255, "Mask": u32, "Group": u32, "Mode": 0..10,
 *                    "aliasname": text}
 *   ZEBCFG_STORAGE  {"flag": 0..32768 (default 7), "quotamode": 0..3,
 *                    "AutodelDay": 0..255 (default 1), "FaceSlot": 0..255,
 *                    "SataNum": 0..16 (default 16), "NasNum": 0..8,
 *                    "EsataNum": 0..2, "SlotNum": 0..32 (default 32),
 *                    "GroupNum": 0..32 (default 16)}
 * Built-in defaults not named are 0 (or no text).
 */
#ifndef ZEBSTORAGE_H
#define ZEBSTORAGE_H

#include "JXBase.h"
#include "ZEBExport.h"
#include "ZEBUri.h"

typedef struct ZEBCFG_HDDGROUP {
    u8 IDGroup;     /* group identifier */
    u8 Quota;       /* quota value of the group (0..2) */
    u32 HDDMask;    /* disk mask */
    JXMASK BitMask; /* bit mask of the group (128 bits after _Alloc) */
} ZEBCFG_HDDGROUP;

typedef struct ZEBCFG_HDDPHY {
    u8 SlotID;      /* slot identifier */
    u8 SlotType;    /* slot type */
    u8 Mode;        /* mode of the disk */
    u8 Flag;        /* flag byte */
    u64 Space;      /* space of the disk */
    ZEBCFG_URI uri; /* URI of a disk reached over the network */
} ZEBCFG_HDDPHY;

typedef struct ZEBCFG_HDD {
    u32 ID;          /* disk identifier (0..255) */
    u32 Mask;        /* mask word */
    u32 Group;       /* group word */
    u32 Mode;        /* mode (0..10) */
    char* aliasname; /* alias name of the disk */
} ZEBCFG_HDD;

typedef struct ZEBCFG_STORAGE {
    u16 flag;       /* flag word (0..32768, default 7) */
    u8 quotamode;   /* quota mode (0..3) */
    u8 AutodelDay;  /* days after which recordings are deleted (default 1) */
    u8 FaceSlot;    /* face slot */
    u32 SataNum;    /* number of SATA disks (0..16, default 16) */
    u32 NasNum;     /* number of NAS disks (0..8) */
    u32 EsataNum;   /* number of eSATA disks (0..2) */
    u32 SlotNum;    /* number of slots (0..32, default 32) */
    u32 GroupNum;   /* number of groups (0..32, default 16) */
} ZEBCFG_STORAGE;

/* Information of one disk, as the device reports it. The library gives the
 * three numbers no meaning: it only zeroes them (_Clear, _Alloc). */
typedef struct ZEBINFO_HDD {
    u32 Status;    /* state word of the disk */
    u64 Capacity;  /* whole space of the disk */
    u64 FreeSpace; /* space left on the disk */
    ZEBCFG_HDD hdd; /* the disk; its aliasname is the record's only heap text */
} ZEBINFO_HDD;

ZEB_BEGIN_DECL

/* _Alloc gives the group's BitMask 128 bits (4 words); when memory runs out
 * for either, false with *out null. */
ZEB_API bool ZEBCFG_HDDGROUP_Alloc(ZEBCFG_HDDGROUP** out);
ZEB_API bool ZEBCFG_HDDGROUP_Free(ZEBCFG_HDDGROUP** rec);
ZEB_API bool ZEBCFG_HDDGROUP_Clear(ZEBCFG_HDDGROUP* rec);
ZEB_API bool ZEBCFG_HDDGROUP_Copy(ZEBCFG_HDDGROUP* dst, const ZEBCFG_HDDGROUP* src);
ZEB_API bool ZEBCFG_HDDGROUP_Equals(const ZEBCFG_HDDGROUP* a, const ZEBCFG_HDDGROUP* b);

ZEB_API bool ZEBCFG_HDDPHY_Alloc(ZEBCFG_HDDPHY** out);
ZEB_API bool ZEBCFG_HDDPHY_Free(ZEBCFG_HDDPHY** rec);
ZEB_API bool ZEBCFG_HDDPHY_Clear(ZEBCFG_HDDPHY* rec);
ZEB_API bool ZEBCFG_HDDPHY_Copy(ZEBCFG_HDDPHY* dst, const ZEBCFG_HDDPHY* src);
ZEB_API bool ZEBCFG_HDDPHY_Equals(const ZEBCFG_HDDPHY* a, const ZEBCFG_HDDPHY* b);

ZEB_API bool ZEBCFG_HDD_Alloc(ZEBCFG_HDD** out);
ZEB_API bool ZEBCFG_HDD_Free(ZEBCFG_HDD** rec);
ZEB_API bool ZEBCFG_HDD_Clear(ZEBCFG_HDD* rec);
ZEB_API bool ZEBCFG_HDD_Copy(ZEBCFG_HDD* dst, const ZEBCFG_HDD* src);
ZEB_API bool ZEBCFG_HDD_Equals(const ZEBCFG_HDD* a, const ZEBCFG_HDD* b);

ZEB_API bool ZEBCFG_STORAGE_Alloc(ZEBCFG_STORAGE** out);
ZEB_API bool ZEBCFG_STORAGE_Free(ZEBCFG_STORAGE** rec);
ZEB_API bool ZEBCFG_STORAGE_Clear(ZEBCFG_STORAGE* rec);
ZEB_API bool ZEBCFG_STORAGE_Copy(ZEBCFG_STORAGE* dst, const ZEBCFG_STORAGE* src);
ZEB_API bool ZEBCFG_STORAGE_Equals(const ZEBCFG_STORAGE* a, const ZEBCFG_STORAGE* b);

/* ZEBINFO_HDD has no _Copy and no _Equals. */
ZEB_API bool ZEBINFO_HDD_Alloc(ZEBINFO_HDD** out);
ZEB_API bool ZEBINFO_HDD_Free(ZEBINFO_HDD** rec);
ZEB_API bool ZEBINFO_HDD_Clear(ZEBINFO_HDD* rec);

ZEB_END_DECL

#ifdef __cplusplus

#include "ZEBObject.h"

ZEB_HOLDER(ZEBCFG_HDDGROUP)
ZEB_HOLDER(ZEBCFG_HDDPHY)
ZEB_HOLDER(ZEBCFG_HDD)
ZEB_HOLDER(ZEBCFG_STORAGE)

/* Exchanger of ZEBCFG_HDDGROUP; its constructor gives BitMask no size. */
class ZEB_API IZEBConfigHDDGroup : public IZEBCFGObjectT<ZEBCFG_HDDGROUP> {
    ZEB_EXCHANGER(IZEBConfigHDDGroup, ZEBCFG_HDDGROUP)
};

/* Exchanger of ZEBCFG_HDDPHY. */
class ZEB_API IZEBConfigHDDPhy : public IZEBCFGObjectT<ZEBCFG_HDDPHY> {
    ZEB_EXCHANGER(IZEBConfigHDDPhy, ZEBCFG_HDDPHY)
};

/*
 * Exchanger of ZEBCFG_HDD. Behind Copy it has two further virtual members,
 * in this order: the assignment from another IZEBConfigHDD, which copies the
 * other's disk into the held one (aliasname as a heap copy) and returns
 * nothing, and the comparison with another IZEBConfigHDD (true for the same
 * object, else whether the two disks are equal).
 */
class ZEB_API IZEBConfigHDD : public IZEBCFGObjectT<ZEBCFG_HDD> {
 public:
    IZEBConfigHDD();
    IZEBConfigHDD(const IZEBConfigHDD& other);
    ~IZEBConfigHDD() override;
    void Exchange(Json::Value& json, int mode, const ZEBCFG_HDD* def) override;
    static void Exchange(Json::Value& json, ZEBCFG_HDD* rec, int mode, const ZEBCFG_HDD* def);
    void Release() override;
    bool Equals(const ZEBCFG_HDD& a, const ZEBCFG_HDD& b) override;
    void Copy(ZEBCFG_HDD& dst, const ZEBCFG_HDD& src) override;
    virtual void operator=(const IZEBConfigHDD& other);
    virtual bool operator==(const IZEBConfigHDD& other);
    using IZEBCFGObjectT<ZEBCFG_HDD>::operator=;
    using IZEBCFGObjectT<ZEBCFG_HDD>::operator==;
};

/* Exchanger of ZEBCFG_STORAGE. */
class ZEB_API IZEBConfigStorage : public IZEBCFGObjectT<ZEBCFG_STORAGE> {
    ZEB_EXCHANGER(IZEBConfigStorage, ZEBCFG_STORAGE)
};

#endif /* __cplusplus */

#endif /* ZEBSTORAGE_H */
