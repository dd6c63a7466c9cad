// SPDX-License-Identifier: MIT
// The configuration table base, driven through a small table of work days.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ZEBConfig.h"
#include "support.h"
#include "table/failing_new.h"

using zebtest::Parse;

namespace {

// Bumped by every slot that runs under the table lock. Deliberately not
// atomic: if two slots of any tables ran at once, the thread sanitizer
// would report it.
long g_lockedSlotCalls = 0;

// What one notification was given.
struct Notice {
    IZEBCFGTable* table = nullptr;
    int id = 0;
    // The result word as it was on entry, before the test's own hook may change it.
    int result = 0;
    // One byte per row of the table, copied so that a test can read them after the commit has
    // returned.
    std::vector<u8> marks;
};

// Rows of ZEBWORK_DAY: working, committed and default copies. Every slot
// call is written to a log ("x<mode>.<row>" for a working row exchange,
// "d<mode>.<row>" for a default row, "u<commit>.<row>", "c<row>" for the
// change test), unless the table is quiet.
class WorkdayTable : public IZEBCFGTable {
 public:
    // The rows are sized from GetCount() and not from `count`, because the base may bound the
    // number it is given. The base is constructed first, so the count is already final here. New
    // rows start at zero.
    WorkdayTable(unsigned int count, unsigned int used, unsigned int id = 7, bool quiet = false)
        : IZEBCFGTable(id, count, used),
          m_work(static_cast<size_t>(GetCount())),
          m_committed(static_cast<size_t>(GetCount())),
          m_default(static_cast<size_t>(GetCount())),
          m_quiet(quiet) {}
    // The table's fields and rows; log and notices stay the table's own.
    WorkdayTable(const WorkdayTable& other)
        : IZEBCFGTable(other),
          m_work(other.m_work),
          m_committed(other.m_committed),
          m_default(other.m_default),
          m_quiet(other.m_quiet) {}
    // The base assignment takes over the other table's count, and the vectors take its length with
    // it, so the index check and the storage stay in step: a table of 3 rows assigned from one of
    // 8 has 8 afterwards. The quiet flag, the log, the notices and the hook are not assigned.
    WorkdayTable& operator=(const WorkdayTable& other) {
        IZEBCFGTable::operator=(other);
        m_work = other.m_work;
        m_committed = other.m_committed;
        m_default = other.m_default;
        return *this;
    }

    void* GetRow(int index) override { return Has(index) ? &m_work[index] : nullptr; }
    void* GetDefaultRow(int index) override { return Has(index) ? &m_default[index] : nullptr; }

    // The state picks the direction: 0 writes the row to JSON, 1 reads it, 2 validates it and 3
    // resets it. The default row is passed along as the fallback for members that are absent or of
    // the wrong type.
    void ExchangeRow(Json::Value& json, int index) override {
        if (!Slot("x", GetState(), index)) return;
        IZEBConfigWorkday::Exchange(json, &m_work[index], GetState(), &m_default[index]);
        // Reading already limits a value to 127, so a larger one gets here only when a test writes
        // it straight into the row through Work().
        if (GetState() == 2 && m_work[index].Workday > 127) SetValidity(false);
    }
    // A default row has no further row to fall back on, hence the null; a reset then gives the
    // built-in value, 0 for Workday.
    void ExchangeDefaultRow(Json::Value& json, int index) override {
        if (!Slot("d", GetState(), index)) return;
        IZEBConfigWorkday::Exchange(json, &m_default[index], GetState(), nullptr);
    }
    // With `commit` set the working row becomes the committed one; without it the committed row
    // overwrites the edit. Only the first direction is counted, so that the thread test can add up
    // the copied rows.
    void UpdateRow(int index, int commit) override {
        if (!Slot("u", commit, index)) return;
        if (commit) ++m_rowsCommitted;
        if (commit)
            m_committed[index] = m_work[index];
        else
            m_work[index] = m_committed[index];
    }
    // An index outside the table counts as unchanged, so no commit can follow from it.
    bool IsRowUnchanged(int index) override {
        if (!Slot("c", -1, index)) return true;
        return m_work[index].Workday == m_committed[index].Workday;
    }
    // Runs without the table lock, possibly on several threads at once, so the notices need a
    // mutex of their own. The result word is noted before the hook runs, which is how a test can
    // tell the value passed in from the value returned.
    void OnCommit(IZEBCFGTable* table, int id, int* result, const u8* changed) override {
        Notice n;
        n.table = table;
        n.id = id;
        n.result = *result;
        // The marks cover the whole table, not only the rows in use.
        n.marks.assign(changed, changed + GetCount());
        {
            // Held for the push alone and released before the hook is called: the hook may commit
            // a table again, and that could come back to this same mutex.
            std::lock_guard<std::mutex> hold(m_noticeLock);
            m_notices.push_back(n);
        }
        // Calling an empty std::function would throw, so a table without a hook skips it.
        if (m_onCommit) m_onCommit(result);
    }

