// SPDX-License-Identifier: MIT
// The ready-made table of a catalogue entry: rows through the entry, commits
// told to a listener, and a store hook that can refuse to let a commit stand.
#include <gtest/gtest.h>

#include <vector>

#include "ZEBConfig.h"
#include "support.h"

using zebtest::Parse;

namespace {

const IZEBCatalogEntry& Sys() { return *IZEBCatalog::Find("ZEBCFG_SYS"); }

class Recorder : public IZEBCatalogTableListener {
 public:
    void OnTableCommit(IZEBCatalogTable* table, int id, int* result, const u8* changed) override {
        tables.push_back(table);
        ids.push_back(id);
        marks.emplace_back(changed, changed + table->GetCount());
        *result |= 1;  // the notification may change the result word
    }
    std::vector<IZEBCatalogTable*> tables;
    std::vector<int> ids;
    std::vector<std::vector<u8>> marks;
};

// A table whose rows are "stored" by a hook that can be told to fail; the
// hook sees the rows it would write.
class HookedTable : public IZEBCatalogTable {
 public:
    using IZEBCatalogTable::DropKept;
    using IZEBCatalogTable::HoldKept;
    using IZEBCatalogTable::IZEBCatalogTable;
    using IZEBCatalogTable::RestoreKept;

    bool fail = false;
    std::vector<std::vector<u8>> calls;
    std::vector<int> languagesSeen;  // committed row 0 as the hook found it

 protected:
    bool StoreRows(const u8* changed, int rows) override {
        calls.emplace_back(changed, changed + rows);
        languagesSeen.push_back(static_cast<ZEBCFG_SYS*>(GetCommittedRow(0))->Language);
        return !fail;
    }
};

Json::Value Committed(IZEBCatalogTable& table) {
    Json::Value rows;
    EXPECT_TRUE(table.GetCommitted(rows));
    return rows;
}

}  // namespace

TEST(CatalogTable, RowsStartAtTheirResetValuesAndCommitThroughTheEntry) {
    Recorder recorder;
    IZEBCatalogTable table(Sys(), 5, 3, 2, &recorder);
    ASSERT_TRUE(table.IsValid());
    EXPECT_EQ(&table.Entry(), &Sys());
    Json::Value rows;
    table.GetTable(rows);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["hostname"].asString(), "LocalHost");

    rows = Parse(R"([{"Language": 9}, {"Language": 8, "hostname": ""}, {"Language": 7}])");
    table.SetTable(rows);
    EXPECT_EQ(table.Commit(-1, 0), 1);
    ASSERT_EQ(recorder.tables.size(), 1u);
    EXPECT_EQ(recorder.tables[0], &table);
    EXPECT_EQ(recorder.ids[0], 5);
    EXPECT_EQ(recorder.marks[0], (std::vector<u8>{0, 0, 0}));  // the used count changed: no row marked
    // The committed rows, lossless: the emptied host name stays empty.
    const Json::Value committed = Committed(table);
    ASSERT_EQ(committed.size(), 3u);
    EXPECT_EQ(committed[1]["hostname"].asString(), "");
    EXPECT_EQ(committed[2]["Language"].asInt(), 7);

    // An edit reverted by Update, then one committed alone.
    static_cast<ZEBCFG_SYS*>(table.GetRow(1))->Language = 30;
    EXPECT_FALSE(table.IsRowUnchanged(1));
    table.Update(-1);
    EXPECT_TRUE(table.IsRowUnchanged(1));
    EXPECT_EQ(static_cast<ZEBCFG_SYS*>(table.GetRow(1))->Language, 8);
    static_cast<ZEBCFG_SYS*>(table.GetRow(1))->Language = 31;
    EXPECT_EQ(table.Commit(-1, 0), 1);
    EXPECT_EQ(recorder.marks[1], (std::vector<u8>{0, 1, 0}));
    EXPECT_EQ(Committed(table)[1]["Language"].asInt(), 31);
    EXPECT_EQ(table.Commit(-1, 0), 0);  // nothing changed: nobody told
    EXPECT_EQ(recorder.tables.size(), 2u);
}

