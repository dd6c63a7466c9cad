// SPDX-License-Identifier: MIT
// A commit does what its change needs: one changed row is checked, copied
// and stored alone, and the rows in use stay right through every kind of
// commit that changes their number; an attached table makes its working
// rows only when they are asked for.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <thread>
#include <vector>

#include "ZEBConfig.h"
#include "ZEBStore.h"

namespace fs = std::filesystem;

namespace {

class TempDir {
 public:
    TempDir() {
        std::string base = (fs::temp_directory_path() / "zebstore-cost-XXXXXX").string();
        if (mkdtemp(&base[0]) == nullptr) throw std::runtime_error("mkdtemp failed");
        m_path = base;
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    std::string File(const std::string& name) const { return (m_path / name).string(); }

 private:
    fs::path m_path;
};

const IZEBCatalogEntry& Eth() { return *IZEBCatalog::Find("ZEBCFG_ETH"); }

// Every stored text of the file by "kind/row", and the table's header.
std::map<std::string, std::string> StoredRows(const std::string& path, std::string& header) {
    std::map<std::string, std::string> out;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT kind, row, json FROM rows WHERE type = 'ZEBCFG_ETH'", -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW)
        out[std::to_string(sqlite3_column_int(s, 0)) + "/" + std::to_string(sqlite3_column_int(s, 1))] =
            reinterpret_cast<const char*>(sqlite3_column_text(s, 2));
    sqlite3_finalize(s);
    sqlite3_prepare_v2(db, "SELECT count, used, defused FROM tables WHERE type = 'ZEBCFG_ETH'", -1, &s, nullptr);
    header = sqlite3_step(s) == SQLITE_ROW ? std::to_string(sqlite3_column_int(s, 0)) + "," +
                                                 std::to_string(sqlite3_column_int(s, 1)) + "," +
                                                 std::to_string(sqlite3_column_int(s, 2))
                                           : "";
    sqlite3_finalize(s);
    sqlite3_close(db);
    return out;
}

void SetMode(IZEBCatalogTable& table, int row, int mode) {
    Json::Value json;
    table.SetState(0);
    table.ExchangeRow(json, row);
    json["Mode"] = mode;
    table.SetState(1);
    table.ExchangeRow(json, row);
}

}  // namespace

TEST(StoreCost, AOneRowChangeIsStoredAloneAndAFailingRowStillCommitsNothing) {
    TempDir dir;
    const std::string path = dir.File("s.db");
    auto store = IZEBStore::Open(path, IZEBStore::Options());
    ASSERT_TRUE(store);
    IZEBCatalogTable* table = store->Attach(Eth(), 0, 200);
    ASSERT_NE(table, nullptr);
    std::string headerBefore, headerAfter;
    // Through both kinds of commit: the whole table, and the row alone.
    for (int whole : {1, 0}) {
        const auto before = StoredRows(path, headerBefore);
        SetMode(*table, 120, whole ? 3 : 4);
        ASSERT_EQ(table->Commit(whole ? -1 : 120, 0), 0);
        const auto after = StoredRows(path, headerAfter);
        EXPECT_EQ(headerAfter, headerBefore);
        ASSERT_EQ(after.size(), before.size());
        for (const auto& [key, text] : after)
            EXPECT_EQ(text != before.at(key), key == "0/120") << key << (whole ? " (whole table)" : " (one row)");
    }
    // A changed row out of range fails the commit of the whole table,
    // unchanged rows or not: nothing is stored, the committed rows stand.
    const auto before = StoredRows(path, headerBefore);
    SetMode(*table, 7, 9);
    static_cast<ZEBCFG_ETH*>(table->GetRow(150))->Mode = 99;  // beyond 0..12, set as a program may
    EXPECT_TRUE(table->Commit(-1, 0) & ZEBCFG_TABLE_INVALID);
    EXPECT_EQ(StoredRows(path, headerAfter), before);
    EXPECT_NE(static_cast<ZEBCFG_ETH*>(table->GetCommittedRow(7))->Mode, 9u) << "nothing of the commit stands";
    table->Update(-1);
    EXPECT_TRUE(table->IsRowUnchanged(7));
    EXPECT_TRUE(table->IsRowUnchanged(150));
}

// The header of a table is written only when its rows in use change; a
// change made in a batch and undone by a single commit must still reach it.
TEST(StoreCost, TheRowsInUseStayRightThroughBatchesSingleCommitsAndImports) {
    TempDir dir;
    const std::string path = dir.File("s.db");
    {
        auto store = IZEBStore::Open(path, IZEBStore::Options());
        ASSERT_TRUE(store);
        IZEBCatalogTable* table = store->Attach(Eth(), 0, 4);
        ASSERT_NE(table, nullptr);
        Json::Value rows;
        table->GetTable(rows);
        rows.resize(2);
        table->SetTable(rows);
        ASSERT_TRUE(store->CommitTables({table}));  // 4 -> 2 in a batch
        rows.resize(4);
        rows[2] = rows[0];
        rows[3] = rows[0];
        table->SetTable(rows);
        ASSERT_EQ(table->Commit(-1, 0), 0);  // back to 4 alone
        EXPECT_EQ(table->GetCountCommitted(), 4);
    }
    std::string header;
    StoredRows(path, header);
    EXPECT_EQ(header, "4,4,4");
    {
        auto store = IZEBStore::Open(path, IZEBStore::Options());
        ASSERT_TRUE(store);
        IZEBCatalogTable* table = store->Attach(Eth(), 0, 0);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->GetCountCommitted(), 4);
        // An import sets the rows in use to 1; a single commit back to 4 is stored.
        Json::Value profile;
        ASSERT_TRUE(store->Export(profile));
        for (Json::Value& t : profile["tables"]) t["rows"].resize(1);
        ASSERT_TRUE(store->Import(profile));
        EXPECT_EQ(table->GetCountCommitted(), 1);
        Json::Value rows;
        table->GetTable(rows);
        rows.resize(4);
        rows[1] = rows[2] = rows[3] = rows[0];
        table->SetTable(rows);
        ASSERT_EQ(table->Commit(-1, 0), 0);
    }
    StoredRows(path, header);
    EXPECT_EQ(header, "4,4,4");
}

