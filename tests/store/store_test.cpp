// SPDX-License-Identifier: MIT
// The store on real SQLite files: restarts and profiles lose nothing, files
// that are not sound stores are refused untouched, one opener at a time,
// durable commits, transactions, factory reset, verify, threads.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "ZEBConfig.h"
#include "ZEBStore.h"
#include "store/random_rows.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder for each test, removed afterwards.
class TempDir {
 public:
    // Makes the folder under the system's temporary path. mkdtemp replaces the six X's in the
    // buffer it is given with a unique suffix, which is why a writable string is passed and then
    // kept as the path. On failure the constructor throws, so no test runs without a folder of its
    // own.
    TempDir() {
        std::string base = (fs::temp_directory_path() / "zebstore-XXXXXX").string();
        if (mkdtemp(&base[0]) == nullptr) throw std::runtime_error("mkdtemp failed");
        m_path = base;
    }
    // The error_code form of remove_all does not report failure by throwing, so a folder that
    // cannot be removed does not end the test run from a destructor. Tests declare their TempDir
    // before their stores, so the stores are closed before the folder goes.
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    // Joins the name to the folder and creates nothing, so tests can also use it for files that
    // must not exist yet.
    std::string File(const std::string& name) const { return (m_path / name).string(); }

 private:
    fs::path m_path;
};

// Reads the whole file in binary mode for exact comparison. A file that cannot be opened gives an
// empty string, the same as an empty file, so a test that depends on existence has to check that
// separately.
std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Replaces the whole content: trunc drops what was there, and binary mode writes zero bytes and
// line ends as given. The stream is closed on return, so the file is complete before a store opens
// it.
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Opens with the default options, which also create a missing file. A failure is recorded with
// EXPECT, because ASSERT cannot be used in a function that returns a value. The caller may
// therefore get null and checks the pointer where it goes on to use it.
std::unique_ptr<IZEBStore> OpenOk(const std::string& path) {
    ZEBStoreError error;
    std::unique_ptr<IZEBStore> store = IZEBStore::Open(path, IZEBStore::Options(), &error);
    EXPECT_TRUE(store) << error.message;
    return store;
}

// Runs SQL on a file with SQLite directly, as a damaged disk or another program would leave it.
void RunSql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    // The ASSERT macros return from this helper alone, not from the test that called it; the test
    // goes on with the failure recorded.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    // The message is null when the SQL succeeded. It is copied before sqlite3_free, and the check
    // on rc waits until the database is closed, so a failing statement leaves no open handle on
    // the file.
    const std::string text = message != nullptr ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << text;
}

// Every notification, in order.
class Recorder : public IZEBCatalogTableListener {
 public:
    struct Notice {
        IZEBCatalogTable* table;
        std::vector<u8> marks;
    };
    // The marks hold one byte per row of the table, so GetCount gives their length. They are
    // copied into the notice, which lets a test look at them after the call has returned. The lock
    // is needed because the thread test commits from several threads with one recorder.
    void OnTableCommit(IZEBCatalogTable* table, int, int*, const u8* changed) override {
        std::lock_guard<std::mutex> hold(m_lock);
        m_notices.push_back({table, std::vector<u8>(changed, changed + table->GetCount())});
        if (m_then) m_then(table);
    }
    // Gives a copy made under the lock, so the caller can index it while other threads still add
    // notices.
    std::vector<Notice> Notices() {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_notices;
    }
    // Optional step run inside each notification, after the notice was added. It runs with m_lock
    // held, and a std::mutex cannot be taken twice by one thread, so it must not call Notices().
    // Set it before the first commit.
    std::function<void(IZEBCatalogTable*)> m_then;

 private:
    std::mutex m_lock;
    std::vector<Notice> m_notices;
};

// Owned copies of a table's committed rows.
std::vector<IZEBCatalogRecord> CommittedCopies(IZEBCatalogTable& table) {
    std::vector<IZEBCatalogRecord> out;
    for (int i = 0; i < table.GetCount(); ++i) {
        // Each record is first built for the table's type, then filled through Copy. The copies do
        // not lean on the table, so a test can close the store and compare them with what a later
        // opening reads.
        out.emplace_back(table.Entry());
        EXPECT_TRUE(table.Entry().Copy(out.back().Get(), table.GetCommittedRow(i)));
    }
    return out;
}

// Compares both the committed and the working rows, since a table that was just attached should
// show the same content in each. The size is asserted first because the loop indexes rows by the
// table's count.
void ExpectRowsEqual(IZEBCatalogTable& table, const std::vector<IZEBCatalogRecord>& rows) {
    ASSERT_EQ(static_cast<size_t>(table.GetCount()), rows.size()) << table.Entry().Name();
    for (int i = 0; i < table.GetCount(); ++i) {
        EXPECT_TRUE(table.Entry().Equals(table.GetCommittedRow(i), rows[static_cast<size_t>(i)].Get()))
            << table.Entry().Name() << " row " << i;
        EXPECT_TRUE(table.Entry().Equals(table.GetRow(i), rows[static_cast<size_t>(i)].Get()))
            << table.Entry().Name() << " working row " << i;
    }
}

// Row count of the tables that FillEveryRecord makes. It fills kRows - 1 = 2 rows and leaves the
// third beyond the rows in use, so the tests cover both kinds.
const int kRows = 3;

// Rows as a device would keep them: read, then written in the lossless form.
// (The written form leaves out what the record cannot show, such as an
// unusable media address; no store can keep that.)
Json::Value Normalized(const IZEBCatalogEntry& entry, const Json::Value& rows) {
    Json::Value out(Json::arrayValue);
    for (const Json::Value& row : rows) {
        IZEBCatalogRecord rec(entry);
        // The row is const here, so Exchange gets a copy of its own to work on. The record is
        // first run through an exchange with an empty scratch value, then takes the row's members,
        // and is last written out again; the result is what the record holds, not what the input
        // said.
        Json::Value scratch, in = row, written;
        entry.Exchange(scratch, rec.Get(), 3);
        entry.Exchange(in, rec.Get(), 1);
        entry.WriteLossless(written, rec.Get(), nullptr);
        out.append(written);
    }
    return out;
}

// Every catalogue record as table 2 of three rows, two of them used,
// committed with random rows; gives the committed rows by type.
std::map<std::string, std::vector<IZEBCatalogRecord>> FillEveryRecord(IZEBStore& store, unsigned seed) {
    zebtest::RandomRows random(seed);
    std::map<std::string, std::vector<IZEBCatalogRecord>> out;
    for (const IZEBCatalogEntry& entry : IZEBCatalog::All()) {
        ZEBStoreError error;
        IZEBCatalogTable* table = store.Attach(entry, 2, kRows, nullptr, &error);
        EXPECT_NE(table, nullptr) << error.message;
        // A type that could not be attached gets no entry in the map. Callers look types up with
        // at(), which throws for a missing one, so the failure shows there as well.
        if (table == nullptr) continue;
        Json::Value rows = Normalized(entry, random.Rows(entry, kRows - 1));
        // SetTable changes the working rows; Commit makes them the committed ones. Two rows were
        // given to a table of three, so the committed count of rows in use must come out as 2.
        table->SetTable(rows);
        const int result = table->Commit(-1, 0);
        EXPECT_EQ(result, 0) << entry.Name();
        EXPECT_EQ(table->GetCountCommitted(), kRows - 1);
        // Taken from the table after the commit, not from the generated JSON, so later comparisons
        // are record against record and include the row beyond those in use.
        out.emplace(entry.Name(), CommittedCopies(*table));
    }
    return out;
}

}  // namespace