    // Direct access to a row past the slots: nothing is logged, locked, limited or checked, which
    // lets a test plant values that reading would not let through.
    u8& Work(int i) { return m_work[i].Workday; }
    u8& Committed(int i) { return m_committed[i].Workday; }
    u8& Default(int i) { return m_default[i].Workday; }
    int CommittedCount() { return CountCommitted; }
    // Rows copied into the committed rows so far (counted under the lock).
    long RowsCommitted() const { return m_rowsCommitted; }

    // Work, committed and default values of rows 0 .. n-1, e.g. "1 2 3".
    std::string Rows(std::vector<ZEBWORK_DAY>& rows) {
        std::string out;
        for (const ZEBWORK_DAY& r : rows) out += (out.empty() ? "" : " ") + std::to_string(r.Workday);
        return out;
    }
    std::string WorkRows() { return Rows(m_work); }
    std::string CommittedRows() { return Rows(m_committed); }
    std::string DefaultRows() { return Rows(m_default); }

    // Empties the log as it hands it over, so each expectation sees only the slot calls made since
    // the last one.
    std::string TakeLog() {
        std::string log;
        log.swap(m_log);
        return log;
    }
    // Returns a copy made under the mutex; the caller can go through it while other threads add
    // notices.
    std::vector<Notice> Notices() {
        std::lock_guard<std::mutex> hold(m_noticeLock);
        return m_notices;
    }
    // Takes no lock, so the hook has to be set before other threads commit this table.
    void OnCommitDo(std::function<void(int*)> f) { m_onCommit = std::move(f); }

 private:
    bool Has(int index) { return index >= 0 && index < GetCount(); }
    long m_rowsCommitted = 0;

    // The gate each row slot passes first. A bad index fails the test and returns false, so the
    // caller leaves before it indexes a vector. The plain counter and the log are changed without
    // a lock of their own and rely on the table lock being held.
    bool Slot(const char* kind, int arg, int index) {
        ++g_lockedSlotCalls;
        if (!Has(index)) {
            ADD_FAILURE() << "slot " << kind << " given row " << index << " of " << GetCount();
            return false;
        }
        if (!m_quiet) {
            if (!m_log.empty()) m_log += ' ';
            m_log += kind;
            // A negative argument is left out: kind x with argument 2 and row 1 gives "x2.1",
            // while the change test of row 1 gives "c1".
            if (arg >= 0) m_log += std::to_string(arg) + ".";
            m_log += std::to_string(index);
        }
        return true;
    }

