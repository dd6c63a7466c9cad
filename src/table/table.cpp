// SPDX-License-Identifier: MIT
// The configuration table base: row arrays in and out of JSON, validation,
// commit with notification, revert and recall, all under one process lock.
#include <memory>
#include <new>

#include "ZEBTable.h"

CJXMutex IZEBCFGTable::s_mutex;

namespace {

const int kAllRows = -1;

int Bounded(unsigned int value, int limit) {
    return value > static_cast<unsigned int>(limit) ? limit : static_cast<int>(value);
}

// The used rows as the loops see them: SetCountUsed stores any value, but no
// slot is asked for a row outside the table.
int UsedRows(int used, int count) {
    if (used < 0) return 0;
    return used > count ? count : used;
}

bool InTable(int row, int count) { return row >= 0 && row < count; }

// Element i of an array (or null), for i = 0, 1, 2, ... in turn: what
// rows[i] gives, a missing element created as null, but found by stepping
// through the array rather than by a lookup from its root for every row,
// which made reading and writing n rows cost n log n.
class RowWalk {
 public:
    explicit RowWalk(Json::Value& rows) : m_rows(rows), m_next(rows.begin()), m_end(rows.end()) {}

    Json::Value& At(int i) {
        const Json::ArrayIndex index = static_cast<Json::ArrayIndex>(i);
        if (m_next != m_end && m_next.index() == index) return *m_next++;
        return m_rows[index];  // a gap: created, as rows[i] creates it
    }

 private:
    Json::Value& m_rows;
    Json::Value::iterator m_next;
    Json::Value::iterator m_end;
};

// Leaves a mutex for its lifetime and enters it again, without limit, at the end.
class Unlocked {
 public:
    explicit Unlocked(CJXMutex& mutex) : m_mutex(mutex) { m_mutex.Leave(); }
    ~Unlocked() { m_mutex.Enter(JX_INFINITE); }
    Unlocked(const Unlocked&) = delete;
    Unlocked& operator=(const Unlocked&) = delete;

 private:
    CJXMutex& m_mutex;
};

}  // namespace

IZEBCFGTable::IZEBCFGTable(unsigned int id, unsigned int count, unsigned int countUsed)
    : ID(static_cast<int>(id)),
      Count(Bounded(count, ZEBCFG_TABLE_MAX_ROWS)),
      CountUsed(Bounded(countUsed, Count)),
      CountCommitted(CountUsed),
      State(2),
      Validity(true) {}

IZEBCFGTable::IZEBCFGTable(const IZEBCFGTable& other)
    : CJXObject(other),
      ID(other.ID),
      Count(other.Count),
      CountUsed(other.CountUsed),
      CountCommitted(other.CountCommitted),
      State(other.State),
      Validity(other.Validity) {}

IZEBCFGTable& IZEBCFGTable::operator=(const IZEBCFGTable& other) {
    ID = other.ID;
    Count = other.Count;
    CountUsed = other.CountUsed;
    CountCommitted = other.CountCommitted;
    State = other.State;
    Validity = other.Validity;
    return *this;
}

IZEBCFGTable::~IZEBCFGTable() = default;

int IZEBCFGTable::GetID() { return ID; }
int IZEBCFGTable::GetCount() { return Count; }
int IZEBCFGTable::GetCountUsed() { return CountUsed; }
void IZEBCFGTable::SetCountUsed(int count) { CountUsed = count; }
int IZEBCFGTable::GetState() { return State; }
void IZEBCFGTable::SetState(int state) { State = state; }
bool IZEBCFGTable::GetValidity() { return Validity; }
void IZEBCFGTable::SetValidity(bool validity) { Validity = validity; }

void IZEBCFGTable::ReadRows(Json::Value& rows, RowSlot slot) {
    if (!rows.isArray() && !rows.isNull()) return;  // no rows to read: nothing is lost
    State = 1;
    const int used = Bounded(rows.size(), Count);
    CountUsed = used;
    RowWalk walk(rows);
    for (int i = 0; i < used; ++i) (this->*slot)(walk.At(i), i);
}

void IZEBCFGTable::WriteRows(Json::Value& rows, RowSlot slot) {
    State = 0;
    const int used = UsedRows(CountUsed, Count);
    if (!rows.isArray()) rows = Json::Value(Json::arrayValue);
    // JsonCpp's resize throws when an array it shortens has no element just
    // below the new size (an array set element by element can have gaps);
    // that element is written below anyway, so it is made first.
    if (used > 0 && rows.size() > static_cast<Json::ArrayIndex>(used)) rows[static_cast<Json::ArrayIndex>(used - 1)];
    rows.resize(static_cast<Json::ArrayIndex>(used));
    RowWalk walk(rows);
    for (int i = 0; i < used; ++i) (this->*slot)(walk.At(i), i);
}