// ------------------------------------------------------------------ restarts, profiles

TEST(StoreRestart, EveryRecordKeepsItsRandomRowsAcrossReopening) {
    TempDir dir;
    const std::string path = dir.File("store.db");
    // All three rounds use the same file. The first fills an empty store; the second and third
    // overwrite rows that an earlier round stored, so stale rows would show up too.
    for (unsigned seed : {1u, 2u, 3u}) {
        std::map<std::string, std::vector<IZEBCatalogRecord>> committed;
        {
            std::unique_ptr<IZEBStore> store = OpenOk(path);
            ASSERT_TRUE(store);
            // The copies outlive this block, while the store is closed at its end. That close is
            // needed before the next OpenOk, as a store admits one opener at a time.
            committed = FillEveryRecord(*store, seed);
        }
        std::unique_ptr<IZEBStore> store = OpenOk(path);
        ASSERT_TRUE(store);
        for (const IZEBCatalogEntry& entry : IZEBCatalog::All()) {
            // A count of 0 takes the table at its stored size, so the size itself has to have
            // survived the restart: ExpectRowsEqual wants three rows, of which two are in use.
            IZEBCatalogTable* table = store->Attach(entry, 2, 0);
            ASSERT_NE(table, nullptr) << entry.Name();
            EXPECT_EQ(table->GetCountUsed(), kRows - 1);
            ExpectRowsEqual(*table, committed.at(entry.Name()));
        }
        std::vector<std::string> problems;
        EXPECT_TRUE(store->Verify(&problems)) << (problems.empty() ? "" : problems[0]);
    }
}

TEST(StoreRestart, AnEmptiedTextStaysEmptyOverItsDefault) {
    TempDir dir;
    const std::string path = dir.File("store.db");
    const IZEBCatalogEntry& entry = *IZEBCatalog::Find("ZEBCFG_SNMP12");
    ASSERT_NE(&entry, nullptr);
    // The two texts get their starting value in different ways: ReadComm from the defaults passed
    // here, WriteComm from the record's own reset value, as the check on \"mendora\" below shows.
    // Emptying both covers either source.
    Json::Value defaults = zebtest::Parse(R"([{"ReadComm": "public"}])");
    {
        std::unique_ptr<IZEBStore> store = OpenOk(path);
        IZEBCatalogTable* table = store->Attach(entry, 0, 1, nullptr, nullptr, &defaults);
        ASSERT_NE(table, nullptr);
        Json::Value rows;
        table->GetTable(rows);
        ASSERT_EQ(rows[0]["WriteComm"].asString(), "mendora");
        rows[0]["WriteComm"] = "";
        rows[0]["ReadComm"] = "";
        table->SetTable(rows);
        ASSERT_EQ(table->Commit(-1, 0), 0);
    }
    std::unique_ptr<IZEBStore> store = OpenOk(path);
    // No defaults are passed this time, so whatever the rows show comes from the file or from the
    // record's reset values.
    IZEBCatalogTable* table = store->Attach(entry, 0, 0);
    ASSERT_NE(table, nullptr);
    Json::Value rows;
    table->GetTable(rows);
    // An empty text is left out of the row's JSON. If the store had saved the absence as \"not
    // set\", the reset value would return and the member would be present. CommName, which was not
    // touched, still has its reset value, so the row was not simply blanked.
    EXPECT_FALSE(rows[0].isMember("WriteComm")) << zebtest::Compact(rows);
    EXPECT_FALSE(rows[0].isMember("ReadComm")) << zebtest::Compact(rows);
    EXPECT_EQ(rows[0]["CommName"].asString(), "tovsek");
}

TEST(StoreRestart, AChangedRowCountKeepsTheRowsThatFit) {
    TempDir dir;
    const std::string path = dir.File("store.db");
    const IZEBCatalogEntry& entry = *IZEBCatalog::Find("ZEBCFG_SYS");
    Json::Value defaults =
        zebtest::Parse(R"([{"Language": 1}, {"Language": 2}, {"Language": 3}, {"Language": 4}, {"Language": 5}])");
    {
        std::unique_ptr<IZEBStore> store = OpenOk(path);
        IZEBCatalogTable* table = store->Attach(entry, 0, 3, nullptr, nullptr, &defaults);
        ASSERT_NE(table, nullptr);
        Json::Value rows = zebtest::Parse(R"([{"Language": 11}, {"Language": 12}, {"Language": 13}])");
        table->SetTable(rows);
        ASSERT_EQ(table->Commit(-1, 0), 0);
    }
    struct Step {
        unsigned count;
        std::vector<int> languages;  // committed rows after attaching with `count`
        int used;
    };
    // Larger: the new rows at their reset values (only the three default
    // rows of the table's size were stored, and no defaults are given now),
    // then smaller, then as stored.
    const Step steps[] = {{5, {11, 12, 13, 0, 0}, 3}, {2, {11, 12}, 2}, {0, {11, 12}, 2}};
    // Each step opens the file anew and starts from what the step before it left. From three rows,
    // 5 gives 11, 12, 13 and two rows at 0 with 3 in use; 2 cuts the table to 11, 12 and lowers
    // the rows in use to 2; 0 then finds two rows, which shows that the smaller size was stored.
    for (const Step& step : steps) {
        std::unique_ptr<IZEBStore> store = OpenOk(path);
        ZEBStoreError error;
        IZEBCatalogTable* table = store->Attach(entry, 0, step.count, nullptr, &error);
        ASSERT_NE(table, nullptr) << error.message;
        ASSERT_EQ(static_cast<size_t>(table->GetCount()), step.languages.size());
        EXPECT_EQ(table->GetCountUsed(), step.used);
        for (size_t i = 0; i < step.languages.size(); ++i)
            EXPECT_EQ(static_cast<ZEBCFG_SYS*>(table->GetCommittedRow(static_cast<int>(i)))->Language,
                      step.languages[i])
                << step.count << " row " << i;
        // The refused call must leave the attached table and the file as they were; the Verify
        // after it checks the stored side.
        EXPECT_EQ(store->Attach(entry, 0, 7, nullptr, &error), nullptr);  // attached already with another count
        EXPECT_EQ(error.code, ZEBSTORE_BAD_ARGUMENT);
        EXPECT_TRUE(store->Verify());
    }
}

