// SPDX-License-Identifier: MIT
/*
 * A ready-made table for any record of the catalogue: an IZEBCFGTable that
 * owns its working, committed and default rows of one catalogue entry and
 * does every per-row operation through the entry, so that nobody has to
 * write a table by hand.
 *
 * Conventions:
 *  - The committed rows are made by the entry's Create on construction
 *    (Count of them), start from the built-in reset values (the entry's
 *    mode 3) and are released with the table. IsValid() is false when any
 *    row could not be made; such a table holds no rows, GetRow gives null
 *    and every row operation does nothing.
 *  - A working row is made, as a copy of its committed row, the first time
 *    GetRow asks for it or an exchange that may change it reaches it (any
 *    mode but a write, and the check of a row not in use at the last
 *    commit); until then it is its committed row in every operation.
 *  - Default rows alike share one record (all of them on construction)
 *    until one is to be changed: GetDefaultRow, and an exchange of the
 *    default row in a mode that changes it (read, reset), give that row a
 *    record of its own first, so a caller that writes through GetDefaultRow
 *    changes that row alone. PeekDefaultRow gives the row as it is, shared
 *    or not, to read only. So a large table that is read and left alone
 *    holds about one record a row.
 *  - A row made keeps its record (the pointer GetRow or GetDefaultRow gave
 *    stays valid) until the table is released or SwapRows replaces it.
 *    GetRow, GetDefaultRow and PeekDefaultRow take the table lock; the first
 *    two give null when the row cannot be made for want of memory.
 *  - ExchangeRow/ExchangeDefaultRow run the entry's Exchange in the table's
 *    mode, the default row of the same index serving as `def`. In mode 2 a
 *    row fails its check when the exchange fails, when its written form read
 *    onto its reset values and written again would not give the same JSON
 *    (a value out of its range, set through GetRow), or when the row lost a
 *    value to a memory failure (below).
 *  - Memory: an exchange that reads or resets a working row, or a revert
 *    (UpdateRow(i, 0)), that ran out of memory marks that row as having lost
 *    a value, as the entry's Exchange reports it; the mark stays until the
 *    row is read, reset or reverted again without failure. A marked row
 *    counts as changed and never passes validation, so Commit gives
 *    ZEBCFG_TABLE_INVALID and commits nothing (never 0 for "nothing to
 *    commit"); LostMemory() tells the caller why.
 *  - UpdateRow(i, 1) copies the working row into a new committed row and
 *    keeps the previous committed row until the commit has been stored (see
 *    StoreRows); a row equal to its committed row is left as it is (nothing
 *    copied, nothing kept). UpdateRow(i, 0) copies the committed row into the
 *    working row. IsRowUnchanged is the entry's Equals of working and
 *    committed row.
 *  - The check of mode 2 passes at once for a row that was in use at the
 *    last commit (index below CountCommitted) and equals its committed row:
 *    that row passed it when committed, or was read as a device reads it.
 *    So a commit checks and copies the rows that changed, not the table.
 *  - OnCommit hands the notification to the listener given on construction
 *    or by SetListener (none: nothing is told). It runs without the lock.
 *  - Not copyable: a table owns its rows.
 *
 * Persistence (for a store that keeps the rows somewhere): Commit calls
 * StoreRows under the table lock after the committed rows became the new
 * ones and before the listener is told. When StoreRows returns false the
 * commit is undone in memory (committed rows and CountCommitted as before,
 * the working rows as the caller edited them), the result word carries
 * ZEBCFG_TABLE_NOTSTORED and nobody is notified.
 *
 * Threads: the rules of IZEBCFGTable; every member that touches rows takes
 * the table lock (SetListener too, so a listener is changed between
 * commits, never during a row operation).
 *
 * C++ only.
 */
#ifndef ZEBCATALOGTABLE_H
#define ZEBCATALOGTABLE_H

#include "ZEBCatalog.h"
#include "ZEBTable.h"

#ifdef __cplusplus

class IZEBCatalogTable;

/* Told of each commit of a catalogue table, without the table lock held;
 * the arguments are those of IZEBCFGTable::OnCommit. */
class ZEB_API IZEBCatalogTableListener {
 public:
    virtual ~IZEBCatalogTableListener();
    virtual void OnTableCommit(IZEBCatalogTable* table, int id, int* result, const u8* changed) = 0;
};