    std::vector<ZEBWORK_DAY> m_work;
    std::vector<ZEBWORK_DAY> m_committed;
    std::vector<ZEBWORK_DAY> m_default;
    bool m_quiet;
    std::string m_log;
    // A mutex cannot be copied, so the class needs the copy constructor and the assignment written
    // out above.
    std::mutex m_noticeLock;
    std::vector<Notice> m_notices;
    std::function<void(int*)> m_onCommit;
};

// Rows of the given work-day values as JSON.
Json::Value RowsOf(const std::vector<int>& values) {
    // Created as an array so that an empty list gives [] and not null.
    Json::Value rows(Json::arrayValue);
    for (int v : values) {
        Json::Value row;
        row["Workday"] = v;
        rows.append(row);
    }
    return rows;
}

// A table of `count` rows, all in use, working and committed rows 1, 2, 3...
void Fill(WorkdayTable& t) {
    // Writes the rows directly, also those beyond the used count, and leaves the log, the state
    // and the counts alone.
    for (int i = 0; i < t.GetCount(); ++i) t.Work(i) = t.Committed(i) = static_cast<u8>(i + 1);
}

// ---------------------------------------------------------------- construction

// A table whose rows nobody asks for: the base's counts alone.
class CountsOnly : public IZEBCFGTable {
 public:
    // Holds no rows at all, so counts up to 0x7FFFFFFF can be tried without allocating memory for
    // them.
    CountsOnly(unsigned int count, unsigned int used) : IZEBCFGTable(9, count, used) {}
    void* GetRow(int) override { return nullptr; }
    void* GetDefaultRow(int) override { return nullptr; }
    void ExchangeRow(Json::Value&, int) override {}
    void ExchangeDefaultRow(Json::Value&, int) override {}
    void UpdateRow(int, int) override {}
    bool IsRowUnchanged(int) override { return true; }
    void OnCommit(IZEBCFGTable*, int, int*, const u8*) override {}
    int CommittedCount() { return CountCommitted; }
};

TEST(TableConstruct, CountsAreBoundedAndStartCommitted) {
    struct Case {
        unsigned int count, used;
        int wantCount, wantUsed;
    };
    // The used count is cut to the row count: 8 rows with 10 used gives 8 used. A count too large
    // for an int becomes ZEBCFG_TABLE_MAX_ROWS, and the used count is then cut to that.
    const Case cases[] = {
        {8, 3, 8, 3},
        {8, 10, 8, 8},
        {0, 0, 0, 0},
        {0, 4, 0, 0},
        {65537, 65537, 65537, 65537},  // as given: only an int bounds a count
        {0x7FFFFFFFu, 5, 0x7FFFFFFF, 5},
        {0xFFFFFFFFu, 5, ZEBCFG_TABLE_MAX_ROWS, 5},
        {0x80000000u, 0x80000000u, ZEBCFG_TABLE_MAX_ROWS, ZEBCFG_TABLE_MAX_ROWS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + "/" + std::to_string(c.used));
        CountsOnly t(c.count, c.used);
        EXPECT_EQ(9, t.GetID());
        EXPECT_EQ(c.wantCount, t.GetCount());
        EXPECT_EQ(c.wantUsed, t.GetCountUsed());
        // The committed count starts equal to the used one, so a new table has no change of count
        // waiting to be committed.
        EXPECT_EQ(c.wantUsed, t.CommittedCount());
        EXPECT_EQ(2, t.GetState());
        EXPECT_TRUE(t.GetValidity());
    }
}

TEST(TableConstruct, CopyAndAssignmentTakeAllSixFields) {
    // The steps here move the used count, the state and the validity away from those of a new
    // table, and id and counts differ from those of `assigned`, so a field left out of the copy
    // would show.
    WorkdayTable a(8, 2, 11);
    Json::Value rows = RowsOf({1, 2, 3, 4, 5});
    a.SetTable(rows);  // CountUsed 5, CountCommitted 2, State 1
    a.SetValidity(false);

    WorkdayTable copy(a);
    WorkdayTable assigned(3, 0, 1);
    assigned = a;
    for (WorkdayTable* t : {&copy, &assigned}) {
        EXPECT_EQ(11, t->GetID());
        EXPECT_EQ(8, t->GetCount());
        EXPECT_EQ(5, t->GetCountUsed());
        EXPECT_EQ(2, t->CommittedCount());
        EXPECT_EQ(1, t->GetState());
        EXPECT_FALSE(t->GetValidity());
    }
}

// ---------------------------------------------------------------- rows as JSON

TEST(TableRows, SetTableReadsAtMostCountRows) {
    struct Case {
        const char* json;
        int wantUsed;
        const char* wantLog;
        const char* wantRows;
    };
    // Ten elements fill eight rows and the surplus is ignored. A null is taken as an empty array:
    // no row is read, yet the used count drops to 0.
    const Case cases[] = {
        {"[1,2,3,4,5,6,7,8,9,10]", 8, "x1.0 x1.1 x1.2 x1.3 x1.4 x1.5 x1.6 x1.7", "11 12 13 14 15 16 17 18"},
        {"[1,2]", 2, "x1.0 x1.1", "11 12 0 0 0 0 0 0"},
        {"[]", 0, "", "0 0 0 0 0 0 0 0"},
        {"null", 0, "", "0 0 0 0 0 0 0 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        WorkdayTable t(8, 4);
        Json::Value rows = Parse(c.json);
        // Turns each number into a row of its own: the element 1 becomes {"Workday": 11}.
        for (Json::Value& row : rows) row = RowsOf({10 + row.asInt()})[0];
        t.SetTable(rows);
        EXPECT_EQ(c.wantUsed, t.GetCountUsed());
        EXPECT_EQ(1, t.GetState());
        EXPECT_EQ(c.wantLog, t.TakeLog());
        // Rows past the last element keep what they held, here zero.
        EXPECT_EQ(c.wantRows, t.WorkRows());
        // Reading changes the working side only; the committed count waits for a commit.
        EXPECT_EQ(4, t.CommittedCount());
    }
}

TEST(TableRows, MisshapedElementsReadAsTheRowDefaults) {
    WorkdayTable t(8, 0);
    for (int i = 0; i < 8; ++i) t.Default(i) = 9;
    Json::Value rows = Parse(R"([5, "x", null, [1], {"Workday": 200}, {"Workday": "3"}, {"Workday": 3}])");
    t.SetTable(rows);
    EXPECT_EQ(7, t.GetCountUsed());
    // Elements that are no object, and the text "3", give the default 9; the number 200 is limited
    // to 127; only the plain 3 is taken as it is. The eighth row has no element and keeps its 0.
    EXPECT_EQ("9 9 9 9 127 9 3 0", t.WorkRows());
}

TEST(TableRows, GetTableWritesExactlyTheUsedRows) {
    // Whatever the value held before must vanish: a longer array is shortened, and an object, a
    // number or a string is replaced by an array.
    const char* before[] = {"null", "[]", "[7, 7, 7, 7, 7, 7]", R"({"Workday": 1})", "5", R"("rows")"};
    for (const char* b : before) {
        SCOPED_TRACE(b);
        WorkdayTable t(8, 3);
        Fill(t);
        Json::Value rows = Parse(b);
        t.GetTable(rows);
        EXPECT_JSON_EQ(R"([{"Workday": 1}, {"Workday": 2}, {"Workday": 3}])", rows);
        EXPECT_EQ(0, t.GetState());
        EXPECT_EQ("x0.0 x0.1 x0.2", t.TakeLog());
    }
}

// An array built element by element may have gaps (JsonCpp keeps only the
// elements set): each row still meets its own element, a gap is created as
// null, and shortening such an array for GetTable throws nothing.
TEST(TableRows, ArraysWithGapsMeetEachRowAtItsOwnElement) {
    WorkdayTable reader(8, 0);
    Json::Value rows(Json::arrayValue);
    // Only elements 3 and 1 are set. JsonCpp takes the size from the highest index, so the array
    // counts four elements.
    rows[3u] = RowsOf({4})[0];
    rows[1u] = RowsOf({2})[0];
    reader.SetTable(rows);
    EXPECT_EQ(4, reader.GetCountUsed());
    EXPECT_EQ("x1.0 x1.1 x1.2 x1.3", reader.TakeLog());
    EXPECT_EQ("0 2 0 4 0 0 0 0", reader.WorkRows());
    // Rows 0 and 2 met no element of their own; reading leaves empty objects in those gaps.
    EXPECT_JSON_EQ(R"([{}, {"Workday": 2}, {}, {"Workday": 4}])", rows);

    struct Case {
        std::vector<unsigned> set;  // the elements present before GetTable
    };
    // With three rows to write, these arrays have sizes 2, 3, 6 and 5: one has to grow, one fits
    // but has gaps, and two have to be shortened.
    const Case cases[] = {{{1u}}, {{2u}}, {{0u, 5u}}, {{4u}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set.back());
        WorkdayTable writer(8, 3);
        Fill(writer);
        Json::Value out(Json::arrayValue);
        for (unsigned i : c.set) out[i] = 7;
        writer.GetTable(out);
        EXPECT_JSON_EQ(R"([{"Workday": 1}, {"Workday": 2}, {"Workday": 3}])", out);
        EXPECT_EQ("x0.0 x0.1 x0.2", writer.TakeLog());
    }
}

TEST(TableRows, NonArrayLeavesTheTableAsItIs) {
    // Null is absent from this list because it reads as an empty array. Other values that are no
    // array must return before the state or the used count is touched.
    const char* values[] = {R"({"Workday": 5})", "5", R"("x")", "true", "1.5"};
    for (const char* v : values) {
        SCOPED_TRACE(v);
        WorkdayTable t(8, 3);
        Fill(t);
        Json::Value rows = Parse(v);
        t.SetTable(rows);
        t.SetTableDefault(rows);
        EXPECT_EQ(3, t.GetCountUsed());
        EXPECT_EQ(2, t.GetState());
        EXPECT_EQ("", t.TakeLog());
        EXPECT_EQ("1 2 3 4 5 6 7 8", t.WorkRows());
        // The caller's value is left alone too, not turned into an array.
        EXPECT_JSON_EQ(v, rows);
    }
}

TEST(TableRows, DefaultRowsTravelOnTheirOwn) {
    WorkdayTable t(4, 4);
    Fill(t);
    Json::Value rows = RowsOf({21, 22});
    t.SetTableDefault(rows);
    EXPECT_EQ("d1.0 d1.1", t.TakeLog());
    // Default rows share the used count with the working rows: reading two of them brings it from
    // 4 to 2, though the working rows keep their values.
    EXPECT_EQ(2, t.GetCountUsed());
    EXPECT_EQ("21 22 0 0", t.DefaultRows());
    EXPECT_EQ("1 2 3 4", t.WorkRows());

    Json::Value out;
    t.GetTableDefault(out);
    EXPECT_EQ("d0.0 d0.1", t.TakeLog());
    EXPECT_JSON_EQ(R"([{"Workday": 21}, {"Workday": 22}])", out);
}

TEST(TableRows, UsedCountOutsideTheTableNeverReachesASlot) {
    // SetCountUsed stores anything; the row loops stay inside 0 .. Count-1
    // (the slots fail the test otherwise).
    for (int used : {-5, 12, INT_MAX}) {
        SCOPED_TRACE(used);
        WorkdayTable t(3, 3);
        Fill(t);
        t.SetCountUsed(used);
        Json::Value rows;
        t.GetTable(rows);
        // A negative count gives no rows; 12 and INT_MAX are both cut to the three rows that
        // exist.
        EXPECT_EQ(used < 0 ? 0u : 3u, rows.size());
        EXPECT_TRUE(t.Validate(-1));
        EXPECT_EQ(0, t.Commit(-1, 0));
        // The commit takes over the count as it was set, without cutting it; the row loops do the
        // limiting.
        EXPECT_EQ(used, t.CommittedCount());
    }
}

// ---------------------------------------------------------------- validation

TEST(TableValidate, ChecksUsedRowsOrOneRow) {
    // Collects the printed validation messages, so that the last check can search them.
    zebtest::PrintCapture capture;
    WorkdayTable t(4, 3);
    Fill(t);
    EXPECT_TRUE(t.Validate(-1));
    EXPECT_EQ("x2.0 x2.1 x2.2", t.TakeLog());

    t.Work(3) = 200;  // beyond the used rows: not checked
    EXPECT_TRUE(t.Validate(-1));
    EXPECT_TRUE(t.Validate(2));
    // A row named explicitly is checked even when it lies beyond the used ones.
    EXPECT_FALSE(t.Validate(3));
    t.Work(1) = 200;
    EXPECT_FALSE(t.Validate(-1));
    EXPECT_FALSE(t.GetValidity());
    EXPECT_TRUE(t.Validate(0));
    // Each validation starts with a fresh verdict: row 0 is fine, so the failure of the run before
    // does not stick.
    EXPECT_TRUE(t.GetValidity());
    EXPECT_EQ(2, t.GetState());
    EXPECT_NE(std::string::npos, capture.Text().find("validity failed in Workday\n"));
}

TEST(TableValidate, RowOutsideTheTableIsRefusedUntouched) {
    // Leaves state 1 and a used count of 1 against 3 committed, so a stray state change or a
    // revert of the count would be seen below.
    WorkdayTable t(4, 3);
    Json::Value rows = RowsOf({1});
    t.SetTable(rows);  // State 1
    t.TakeLog();
    // -1 is missing here on purpose, since it stands for all rows.
    for (int row : {-2, 4, 1000, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(row);
        EXPECT_FALSE(t.Validate(row));
        t.Update(row);
        t.Recall(row);
        t.RecallDefault(row);
        // A refused row gives back the caller's result word as it came in, with no bit added.
        EXPECT_EQ(0x55, t.Commit(row, 0x55));
        EXPECT_EQ("", t.TakeLog());
        EXPECT_EQ(1, t.GetState());
        EXPECT_TRUE(t.GetValidity());
        EXPECT_EQ(1, t.GetCountUsed());  // Update did not bring the committed count back
        EXPECT_TRUE(t.Notices().empty());
    }
}

// ---------------------------------------------------------------- commit

TEST(TableCommit, UnchangedTableIsNeitherCommittedNorNotified) {
    WorkdayTable t(3, 3);
    Fill(t);
    EXPECT_EQ(0, t.Commit(-1, 0));
    // The second argument is a result word that the commit passes on: 4 goes in, and 4 comes out
    // when there is nothing to do.
    EXPECT_EQ(4, t.Commit(1, 4));
    // Only change tests ran: without a difference there is neither validation nor copying.
    EXPECT_EQ("c0 c1 c2 c1", t.TakeLog());
    EXPECT_TRUE(t.Notices().empty());
}

TEST(TableCommit, ChangedRowsAreValidatedCommittedMarkedAndNotified) {
    WorkdayTable t(4, 4, 7);
    Fill(t);
    t.Work(1) = 20;
    t.Work(3) = 40;
    t.OnCommitDo([](int* result) { *result |= 0x1000; });
    // The notification is given 0x100 and adds 0x1000, and the caller gets both back: 0x1100.
    EXPECT_EQ(0x1100, t.Commit(-1, 0x100));
    // The order matters: the change tests come first, then every used row is validated, and only
    // then is a row copied. All four rows are copied although two changed; the marks tell which.
    EXPECT_EQ("c0 c1 c2 c3 x2.0 x2.1 x2.2 x2.3 u1.0 u1.1 u1.2 u1.3", t.TakeLog());
    EXPECT_EQ("1 20 3 40", t.CommittedRows());
    const std::vector<Notice> notices = t.Notices();
    ASSERT_EQ(1u, notices.size());
    EXPECT_EQ(&t, notices[0].table);
    EXPECT_EQ(7, notices[0].id);
    EXPECT_EQ(0x100, notices[0].result);
    EXPECT_EQ((std::vector<u8>{0, 1, 0, 1}), notices[0].marks);
}

TEST(TableCommit, OneRowCommitsThatRowAlone) {
    WorkdayTable t(4, 4);
    Fill(t);
    t.Work(1) = 20;
    t.Work(2) = 30;
    EXPECT_EQ(0, t.Commit(2, 0));
    EXPECT_EQ("c2 x2.2 u1.2", t.TakeLog());
    // Row 1 was edited as well, but it stays uncommitted, keeping its old committed value of 2.
    EXPECT_EQ("1 2 30 4", t.CommittedRows());
    ASSERT_EQ(1u, t.Notices().size());
    EXPECT_EQ((std::vector<u8>{0, 0, 1, 0}), t.Notices()[0].marks);
}

TEST(TableCommit, FailingRowCommitsNothing) {
    zebtest::PrintCapture capture;
    struct Case {
        const char* what;
        int row;
        std::vector<int> rows;  // read with SetTable first, when not empty
    };
    const Case cases[] = {
        {"changed row", -1, {}},
        {"changed row count", -1, {1, 2}},
        {"single row", 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorkdayTable t(4, 3);
        Fill(t);
        // The table is read before the bad value is planted, because SetTable would overwrite row
        // 1 and would limit 200 to 127.
        if (!c.rows.empty()) {
            Json::Value rows = RowsOf(c.rows);
            t.SetTable(rows);
        }
        t.Work(1) = 200;
        // The failure adds its bit, 32, to the 4 passed in, which makes 36.
        EXPECT_EQ(36, t.Commit(c.row, 4));
        EXPECT_FALSE(t.GetValidity());
        EXPECT_EQ("1 2 3 4", t.CommittedRows());
        EXPECT_EQ(3, t.CommittedCount());
        EXPECT_TRUE(t.Notices().empty());
        // No update slot may have run, in either direction: one bad row holds back the good ones
        // too.
        EXPECT_EQ(std::string::npos, t.TakeLog().find('u'));
    }
}

TEST(TableCommit, ChangedRowCountCommitsEveryRowWithNoMarks) {
    WorkdayTable t(4, 2);
    Fill(t);
    Json::Value rows = RowsOf({1, 2, 33});
    t.SetTable(rows);
    t.TakeLog();
    EXPECT_EQ(0, t.Commit(-1, 0));
    // A changed count is reason enough to commit, so no change test runs. The three used rows are
    // validated, but all four are copied.
    EXPECT_EQ("x2.0 x2.1 x2.2 u1.0 u1.1 u1.2 u1.3", t.TakeLog());
    EXPECT_EQ(3, t.CommittedCount());
    EXPECT_EQ("1 2 33 4", t.CommittedRows());
    ASSERT_EQ(1u, t.Notices().size());
    // Marks that are all zero therefore do not mean that nothing changed; they go with a change of
    // the count.
    EXPECT_EQ((std::vector<u8>{0, 0, 0, 0}), t.Notices()[0].marks);

    EXPECT_EQ(0, t.Commit(-1, 0));  // now settled
    EXPECT_EQ(1u, t.Notices().size());
}

TEST(TableCommit, NoMemoryForTheMarksCommitsNothing) {
    WorkdayTable t(4, 4);
    Fill(t);
    t.Work(2) = 30;
    // Arms a single failure for this thread, so it has to stand right before the commit whose
    // marks it should hit.
    zebtest::FailNextArrayNew();
    const int result = t.Commit(-1, 4);
    EXPECT_EQ(4 | ZEBCFG_TABLE_NOMEMORY, result);
    // Not even a change test was logged: the marks are allocated before any slot runs. The edit
    // stays in the working row, which is why the second commit succeeds.
    EXPECT_EQ("", t.TakeLog());
    EXPECT_EQ("1 2 3 4", t.CommittedRows());
    EXPECT_TRUE(t.Notices().empty());

    EXPECT_EQ(4, t.Commit(-1, 4));  // memory is back: the change goes through
    EXPECT_EQ("1 2 30 4", t.CommittedRows());
}

// More rows than 16 bits count: every one is read, written, committed and
// marked, the last one too.
TEST(TableRows, TablesBeyond65536RowsUseEveryRow) {
    // Cut to 16 bits this count would be 70000 - 65536 = 4464, and rows would be lost. The values
    // run from 0 to 127, so none is limited on reading, and the last row gets 69999 % 128 = 111.
    const int n = 70000;
    // Quiet, because a log entry for every slot call would grow very long here.
    WorkdayTable t(n, 0, 7, true);
    ASSERT_EQ(n, t.GetCount());
    Json::Value rows(Json::arrayValue);
    for (int i = 0; i < n; ++i) rows[i]["Workday"] = i % 128;
    t.SetTable(rows);
    EXPECT_EQ(n, t.GetCountUsed());
    EXPECT_EQ((n - 1) % 128, t.Work(n - 1));
    EXPECT_EQ(0, t.Commit(-1, 0));
    ASSERT_EQ(1u, t.Notices().size());
    // The count went from 0 to 70000, so no row is marked, but the marks still span the full
    // table.
    EXPECT_EQ(static_cast<std::size_t>(n), t.Notices()[0].marks.size());
    EXPECT_EQ((n - 1) % 128, t.Committed(n - 1));

    t.Work(n - 1) = 5;
    // The count is settled now, so committing the last row alone marks that row.
    EXPECT_EQ(0, t.Commit(n - 1, 0));
    ASSERT_EQ(2u, t.Notices().size());
    EXPECT_EQ(1, t.Notices()[1].marks[n - 1]);
    EXPECT_EQ(5, t.Committed(n - 1));

    Json::Value out;
    t.GetTable(out);
    ASSERT_EQ(static_cast<Json::ArrayIndex>(n), out.size());
    EXPECT_EQ(5, out[n - 1]["Workday"].asInt());
}

TEST(TableCommit, NotificationRunsWithoutTheLockAndMayCallBack) {
    WorkdayTable t(2, 2);
    WorkdayTable other(2, 2, 8);
    Fill(t);
    Fill(other);
    t.Work(0) = 10;
    bool otherThreadGotIn = false;
    int nested = -1;
    Json::Value seen;
    t.OnCommitDo([&](int*) {
        // Another thread reaches a table while this notification runs.
        std::future<void> f = std::async(std::launch::async, [&] {
            Json::Value rows = RowsOf({5, 6});
            other.SetTable(rows);
        });
        // The other thread can finish SetTable only if the table lock is free while this
        // notification runs.
        otherThreadGotIn = f.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        // And this one may call back into the committing table.
        t.GetTable(seen);
        // The rows were copied before the notification, so this inner commit finds no difference
        // and returns 0. That also keeps the hook from calling itself without end.
        nested = t.Commit(-1, 0);
    });
    EXPECT_EQ(0, t.Commit(-1, 0));
    EXPECT_TRUE(otherThreadGotIn);
    EXPECT_JSON_EQ(R"([{"Workday": 10}, {"Workday": 2}])", seen);
    EXPECT_EQ(0, nested);  // already committed: nothing to do
    EXPECT_EQ("5 6", other.WorkRows());
    EXPECT_EQ(1u, t.Notices().size());
}

// ---------------------------------------------------------------- revert and recall

TEST(TableUpdate, RevertsToTheCommittedState) {
    WorkdayTable t(4, 2);
    Fill(t);
    Json::Value rows = RowsOf({11, 12, 13});
    t.SetTable(rows);
    t.TakeLog();
    t.Update(1);
    EXPECT_EQ("u0.1", t.TakeLog());
    // Only row 1 went back to its committed value; rows 0 and 2 keep the edit.
    EXPECT_EQ("11 2 13 4", t.WorkRows());
    // The used count goes back even when a single row is reverted, because it belongs to the whole
    // table.
    EXPECT_EQ(2, t.GetCountUsed());

    t.SetTable(rows);
    t.TakeLog();
    t.Update(-1);
    // All four rows are reverted, not just those in use.
    EXPECT_EQ("u0.0 u0.1 u0.2 u0.3", t.TakeLog());
    EXPECT_EQ("1 2 3 4", t.WorkRows());
    EXPECT_EQ(2, t.GetCountUsed());
    EXPECT_EQ(1, t.GetState());  // Update is no exchange: the mode stays
}

TEST(TableRecall, ResetsWorkingRowsToDefaultsAndDefaultRowsToBuiltIns) {
    WorkdayTable t(3, 1);
    Fill(t);
    for (int i = 0; i < 3; ++i) t.Default(i) = static_cast<u8>(50 + i);
    // Takes the default 51 into row 1 and leaves the two other rows as they are.
    t.Recall(1);
    EXPECT_EQ("x3.1", t.TakeLog());
    EXPECT_EQ("1 51 3", t.WorkRows());
    EXPECT_EQ(3, t.GetState());
    t.Recall(-1);
    EXPECT_EQ("x3.0 x3.1 x3.2", t.TakeLog());  // all rows, not only the used one
    EXPECT_EQ("50 51 52", t.WorkRows());

    t.RecallDefault(2);
    EXPECT_EQ("50 51 0", t.DefaultRows());
    t.RecallDefault(-1);
    // The log was not taken between the two calls: the first entry belongs to row 2 alone, the
    // other three to the call for all rows.
    EXPECT_EQ("d3.2 d3.0 d3.1 d3.2", t.TakeLog());
    EXPECT_EQ("0 0 0", t.DefaultRows());
    EXPECT_EQ("1 2 3", t.CommittedRows());
}

// ---------------------------------------------------------------- threads

TEST(TableThreads, RowOperationsOfAllTablesAreSerialised) {
    const int kTables = 3;
    const int kThreads = 6;
    const int kRounds = 150;
    std::vector<std::unique_ptr<WorkdayTable>> tables;
    for (int i = 0; i < kTables; ++i) tables.emplace_back(new WorkdayTable(6, 3, 100 + i, true));
    std::atomic<int> notices{0};
    std::atomic<int> badResults{0};
    for (int i = 0; i < kTables; ++i) {
        // Each table's hook calls into the next one in a ring, 0 to 1 to 2 to 0. The plain pointer
        // stays valid because the threads are joined before the tables are destroyed.
        WorkdayTable* next = tables[(i + 1) % kTables].get();
        tables[i]->OnCommitDo([next, &notices](int* result) {
            // Calls back into a table while other threads keep going.
            Json::Value rows;
            next->GetTable(rows);
            next->Validate(-1);
            *result |= 0x100;
            ++notices;
        });
    }

    std::vector<std::thread> threads;
    for (int n = 0; n < kThreads; ++n) {
        threads.emplace_back([&, n] {
            for (int r = 0; r < kRounds; ++r) {
                // Each thread moves on to the next table every round, so six threads keep meeting
                // on three tables.
                WorkdayTable& t = *tables[(n + r) % kTables];
                std::vector<int> values;
                // Gives 1 to 7 values for a table of 6 rows, so the used count keeps changing and
                // a seventh element is ignored at times. The values stay below 128 and so always
                // validate.
                for (int k = 0; k < 1 + (n + r) % 7; ++k) values.push_back((n * 31 + r * 7 + k) % 128);
                Json::Value in = RowsOf(values);
                t.SetTable(in);
                Json::Value out;
                t.GetTable(out);
                // Another thread may have changed the table since SetTable, so only the shape can
                // be checked here: an array of at most 6 rows.
                if (!out.isArray() || out.size() > 6) ++badResults;
                const int result = t.Commit(r % 4 == 0 ? 1 : -1, 0);
                // 0x100 comes from the hook; any other bit would be a failure the table reported.
                if ((result & ~0x100) != 0) ++badResults;
                if (r % 10 == 0) t.Update(-1);
                if (r % 25 == 0) t.Recall(2);
            }
        });
    }
    for (std::thread& th : threads) th.join();

    EXPECT_EQ(0, badResults.load());
    EXPECT_GT(notices.load(), 0);
    // The threads are joined, so the notices are complete from here on.
    for (auto& t : tables) {
        for (const Notice& n : t->Notices()) {
            EXPECT_EQ(t.get(), n.table);
            EXPECT_EQ(6u, n.marks.size());
        }
    }
    EXPECT_GT(g_lockedSlotCalls, 0);
}

// Every commit that copies rows notifies its caller exactly once, while other
// threads commit the same tables and run commands to completion: the rows
// copied add up to what the notified commits account for, and every command
// wakes every one of its waiters.
TEST(TableThreads, NoNotificationIsLostBesideCommands) {
    const int kTables = 2;
    const int kRows = 5;
    const int kThreads = 4;
    const int kRounds = 200;
    const int kCommands = 60;
    std::vector<std::unique_ptr<WorkdayTable>> tables;
    // All rows are in use from the start, and each read below supplies exactly as many, so the
    // count never changes. A commit of all rows then copies five of them and a single-row commit
    // copies one, which the sum at the end relies on.
    for (int i = 0; i < kTables; ++i) tables.emplace_back(new WorkdayTable(kRows, kRows, 200 + i, true));
    std::atomic<long> notices{0};
    for (auto& t : tables) {
        t->OnCommitDo([&notices](int* result) {
            *result |= 0x100;
            ++notices;
        });
    }

    std::atomic<long> notifiedAll{0}, notifiedOne{0}, unexpected{0};
    std::vector<std::thread> threads;
    for (int n = 0; n < kThreads; ++n) {
        threads.emplace_back([&, n] {
            for (int r = 0; r < kRounds; ++r) {
                WorkdayTable& t = *tables[(n + r) % kTables];
                std::vector<int> values(kRows);
                for (int k = 0; k < kRows; ++k) values[k] = (n * 17 + r * 5 + k) % 100;
                Json::Value in = RowsOf(values);
                t.SetTable(in);
                // Every third round commits one row instead of the whole table.
                const bool all = r % 3 != 0;
                const int result = t.Commit(all ? -1 : r % kRows, 0);
                // The hook sets 0x100 in the result word of the very commit that called it, so
                // this value shows that this call was notified. Zero means that it found nothing
                // to commit.
                if (result == 0x100)
                    ++(all ? notifiedAll : notifiedOne);
                else if (result != 0)
                    ++unexpected;
            }
        });
    }
    std::atomic<int> woken{0}, wrong{0};
    threads.emplace_back([&] {
        for (int i = 1; i <= kCommands; ++i) {
            IZEBCommand* c = new IZEBCommand(1, 0);
            // Two references are given back in each round, one by the finisher and one at the end
            // of the loop body. Without this one the two releases would not balance.
            c->AddRef();  // the finisher's reference
            std::thread waiter([&, c] {
                // The error is a different number in each round, so a leftover from another
                // command could not pass as this one's.
                if (c->Wait(10000) == 0 && c->GetError() == -i) ++woken; else ++wrong;
            });
            std::thread finisher([&, c] {
                while (c->GetState() != 1u) std::this_thread::yield();
                c->Finish(-i);
                c->Release();
            });
            // Started only after both threads exist, so the waiter may already be waiting and the
            // finisher holds back until it sees state 1.
            c->Start(static_cast<unsigned int>(i));
            // The waiter uses the command without a reference of its own, so it has to end before
            // the last release.
            waiter.join();
            finisher.join();
            c->Release();
        }
    });
    for (std::thread& th : threads) th.join();

    EXPECT_EQ(0, unexpected.load());
    // Each commit that reported a notification must match one run of the hook, no more and no
    // fewer.
    EXPECT_EQ(notifiedAll + notifiedOne, notices.load());
    long copied = 0;
    long recorded = 0;
    for (auto& t : tables) {
        copied += t->RowsCommitted();
        recorded += static_cast<long>(t->Notices().size());
    }
    EXPECT_EQ(notices.load(), recorded);
    // For example, 10 notified commits of all rows and 4 of one row account for 5 * 10 + 4 = 54
    // copied rows. A copy made without a notification would make the sum differ.
    EXPECT_EQ(kRows * notifiedAll + notifiedOne, copied);
    EXPECT_GT(notices.load(), 0);
    EXPECT_EQ(kCommands, woken.load());
    EXPECT_EQ(0, wrong.load());
}

}  // namespace