TEST(StoreProfile, ExportThenImportIntoAFreshStoreGivesEqualTables) {
    TempDir dir;
    for (bool withDefaults : {false, true}) {
        // Gives each round its own pair of files, a.db and b.db, then a-d.db and b-d.db, so the
        // second import also goes into a store that was just created.
        const std::string suffix = withDefaults ? "-d" : "";
        std::unique_ptr<IZEBStore> first = OpenOk(dir.File("a" + suffix + ".db"));
        ASSERT_TRUE(first);
        const auto committed = FillEveryRecord(*first, 7);
        Json::Value profile;
        ASSERT_TRUE(first->Export(profile, withDefaults));
        // FillEveryRecord attaches one table for each catalogue type, so the number of exported
        // tables equals the number of types.
        EXPECT_EQ(profile["tables"].size(), IZEBCatalog::Count());

        std::unique_ptr<IZEBStore> second = OpenOk(dir.File("b" + suffix + ".db"));
        ASSERT_TRUE(second);
        Json::Value findings(Json::arrayValue);
        ZEBStoreError error;
        ASSERT_TRUE(second->Import(profile, &findings, &error)) << error.message;
        // Reading changes nothing and drops nothing (the unusable media
        // addresses that the rows hold included); it only tells of the random
        // texts that are no addresses.
        for (const Json::Value& f : findings) EXPECT_EQ(f["kind"].asString(), "format") << zebtest::Compact(f);
        Json::Value again;
        ASSERT_TRUE(second->Export(again, withDefaults));
        // Comparing the two exports as text covers all that a profile carries, including the
        // defaults in the second round. The loop below then checks the records themselves, which
        // could differ in ways the JSON does not show.
        EXPECT_EQ(zebtest::Compact(again), zebtest::Compact(profile));
        for (const IZEBCatalogEntry& entry : IZEBCatalog::All()) {
            IZEBCatalogTable* table = second->Attach(entry, 2, 0);
            ASSERT_NE(table, nullptr);
            // The profile holds the used rows; the row beyond them is a default row here.
            const std::vector<IZEBCatalogRecord>& rows = committed.at(entry.Name());
            EXPECT_EQ(table->GetCountUsed(), kRows - 1);
            for (int i = 0; i < kRows - 1; ++i)
                EXPECT_TRUE(entry.Equals(table->GetCommittedRow(i), rows[static_cast<size_t>(i)].Get()))
                    << entry.Name() << " row " << i;
        }
    }
}

// What the check on opening read is handed to the first reader of each
// table only while nothing of it was written: a table imported or reset
// after opening is read as it now is.
TEST(StoreProfile, ATableWrittenAfterOpeningIsReadAsWritten) {
    TempDir dir;
    const std::string path = dir.File("s.db");
    const IZEBCatalogEntry& sys = *IZEBCatalog::Find("ZEBCFG_SYS");
    // Reads the name from the store by type and id, without needing an attached table. That makes
    // it usable between opening and the first Attach, which is the moment this test is about.
    auto hostname = [&](IZEBStore& store) {
        Json::Value rows;
        EXPECT_TRUE(store.Rows(sys, 0, rows));
        return rows[0]["hostname"].asString();
    };
    {
        std::unique_ptr<IZEBStore> store = OpenOk(path);
        IZEBCatalogTable* t = store->Attach(sys, 0, 1);
        ASSERT_TRUE(t);
        Json::Value rows = zebtest::Parse(R"([{"hostname": "first"}])");
        t->SetTable(rows);
        // Looks at the one bit that says the commit did not reach the file; other bits of the
        // result are of no interest here.
        ASSERT_EQ(t->Commit(-1, 0) & ZEBCFG_TABLE_NOTSTORED, 0);
    }
    Json::Value profile = zebtest::Parse(
        R"({"format": "zebconfig-profile", "version": 1,
            "tables": [{"type": "ZEBCFG_SYS", "id": 0, "rows": [{"hostname": "imported"}]}]})");
    {
        std::unique_ptr<IZEBStore> store = OpenOk(path);
        ZEBStoreError error;
        // The import comes after opening and before anything has read the table. Rows and then the
        // first Attach must both give \"imported\"; a copy of the rows kept from the check on
        // opening would still say \"first\".
        ASSERT_TRUE(store->Import(profile, nullptr, &error)) << error.message;
        EXPECT_EQ(hostname(*store), "imported");
        IZEBCatalogTable* t = store->Attach(sys, 0, 0);
        ASSERT_TRUE(t);
        EXPECT_STREQ(static_cast<ZEBCFG_SYS*>(t->GetCommittedRow(0))->hostname, "imported");
    }
    {
        std::unique_ptr<IZEBStore> store = OpenOk(path);
        // The same with a reset in place of the import: the first reader afterwards must find the
        // default name. The default's text is not spelled out; it is enough that it is no longer
        // \"imported\" and that both ways of reading agree.
        ASSERT_TRUE(store->Reset(&sys, 0));
        IZEBCatalogTable* t = store->Attach(sys, 0, 0);
        ASSERT_TRUE(t);
        EXPECT_STRNE(static_cast<ZEBCFG_SYS*>(t->GetCommittedRow(0))->hostname, "imported");
        EXPECT_EQ(hostname(*store), std::string(static_cast<ZEBCFG_SYS*>(t->GetCommittedRow(0))->hostname));
    }
}

TEST(StoreProfile, ImportReportsWhatReadingChangedWithItsPath) {
    TempDir dir;
    std::unique_ptr<IZEBStore> store = OpenOk(dir.File("s.db"));
    // Three things in this profile cannot be kept as written: Language 900, the member Bogus, and
    // the 75 in the second JXTIME_HMS row. All are repaired or dropped with a finding, and the
    // import as a whole still succeeds.
    Json::Value profile = zebtest::Parse(R"({"format": "zebconfig-profile", "version": 1, "tables": [
        {"type": "ZEBCFG_SYS", "id": 0, "rows": [{"Language": 900, "Bogus": 1}]},
        {"type": "JXTIME_HMS", "id": 3, "rows": [[8, 30, 15, 250], [8, 75, 15, 250]]}]})");
    Json::Value findings(Json::arrayValue);
    ZEBStoreError error;
    ASSERT_TRUE(store->Import(profile, &findings, &error)) << error.message;
    std::map<std::string, Json::Value> byPointer;
    // Keyed by pointer, so the checks do not depend on the order of the findings. Two findings on
    // one pointer would fall together, so the size counts distinct places, not findings.
    for (const Json::Value& f : findings) byPointer[f["pointer"].asString()] = f;
    EXPECT_EQ(byPointer.size(), 3u) << zebtest::Compact(findings);
    EXPECT_TRUE(byPointer.count("/tables/0/rows/0/Bogus")) << zebtest::Compact(findings);
    const Json::Value language = byPointer["/tables/0/rows/0/Language"];
    EXPECT_EQ(language["kind"], "out-of-range") << zebtest::Compact(findings);
    EXPECT_EQ(language["message"], "900 is outside 0..63, stored as 63");
    EXPECT_EQ(language["path"], "tables[0].rows[0].Language");
    EXPECT_EQ(language["before"], 900);
    EXPECT_EQ(language["after"], 63);
    // The table and row are named, so a reader need not take the pointer apart.
    EXPECT_EQ(language["type"], "ZEBCFG_SYS");
    EXPECT_EQ(language["id"], 0);
    EXPECT_EQ(language["row"], 0);
    // The pointer counts from 0: table 1 is JXTIME_HMS, row 1 is its second row, and the last 1 is
    // the second element, the 75. The id is 3, which differs from the table's position in the
    // profile, so the two cannot be mixed up unnoticed.
    const Json::Value minute = byPointer["/tables/1/rows/1/1"];
    EXPECT_EQ(minute["path"], "tables[1].rows[1][1]") << zebtest::Compact(findings);
    EXPECT_EQ(minute["type"], "JXTIME_HMS");
    EXPECT_EQ(minute["id"], 3);
    EXPECT_EQ(minute["row"], 1);
    Json::Value rows;
    ASSERT_TRUE(store->Rows(*IZEBCatalog::Find("ZEBCFG_SYS"), 0, rows));
    EXPECT_EQ(rows[0]["Language"].asInt(), 63);
    EXPECT_FALSE(rows[0].isMember("Bogus"));
    // A record whose form is an array is read from arrays.
    ASSERT_TRUE(store->Rows(*IZEBCatalog::Find("JXTIME_HMS"), 3, rows));
    // The first row is unchanged; in the second 75 has become 59, the nearest value in range, and
    // its other elements are kept.
    EXPECT_EQ(zebtest::Compact(rows), "[[8,30,15,250],[8,59,15,250]]");
}