TEST(CatalogTable, AValueOutOfRangeFailsValidationAndCommitsNothing) {
    Recorder recorder;
    IZEBCatalogTable table(Sys(), 0, 1, 1, &recorder);
    static_cast<ZEBCFG_SYS*>(table.GetRow(0))->Language = 200;  // 0..63
    EXPECT_FALSE(table.Validate(0));
    EXPECT_EQ(table.Commit(-1, 0), ZEBCFG_TABLE_INVALID);
    EXPECT_TRUE(recorder.tables.empty());
    EXPECT_EQ(Committed(table)[0]["Language"].asInt(), 0);
    EXPECT_FALSE(table.LostMemory());
}

TEST(CatalogTable, ARefusedStoreUndoesTheCommitAndTellsNobody) {
    Recorder recorder;
    HookedTable table(Sys(), 0, 3, 2, &recorder);
    Json::Value rows = Parse(R"([{"Language": 4}, {"Language": 5}])");
    table.SetTable(rows);
    ASSERT_EQ(table.Commit(-1, 0), 1);
    ASSERT_EQ(table.calls.size(), 1u);
    EXPECT_EQ(table.languagesSeen.back(), 4);  // stored before the listener heard of it
    const Json::Value before = Committed(table);

    // A changed row, and a change of the used count, each refused.
    table.fail = true;
    static_cast<ZEBCFG_SYS*>(table.GetRow(1))->Language = 6;
    EXPECT_EQ(table.Commit(-1, 0), ZEBCFG_TABLE_NOTSTORED);
    EXPECT_EQ(table.calls.back(), (std::vector<u8>{0, 1, 0}));
    rows = Parse(R"([{"Language": 9}])");
    table.SetTable(rows);
    EXPECT_EQ(table.Commit(-1, 0) & ZEBCFG_TABLE_NOTSTORED, ZEBCFG_TABLE_NOTSTORED);
    EXPECT_EQ(recorder.tables.size(), 1u);
    EXPECT_EQ(zebtest::Compact(Committed(table)), zebtest::Compact(before));
    EXPECT_EQ(table.GetCountCommitted(), 2);
    EXPECT_EQ(table.GetCountUsed(), 1);  // the caller's edit is kept
    EXPECT_EQ(static_cast<ZEBCFG_SYS*>(table.GetRow(0))->Language, 9);

    // Once the store works again, the same edit commits.
    table.fail = false;
    EXPECT_EQ(table.Commit(-1, 0), 1);
    EXPECT_EQ(recorder.tables.size(), 2u);
    EXPECT_EQ(Committed(table).size(), 1u);
    EXPECT_EQ(Committed(table)[0]["Language"].asInt(), 9);
}

TEST(CatalogTable, KeptRowsGoBackToTheOldestOfSeveralCommits) {
    HookedTable table(Sys(), 0, 2, 2);
    table.HoldKept(true);
    static_cast<ZEBCFG_SYS*>(table.GetRow(0))->Language = 1;
    ASSERT_EQ(table.Commit(-1, 0), 0);
    static_cast<ZEBCFG_SYS*>(table.GetRow(0))->Language = 2;
    static_cast<ZEBCFG_SYS*>(table.GetRow(1))->Language = 3;
    ASSERT_EQ(table.Commit(-1, 0), 0);
    table.RestoreKept();
    table.HoldKept(false);
    EXPECT_EQ(static_cast<ZEBCFG_SYS*>(table.GetCommittedRow(0))->Language, 0);
    EXPECT_EQ(static_cast<ZEBCFG_SYS*>(table.GetCommittedRow(1))->Language, 0);
    EXPECT_EQ(static_cast<ZEBCFG_SYS*>(table.GetRow(0))->Language, 2);  // working rows as edited
}

TEST(CatalogTable, RowsOfEveryEntryRoundTripThroughTheTable) {
    for (const IZEBCatalogEntry& entry : IZEBCatalog::All()) {
        IZEBCatalogTable table(entry, 1, 2, 2);
        ASSERT_TRUE(table.IsValid()) << entry.Name();
        Json::Value rows;
        table.GetTable(rows);
        table.SetTable(rows);
        EXPECT_TRUE(table.Validate(-1)) << entry.Name();
        EXPECT_EQ(table.Commit(-1, 0), 0) << entry.Name();
        Json::Value committed;
        EXPECT_TRUE(table.GetCommitted(committed)) << entry.Name();
        EXPECT_EQ(committed.size(), 2u) << entry.Name();
    }
}
