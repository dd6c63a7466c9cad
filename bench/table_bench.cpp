// SPDX-License-Identifier: MIT
// The configuration table at 100, 1,000 and 10,000 rows of ZEBCFG_ETH (one
// network interface a row: numbers and texts), in a table derived here the
// way a service derives one.
//
//   TABLE/SetTable/<rows>          read every row from a JSON array
//   TABLE/GetTable/<rows>          write every row into a new JSON array
//   TABLE/Validate/<rows>          Validate(-1)
//   TABLE/CommitUnchanged/<rows>   Commit(-1) with no row changed
//   TABLE/CommitOneChanged/<rows>  one row changed, then Commit(-1)
//   TABLE/SetTableByHand/<rows>    the rows read by hand, without a table
//   TABLE/GetTableByHand/<rows>    the rows written by hand, without a table
//
// bench/compare sets the per-row cost at 10,000 rows beside that at 100. The
// two by hand show how much of that growth is JsonCpp's own: at 10,000 rows
// the JSON no longer fits in the caches.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cases.h"
#include "suite.h"

namespace {

class EthTable : public IZEBCFGTable {
 public:
    explicit EthTable(unsigned rows)
        : IZEBCFGTable(7, rows, rows), m_work(rows), m_committed(rows), m_default(rows) {
        Json::Value none;
        for (unsigned i = 0; i < rows; ++i) IZEBConfigETH::Exchange(none, &m_default[i], 3, nullptr);
    }
    ~EthTable() override {
        for (auto* rows : {&m_work, &m_committed, &m_default})
            for (ZEBCFG_ETH& row : *rows) ZEBCFG_ETH_Clear(&row);
    }
    EthTable(const EthTable&) = delete;
    EthTable& operator=(const EthTable&) = delete;

    ZEBCFG_ETH& Row(int index) { return m_work[static_cast<size_t>(index)]; }
    int Notices() const { return m_notices; }
    void ForgetNotices() { m_notices = 0; }

    void* GetRow(int index) override { return &m_work[static_cast<size_t>(index)]; }
    void* GetDefaultRow(int index) override { return &m_default[static_cast<size_t>(index)]; }

    void ExchangeRow(Json::Value& json, int index) override {
        ZEBCFG_ETH& row = m_work[static_cast<size_t>(index)];
        IZEBConfigETH::Exchange(json, &row, GetState(), &m_default[static_cast<size_t>(index)]);
        if (GetState() == 2 && (row.Bond > 6 || row.Type > 3 || row.Mode > 12)) SetValidity(false);
    }
    void ExchangeDefaultRow(Json::Value& json, int index) override {
        IZEBConfigETH::Exchange(json, &m_default[static_cast<size_t>(index)], GetState(), nullptr);
    }
    void UpdateRow(int index, int commit) override {
        ZEBCFG_ETH& work = m_work[static_cast<size_t>(index)];
        ZEBCFG_ETH& committed = m_committed[static_cast<size_t>(index)];
        if (commit)
            ZEBCFG_ETH_Copy(&committed, &work);
        else
            ZEBCFG_ETH_Copy(&work, &committed);
    }
    bool IsRowUnchanged(int index) override {
        return ZEBCFG_ETH_Equals(&m_work[static_cast<size_t>(index)], &m_committed[static_cast<size_t>(index)]);
    }
    void OnCommit(IZEBCFGTable*, int, int*, const u8*) override { ++m_notices; }