TEST(StoreProfile, AProfileWithOneBadTableChangesNothing) {
    TempDir dir;
    const std::string path = dir.File("s.db");
    std::unique_ptr<IZEBStore> store = OpenOk(path);
    ASSERT_TRUE(store);
    FillEveryRecord(*store, 11);
    Json::Value before;
    ASSERT_TRUE(store->Export(before, true));
    // A table that could be applied, placed ahead of the bad one in most cases. An import that
    // wrote tables as it read them would have changed Language in ZEBCFG_SYS table 2 before
    // meeting the error, and the comparison of exports would show it.
    const char* const good = R"({"type": "ZEBCFG_SYS", "id": 2, "rows": [{"Language": 5}]})";
    struct Case {
        const char* name;
        std::string profile;
        const char* pointer;  // of the finding that names the bad table, "" when the whole profile is bad
    };
    const std::string head = R"({"format": "zebconfig-profile", "version": 1, "tables": [)";
    const Case cases[] = {
        {"unknown type", head + good + R"(, {"type": "ZEBCFG_NOPE", "id": 0, "rows": []}]})", "/tables/1/type"},
        {"rows not an array", head + good + R"(, {"type": "ZEBCFG_NTP", "id": 0, "rows": {}}]})", "/tables/1/rows"},
        {"a row not an object", head + good + R"(, {"type": "ZEBCFG_NTP", "id": 2, "rows": [{}, 3]}]})",
         "/tables/1/rows/1"},
        {"an object row of a record whose rows are arrays",
         head + good + R"(, {"type": "JXTIME_HMS", "id": 0, "rows": [[1, 2, 3, 4], {"hour": 1}]}]})",
         "/tables/1/rows/1"},
        {"negative id", head + good + R"(, {"type": "ZEBCFG_NTP", "id": -1, "rows": []}]})", "/tables/1/id"},
        {"the same table twice", head + good + "," + good + "]}", "/tables/1"},
        {"defaults not an array", head + good + R"(, {"type": "ZEBCFG_NTP", "id": 2, "rows": [], "defaults": 1}]})",
         "/tables/1/defaults"},
        {"wrong format", R"({"format": "other", "version": 1, "tables": []})", ""},
        {"newer version", R"({"format": "zebconfig-profile", "version": 2, "tables": []})", ""},
        {"no tables", R"({"format": "zebconfig-profile", "version": 1})", ""},
        {"not an object", "[]", ""},
    };
    // All cases run against the same open store, so each also shows that the refusals before it
    // left it usable.
    for (const Case& c : cases) {
        Json::Value findings(Json::arrayValue);
        ZEBStoreError error;
        EXPECT_FALSE(store->Import(zebtest::Parse(c.profile), &findings, &error)) << c.name;
        EXPECT_EQ(error.code, ZEBSTORE_BAD_PROFILE) << c.name;
        EXPECT_NE(error.message.find("nothing was applied"), std::string::npos) << c.name << ": " << error.message;
        // Starts out true for the cases without a pointer, where the profile as a whole is bad and
        // no finding has to name a place. For the others one finding with exactly that pointer is
        // enough; further findings are allowed.
        bool named = *c.pointer == '\0';
        for (const Json::Value& f : findings) named = named || f["pointer"].asString() == c.pointer;
        EXPECT_TRUE(named) << c.name << ": " << zebtest::Compact(findings);
        Json::Value after;
        ASSERT_TRUE(store->Export(after, true));
        // Compared with the export taken before the first case, defaults included, so a change
        // left by any earlier case would fail here too.
        EXPECT_EQ(zebtest::Compact(after), zebtest::Compact(before)) << c.name;
    }
    // A missing or malformed profile file is an error of its own.
    Json::Value profile;
    ZEBStoreError error;
    // A file that is absent and a file that cannot be parsed have different codes, so a caller can
    // tell a wrong path from bad content.
    EXPECT_FALSE(IZEBStore::ReadProfile(dir.File("missing.json"), profile, &error));
    EXPECT_EQ(error.code, ZEBSTORE_NOT_FOUND);
    WriteBytes(dir.File("bad.json"), "{\"format\": ");
    EXPECT_FALSE(IZEBStore::ReadProfile(dir.File("bad.json"), profile, &error));
    EXPECT_EQ(error.code, ZEBSTORE_BAD_PROFILE);
    // What JsonCpp's strict mode alone lets through is refused too, with its place.
    const struct {
        const char* text;
        const char* says;
    } loose[] = {
        {"{\"format\": \"zebconfig-profile\",\n  // old\n  \"version\": 1, \"tables\": []}",
         "not JSON: 2:3: comments are not allowed in JSON"},
        {"{\"format\": \"zebconfig-profile\", \"version\": 1, \"tables\": [], \"note\": \"\xc3\xa9\xff\"}",
         "not JSON: 1:71: invalid UTF-8"},
    };
    // The expected messages give line and column, both counted from 1. The comment starts after
    // two spaces on the second line, so 2:3. In the other text 69 characters come before the
    // accented letter, which is column 70, so the bad byte is at 71; the letter's two bytes count
    // as one column.
    for (const auto& c : loose) {
        WriteBytes(dir.File("loose.json"), c.text);
        EXPECT_FALSE(IZEBStore::ReadProfile(dir.File("loose.json"), profile, &error)) << c.says;
        EXPECT_EQ(error.code, ZEBSTORE_BAD_PROFILE) << c.says;
        EXPECT_NE(error.message.find(c.says), std::string::npos) << error.message;
    }
}

// ------------------------------------------------------------------ opening

