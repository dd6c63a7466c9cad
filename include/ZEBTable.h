// SPDX-License-Identifier: MIT
/*
 * The configuration table: rows of one record type with validation, commit,
 * notification and recall.
 *
 * IZEBCFGTable drives the life of a table; a derived class owns the rows
 * (working, committed and default, `Count` of each) and supplies the per-row
 * operations through the pure virtual members. The base knows no record type.
 *
 * Conventions:
 *  - Rows are numbered 0 .. Count-1; "used rows" are 0 .. CountUsed-1. The
 *    base never hands a slot an index outside 0 .. Count-1: a single `row`
 *    argument outside that range (any value but -1, which means "all")
 *    reaches no slot, and the loops over used rows stop at Count and start at
 *    0 whatever SetCountUsed stored.
 *  - Count is fixed by the constructor: the count given, lowered only where
 *    it would not fit an int (to ZEBCFG_TABLE_MAX_ROWS, so the unsigned
 *    argument can never give a negative Count); the initial used count is
 *    lowered to Count. A derived class sizes its row storage by GetCount()
 *    or larger. A commit needs one byte per row for its change marks; when
 *    they cannot be had it commits nothing (ZEBCFG_TABLE_NOMEMORY).
 *  - Row arrays travel as JSON arrays, element i being row i. A value that is
 *    neither an array nor null given to SetTable/SetTableDefault is ignored
 *    (nothing changes; null reads as an empty array). GetTable and
 *    GetTableDefault replace a non-array by an array first. No JSON input
 *    makes the base throw.
 *  - Commit's result word starts as the caller's `result`; the base adds
 *    ZEBCFG_TABLE_INVALID when validation fails and ZEBCFG_TABLE_NOMEMORY
 *    when it cannot allocate its change marks (it then commits nothing and
 *    sends no notification), and whatever bits StoreCommit gives when a
 *    derived class could not make the commit lasting (ZEBCFG_TABLE_NOTSTORED:
 *    the commit is undone, nobody is notified). Every other bit is the
 *    caller's and the notification's.
 *
 * Threads: one lock, s_mutex, shared by all tables of the process, is held
 * for the whole of every row operation (SetTable .. RecallDefault), so the
 * slots of all tables run one at a time. The lock may be entered again by
 * the thread that holds it, so a slot may call back into any table. Commit
 * releases it around the notification (OnCommit): the notification may call
 * into any table and other threads may change the table meanwhile. The plain
 * accessors take no lock; use them from the slots, or where no row operation
 * on the table can run at the same time.
 */
#ifndef ZEBTABLE_H
#define ZEBTABLE_H

#include "ZEBObject.h"

/* Largest number of rows a table may have: the largest int. */
#define ZEBCFG_TABLE_MAX_ROWS 2147483647

/* Bits the base adds to Commit's result word. */
#define ZEBCFG_TABLE_INVALID 32  /* a row failed validation; nothing was committed */
#define ZEBCFG_TABLE_NOMEMORY 64 /* no memory for the change marks; nothing was committed */
#define ZEBCFG_TABLE_NOTSTORED 128 /* the rows could not be stored; nothing was committed */

#ifdef __cplusplus

class ZEB_API IZEBCFGTable : public CJXObject {
 public:
    /* ID = id, Count = count (at most ZEBCFG_TABLE_MAX_ROWS), CountUsed =
     * CountCommitted = countUsed (at most Count), State = 2, Validity = true. */
    IZEBCFGTable(unsigned int id, unsigned int count, unsigned int countUsed);
    /* Copy the six fields; the rows are the derived class's business. */
    IZEBCFGTable(const IZEBCFGTable& other);
    IZEBCFGTable& operator=(const IZEBCFGTable& other);
    ~IZEBCFGTable() override;

