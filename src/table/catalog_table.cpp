// SPDX-License-Identifier: MIT
// The ready-made table of a catalogue entry: rows made, copied, compared and
// exchanged through the entry, commits told to a listener, and the previous
// committed rows kept until a commit has been stored.
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "ZEBCatalogTable.h"

// Keeps three records for each row (working, committed and default), which are created, copied,
// compared, serialised and destroyed through the catalogue entry. ExchangeRow fills or checks the
// working row, and UpdateRow copies it over the committed one or back again. A commit sets the
// replaced committed row aside, and StoreCommit then either drops those rows or puts them back, so
// StoreCommit has to follow the UpdateRow calls of a commit. Notify passes commits on to the
// listener. The rows share one index across all sets, and the mutex covers the listener pointer
// and the locking readers.
IZEBCatalogTableListener::~IZEBCatalogTableListener() = default;

struct IZEBCatalogTable::Rows {
    // A working row is made when someone first asks for it or changes it;
    // until then (null) it is its committed row, so a large table read and
    // left alone costs two records a row, not three.
    std::vector<void*> work;
    std::vector<void*> committed;
    // Default rows alike are one record, kept in `shared` (released with
    // the table), until one is asked for to be changed: then that row is
    // given a record of its own. Row i's default is shared while it is
    // shared[shareOf[i]]; shared[0] holds the built-in reset values.
    std::vector<void*> defaults;
    std::vector<void*> shared;
    std::vector<uint32_t> shareOf;
    // The committed row each commit replaced, until the commit is stored;
    // sized with the first commit that replaces one.
    std::vector<void*> kept;
    std::vector<size_t> keptRows;  // the rows kept holds, so that a commit of one row costs one
    std::vector<unsigned char> lost;  // 1: the working row lost a value to a memory failure
    bool valid = false;
    bool hold = false;       // keep the replaced rows after StoreRows too
    bool keptCount = false;  // keptCountCommitted holds the count before the kept commits
    int keptCountCommitted = 0;
    bool copyFailed = false;  // an UpdateRow(i, 1) of the commit under way could not copy
    // The lossless form the last check of a row wrote (TakeCheckedLossless):
    // of row checkedIndex (-1: none), as checkedRecord holds it, against
    // checkedDefault.
    int checkedIndex = -1;
    const void* checkedDefault = nullptr;
    void* checkedRecord = nullptr;
    Json::Value checkedJson;
};

namespace {

void DestroyAll(const IZEBCatalogEntry& entry, std::vector<void*>& rows) {
    for (void*& rec : rows) {
        entry.Destroy(rec);
        rec = nullptr;
    }
}

// The negative test matters because callers cast the index to size_t afterwards, where -1 would
// become a huge position.
bool InRange(int index, int count) { return index >= 0 && index < count; }

// A new record of `entry` holding a copy of `src`; null when memory ran out.
void* CopyOf(const IZEBCatalogEntry& entry, const void* src) {
    void* rec = entry.Create();
    if (rec == nullptr) return nullptr;
    if (!entry.Copy(rec, src)) {
        entry.Destroy(rec);
        return nullptr;
    }
    return rec;
}

}  // namespace

IZEBCatalogTable::IZEBCatalogTable(const IZEBCatalogEntry& entry, unsigned int id, unsigned int count,
                                   unsigned int countUsed, IZEBCatalogTableListener* listener)
    : IZEBCFGTable(id, count, countUsed), m_rows(new (std::nothrow) Rows), m_entry(&entry), m_listener(listener) {
    if (m_rows == nullptr) return;
    try {
        const size_t n = static_cast<size_t>(GetCount());
        m_rows->work.assign(n, nullptr);
        m_rows->committed.assign(n, nullptr);
        m_rows->lost.assign(n, 0);
        m_rows->shareOf.assign(n, 0);
        m_rows->shared.reserve(1);
    } catch (...) {
        return;
    }
    // Every row starts at the same reset values: one record is reset, the
    // default rows share it and the committed rows are copies of it, which
    // costs far less on a large table.
    void* reset = entry.Create();
    Json::Value scratch;
    if (reset == nullptr || !entry.Exchange(scratch, reset, 3, nullptr)) {
        entry.Destroy(reset);
        return;
    }
    m_rows->shared.push_back(reset);  // reserved: cannot throw
    try {
        m_rows->defaults.assign(m_rows->work.size(), reset);
    } catch (...) {
        return;
    }
    for (void*& rec : m_rows->committed)
        if ((rec = CopyOf(entry, reset)) == nullptr) return;
    m_rows->valid = true;
}