TEST(StoreOpen, FilesThatAreNotSoundStoresAreRefusedAndLeftAsTheyAre) {
    TempDir dir;
    // A sound store to damage.
    const std::string sound = dir.File("sound.db");
    {
        std::unique_ptr<IZEBStore> store = OpenOk(sound);
        ASSERT_TRUE(store);
        FillEveryRecord(*store, 5);
    }
    // Read after the block above closed the store, so the file is complete by itself. Most of the
    // damaged cases start from this copy, and the sound file is not touched again.
    const std::string soundBytes = Bytes(sound);
    // The case that overwrites a page changes bytes beyond offset 4096, so the copy has to be
    // longer than that.
    ASSERT_GT(soundBytes.size(), 4096u);

    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        ZEBStoreCode code;
        const char* says;
    };
    const Case cases[] = {
        {"empty file", [](const std::string& p) { WriteBytes(p, ""); }, ZEBSTORE_NOT_DATABASE, "empty"},
        {"text file", [](const std::string& p) { WriteBytes(p, "[network]\naddress = 10.0.0.1\n"); },
         ZEBSTORE_NOT_DATABASE, "text file"},
        {"zero bytes", [](const std::string& p) { WriteBytes(p, std::string(8192, '\0')); }, ZEBSTORE_NOT_DATABASE,
         "zero bytes"},
        {"another program's database",
         [](const std::string& p) { RunSql(p, "CREATE TABLE t(x); INSERT INTO t VALUES(1);"); }, ZEBSTORE_NOT_DATABASE,
         "another program"},
        {"newer format",
         [&](const std::string& p) {
             // The content stays sound; the version number alone is raised, so the refusal has to
             // come from the version and not from damage.
             WriteBytes(p, soundBytes);
             RunSql(p, "PRAGMA user_version=99;");
         },
         ZEBSTORE_NEWER_FORMAT, "newer"},
        {"truncated", [&](const std::string& p) { WriteBytes(p, soundBytes.substr(0, soundBytes.size() / 2)); },
         ZEBSTORE_DAMAGED, "truncated"},
        {"cut inside the header", [&](const std::string& p) { WriteBytes(p, soundBytes.substr(0, 60)); },
         ZEBSTORE_DAMAGED, "truncated"},
        {"a row changed behind the store's back",
         [&](const std::string& p) {
             // Adds a member to the stored text of one row and leaves its checksum column alone.
             // The result is still a valid database, so SQLite's own checks find nothing and the
             // store's checksum has to.
             WriteBytes(p, soundBytes);
             RunSql(p,
                    "UPDATE rows SET json = replace(json, '}', ',\"x\":1}') WHERE type = 'ZEBCFG_NTP' AND kind = 0 AND "
                    "row = 1;");
         },
         ZEBSTORE_DAMAGED, "checksum"},
        {"a column renamed in the schema",
         [&](const std::string& p) {
             // Edits the schema text directly, which SQLite permits with writable_schema on. The
             // pages and rows stay as they are, so the store has to compare the schema itself to
             // notice.
             WriteBytes(p, soundBytes);
             RunSql(p,
                    "PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql = replace(sql, 'defused', 'defusex')"
                    " WHERE name = 'tables';");
         },
         ZEBSTORE_DAMAGED, "not those of a store"},
        {"a page overwritten",
         [&](const std::string& p) {
             std::string bytes = soundBytes;
             // Overwrites offsets 4104 to 4295, 192 bytes past the first 4096, and keeps the
             // file's length, so this damage cannot be found by the size.
             for (size_t i = 4096 + 8; i < 4096 + 200; ++i) bytes[i] = static_cast<char>(0xA5);
             WriteBytes(p, bytes);
         },
         ZEBSTORE_DAMAGED, "damaged"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = dir.File("case" + std::to_string(n++) + ".db");
        c.make(path);
        // Taken after the damage is done and before the first attempt to open, as the reference
        // for both later comparisons: the refused file in place, and the file that recovery set
        // aside.
        const std::string bytes = Bytes(path);
        ZEBStoreError error;
        EXPECT_FALSE(IZEBStore::Open(path, IZEBStore::Options(), &error)) << c.name;
        EXPECT_EQ(error.code, c.code) << c.name << ": " << error.message;
        // rfind with position 0 matches at the start of the text alone, so this demands that the
        // message begins with the path.
        EXPECT_EQ(error.message.rfind(path + ": ", 0), 0u) << c.name << ": " << error.message;
        EXPECT_NE(error.message.find(c.says), std::string::npos) << c.name << ": " << error.message;
        EXPECT_EQ(Bytes(path), bytes) << c.name;
        // A refused file must not gain a log beside it either; comparing the file's own bytes
        // would not show that.
        EXPECT_FALSE(fs::exists(path + "-wal")) << c.name;

        // Recovery keeps the file aside, byte for byte, and what it makes is sound.
        std::string movedTo;
        ZEBStoreError recoverError;
        std::unique_ptr<IZEBStore> fresh =
            IZEBStore::Recover(path, IZEBStore::Options(), nullptr, &movedTo, nullptr, &recoverError);
        ASSERT_TRUE(fresh) << c.name << ": " << recoverError.message;
        EXPECT_EQ(Bytes(movedTo), bytes) << c.name;
        EXPECT_TRUE(fresh->Verify()) << c.name;
    }
}

// A file of format 1 (no store ID or generation yet) opens as it is, read
// only it stays so, and its first write makes it format 2.
TEST(StoreOpen, AFileOfTheFirstFormatGainsItsIdentityAtItsFirstWrite) {
    TempDir dir;
    const std::string path = dir.File("old.db");
    Json::Value before;
    {
        std::unique_ptr<IZEBStore> store = OpenOk(path);
        ASSERT_TRUE(store);
        FillEveryRecord(*store, 2);
        ASSERT_TRUE(store->Export(before));
    }
    // Turns the file back into format 1 by removing the meta table and setting the version to 1.
    // It must run while no store has the file open, which the block above takes care of.
    RunSql(path, "DROP TABLE meta; PRAGMA user_version=1;");
    // Packs two facts into one number: user_version times 10, plus 1 if there is a table named
    // meta. Format 1 without it gives 10, format 2 with it gives 21, and a half-done change such
    // as 20 or 11 matches neither. A query that fails gives -1. It opens the file directly, so it
    // is called between stores.
    auto version = [&]() {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT (SELECT user_version FROM pragma_user_version) * 10 + "
                               "(SELECT COUNT(*) FROM sqlite_master WHERE name = 'meta')", -1, &stmt, nullptr);
        const int v = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : -1;
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return v;
    };
    ASSERT_EQ(10, version());
    {
        std::unique_ptr<IZEBStore> store = OpenOk(path);
        ASSERT_TRUE(store);
        Json::Value now;
        // Export and Verify read and do not write, so after this block the version must still be
        // 10.
        ASSERT_TRUE(store->Export(now));
        EXPECT_EQ(before, now);
        EXPECT_TRUE(store->Verify());
    }
    EXPECT_EQ(10, version());
    {
        std::unique_ptr<IZEBStore> store = OpenOk(path);
        ASSERT_TRUE(store);
        // A reset stands in for any first write here. The meta table and the new version number
        // must arrive together, which the 21 below confirms.
        ASSERT_TRUE(store->Reset());
    }
    EXPECT_EQ(21, version());
    std::unique_ptr<IZEBStore> store = OpenOk(path);
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->Verify());
}

TEST(StoreOpen, AMissingFileIsCreatedOnlyWhenAsked) {
    TempDir dir;
    IZEBStore::Options options;
    options.create = false;
    ZEBStoreError error;
    EXPECT_FALSE(IZEBStore::Open(dir.File("none.db"), options, &error));
    EXPECT_EQ(error.code, ZEBSTORE_NOT_FOUND);
    EXPECT_FALSE(fs::exists(dir.File("none.db")));
    // The store that OpenOk returns is a temporary and is closed at the end of this statement. The
    // next opening therefore fails because the file exists, not because it is in use.
    ASSERT_TRUE(OpenOk(dir.File("made.db")));
    options.create = true;
    // With mustCreate an existing file is an error even though it is a sound store that could be
    // opened.
    options.mustCreate = true;
    EXPECT_FALSE(IZEBStore::Open(dir.File("made.db"), options, &error));
    EXPECT_EQ(error.code, ZEBSTORE_EXISTS);
    // A log left without its database is not replayed onto a new one.
    WriteBytes(dir.File("lone.db-wal"), "log");
    EXPECT_FALSE(IZEBStore::Open(dir.File("lone.db"), IZEBStore::Options(), &error));
    EXPECT_EQ(error.code, ZEBSTORE_DAMAGED) << error.message;
}

