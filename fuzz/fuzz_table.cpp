// SPDX-License-Identifier: MIT
// The configuration table base driven by a byte string.
//
// The first byte sizes a table of system configuration rows (0 to 8 rows,
// some in use); every following group of bytes is one operation: reading
// and writing rows and default rows as JSON arrays (of any length, with rows
// of odd shapes, or no array at all), validating, committing, reverting and
// recalling, with row numbers inside and outside the table, plus changes a
// caller makes to rows and to the used count directly.
//
// Beside the table runs a model: the same rows, kept by the rules the base
// promises. After every operation the table's rows (working, committed and
// default), its counts, state and validity, each result and each commit
// notification must be what the model says. Every slot checks that the
// row it is given lies inside the table.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ZEBConfig.h"
#include "support.h"

namespace {

using zebfuzz::Fail;

// Row number meaning the whole table. It is negative, so Inside() rejects it, and the model's
// methods have to test for it before they test the range.
const int kAll = -1;

// ------------------------------------------------------------------ rows

// `count` system configuration records, released with the object.
struct Rows {
    explicit Rows(int count) : rec(static_cast<std::size_t>(count)) {}
    ~Rows() {
        for (ZEBCFG_SYS& r : rec) ZEBCFG_SYS_Clear(&r);
    }
    // Records hold pointers such as hostname, and the destructor clears each record. A member-wise
    // copy would have two objects clearing the same pointers.
    Rows(const Rows&) = delete;
    Rows& operator=(const Rows&) = delete;
    std::vector<ZEBCFG_SYS> rec;  // zero-filled by value-initialisation
};

// One exchange of a row; in mode 2 the answer is whether the row passed.
bool ExchangeSys(Json::Value& json, ZEBCFG_SYS* row, int mode, const ZEBCFG_SYS* def) {
    // The flag stays set until the next Reset, so without this a message from an earlier row would
    // make this one count as failed.
    zebfuzz::Diagnostics::Reset();
    IZEBConfigSYS::Exchange(json, row, mode, def);
    return !(mode == 2 && zebfuzz::Diagnostics::Any());
}

std::string Written(const ZEBCFG_SYS& row) {
    Json::Value json;
    // Exchange takes a non-const row for all its modes; mode 0 writes the row out to JSON, hence
    // the cast.
    IZEBConfigSYS::Exchange(json, const_cast<ZEBCFG_SYS*>(&row), 0, nullptr);
    return zebfuzz::Text(json);
}

// Brings a used count into 0..count: with 4 rows, -2 becomes 0 and 9 becomes 4.
int Clamped(int used, int count) { return used < 0 ? 0 : (used > count ? count : used); }

// What one notification was given.
struct Notice {
    int id;
    // The result word as it was on entry, before addToResult is added to it.
    int result;
    // One mark for each row of the table, used or not; a copy, so that Run can compare it after
    // Commit has returned.
    std::vector<u8> marks;
};

// ------------------------------------------------------------------ the table

class SysTable : public IZEBCFGTable {
 public:
    SysTable(unsigned id, int count, int used)
        : IZEBCFGTable(id, static_cast<unsigned>(count), static_cast<unsigned>(used)),
          work(count), committed(count), defaults(count) {}