IZEBCatalogTable::~IZEBCatalogTable() {
    if (m_rows == nullptr) return;
    DestroyAll(*m_entry, m_rows->work);
    DestroyAll(*m_entry, m_rows->committed);
    for (size_t i = 0; i < m_rows->defaults.size(); ++i)
        if (OwnDefault(i)) m_entry->Destroy(m_rows->defaults[i]);
    DestroyAll(*m_entry, m_rows->shared);
    DestroyAll(*m_entry, m_rows->kept);
    m_entry->Destroy(m_rows->checkedRecord);
    delete m_rows;
}

bool IZEBCatalogTable::IsValid() const { return m_rows != nullptr && m_rows->valid; }
const IZEBCatalogEntry& IZEBCatalogTable::Entry() const { return *m_entry; }

void IZEBCatalogTable::SetListener(IZEBCatalogTableListener* listener) {
    CJXGuard guard(s_mutex);
    m_listener = listener;
}

void* IZEBCatalogTable::GetRow(int index) {
    if (!IsValid() || !InRange(index, GetCount())) return nullptr;
    // The caller may write into the row: it becomes a record of its own.
    // Under the lock, so that two callers asking at once get the same one.
    CJXGuard guard(s_mutex);
    return MakeWorkRow(static_cast<size_t>(index));
}

// The working row `i`, made from its committed row if it was not yet; null
// when memory ran out. Under the table lock.
void* IZEBCatalogTable::MakeWorkRow(size_t i) {
    if (m_rows->work[i] == nullptr) m_rows->work[i] = CopyOf(*m_entry, m_rows->committed[i]);
    return m_rows->work[i];
}

void* IZEBCatalogTable::GetDefaultRow(int index) {
    if (!IsValid() || !InRange(index, GetCount())) return nullptr;
    CJXGuard guard(s_mutex);  // as GetRow
    return MakeOwnDefault(static_cast<size_t>(index));
}

const void* IZEBCatalogTable::PeekDefaultRow(int index) {
    if (!IsValid() || !InRange(index, GetCount())) return nullptr;
    CJXGuard guard(s_mutex);  // GetDefaultRow may be changing it
    return m_rows->defaults[static_cast<size_t>(index)];
}

// Whether default row `i` is a record of its own rather than one shared.
bool IZEBCatalogTable::OwnDefault(size_t i) const {
    void* rec = m_rows->defaults[i];
    return rec != nullptr && !(m_rows->shareOf[i] < m_rows->shared.size() && rec == m_rows->shared[m_rows->shareOf[i]]);
}

// Default row `i` as a record of its own, a copy of the shared one if it was
// shared; null when memory ran out. Under the table lock.
void* IZEBCatalogTable::MakeOwnDefault(size_t i) {
    if (!OwnDefault(i)) {
        void* own = CopyOf(*m_entry, m_rows->defaults[i]);
        if (own == nullptr) return nullptr;
        m_rows->defaults[i] = own;
    }
    return m_rows->defaults[i];
}

bool IZEBCatalogTable::ShareDefaultRow(int index, int from) {
    if (!IsValid() || !InRange(index, Count) || !InRange(from, Count)) return false;
    const size_t i = static_cast<size_t>(index), f = static_cast<size_t>(from);
    if (i == f) return true;
    if (OwnDefault(f)) {
        try {
            m_rows->shared.push_back(m_rows->defaults[f]);
        } catch (...) {
            return false;
        }
        m_rows->shareOf[f] = static_cast<uint32_t>(m_rows->shared.size() - 1);
    }
    if (OwnDefault(i)) m_entry->Destroy(m_rows->defaults[i]);
    m_rows->defaults[i] = m_rows->defaults[f];
    m_rows->shareOf[i] = m_rows->shareOf[f];
    return true;
}

void* IZEBCatalogTable::GetCommittedRow(int index) {
    return IsValid() && InRange(index, GetCount()) ? m_rows->committed[static_cast<size_t>(index)] : nullptr;
}

int IZEBCatalogTable::GetCountCommitted() { return CountCommitted; }

// A row's flag stays set until a later successful exchange in mode 1 or 3, a successful rollback
// or a swap of the working row clears it.
bool IZEBCatalogTable::LostMemory() {
    CJXGuard guard(s_mutex);
    if (!IsValid()) return false;
    for (unsigned char lost : m_rows->lost)
        if (lost) return true;
    return false;
}

bool IZEBCatalogTable::GetCommitted(Json::Value& rows) {
    CJXGuard guard(s_mutex);
    if (!IsValid()) return false;
    try {
        Json::Value out(Json::arrayValue);
        const int used = CountCommitted < 0 ? 0 : (CountCommitted > Count ? Count : CountCommitted);
        for (int i = 0; i < used; ++i) {
            Json::Value row;
            if (!m_entry->WriteLossless(row, m_rows->committed[static_cast<size_t>(i)],
                                        m_rows->defaults[static_cast<size_t>(i)]))
                return false;
            out.append(std::move(row));
        }
        rows.swap(out);
        return true;
    } catch (...) {
        return false;
    }
}