TEST(StoreOpen, RecoveryFromAProfileRestoresIt) {
    TempDir dir;
    const std::string path = dir.File("s.db");
    Json::Value profile;
    {
        std::unique_ptr<IZEBStore> store = OpenOk(path);
        FillEveryRecord(*store, 9);
        ASSERT_TRUE(store->Export(profile, true));
    }
    WriteBytes(path, "garbage");
    std::string movedTo;
    ZEBStoreError error;
    // The version is not one that can be read, so recovery has to refuse the profile before it
    // touches the file.
    Json::Value badProfile = zebtest::Parse(R"({"format": "zebconfig-profile", "version": 9, "tables": []})");
    EXPECT_FALSE(IZEBStore::Recover(path, IZEBStore::Options(), &badProfile, &movedTo, nullptr, &error));
    EXPECT_EQ(Bytes(path), "garbage");  // a bad profile moves nothing
    // The same call with a good profile now moves the file aside and fills the new store, whose
    // export must match the one taken before the damage, defaults included.
    std::unique_ptr<IZEBStore> store =
        IZEBStore::Recover(path, IZEBStore::Options(), &profile, &movedTo, nullptr, &error);
    ASSERT_TRUE(store) << error.message;
    EXPECT_EQ(Bytes(movedTo), "garbage");
    Json::Value again;
    ASSERT_TRUE(store->Export(again, true));
    EXPECT_EQ(zebtest::Compact(again), zebtest::Compact(profile));
}

namespace {

// Opens `path` in a child process: 0 opened, 1 in use, 2 other failure.
// With `hold`, the child keeps the store open until killed.
pid_t OpenInChild(const std::string& path, int pipeFd, bool hold) {
    // The parent returns at once with the child's pid and has to reap it with waitpid; the child
    // does not return from this function.
    const pid_t pid = fork();
    if (pid != 0) return pid;
    ZEBStoreError error;
    std::unique_ptr<IZEBStore> store = IZEBStore::Open(path, IZEBStore::Options(), &error);
    const char code = store ? '0' : (error.code == ZEBSTORE_IN_USE ? '1' : '2');
    // One byte tells the parent the outcome. With hold it is sent while the store is open, so a
    // parent that has read '0' knows that the child has it.
    if (write(pipeFd, &code, 1) != 1) _exit(3);
    if (hold)
        for (;;) pause();
    // _exit skips destructors and exit handlers. An ordinary return would carry the child through
    // the rest of the test, and its copy of TempDir would remove the folder the parent is still
    // using.
    _exit(0);
}

// The read waits for the child's byte, which makes it the meeting point of the two processes. '?'
// is not among the child's answers, so a failed read fails the comparison in the test.
char ChildAnswer(int fd) {
    char code = '?';
    if (read(fd, &code, 1) != 1) return '?';
    return code;
}

}  // namespace

TEST(StoreOpen, OneOpenerAtATimeAndALeftoverLockNeverBlocks) {
    TempDir dir;
    const std::string path = dir.File("s.db");
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    {
        std::unique_ptr<IZEBStore> store = OpenOk(path);
        ASSERT_TRUE(store);
        ZEBStoreError error;
        // A second opening within the same process is refused as well. Locks that belong to a
        // process as a whole would let it through, so this is checked apart from the child below.
        EXPECT_FALSE(IZEBStore::Open(path, IZEBStore::Options(), &error));
        EXPECT_EQ(error.code, ZEBSTORE_IN_USE);
        EXPECT_NE(error.message.find("in use"), std::string::npos);
        const pid_t child = OpenInChild(path, fds[1], false);
        EXPECT_EQ(ChildAnswer(fds[0]), '1');
        int status = 0;
        waitpid(child, &status, 0);
    }
    // The lock file stays after an orderly close. Its presence alone must therefore not count as
    // \"in use\"; what matters is whether a living process holds it.
    ASSERT_TRUE(fs::exists(path + ".lock"));
    // A process that holds the store and is killed leaves its lock file; the next opener is not blocked.
    const pid_t holder = OpenInChild(path, fds[1], true);
    ASSERT_EQ(ChildAnswer(fds[0]), '0');
    ZEBStoreError error;
    EXPECT_FALSE(IZEBStore::Open(path, IZEBStore::Options(), &error));
    EXPECT_EQ(error.code, ZEBSTORE_IN_USE);
    // SIGKILL gives the child no chance to clean up. waitpid returns once it is gone and the
    // system has released what it held; without the wait the opening below could still meet the
    // lock.
    kill(holder, SIGKILL);
    int status = 0;
    waitpid(holder, &status, 0);
    EXPECT_TRUE(OpenOk(path));
    close(fds[0]);
    close(fds[1]);

    // Another program that holds the database locked makes it "in use" too.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // This connection knows nothing of the store's lock file and holds SQLite's own lock, so the
    // opener has to turn SQLite's busy answer into the same code.
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_FALSE(IZEBStore::Open(path, IZEBStore::Options(), &error));
    EXPECT_EQ(error.code, ZEBSTORE_IN_USE) << error.message;
    // In exclusive locking mode the end of the transaction does not give up the file lock; closing
    // the connection does. Both come before the last opening.
    sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_TRUE(OpenOk(path));
}

// ------------------------------------------------------------------ commits

TEST(StoreCommit, TheListenerHearsOfACommitOnlyOnceItIsStored) {
    TempDir dir;
    const std::string path = dir.File("s.db");
    std::unique_ptr<IZEBStore> store = OpenOk(path);
    const IZEBCatalogEntry& entry = *IZEBCatalog::Find("ZEBCFG_SYS");
    Recorder recorder;
    std::vector<int> languagesSeen;
    // Runs inside the notification and asks the store for the row. Seeing 12 there means the
    // commit was already stored when the listener was called; the old value would mean it was told
    // too early.
    recorder.m_then = [&](IZEBCatalogTable*) {
        Json::Value rows;
        EXPECT_TRUE(store->Rows(entry, 0, rows));
        languagesSeen.push_back(rows[1]["Language"].asInt());
    };
    IZEBCatalogTable* table = store->Attach(entry, 0, 4, &recorder);
    ASSERT_NE(table, nullptr);
    Json::Value rows;
    table->GetTable(rows);
    rows[1]["Language"] = 12;
    table->SetTable(rows);
    EXPECT_EQ(table->Commit(-1, 0), 0);
    ASSERT_EQ(recorder.Notices().size(), 1u);
    // One mark per row of the four: row 1 alone was edited, although SetTable was given all of
    // them.
    EXPECT_EQ(recorder.Notices()[0].marks, (std::vector<u8>{0, 1, 0, 0}));
    // Exactly one element, so the callback ran once, and it saw the new value.
    EXPECT_EQ(languagesSeen, std::vector<int>{12});
    // Nothing changed: nothing written, nobody told.
    EXPECT_EQ(table->Commit(-1, 0), 0);
    EXPECT_EQ(recorder.Notices().size(), 1u);
}