// The working rows of an attached table are made only when asked for, and
// its default rows alike are one record until one is written through; rows
// made and not made mix through a commit undone, a revert, an import, a
// factory reset and callers on two threads at once.
TEST(StoreCost, RowsNotAskedForServeAsTheirCommittedOrSharedDefaultRows) {
    TempDir dir;
    const std::string path = dir.File("s.db");
    const int kCount = 300, kUsed = 200;
    {
        auto store = IZEBStore::Open(path, IZEBStore::Options());
        ASSERT_TRUE(store);
        IZEBCatalogTable* table = store->Attach(Eth(), 0, kCount);
        ASSERT_NE(table, nullptr);
        Json::Value rows(Json::arrayValue);
        for (int i = 0; i < kUsed; ++i) rows[i]["Name"] = "eth" + std::to_string(i);
        table->SetTable(rows);
        ASSERT_EQ(table->Commit(-1, 0), 0);
    }
    auto store = IZEBStore::Open(path, IZEBStore::Options());
    ASSERT_TRUE(store);
    IZEBCatalogTable* table = store->Attach(Eth(), 0, 0);
    IZEBCatalogTable* other = store->Attach(*IZEBCatalog::Find("ZEBCFG_SYS"), 0, 1);
    ASSERT_TRUE(table && other);
    Json::Value committed, rows;
    ASSERT_TRUE(table->GetCommitted(committed));
    std::string header;
    const auto stored = StoredRows(path, header);

    table->GetTable(rows);
    EXPECT_EQ(rows, committed);
    EXPECT_TRUE(table->Validate(-1));
    EXPECT_EQ(table->Commit(-1, 0), 0);
    EXPECT_EQ(StoredRows(path, header), stored) << "nothing changed, nothing stored";

    // More rows in use: those beyond the committed ones are checked too.
    table->SetCountUsed(kCount);
    EXPECT_TRUE(table->Validate(-1));
    table->SetCountUsed(kUsed);

    // A batch that fails puts the committed rows back; the edit stays.
    ZEBCFG_ETH* five = static_cast<ZEBCFG_ETH*>(table->GetRow(5));
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(std::string(five->Name), "eth5");
    five->Mode = 7;
    EXPECT_EQ(table->GetRow(5), five);
    static_cast<ZEBCFG_SYS*>(other->GetRow(0))->Language = 200;  // out of range: the batch fails
    EXPECT_FALSE(store->CommitTables({table, other}));
    EXPECT_EQ(static_cast<ZEBCFG_ETH*>(table->GetCommittedRow(5))->Mode, 5u);
    EXPECT_EQ(five->Mode, 7u);
    EXPECT_FALSE(table->IsRowUnchanged(5));
    EXPECT_TRUE(table->IsRowUnchanged(6));
    EXPECT_EQ(StoredRows(path, header), stored);
    table->Update(-1);
    EXPECT_EQ(table->GetRow(5), five);
    EXPECT_EQ(five->Mode, 5u);
    other->Update(-1);

    // Default rows read alike are one record until one is written through.
    Json::Value defaults;
    table->GetTableDefault(defaults);
    ZEBCFG_ETH* seven = static_cast<ZEBCFG_ETH*>(table->GetDefaultRow(7));
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(table->GetDefaultRow(7), seven);
    EXPECT_EQ(table->PeekDefaultRow(7), seven);
    seven->Mode = 9;
    EXPECT_EQ(static_cast<const ZEBCFG_ETH*>(table->PeekDefaultRow(6))->Mode, 5u);
    EXPECT_EQ(static_cast<const ZEBCFG_ETH*>(table->PeekDefaultRow(8))->Mode, 5u);
    Json::Value one = Json::arrayValue;
    one[0]["Mode"] = 2;
    table->SetTableDefault(one);  // reads row 0 alone, in use set to 1
    table->SetCountUsed(kUsed);
    Json::Value now;
    table->GetTableDefault(now);
    defaults[0]["Mode"] = 2;
    defaults[7]["Mode"] = 9;
    EXPECT_EQ(now.toStyledString(), defaults.toStyledString());

    // An import replaces rows made and not made alike.
    Json::Value profile;
    ASSERT_TRUE(store->Export(profile));
    for (Json::Value& t : profile["tables"])
        if (t["type"] == "ZEBCFG_ETH")
            for (Json::Value& row : t["rows"]) row["Mode"] = 3;
    ASSERT_TRUE(store->Import(profile));
    table->GetTable(rows);
    ASSERT_EQ(rows.size(), static_cast<unsigned>(kUsed));
    for (const Json::Value& row : rows) EXPECT_EQ(row["Mode"].asInt(), 3);
    ASSERT_TRUE(store->Reset(&Eth(), 0));
    table->GetTableDefault(now);
    EXPECT_EQ(now[7]["Mode"].asInt(), 5) << "the stored defaults again";

    // Two callers asking for the same rows at once are given the same records.
    IZEBCatalogTable* again = store->Attach(Eth(), 1, kCount);
    ASSERT_NE(again, nullptr);
    std::vector<void*> seen[2];
    std::vector<std::thread> threads;
    for (std::vector<void*>& mine : seen)
        threads.emplace_back([&mine, again] {
            for (int i = 0; i < kCount; ++i) {
                mine.push_back(again->GetRow(i));
                mine.push_back(again->GetDefaultRow(i));
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(seen[0], seen[1]);
    for (int i = 0; i < kCount; ++i) {
        EXPECT_TRUE(Eth().Equals(seen[0][2 * static_cast<size_t>(i)], again->GetCommittedRow(i)));
        EXPECT_NE(seen[0][2 * static_cast<size_t>(i) + 1], i > 0 ? seen[0][2 * static_cast<size_t>(i) - 1] : nullptr);
    }
}