void IZEBCatalogTable::ExchangeRow(Json::Value& json, int index) {
    if (!IsValid() || !InRange(index, Count)) return;
    const size_t i = static_cast<size_t>(index);
    const int mode = GetState();
    void* work = m_rows->work[i];
    // A row in use at the last commit and unchanged since passed this check
    // then: a commit of one row of a large table checks that row alone.
    if (mode == 2 && !m_rows->lost[i] && index < CountCommitted &&
        (work == nullptr || m_entry->Equals(work, m_rows->committed[i])))
        return;
    // Writing a row not made yet writes its committed row; any other mode
    // needs the row's own record.
    if (work == nullptr) work = mode == 0 ? m_rows->committed[i] : MakeWorkRow(i);
    const bool ok = work != nullptr && m_entry->Exchange(json, work, mode, m_rows->defaults[i]);
    if (mode == 1 || mode == 3) {
        m_rows->lost[i] = ok ? 0 : 1;
    } else if (mode == 2 && (!ok || m_rows->lost[i] || !ReadsBack(i))) {
        SetValidity(false);
    }
}

// The entry's check only prints what is out of range; a row is sound when
// its written form, read onto its reset values and written again, is the
// same text: what a device that stores the row and reads it again would
// serve. (A form the record leaves out, such as an unusable URI, is not
// stored by anyone and fails nothing.)
bool IZEBCatalogTable::ReadsBack(size_t i) {
    try {
        void* row = m_rows->work[i];
        const void* def = m_rows->defaults[i];
        Rows& r = *m_rows;
        r.checkedIndex = -1;
        Json::Value json;
        if (!m_entry->WriteLossless(json, row, def)) return false;
        Json::Value read = json;  // reading consumes the JSON it reads
        IZEBCatalogRecord again(*m_entry);
        Json::Value scratch;
        if (again.Get() == nullptr || !m_entry->Exchange(scratch, again.Get(), 3, def) ||
            !m_entry->Exchange(read, again.Get(), 1, def))
            return false;
        // Read back into the same record: written again it is the same text.
        if (m_entry->Equals(again.Get(), row)) {
            // Kept for the store, which writes this same form of the row.
            if (r.checkedRecord == nullptr) r.checkedRecord = m_entry->Create();
            if (r.checkedRecord != nullptr && m_entry->Copy(r.checkedRecord, row)) {
                r.checkedJson.swap(json);
                r.checkedIndex = static_cast<int>(i);
                r.checkedDefault = def;
            }
            return true;
        }
        Json::Value first, written;
        return m_entry->WriteLossless(first, row, def) && m_entry->WriteLossless(written, again.Get(), def) &&
               written == first;
    } catch (...) {
        return false;
    }
}

bool IZEBCatalogTable::TakeCheckedLossless(int index, const void* rec, const void* def, Json::Value& json) {
    if (!IsValid() || m_rows->checkedIndex < 0 || m_rows->checkedIndex != index) return false;
    Rows& r = *m_rows;
    r.checkedIndex = -1;
    if (def != r.checkedDefault || !m_entry->Equals(rec, r.checkedRecord)) return false;
    json.swap(r.checkedJson);
    r.checkedJson = Json::Value();
    return true;
}

void IZEBCatalogTable::ExchangeDefaultRow(Json::Value& json, int index) {
    if (!IsValid() || !InRange(index, Count)) return;
    const size_t i = static_cast<size_t>(index);
    // Writing or checking a shared default row leaves it as it is.
    const int mode = GetState();
    void* def = mode == 0 || mode == 2 ? m_rows->defaults[i] : MakeOwnDefault(i);
    if (def != nullptr) m_entry->Exchange(json, def, mode, nullptr);
}

void IZEBCatalogTable::UpdateRow(int index, int commit) {
    if (!IsValid() || !InRange(index, Count)) return;
    const size_t i = static_cast<size_t>(index);
    if (!commit) {
        // A row not made yet is its committed row already.
        m_rows->lost[i] = m_rows->work[i] == nullptr || m_entry->Copy(m_rows->work[i], m_rows->committed[i]) ? 0 : 1;
        return;
    }
    if (!m_rows->keptCount) {
        m_rows->keptCount = true;
        m_rows->keptCountCommitted = CountCommitted;
    }
    // An unchanged row is its committed row already: nothing to copy or keep.
    if (!m_rows->lost[i] && (m_rows->work[i] == nullptr || m_entry->Equals(m_rows->work[i], m_rows->committed[i])))
        return;
    void* fresh = nullptr;
    try {
        if (m_rows->kept.empty()) m_rows->kept.assign(m_rows->committed.size(), nullptr);
        if (m_rows->kept[i] == nullptr) m_rows->keptRows.push_back(i);
        if (m_rows->work[i] != nullptr) fresh = CopyOf(*m_entry, m_rows->work[i]);
    } catch (...) {
    }
    if (fresh == nullptr) {
        m_rows->copyFailed = true;
        return;
    }
    if (m_rows->kept[i] == nullptr) {
        m_rows->kept[i] = m_rows->committed[i];
    } else {
        m_entry->Destroy(m_rows->committed[i]);  // an earlier commit's row is already kept
    }
    m_rows->committed[i] = fresh;
}