TEST(StoreCommit, ATransactionOverSeveralTablesAppliesToAllOrNone) {
    TempDir dir;
    const std::string path = dir.File("s.db");
    const IZEBCatalogEntry& sys = *IZEBCatalog::Find("ZEBCFG_SYS");
    const IZEBCatalogEntry& ntp = *IZEBCatalog::Find("ZEBCFG_NTP");
    Recorder recorder;
    {
        std::unique_ptr<IZEBStore> store = OpenOk(path);
        IZEBCatalogTable* a = store->Attach(sys, 0, 1, &recorder);
        IZEBCatalogTable* b = store->Attach(ntp, 0, 1, &recorder);
        ASSERT_TRUE(a && b);
        // Written straight into the working row. This value is good and has to be held back with
        // the rest when the transaction fails, then stored by the second attempt.
        static_cast<ZEBCFG_SYS*>(a->GetRow(0))->time_zone = 7;
        Json::Value rows = zebtest::Parse(R"([{"Enable": 1, "Domain": "pool.example"}])");
        b->SetTable(rows);
        // One row out of its range (set behind the exchange's back) spoils the whole transaction.
        static_cast<ZEBCFG_SYS*>(a->GetRow(0))->Language = 200;
        std::vector<int> results;
        ZEBStoreError error;
        EXPECT_FALSE(store->CommitTables({a, b}, &results, &error));
        EXPECT_EQ(error.code, ZEBSTORE_INVALID) << error.message;
        // After the failure nobody was told, the edit of the NTP table is still waiting in its
        // working row, and the stored row does not have it. The NTP rows were valid, so they were
        // held back by the other table alone.
        EXPECT_TRUE(recorder.Notices().empty());
        EXPECT_FALSE(b->IsRowUnchanged(0));  // the edit is kept, not committed
        Json::Value stored;
        ASSERT_TRUE(store->Rows(ntp, 0, stored));
        EXPECT_NE(stored[0]["Domain"].asString(), "pool.example");

        // 20 lies within Language's range of 0 to 63, unlike 200. Nothing else is set again: the
        // second attempt commits the edits kept from the first.
        static_cast<ZEBCFG_SYS*>(a->GetRow(0))->Language = 20;
        EXPECT_TRUE(store->CommitTables({a, b}, &results, &error)) << error.message;
        EXPECT_EQ(results, (std::vector<int>{0, 0}));
        // One notice for each of the two tables, and none from the failed attempt.
        EXPECT_EQ(recorder.Notices().size(), 2u);
    }
    std::unique_ptr<IZEBStore> store = OpenOk(path);
    IZEBCatalogTable* a = store->Attach(sys, 0, 0);
    IZEBCatalogTable* b = store->Attach(ntp, 0, 0);
    EXPECT_EQ(static_cast<ZEBCFG_SYS*>(a->GetCommittedRow(0))->Language, 20);
    EXPECT_EQ(static_cast<ZEBCFG_SYS*>(a->GetCommittedRow(0))->time_zone, 7);
    Json::Value rows;
    b->GetTable(rows);
    EXPECT_EQ(rows[0]["Domain"].asString(), "pool.example");
}

// The number of rows in use, as a group of commits leaves it: changed and
// changed back inside one group, and changed by a group that fails (whose
// header never reaches the file) before a commit that sets it again.
TEST(StoreCommit, AGroupLeavesTheRowsInUseAsItsLastCommitOrAsBefore) {
    TempDir dir;
    const std::string path = dir.File("s.db");
    const IZEBCatalogEntry& sys = *IZEBCatalog::Find("ZEBCFG_SYS");
    // Opens a store of its own to read the count as the file has it, so it is called when no other
    // store is open. It verifies first, and gives -1 if the file has no ZEBCFG_SYS table.
    auto usedInFile = [&]() {
        std::unique_ptr<IZEBStore> store = OpenOk(path);
        std::vector<std::string> problems;
        EXPECT_TRUE(store->Verify(&problems)) << (problems.empty() ? "" : problems[0]);
        std::vector<ZEBStoreTableInfo> tables;
        EXPECT_TRUE(store->Tables(tables));
        for (const ZEBStoreTableInfo& t : tables)
            if (t.type == "ZEBCFG_SYS") return t.used;
        return -1;
    };
    // Sets the rows in use and commits. Just the three bits for a commit that did not take effect
    // count as failure; other bits of the result are ignored.
    auto commitUsing = [](IZEBCatalogTable& t, int used) {
        t.SetCountUsed(used);
        return (t.Commit(-1, 0) & (ZEBCFG_TABLE_INVALID | ZEBCFG_TABLE_NOTSTORED | ZEBCFG_TABLE_NOMEMORY)) == 0;
    };
    {
        std::unique_ptr<IZEBStore> store = OpenOk(path);
        IZEBCatalogTable* t = store->Attach(sys, 0, 4);
        ASSERT_TRUE(t);
        ZEBStoreError error;
        // The count goes to 2 and back to 4 within one group. The second commit must be measured
        // against the 2 of the first; measured against the file, which still says 4, it would look
        // like no change and the file could end up with 2.
        EXPECT_TRUE(store->CommitGroup([&] { return commitUsing(*t, 2) && commitUsing(*t, 4); }, &error))
            << error.message;
    }
    EXPECT_EQ(usedInFile(), 4);
    {
        std::unique_ptr<IZEBStore> store = OpenOk(path);
        IZEBCatalogTable* t = store->Attach(sys, 0, 4);
        ASSERT_TRUE(t);
        // The inner commit succeeds and then the function gives false, which makes the whole group
        // fail. The committed count must go back from 2 to 4 in memory too.
        EXPECT_FALSE(store->CommitGroup([&] { return commitUsing(*t, 2) && false; }));
        EXPECT_EQ(t->GetCountCommitted(), 4);
        // Sets 2 once more, now outside a group. If the store still took the 2 of the failed group
        // as written, it would skip the header and the file would keep 4.
        EXPECT_TRUE(commitUsing(*t, 2));
    }
    EXPECT_EQ(usedInFile(), 2);
}