    // Answers null outside the table instead of failing like the other slots, since Run asks for
    // such rows on purpose.
    void* GetRow(int index) override { return Inside(index) ? &work.rec[index] : nullptr; }
    void* GetDefaultRow(int index) override { return Inside(index) ? &defaults.rec[index] : nullptr; }
    // The table's state doubles as the exchange mode: 0 writes the row to JSON, 1 reads it, 2
    // validates it, 3 resets it. The state therefore has to be set before this slot is called.
    void ExchangeRow(Json::Value& json, int index) override {
        Check(index, "ExchangeRow");
        // Validity is lowered here but not raised, so a good row cannot hide a bad one exchanged
        // before it.
        if (!ExchangeSys(json, &work.rec[index], GetState(), &defaults.rec[index])) SetValidity(false);
    }
    void ExchangeDefaultRow(Json::Value& json, int index) override {
        Check(index, "ExchangeDefaultRow");
        // A default row has no defaults of its own to fall back on, hence nullptr. The answer is
        // dropped, so default rows do not affect validity.
        ExchangeSys(json, &defaults.rec[index], GetState(), nullptr);
    }
    // Copies in either direction, destination first: a nonzero commit stores the working row as
    // committed, zero brings the committed row back.
    void UpdateRow(int index, int commit) override {
        Check(index, "UpdateRow");
        if (commit)
            ZEBCFG_SYS_Copy(&committed.rec[index], &work.rec[index]);
        else
            ZEBCFG_SYS_Copy(&work.rec[index], &committed.rec[index]);
    }
    bool IsRowUnchanged(int index) override {
        Check(index, "IsRowUnchanged");
        return ZEBCFG_SYS_Equals(&work.rec[index], &committed.rec[index]);
    }
    // Records what it was given, may change the result word, and calls back
    // into the table, as the lock is free here.
    void OnCommit(IZEBCFGTable* table, int id, int* result, const u8* changed) override {
        if (table != this) Fail("the notification names another table", "");
        notices.push_back(Notice{id, *result, std::vector<u8>(changed, changed + GetCount())});
        *result += addToResult;
        // GetTable leaves the state at 0, so with readBack set a notified commit ends in another
        // state; Run repeats this step on the model.
        if (readBack) {
            Json::Value rows;
            GetTable(rows);
        }
    }

    int Committed() const { return CountCommitted; }

    Rows work, committed, defaults;
    std::vector<Notice> notices;
    int addToResult = 0;
    bool readBack = false;

 private:
    // Measured against the table's size, not the used count, so rows past the used ones are still
    // inside. An empty table has no inside row.
    bool Inside(int index) { return index >= 0 && index < GetCount(); }
    void Check(int index, const char* slot) {
        if (!Inside(index))
            Fail("a slot was given a row outside the table",
                 std::string(slot) + " row " + std::to_string(index) + " of " + std::to_string(GetCount()));
    }
};

// ------------------------------------------------------------------ the model

// The rows and counts as the base's rules say they must be.
struct Model {
    // Expects a used count already brought into range. It also serves as the committed count, so a
    // new model has no pending change of count.
    Model(int count, int used) : count(count), used(used), committedUsed(used), work(count), committed(count),
                                 defaults(count) {}

    int count, used, committedUsed;
    // The starting values matter, as Run compares them with the new table before the first
    // operation.
    int state = 2;
    bool validity = true;
    Rows work, committed, defaults;

    bool Inside(int row) const { return row >= 0 && row < count; }
    // The raw count can lie outside the table after SetCountUsed, so loops over used rows take
    // their bound from here.
    int Used() const { return Clamped(used, count); }