void IZEBCFGTable::EachRow(int row, int rows, RowSlot slot) {
    if (row != kAllRows) {
        Json::Value scratch;
        (this->*slot)(scratch, row);
        return;
    }
    for (int i = 0; i < rows; ++i) {
        Json::Value scratch;
        (this->*slot)(scratch, i);
    }
}

void IZEBCFGTable::SetTable(Json::Value& rows) {
    CJXGuard guard(s_mutex);
    ReadRows(rows, &IZEBCFGTable::ExchangeRow);
}

void IZEBCFGTable::GetTable(Json::Value& rows) {
    CJXGuard guard(s_mutex);
    WriteRows(rows, &IZEBCFGTable::ExchangeRow);
}

void IZEBCFGTable::SetTableDefault(Json::Value& rows) {
    CJXGuard guard(s_mutex);
    ReadRows(rows, &IZEBCFGTable::ExchangeDefaultRow);
}

void IZEBCFGTable::GetTableDefault(Json::Value& rows) {
    CJXGuard guard(s_mutex);
    WriteRows(rows, &IZEBCFGTable::ExchangeDefaultRow);
}

bool IZEBCFGTable::Validate(int row) {
    CJXGuard guard(s_mutex);
    if (row != kAllRows && !InTable(row, Count)) return false;
    Validity = true;
    State = 2;
    EachRow(row, UsedRows(CountUsed, Count), &IZEBCFGTable::ExchangeRow);
    return Validity;
}

void IZEBCFGTable::Update(int row) {
    CJXGuard guard(s_mutex);
    if (row == kAllRows) {
        const int count = Count;
        for (int i = 0; i < count; ++i) UpdateRow(i, 0);
    } else if (InTable(row, Count)) {
        UpdateRow(row, 0);
    } else {
        return;
    }
    CountUsed = CountCommitted;
}

int IZEBCFGTable::Commit(int row, int result) {
    CJXGuard guard(s_mutex);
    // Count as it is now sizes the marks and bounds every loop below, whatever
    // the slots or other threads (during the notification) do to the table.
    const int count = Count;
    if (row != kAllRows && !InTable(row, count)) return result;

    std::unique_ptr<u8[]> marks(new (std::nothrow) u8[count > 0 ? count : 1]());
    if (!marks) return result | ZEBCFG_TABLE_NOMEMORY;

    if (CountUsed != CountCommitted) {
        // The number of rows in use changed: everything is committed, no row is marked.
        Validity = true;
        State = 2;
    } else if (row == kAllRows) {
        bool changed = false;
        for (int i = 0; i < count; ++i) {
            if (!IsRowUnchanged(i)) {
                marks[i] = 1;
                changed = true;
            }
        }
        if (!changed) return result;
        Validity = true;
        State = 2;
    } else {
        if (IsRowUnchanged(row)) return result;
        Validity = true;
        State = 2;
        marks[row] = 1;
    }

    EachRow(row, UsedRows(CountUsed, count), &IZEBCFGTable::ExchangeRow);
    if (!Validity) return result | ZEBCFG_TABLE_INVALID;

    if (row == kAllRows) {
        for (int i = 0; i < count; ++i) UpdateRow(i, 1);
    } else {
        UpdateRow(row, 1);
    }
    const int countBefore = CountCommitted;
    CountCommitted = CountUsed;
    const int unstored = StoreCommit(marks.get(), count);
    if (unstored != 0) {
        CountCommitted = countBefore;
        return result | unstored;
    }

    const int id = ID;
    {
        Unlocked open(s_mutex);
        OnCommit(this, id, &result, marks.get());
    }
    return result;
}

int IZEBCFGTable::StoreCommit(const u8*, int) { return 0; }

void IZEBCFGTable::Recall(int row) {
    CJXGuard guard(s_mutex);
    if (row != kAllRows && !InTable(row, Count)) return;
    State = 3;
    EachRow(row, Count, &IZEBCFGTable::ExchangeRow);
}

void IZEBCFGTable::RecallDefault(int row) {
    CJXGuard guard(s_mutex);
    if (row != kAllRows && !InTable(row, Count)) return;
    State = 3;
    EachRow(row, Count, &IZEBCFGTable::ExchangeDefaultRow);
}