TEST(StoreReset, FactoryResetGivesTheDefaultsBackAndTellsEachListener) {
    TempDir dir;
    const std::string path = dir.File("s.db");
    const IZEBCatalogEntry& sys = *IZEBCatalog::Find("ZEBCFG_SYS");
    const IZEBCatalogEntry& ntp = *IZEBCatalog::Find("ZEBCFG_NTP");
    Json::Value sysDefaults = zebtest::Parse(R"([{"Language": 3}, {"Language": 4}])");
    Recorder recorder;
    {
        std::unique_ptr<IZEBStore> store = OpenOk(path);
        IZEBCatalogTable* a = store->Attach(sys, 0, 2, &recorder, nullptr, &sysDefaults);
        IZEBCatalogTable* b = store->Attach(ntp, 0, 1, &recorder);
        ASSERT_TRUE(a && b);
        Json::Value rows = zebtest::Parse(R"([{"Language": 9}, {"Language": 4}])");
        // Row 0 moves from its default 3 to 9, while row 1 is given its default value 4 again. The
        // reset below therefore has one row to change.
        a->SetTable(rows);
        ASSERT_EQ(a->Commit(-1, 0), 0);
        rows = zebtest::Parse(R"([{"Domain": "x"}])");
        b->SetTable(rows);
        ASSERT_EQ(b->Commit(-1, 0), 0);
        ASSERT_EQ(recorder.Notices().size(), 2u);

        // A reset of one table by type and id. It adds one notice, marked {1, 0} because row 1 was
        // at its default already, and it sets the working row back along with the committed one.
        ASSERT_TRUE(store->Reset(&sys, 0));
        ASSERT_EQ(recorder.Notices().size(), 3u);
        EXPECT_EQ(recorder.Notices()[2].marks, (std::vector<u8>{1, 0}));
        EXPECT_EQ(static_cast<ZEBCFG_SYS*>(a->GetCommittedRow(0))->Language, 3);
        EXPECT_EQ(static_cast<ZEBCFG_SYS*>(a->GetRow(0))->Language, 3);
        Json::Value stored;
        ASSERT_TRUE(store->Rows(ntp, 0, stored));
        EXPECT_EQ(stored[0]["Domain"].asString(), "x");  // only the table asked for

        ASSERT_TRUE(store->Reset());
        // The reset of the whole store changes the NTP table and tells its listener; a table that
        // does not change gives no notice, so the count goes from 3 to 4 and not to 5.
        EXPECT_EQ(recorder.Notices().size(), 4u);  // the SYS table was at its defaults already
        ZEBStoreError error;
        // No table of this type was attached in this store, so there is nothing to reset, and that
        // is an error instead of a silent success.
        EXPECT_FALSE(store->Reset(IZEBCatalog::Find("ZEBCFG_FTP"), -1, &error));
        EXPECT_EQ(error.code, ZEBSTORE_NOT_FOUND);
    }
    std::unique_ptr<IZEBStore> store = OpenOk(path);
    // No defaults are passed after reopening, so the 4 in row 1 of the SYS table has to come from
    // what the store kept.
    Json::Value rows;
    ASSERT_TRUE(store->Rows(ntp, 0, rows));
    EXPECT_FALSE(rows[0].isMember("Domain") && rows[0]["Domain"].asString() == "x");
    ASSERT_TRUE(store->Rows(sys, 0, rows));
    EXPECT_EQ(rows[1]["Language"].asInt(), 4);
}

TEST(StoreVerify, FindsARowThatNoLongerReadsBackUnchanged) {
    TempDir dir;
    const std::string path = dir.File("s.db");
    {
        std::unique_ptr<IZEBStore> store = OpenOk(path);
        ASSERT_NE(store->Attach(*IZEBCatalog::Find("ZEBCFG_SYS"), 0, 1), nullptr);
        EXPECT_TRUE(store->Verify());
    }
    // Written by hand with a matching checksum (64-bit FNV-1a of the key and
    // the text), the row holds a value a device would clamp.
    const std::string json = R"({"Language":900})";
    // The text that is hashed: the type and three numbers, all 0 for this row, each followed by a
    // zero byte, then the JSON. The zero bytes keep neighbouring parts from running together;
    // adding '\\0' as a char keeps it, where a C string would end at it.
    std::string key = std::string("ZEBCFG_SYS") + '\0' + "0" + '\0' + "0" + '\0' + "0" + '\0' + json;
    uint64_t hash = 14695981039346656037ull;
    // Takes one byte at a time, XOR first and then multiply, with the product wrapping modulo 2^64
    // as unsigned arithmetic does. The unsigned char matters: a signed one would spread its sign
    // over the upper bits for bytes above 127.
    for (unsigned char c : key) hash = (hash ^ c) * 1099511628211ull;
    // SQLite's integers are signed 64-bit, so the hash is written as the signed number with the
    // same bits; an unsigned value above the signed range would be read as a floating-point
    // number.
    RunSql(path, "UPDATE rows SET json = '" + json + "', checksum = " + std::to_string(static_cast<int64_t>(hash)) +
                     " WHERE kind = 0");
    // Opening succeeds, because the checksum fits the text. Verify goes further and reads the row
    // into a record and back: 900 comes out as 63, so the two differ and the row is reported.
    std::unique_ptr<IZEBStore> store = OpenOk(path);
    ASSERT_TRUE(store);
    std::vector<std::string> problems;
    EXPECT_FALSE(store->Verify(&problems));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("ZEBCFG_SYS table 0: row 0 does not read back unchanged"), std::string::npos)
        << problems[0];
}

// ------------------------------------------------------------------ threads

TEST(StoreThreads, CommitsFromSeveralThreadsToSharedAndOwnTables) {
    TempDir dir;
    const std::string path = dir.File("s.db");
    const IZEBCatalogEntry& shared = *IZEBCatalog::Find("ZEBCFG_NETWORK");
    const IZEBCatalogEntry& own = *IZEBCatalog::Find("ZEBCFG_EMAIL");
    const int kThreads = 4, kCommits = 25;
    std::map<int, std::vector<IZEBCatalogRecord>> last;
    std::vector<IZEBCatalogRecord> lastShared;
    {
        std::unique_ptr<IZEBStore> store = OpenOk(path);
        Recorder recorder;
        IZEBCatalogTable* common = store->Attach(shared, 0, 2, &recorder);
        ASSERT_NE(common, nullptr);
        // The threads count their failures and the main thread checks the sum after joining them.
        // An ASSERT inside the lambda would end that lambda alone, not the test.
        std::atomic<int> failures{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                zebtest::RandomRows random(100 + t);
                // Each thread attaches its own table, with its number as id, while the others
                // attach, commit and export, so Attach is part of what is tested for concurrent
                // use.
                IZEBCatalogTable* mine = store->Attach(own, static_cast<unsigned>(t), 2, &recorder);
                if (mine == nullptr) {
                    ++failures;
                    return;
                }
                for (int i = 0; i < kCommits; ++i) {
                    // Even steps go to the thread's own table and odd ones to the shared one: of
                    // 25 commits 13 are own and 12 shared, so the shared table gets 48 from the
                    // four threads.
                    IZEBCatalogTable* table = i % 2 ? common : mine;
                    Json::Value rows = random.Rows(table->Entry(), 2);
                    table->SetTable(rows);
                    if (table->Commit(-1, 0) & ~0) ++failures;
                    // Runs at steps 0, 5, 10, 15 and 20, so each thread exports five times while
                    // the others commit.
                    if (i % 5 == 0) {
                        Json::Value profile;
                        if (!store->Export(profile)) ++failures;
                    }
                }
            });
        }
        // The copies below are taken after all threads have ended. Which thread commits last to
        // the shared table is not fixed, so the expected rows are read from the table itself and
        // not from any thread's random rows.
        for (std::thread& t : threads) t.join();
        EXPECT_EQ(failures.load(), 0);
        for (int t = 0; t < kThreads; ++t)
            last.emplace(t, CommittedCopies(*store->Find(own, static_cast<unsigned>(t))));
        lastShared = CommittedCopies(*common);
        EXPECT_GT(recorder.Notices().size(), 0u);
    }
    // After reopening, the file must hold the last committed rows of the four own tables and of
    // the shared one, in whatever order the threads ran.
    std::unique_ptr<IZEBStore> store = OpenOk(path);
    for (int t = 0; t < kThreads; ++t) {
        IZEBCatalogTable* table = store->Attach(own, static_cast<unsigned>(t), 0);
        ASSERT_NE(table, nullptr);
        for (int i = 0; i < 2; ++i)
            EXPECT_TRUE(own.Equals(table->GetCommittedRow(i), last.at(t)[static_cast<size_t>(i)].Get()));
    }
    IZEBCatalogTable* common = store->Attach(shared, 0, 0);
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(shared.Equals(common->GetCommittedRow(i), lastShared[static_cast<size_t>(i)].Get()));
}