bool IZEBCatalogTable::IsRowUnchanged(int index) {
    if (!IsValid() || !InRange(index, Count)) return true;
    const size_t i = static_cast<size_t>(index);
    // A row that lost a value counts as changed, so that its commit fails
    // validation rather than passing for "nothing to do".
    if (m_rows->lost[i]) return false;
    return m_rows->work[i] == nullptr || m_entry->Equals(m_rows->work[i], m_rows->committed[i]);
}

void IZEBCatalogTable::OnCommit(IZEBCFGTable*, int id, int* result, const u8* changed) { Notify(id, result, changed); }

void IZEBCatalogTable::Notify(int id, int* result, const u8* changed) {
    // The pointer is read under the lock but called after its release, so this method does not
    // hold the mutex while the listener runs.
    IZEBCatalogTableListener* listener;
    {
        CJXGuard guard(s_mutex);
        listener = m_listener;
    }
    if (listener != nullptr) listener->OnTableCommit(this, id, result, changed);
}

int IZEBCatalogTable::StoreCommit(const u8* changed, int rows) {
    if (!IsValid()) return 0;
    // A failed copy is checked before storing, since some rows may already be replaced; restoring
    // undoes them all, so a commit takes effect whole or not at all.
    if (m_rows->copyFailed) {
        m_rows->copyFailed = false;
        RestoreKept();
        return ZEBCFG_TABLE_NOMEMORY;
    }
    if (!StoreRows(changed, rows)) {
        RestoreKept();
        return ZEBCFG_TABLE_NOTSTORED;
    }
    if (!m_rows->hold) DropKept();
    return 0;
}

// This version writes nothing and reports success, so StoreCommit drops the kept rows at once
// unless hold is set.
bool IZEBCatalogTable::StoreRows(const u8*, int) { return true; }

// Turning hold off drops nothing by itself; the kept rows remain until the next successful
// StoreCommit, a DropKept or a RestoreKept.
void IZEBCatalogTable::HoldKept(bool hold) {
    if (m_rows != nullptr) m_rows->hold = hold;
}

void IZEBCatalogTable::RestoreKept() {
    if (!IsValid()) return;
    for (size_t i : m_rows->keptRows) {
        if (m_rows->kept[i] == nullptr) continue;
        m_entry->Destroy(m_rows->committed[i]);
        m_rows->committed[i] = m_rows->kept[i];
        m_rows->kept[i] = nullptr;
    }
    m_rows->keptRows.clear();
    if (m_rows->keptCount) CountCommitted = m_rows->keptCountCommitted;
    m_rows->keptCount = false;
}

void IZEBCatalogTable::DropKept() {
    if (!IsValid()) return;
    for (size_t i : m_rows->keptRows) {
        m_entry->Destroy(m_rows->kept[i]);
        m_rows->kept[i] = nullptr;
    }
    m_rows->keptRows.clear();
    m_rows->keptCount = false;
}

void IZEBCatalogTable::SwapRows(void** committed, void** work, void** defaults, int count, int* countUsed,
                                int* countCommitted) {
    if (!IsValid() || count < 0) return;
    if (count > Count) count = Count;
    for (int i = 0; i < count; ++i) {
        const size_t r = static_cast<size_t>(i);
        if (committed != nullptr) std::swap(m_rows->committed[r], committed[i]);
        if (work != nullptr) {
            std::swap(m_rows->work[r], work[i]);
            m_rows->lost[r] = 0;
        }
        if (defaults != nullptr) {
            // A shared default row goes out as null and comes back from
            // null as it was: the caller never holds a shared record.
            void* in = defaults[i];
            defaults[i] = OwnDefault(r) ? m_rows->defaults[r] : nullptr;
            m_rows->defaults[r] =
                in != nullptr ? in : m_rows->shared[m_rows->shareOf[r] < m_rows->shared.size() ? m_rows->shareOf[r] : 0];
        }
    }
    if (countUsed != nullptr) std::swap(CountUsed, *countUsed);
    if (countCommitted != nullptr) std::swap(CountCommitted, *countCommitted);
}

CJXMutex& IZEBCatalogTable::TableLock() { return s_mutex; }