    /* Access to working row `index` and default row `index` of the derived
     * class's storage (null when there is no such row). Not called by the base. */
    virtual void* GetRow(int index) = 0;
    virtual void* GetDefaultRow(int index) = 0;
    /* Exchange working row `index` with `json` in mode GetState(); in mode 2
     * call SetValidity(false) when the row fails its check. */
    virtual void ExchangeRow(Json::Value& json, int index) = 0;
    /* The same for default row `index`. */
    virtual void ExchangeDefaultRow(Json::Value& json, int index) = 0;
    /* commit 1: the working row becomes the committed row; 0: the working
     * row returns to the committed row. */
    virtual void UpdateRow(int index, int commit) = 0;
    /* True when working row `index` equals its committed row. */
    virtual bool IsRowUnchanged(int index) = 0;
    /* Called after a successful commit, without the lock: the table, its ID,
     * the result word (which may be changed) and one byte per row (as many
     * as Count was when the commit began), 1 for each row found changed.
     * The marks live until the notification returns. */
    virtual void OnCommit(IZEBCFGTable* table, int id, int* result, const u8* changed) = 0;

    /* Plain accessors, without the lock. */
    int GetID();
    int GetCount();
    int GetCountUsed();
    void SetCountUsed(int count);
    int GetState();
    void SetState(int state);
    bool GetValidity();
    void SetValidity(bool validity);

    /* Reads the working rows from a JSON array: State 1, CountUsed = the
     * number of elements lowered to Count, then each used row from its
     * element. Elements beyond Count are ignored. */
    void SetTable(Json::Value& rows);
    /* Writes the working rows: State 0, `rows` resized to CountUsed
     * elements, then each used row into its element. */
    void GetTable(Json::Value& rows);
    /* The same for the default rows (CountUsed is set and used as above). */
    void SetTableDefault(Json::Value& rows);
    void GetTableDefault(Json::Value& rows);

    /* Checks one row, or every used row for -1, in mode 2 and returns
     * Validity (false for a row outside the table, which changes nothing). */
    bool Validate(int row);
    /* Returns one row, or all rows for -1, to the committed state, then
     * CountUsed = CountCommitted. */
    void Update(int row);
    /* Commits one row, or the table for -1, when it changed (or the number
     * of used rows changed) and every row to commit passes validation, then
     * notifies through OnCommit. Returns the result word: `result`,
     * unchanged when there was nothing to commit, with ZEBCFG_TABLE_INVALID
     * or ZEBCFG_TABLE_NOMEMORY added when nothing could be committed, or as
     * the notification left it. */
    int Commit(int row, int result);
    /* Resets one working row, or all rows for -1, in mode 3. */
    void Recall(int row);
    /* Resets one default row, or all rows for -1, in mode 3. */
    void RecallDefault(int row);

 protected:
    int ID;             /* identifier, given to the notification */
    int Count;          /* number of rows (capacity) */
    int CountUsed;      /* leading rows in use (working state) */
    int CountCommitted; /* rows in use at the last commit */
    int State;          /* mode of the row operation under way: 0 write, 1 read, 2 check, 3 reset */
    bool Validity;      /* result of the validation under way */

    /* The lock of all tables' row operations. */
    static CJXMutex s_mutex;

    /* Called by Commit under the lock once the committed rows are the new
     * ones (UpdateRow(i, 1) done for each row committed, CountCommitted =
     * CountUsed) and before the notification, with the change marks
     * (`rows` of them). 0 lets the commit stand. Any other value undoes it:
     * the derived class has already put its committed rows back, the base
     * puts CountCommitted back, adds the value to the result word and
     * notifies nobody. The default returns 0. */
    virtual int StoreCommit(const u8* changed, int rows);

 private:
    typedef void (IZEBCFGTable::*RowSlot)(Json::Value& json, int index);
    /* `slot` with element i of `rows` for each row read from or written to it. */
    void ReadRows(Json::Value& rows, RowSlot slot);
    void WriteRows(Json::Value& rows, RowSlot slot);
    /* `slot` with a null JSON value for `row`, or for rows 0..rows-1 when `row` is -1. */
    void EachRow(int row, int rows, RowSlot slot);
};

#endif /* __cplusplus */

#endif /* ZEBTABLE_H */