 private:
    std::vector<ZEBCFG_ETH> m_work;
    std::vector<ZEBCFG_ETH> m_committed;
    std::vector<ZEBCFG_ETH> m_default;
    int m_notices = 0;
};

// Every row a distinct interface, committed.
void Fill(EthTable& table) {
    char text[64];
    for (int i = 0; i < table.GetCount(); ++i) {
        ZEBCFG_ETH& e = table.Row(i);
        e.IDX = static_cast<u8>(i);
        e.Bond = static_cast<u8>(i % 3);
        e.Miimon = 100;
        e.Type = static_cast<u8>(i % 4);
        e.Mode = static_cast<u32>(i % 13);
        e.Flag = static_cast<u32>(i);
        std::snprintf(text, sizeof text, "eth%d", i);
        CJXString::Clone(&e.Name, text, 0);
        std::snprintf(text, sizeof text, "00:1a:2b:%02x:%02x:%02x", (i >> 16) & 0xFF, (i >> 8) & 0xFF, i & 0xFF);
        CJXString::Clone(&e.MAC, text, 0);
        std::snprintf(text, sizeof text, "10.%d.%d.%d", (i >> 16) & 0xFF, (i >> 8) & 0xFF, i & 0xFF);
        CJXString::Clone(&e.IPv4, text, 0);
        std::snprintf(text, sizeof text, "fd00::%x", i);
        CJXString::Clone(&e.IPv6, text, 0);
        CJXString::Clone(&e.Submask, "255.255.0.0", 0);
        std::snprintf(text, sizeof text, "10.%d.0.1", (i >> 16) & 0xFF);
        CJXString::Clone(&e.Gateway, text, 0);
    }
    table.Commit(-1, 0);
    table.ForgetNotices();
}

std::unique_ptr<EthTable> Filled(int rows) {
    auto table = std::make_unique<EthTable>(static_cast<unsigned>(rows));
    Fill(*table);
    return table;
}

void SetTable(benchmark::State& state, int rows) {
    auto table = Filled(rows);
    Json::Value json;
    table->GetTable(json);
    for (auto _ : state) {
        table->SetTable(json);
        benchmark::DoNotOptimize(table->GetCountUsed());
    }
}

// Each round writes into a new array; dropping the previous one is the
// caller's work, not GetTable's, and is left out of the time.
void GetTable(benchmark::State& state, int rows) {
    auto table = Filled(rows);
    Json::Value json;
    for (auto _ : state) {
        state.PauseTiming();
        json = Json::Value();
        state.ResumeTiming();
        table->GetTable(json);
        benchmark::DoNotOptimize(json);
    }
}

void Validate(benchmark::State& state, int rows) {
    auto table = Filled(rows);
    for (auto _ : state) benchmark::DoNotOptimize(table->Validate(-1));
    if (!table->Validate(-1)) state.SkipWithError("the rows do not pass validation");
}

void CommitUnchanged(benchmark::State& state, int rows) {
    auto table = Filled(rows);
    for (auto _ : state) benchmark::DoNotOptimize(table->Commit(-1, 0));
    if (table->Notices() != 0) state.SkipWithError("an unchanged table was committed");
}

void CommitOneChanged(benchmark::State& state, int rows) {
    auto table = Filled(rows);
    int row = 0;
    for (auto _ : state) {
        ++table->Row(row).Flag;
        row = (row + 1) % rows;
        benchmark::DoNotOptimize(table->Commit(-1, 0));
    }
    if (table->Notices() != static_cast<int>(state.iterations())) state.SkipWithError("a change was not committed");
}

// The same rows in and out of JSON with the hand-written row exchange, over
// plain vectors of records.
void SetTableByHand(benchmark::State& state, int rows) {
    auto table = Filled(rows);
    Json::Value json;
    table->GetTable(json);
    for (auto _ : state) {
        int i = 0;
        for (Json::Value& row : json) cases::Network::ReadEth(hand::Object(row), table->Row(i++));
        benchmark::DoNotOptimize(i);
    }
}

void GetTableByHand(benchmark::State& state, int rows) {
    auto table = Filled(rows);
    Json::Value json;
    for (auto _ : state) {
        state.PauseTiming();
        json = Json::Value(Json::arrayValue);
        state.ResumeTiming();
        json.resize(static_cast<Json::ArrayIndex>(rows));
        int i = 0;
        for (Json::Value& row : json) cases::Network::WriteEth(row, table->Row(i++));
        benchmark::DoNotOptimize(json);
    }
}

}  // namespace

void bench::RegisterTables() {
    const struct {
        const char* name;
        void (*body)(benchmark::State&, int);
    } ops[] = {{"SetTable", SetTable},
               {"GetTable", GetTable},
               {"Validate", Validate},
               {"CommitUnchanged", CommitUnchanged},
               {"CommitOneChanged", CommitOneChanged},
               {"SetTableByHand", SetTableByHand},
               {"GetTableByHand", GetTableByHand}};
    for (const auto& op : ops) {
        for (int rows : {100, 1000, 10000}) {
            auto body = op.body;
            bench::Add(std::string("TABLE/") + op.name + "/" + std::to_string(rows),
                       [body, rows](benchmark::State& state) { body(state, rows); });
        }
    }
}