    void Read(Json::Value& rows, Rows& target, bool isDefault) {
        // Null counts as an empty array and sets the used count to 0. Other non-arrays change
        // nothing, not even the state.
        if (!rows.isArray() && !rows.isNull()) return;
        state = 1;
        // The cap keeps the conversion to int in range before clamping. With 4 rows in the table,
        // an array of 11 gives a used count of 4 and its last seven elements are ignored. The
        // count is set for default rows too, and rows past it keep their contents.
        used = Clamped(static_cast<int>(std::min<Json::ArrayIndex>(rows.size(), 1u << 20)), count);
        for (int i = 0; i < used; ++i)
            ExchangeSys(rows[static_cast<Json::ArrayIndex>(i)], &target.rec[i], 1,
                        isDefault ? nullptr : &defaults.rec[i]);
    }
    void Write(Json::Value& rows, Rows& source, bool isDefault) {
        state = 0;
        // Starting from an empty array makes zero used rows come out as [] and not null, and drops
        // earlier contents. Indexing past the end then adds the elements one by one.
        rows = Json::Value(Json::arrayValue);
        for (int i = 0; i < Used(); ++i)
            ExchangeSys(rows[static_cast<Json::ArrayIndex>(i)], &source.rec[i], 0,
                        isDefault ? nullptr : &defaults.rec[i]);
    }
    bool ValidRow(int i) {
        Json::Value scratch;
        return ExchangeSys(scratch, &work.rec[i], 2, &defaults.rec[i]);
    }
    bool Validate(int row) {
        // A row outside the table is refused before validity and state are touched.
        if (row != kAll && !Inside(row)) return false;
        validity = true;
        state = 2;
        if (row == kAll) {
            // ValidRow stands on the left so that every used row is exchanged; the other way
            // round, the loop would skip the exchanges after the first failure.
            for (int i = 0; i < Used(); ++i) validity = ValidRow(i) && validity;
        } else {
            // A single row is checked even when it lies past the used count, and validity then
            // speaks for that row alone.
            validity = ValidRow(row);
        }
        return validity;
    }
    void Update(int row) {
        if (row == kAll) {
            // All rows are reverted, including those past the used count.
            for (int i = 0; i < count; ++i) ZEBCFG_SYS_Copy(&work.rec[i], &committed.rec[i]);
        } else if (Inside(row)) {
            ZEBCFG_SYS_Copy(&work.rec[row], &committed.rec[row]);
        } else {
            return;
        }
        // The used count goes back even when a single row is reverted. State and validity stay as
        // they were.
        used = committedUsed;
    }
    void Reset(int row, Rows& target, bool isDefault) {
        if (row != kAll && !Inside(row)) return;
        state = 3;
        // Covers unused rows as well and leaves the used count alone. Working rows are reset from
        // the defaults, default rows with none given.
        for (int i = 0; i < count; ++i) {
            if (row != kAll && i != row) continue;
            Json::Value scratch;
            ExchangeSys(scratch, &target.rec[i], 3, isDefault ? nullptr : &defaults.rec[i]);
        }
    }
    // The result word, and the marks of the notification when there is one.
    int Commit(int row, int result, bool& notified, std::vector<u8>& marks) {
        notified = false;
        if (row != kAll && !Inside(row)) return result;
        marks.assign(static_cast<std::size_t>(count), 0);
        // Rows are compared and marked only while the used count is unchanged. If it went from 2
        // to 3, the commit goes ahead even with equal rows, and all marks stay 0.
        if (used == committedUsed) {
            bool changed = false;
            for (int i = 0; i < count; ++i) {
                if (row != kAll && i != row) continue;
                if (!ZEBCFG_SYS_Equals(&work.rec[i], &committed.rec[i])) {
                    marks[i] = 1;
                    changed = true;
                }
            }
            // Returns before Validate, so a commit with nothing to do keeps the old state and
            // validity.
            if (!changed) return result;
        }
        Validate(row);
        // The failure is added to the caller's result bits; committed rows and count stay, and no
        // notification is due.
        if (!validity) return result | ZEBCFG_TABLE_INVALID;
        // For the whole table this copies every row, although Validate checked just the used ones.
        for (int i = 0; i < count; ++i)
            if (row == kAll || i == row) ZEBCFG_SYS_Copy(&committed.rec[i], &work.rec[i]);
        // Taken over unclamped, and also when a single row is committed.
        committedUsed = used;
        notified = true;
        return result;
    }
};

// ------------------------------------------------------------------ input

class Bytes {
 public:
    Bytes(const uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool More() const { return m_pos < m_size; }
    // Past the end it yields 0, so an operation cut short still runs, with zeros for its missing
    // bytes.
    unsigned Next() { return m_pos < m_size ? m_data[m_pos++] : 0u; }
    // A row number from -2 to count + 1: -1 is "all", the rest lie inside
    // or just outside the table.
    int Row(int count) { return static_cast<int>(Next() % static_cast<unsigned>(count + 4)) - 2; }

 private:
    const uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// One row as a sender might give it: mostly objects of a few members (one
// of them out of range, so that reading clamps it), sometimes no object.
Json::Value RowJson(Bytes& in) {
    const unsigned kind = in.Next();
    const unsigned k = in.Next();
    // The low three bits choose the shape, the next three add members. A kind of 28 (4 + 8 + 16)
    // gives an object with device_num and info but no dst.
    switch (kind % 8) {
        case 0: return Json::Value();
        case 1: return Json::Value(static_cast<int>(k));
        case 2: return Json::Value("row");
        case 3: return Json::Value(Json::arrayValue);
        default: {
            Json::Value row(Json::objectValue);
            row["hostname"] = "host" + std::to_string(k % 4);
            row["Video_std"] = static_cast<int>(k % 12);
            if (kind & 8) row["device_num"] = k;
            if (kind & 16) row["info"]["Name"] = k % 2 ? "a" : "";
            if (kind & 32) row["dst"] = Json::Value();
            return row;
        }
    }
}

Json::Value RowsJson(Bytes& in) {
    const unsigned n = in.Next();
    if (n % 16 == 15) return Json::Value(7);  // not an array: ignored
    if (n % 16 == 14) return Json::Value();   // null: no rows
    Json::Value rows(Json::arrayValue);
    // Up to 11 rows, more than the 8 a table can have, so the surplus is exercised too. For
    // example, 11 gives eleven rows and 12 an empty array.
    for (unsigned i = 0; i < n % 12; ++i) rows.append(RowJson(in));
    return rows;
}

std::string Where(const char* op, int step) { return std::string(op) + " at step " + std::to_string(step); }

void Compare(SysTable& table, Model& model, const char* op, int step) {
    const std::string where = Where(op, step);
    // The raw counts are compared, so a value out of range must be kept exactly as it was set.
    if (table.GetCountUsed() != model.used || table.Committed() != model.committedUsed)
        Fail("the counts differ from the model",
             where + ": used " + std::to_string(table.GetCountUsed()) + " vs " + std::to_string(model.used) +
                 ", committed " + std::to_string(table.Committed()) + " vs " + std::to_string(model.committedUsed));
    if (table.GetState() != model.state || table.GetValidity() != model.validity)
        Fail("the state or validity differs from the model", where);
    // Unused rows are compared too, which shows a write past the used count.
    for (int i = 0; i < model.count; ++i) {
        if (!ZEBCFG_SYS_Equals(&table.work.rec[i], &model.work.rec[i]))
            Fail("a working row differs from the model",
                 where + " row " + std::to_string(i) + ": " + Written(table.work.rec[i]) + " vs " +
                     Written(model.work.rec[i]));
        if (!ZEBCFG_SYS_Equals(&table.committed.rec[i], &model.committed.rec[i]))
            Fail("a committed row differs from the model", where + " row " + std::to_string(i));
        if (!ZEBCFG_SYS_Equals(&table.defaults.rec[i], &model.defaults.rec[i]))
            Fail("a default row differs from the model", where + " row " + std::to_string(i));
    }
}

void Run(Bytes& in) {
    // This byte is the table's id as well. For example, 75 gives 3 rows (75 % 9) and a used count
    // of 8 (75 / 9), lowered to 3; from 128 up, readBack is on.
    const unsigned first = in.Next();
    const int count = static_cast<int>(first % 9);
    const int used = static_cast<int>((first / 9) % 10);  // may exceed count: lowered to it
    SysTable table(first, count, used);
    // The table gets the raw used count and the model the clamped one, so the first Compare tests
    // that the base lowers it.
    Model model(count, Clamped(used, count));
    table.readBack = (first & 0x80) != 0;
    Compare(table, model, "construction", 0);

    // Each pass takes at least one byte, so the loop ends with the input or after 48 operations.
    for (int step = 1; in.More() && step <= 48; ++step) {
        const unsigned op = in.Next() % 12;
        const char* name = "";
        switch (op) {
            case 0:
            case 1: {
                name = op == 0 ? "SetTable" : "SetTableDefault";
                Json::Value rows = RowsJson(in);
                // Table and model each read their own copy, since Exchange takes the JSON by
                // non-const reference and may alter it.
                Json::Value same = rows;
                if (op == 0) {
                    table.SetTable(rows);
                    model.Read(same, model.work, false);
                } else {
                    table.SetTableDefault(rows);
                    model.Read(same, model.defaults, true);
                }
                break;
            }
            case 2:
            case 3: {
                name = op == 2 ? "GetTable" : "GetTableDefault";
                // Starts from a leftover string or an empty array, to see that the result does not
                // depend on what was there.
                Json::Value rows = in.Next() % 2 ? Json::Value("stale") : Json::Value(Json::arrayValue);
                Json::Value expected;
                if (op == 2) {
                    table.GetTable(rows);
                    model.Write(expected, model.work, false);
                } else {
                    table.GetTableDefault(rows);
                    model.Write(expected, model.defaults, true);
                }
                if (!zebfuzz::Same(rows, expected))
                    Fail("rows written differ from the model",
                         Where(name, step) + ": " + zebfuzz::Text(rows) + " vs " + zebfuzz::Text(expected));
                break;
            }
            case 4: {
                name = "Validate";
                const int row = in.Row(count);
                // Which side runs first is unspecified, but does not matter: the rows are
                // separate, and the diagnostics are reset before each exchange.
                if (table.Validate(row) != model.Validate(row)) Fail("Validate answers otherwise", Where(name, step));
                break;
            }
            case 5: {
                name = "Update";
                const int row = in.Row(count);
                table.Update(row);
                model.Update(row);
                break;
            }
            case 6: {
                name = "Commit";
                const int row = in.Row(count);
                const int result = static_cast<int>(in.Next() % 4) * 4;
                // Differs from the values result can take (0, 4, 8, 12), so both parts show: 8
                // with 256 added is 264, while the notice must hold 8.
                table.addToResult = static_cast<int>(in.Next() % 3) * 256;
                const std::size_t before = table.notices.size();
                bool notified = false;
                std::vector<u8> marks;
                int expected = model.Commit(row, result, notified, marks);
                if (table.readBack && notified) {
                    Json::Value rows;  // the notification reads the rows back
                    // Needed for its side effect of setting the model's state to 0, as the table's
                    // own GetTable does during the notification.
                    model.Write(rows, model.work, false);
                }
                if (notified) expected += table.addToResult;
                const int got = table.Commit(row, result);
                if (got != expected)
                    Fail("Commit's result differs from the model",
                         Where(name, step) + ": " + std::to_string(got) + " vs " + std::to_string(expected));
                if (table.notices.size() != before + (notified ? 1 : 0))
                    Fail("a notification came or went missing", Where(name, step));
                if (notified) {
                    // The size check above has just shown that this commit added a notice, so the
                    // last one belongs to it.
                    const Notice& n = table.notices.back();
                    if (n.id != table.GetID() || n.result != result || n.marks != marks)
                        Fail("the notification was given other values", Where(name, step));
                }
                break;
            }
            case 7:
            case 8: {
                name = op == 7 ? "Recall" : "RecallDefault";
                const int row = in.Row(count);
                if (op == 7) {
                    table.Recall(row);
                    model.Reset(row, model.work, false);
                } else {
                    table.RecallDefault(row);
                    model.Reset(row, model.defaults, true);
                }
                break;
            }
            case 9: {
                // A caller changes a working row in place, maybe out of range.
                name = "change a row";
                const int row = in.Row(count);
                const unsigned value = in.Next();
                auto* rec = static_cast<ZEBCFG_SYS*>(table.GetRow(row));
                // The answer must be null exactly when the row is outside; -1 counts as outside
                // here, not as all rows.
                if ((rec == nullptr) != !model.Inside(row)) Fail("GetRow answers otherwise", Where(name, step));
                if (rec != nullptr) {
                    rec->Video_std = static_cast<u8>(value % 10);
                    // A value of 9 sets Video_std to 9 and the name to null; 10 sets them to 0 and
                    // "changed".
                    CJXString::Clone(&rec->hostname, value % 3 ? "changed" : nullptr, 0);
                    model.work.rec[row].Video_std = rec->Video_std;
                    // Cloned instead of sharing the pointer, because table and model each clear
                    // their own records.
                    CJXString::Clone(&model.work.rec[row].hostname, rec->hostname, 0);
                }
                break;
            }
            case 10: {
                name = "SetCountUsed";
                // Gives -2 to count + 2, so both ends of the range are overstepped.
                const int n = static_cast<int>(in.Next() % static_cast<unsigned>(count + 5)) - 2;
                table.SetCountUsed(n);
                model.used = n;
                break;
            }
            default: {
                name = "SetState";
                const int state = static_cast<int>(in.Next() % 4);
                table.SetState(state);
                model.state = state;
                break;
            }
        }
        Compare(table, model, name, step);
    }
}

}  // namespace

// libFuzzer calls this once, before any input. Without the handler no message would be seen, and
// ExchangeSys would pass every row in mode 2.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zebfuzz::Diagnostics::Install();
    return 0;
}

// Table and model are built anew for each input, so a crash can be repeated from its bytes alone.
// A mismatch aborts in Fail and does not return here.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    Bytes in(data, size);
    Run(in);
    return 0;
}