class ZEB_API IZEBCatalogTable : public IZEBCFGTable {
 public:
    /* A table of `count` rows of `entry` (at most ZEBCFG_TABLE_MAX_ROWS),
     * `countUsed` of them in use, every row at its reset values. */
    IZEBCatalogTable(const IZEBCatalogEntry& entry, unsigned int id, unsigned int count, unsigned int countUsed,
                     IZEBCatalogTableListener* listener = nullptr);
    ~IZEBCatalogTable() override;
    IZEBCatalogTable(const IZEBCatalogTable&) = delete;
    IZEBCatalogTable& operator=(const IZEBCatalogTable&) = delete;

    /* False when the rows could not be made (then the table holds none). */
    bool IsValid() const;
    const IZEBCatalogEntry& Entry() const;
    void SetListener(IZEBCatalogTableListener* listener);

    /* Committed row `index` (null when there is no such row); plain accessor
     * like GetRow, use it under the table lock or from the slots. */
    void* GetCommittedRow(int index);
    int GetCountCommitted();
    /* True when some working row lost a value to a memory failure and has
     * not been read, reset or reverted again since. */
    bool LostMemory();

    /* Writes the committed rows (CountCommitted of them, lossless form) into
     * `rows` as a JSON array, under the lock. False when memory ran out. */
    bool GetCommitted(Json::Value& rows);

    void* GetRow(int index) override;
    void* GetDefaultRow(int index) override;
    /* Default row `index` to read only (null when there is no such row):
     * never makes a record, so reading every default row of a large table
     * costs nothing. Valid until the row is changed or swapped; an accessor
     * like GetDefaultRow (it takes the lock). */
    const void* PeekDefaultRow(int index);
    void ExchangeRow(Json::Value& json, int index) override;
    void ExchangeDefaultRow(Json::Value& json, int index) override;
    void UpdateRow(int index, int commit) override;
    bool IsRowUnchanged(int index) override;
    void OnCommit(IZEBCFGTable* table, int id, int* result, const u8* changed) override;

 protected:
    /* Makes a commit lasting: called by Commit under the table lock once
     * the committed rows (and CountCommitted) are the new ones, with the
     * change marks of OnCommit (`rows` of them; no row is marked when the
     * number of used rows changed). Returning false undoes the commit. The
     * default keeps nothing and returns true. */
    virtual bool StoreRows(const u8* changed, int rows);

    /* For a store that makes several commits lasting at once: while held,
     * the previous committed rows of each commit are kept after StoreRows
     * returned true (the oldest kept copy of a row wins), until
     * RestoreKept puts them (and CountCommitted) back or DropKept releases
     * them. Call under the table lock. */
    void HoldKept(bool hold);
    void RestoreKept();
    void DropKept();

    /* Exchanges rows 0 .. count-1 (count at most Count) of the committed,
     * working and default sets with the records in `committed`, `work` and
     * `defaults` (records of the entry; a null array leaves that set as it
     * is), and CountUsed, CountCommitted with *countUsed, *countCommitted
     * (when not null). Allocates nothing, so it cannot fail; swapping again
     * with the same arrays puts everything back. The swapped working rows
     * lose their memory-failure marks. A null working row, either way, is
     * one not made yet (its committed row); a shared default row goes out
     * as null and a null default row coming in is the shared one again.
     * Call under the table lock. */
    void SwapRows(void** committed, void** work, void** defaults, int count, int* countUsed, int* countCommitted);

    /* Makes default row `index` the record default row `from` is (for rows
     * read alike), shared until either is to be changed. False, changing
     * nothing, when memory ran out or a row is out of range. Call under the
     * table lock. */
    bool ShareDefaultRow(int index, int from);

    /* Tells the listener, as OnCommit does. Call without the table lock. */
    void Notify(int id, int* result, const u8* changed);

    /* The lock of all tables, for a store that must keep its own work in
     * step with the tables' row operations. */
    static CJXMutex& TableLock();

    /* The lossless form (WriteLossless against `def`) that the commit's check
     * of row `index` wrote, when `rec` holds what it was written from and
     * `def` is the default it was written against: moved into `json`, once,
     * so that a store writes it rather than making it again. Call under the
     * table lock. */
    bool TakeCheckedLossless(int index, const void* rec, const void* def, Json::Value& json);

 private:
    int StoreCommit(const u8* changed, int rows) override;
    bool ReadsBack(std::size_t index);
    void* MakeWorkRow(std::size_t index);
    bool OwnDefault(std::size_t index) const;
    void* MakeOwnDefault(std::size_t index);
    struct Rows;
    Rows* m_rows;
    const IZEBCatalogEntry* m_entry;
    IZEBCatalogTableListener* m_listener;
};

#endif /* __cplusplus */

#endif /* ZEBCATALOGTABLE_H */
