// SPDX-License-Identifier: MIT
// The store: what a durable commit costs beside the conventional way of
// keeping a configuration file by hand, how many fsyncs it makes, and how
// attaching, exporting and importing grow with the tables and rows.
//
//   STORE/CommitOneRow/lib         one changed row of ZEBCFG_SYS committed to a store file
//   STORE/CommitOneRow/hand        the same edit and commit on a table outside any store, its
//                                  rows then written to a temporary file, fsynced, renamed over
//                                  the old file, and the folder fsynced
//   STORE/CommitOneRow/fsyncs      no time: its label "fsyncs=F" gives the fsyncs (file and
//                                  folder syncs) a commit makes, counted through the fault VFS
//   STORE/AttachAll                opening a store that holds every catalogue record and
//                                  attaching them all (label "tables=N")
//   STORE/ExportAll, STORE/ImportAll   the profile of all of them, out and in
//   STORE/Rows{Attach,Export,Import,Commit}/<n>   one ZEBCFG_ETH table of n rows (10 .. 10,000):
//                                  opening and attaching it, exporting it, importing it,
//                                  committing a change to every row
//   STORE/CommitRowAt/<n>          one changed row of a ZEBCFG_ETH table of n rows (10 .. 100,000)
//                                  committed: the cost follows the change, not the table
//   STORE/CommitRowAtAll/<n>       the same change committed as the whole table (Commit(-1)),
//                                  which still compares every row with its committed copy
//   STORE/TmpfsCommit/{lib,hand}   on tmpfs: a one-row commit of the 10-row table beside a
//                                  bare SQLite INSERT OR REPLACE of the same row's text (WAL,
//                                  synchronous=FULL)
//   STORE/AttachLarge/{lib,hand}   a store of one 100,000-row table opened and attached, beside
//                                  selecting the same rows and parsing each with JsonCpp
//   STORE/AttachRss                no time: its label "ratio=R" gives the memory attaching the
//                                  100,000 rows adds (RSS) over the record size plus the
//                                  stored JSON size, per row
//
// Every store benchmark waits on the disk, so each measures real time. The
// files lie in TMPDIR (default /tmp). bench/compare prints the ratios.
#include <fcntl.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <json/json.h>

#include "../tests/store/faultvfs.h"
#include "ZEBCatalogTable.h"
#include "ZEBStore.h"
#include "eth_rows.h"
#include "suite.h"

namespace {

// A scratch folder for the benchmark's files, removed at exit.
const std::string& Folder() {
    static struct Dir {
        std::string path;
        Dir() {
            const char* base = getenv("TMPDIR");
            std::string pattern = std::string(base && *base ? base : "/tmp") + "/zebstorebench-XXXXXX";
            if (mkdtemp(&pattern[0])) path = pattern;
        }
        ~Dir() {
            std::error_code ignored;
            if (!path.empty()) std::filesystem::remove_all(path, ignored);
        }
    } dir;
    return dir.path;
}

std::string FreshPath(const std::string& name) {
    std::string path = Folder() + "/" + name;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) ::unlink((path + suffix).c_str());
    return path;
}

std::unique_ptr<IZEBStore> Open(const std::string& path, const std::string& vfs = "") {
    IZEBStore::Options options;
    options.vfs = vfs;
    return IZEBStore::Open(path, options);
}

std::string Compact(const Json::Value& value) {
    static Json::StreamWriterBuilder builder = [] {
        Json::StreamWriterBuilder b;
        b["indentation"] = "";
        return b;
    }();
    return Json::writeString(builder, value);
}

// Two versions of one ZEBCFG_SYS row, taken in turn, so every commit changes it.
struct SysEdits {
    Json::Value rows[2];
    SysEdits() {
        for (int i = 0; i < 2; ++i) {
            rows[i] = Json::Value(Json::arrayValue);
            rows[i][0]["device_name"] = i ? "recorder-b" : "recorder-a";
            rows[i][0]["auto_logout"] = i ? 5 : 10;
        }
    }
};

const IZEBCatalogEntry& Sys() { return *IZEBCatalog::Find("ZEBCFG_SYS"); }

void CommitOneRowLib(benchmark::State& state) {
    auto store = Open(FreshPath("commit.db"));
    IZEBCatalogTable* table = store ? store->Attach(Sys(), 0, 1) : nullptr;
    if (!table) return state.SkipWithError("the store cannot open or attach");
    SysEdits edits;
    int i = 0;
    for (auto _ : state) {
        table->SetTable(edits.rows[i ^= 1]);
        if (table->Commit(-1, 0) & ZEBCFG_TABLE_NOTSTORED) return state.SkipWithError("a commit was not stored");
    }
}

// The conventional way: the whole file written anew beside the old one,
// synced, renamed over it, and the rename made durable by syncing the folder.
bool WriteFileDurably(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".tmp";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temporary.c_str(), path.c_str()) != 0) return false;
    int dir = ::open(Folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return false;
    ok = ::fsync(dir) == 0;
    ::close(dir);
    return ok;
}

void CommitOneRowHand(benchmark::State& state) {
    const std::string path = FreshPath("commit.json");
    IZEBCatalogTable table(Sys(), 0, 1, 1);
    SysEdits edits;
    int i = 0;
    for (auto _ : state) {
        table.SetTable(edits.rows[i ^= 1]);
        table.Commit(-1, 0);
        Json::Value file;
        file["type"] = "ZEBCFG_SYS";
        file["id"] = 0;
        table.GetCommitted(file["rows"]);
        if (!WriteFileDurably(path, Compact(file))) return state.SkipWithError("cannot write the file");
    }
}

// Fsyncs per commit over a fixed run of commits, counted once: the label
// must be the same in every repetition to reach bench/compare.
std::string FsyncsPerCommit() {
    static std::string label;
    if (!label.empty()) return label;
    FaultVfs vfs("zebstorebench-count");
    vfs.SetRecording(false);
    {
        auto store = Open(FreshPath("count.db"), vfs.Name());
        IZEBCatalogTable* table = store ? store->Attach(Sys(), 0, 1) : nullptr;
        if (!table) return "";
        SysEdits edits;
        const int commits = 1000;  // a few checkpoints among them
        uint64_t before = vfs.GetCounts().Fsyncs();
        for (int i = 0; i < commits; ++i) {
            table->SetTable(edits.rows[i & 1]);
            if (table->Commit(-1, 0) & ZEBCFG_TABLE_NOTSTORED) return "";
        }
        char text[64];
        snprintf(text, sizeof text, "fsyncs=%.3f", static_cast<double>(vfs.GetCounts().Fsyncs() - before) / commits);
        label = text;
    }
    return label;
}

// The commit through the counting VFS; its label carries the fsyncs a commit makes.
void CommitOneRowFsyncs(benchmark::State& state) {
    const std::string label = FsyncsPerCommit();
    if (label.empty()) return state.SkipWithError("the store cannot commit through the counting VFS");
    for (auto _ : state) {
    }
    state.SetLabel(label);
}

// A store file that holds every catalogue record, one table of one row each.
const std::string& AllRecordsStore() {
    static std::string path;
    if (path.empty()) {
        path = FreshPath("all.db");
        auto store = Open(path);
        if (store)
            for (const IZEBCatalogEntry& entry : IZEBCatalog::All()) store->Attach(entry, 0, 1);
    }
    return path;
}

void AttachAll(benchmark::State& state) {
    const std::string& path = AllRecordsStore();
    size_t tables = 0;
    for (auto _ : state) {
        auto store = Open(path);
        if (!store) return state.SkipWithError("the store cannot open");
        tables = 0;
        for (const IZEBCatalogEntry& entry : IZEBCatalog::All())
            if (store->Attach(entry, 0, 1)) ++tables;
    }
    if (tables != IZEBCatalog::Count()) return state.SkipWithError("not every record attached");
    state.SetLabel("tables=" + std::to_string(tables));
}

void ExportAll(benchmark::State& state) {
    auto store = Open(AllRecordsStore());
    if (!store) return state.SkipWithError("the store cannot open");
    Json::Value profile;
    for (auto _ : state) {
        profile = Json::Value();
        if (!store->Export(profile)) return state.SkipWithError("export failed");
    }
    state.SetLabel("tables=" + std::to_string(profile["tables"].size()));
}

// Two profiles of `store` that differ in one member of every table's first row.
bool TwoProfiles(IZEBStore& store, Json::Value profiles[2]) {
    if (!store.Export(profiles[0])) return false;
    profiles[1] = profiles[0];
    for (Json::Value& table : profiles[1]["tables"]) {
        Json::Value& row = table["rows"][0];
        if (!row.isObject()) continue;
        for (const std::string& name : row.getMemberNames()) {
            if (row[name].isInt()) {
                row[name] = row[name].asInt() == 0 ? 1 : 0;
                break;
            }
        }
    }
    return true;
}

void ImportAll(benchmark::State& state) {
    const std::string path = FreshPath("import.db");
    std::filesystem::copy_file(AllRecordsStore(), path);
    auto store = Open(path);
    Json::Value profiles[2];
    if (!store || !TwoProfiles(*store, profiles)) return state.SkipWithError("the store cannot open or export");
    int i = 0;
    for (auto _ : state) {
        if (!store->Import(profiles[i ^= 1])) return state.SkipWithError("import failed");
    }
    state.SetLabel("tables=" + std::to_string(profiles[0]["tables"].size()));
}

// A store file with one ZEBCFG_ETH table of `rows` rows, each a distinct interface.
std::string EthStore(int rows) {
    const std::string path = FreshPath("eth" + std::to_string(rows) + ".db");
    auto store = Open(path);
    IZEBCatalogTable* table = store ? store->Attach(*IZEBCatalog::Find("ZEBCFG_ETH"), 0, static_cast<unsigned>(rows))
                                    : nullptr;
    if (!table) return "";
    Json::Value json = bench::EthRows(rows);
    table->SetTable(json);
    if (table->Commit(-1, 0) & ZEBCFG_TABLE_NOTSTORED) return "";
    // What making it wrote reaches the disk now, not during a measurement.
    ::sync();
    return path;
}

const IZEBCatalogEntry& Eth() { return *IZEBCatalog::Find("ZEBCFG_ETH"); }

void RowsAttach(benchmark::State& state, int rows) {
    const std::string path = EthStore(rows);
    if (path.empty()) return state.SkipWithError("cannot make the store");
    for (auto _ : state) {
        auto store = Open(path);
        if (!store || !store->Attach(Eth(), 0, static_cast<unsigned>(rows))) return state.SkipWithError("attach failed");
    }
}

void RowsExport(benchmark::State& state, int rows) {
    const std::string path = EthStore(rows);
    auto store = path.empty() ? nullptr : Open(path);
    if (!store) return state.SkipWithError("cannot make the store");
    Json::Value profile;
    for (auto _ : state) {
        profile = Json::Value();
        if (!store->Export(profile)) return state.SkipWithError("export failed");
    }
}

void RowsImport(benchmark::State& state, int rows) {
    const std::string path = EthStore(rows);
    auto store = path.empty() ? nullptr : Open(path);
    Json::Value profiles[2];
    if (!store || !TwoProfiles(*store, profiles)) return state.SkipWithError("cannot make the store");
    // Every row differs between the two.
    for (Json::Value& row : profiles[1]["tables"][0]["rows"]) row["Mode"] = (row["Mode"].asInt() + 1) % 12;
    int i = 0;
    for (auto _ : state) {
        if (!store->Import(profiles[i ^= 1])) return state.SkipWithError("import failed");
    }
}

void RowsCommit(benchmark::State& state, int rows) {
    const std::string path = EthStore(rows);
    auto store = path.empty() ? nullptr : Open(path);
    IZEBCatalogTable* table = store ? store->Attach(Eth(), 0, static_cast<unsigned>(rows)) : nullptr;
    if (!table) return state.SkipWithError("cannot make the store");
    Json::Value versions[2];
    table->GetTable(versions[0]);
    versions[1] = versions[0];
    for (Json::Value& row : versions[1]) row["Mode"] = (row["Mode"].asInt() + 1) % 12;
    int i = 0;
    for (auto _ : state) {
        table->SetTable(versions[i ^= 1]);
        if (table->Commit(-1, 0) & ZEBCFG_TABLE_NOTSTORED) return state.SkipWithError("a commit was not stored");
    }
}

// One row of a table, in two versions taken in turn.
struct RowEdits {
    Json::Value rows[2];
};

bool MakeRowEdits(IZEBCatalogTable& table, int row, RowEdits& edits) {
    Json::Value all;
    table.GetTable(all);
    if (!all.isArray() || static_cast<int>(all.size()) <= row) return false;
    edits.rows[0] = all[row];
    edits.rows[1] = all[row];
    edits.rows[1]["Mode"] = (all[row]["Mode"].asInt() + 1) % 12;
    return true;
}

// A change of one row through the table's own row slot, then a commit.
void CommitRowAt(benchmark::State& state, int rows, bool whole) {
    const std::string path = EthStore(rows);
    auto store = path.empty() ? nullptr : Open(path);
    IZEBCatalogTable* table = store ? store->Attach(Eth(), 0, static_cast<unsigned>(rows)) : nullptr;
    RowEdits edits;
    const int row = rows / 2;
    if (!table || !MakeRowEdits(*table, row, edits)) return state.SkipWithError("cannot make the store");
#ifdef __GLIBC__
    // Reading the whole table's JSON left millions of small blocks free: the
    // C library gathers them at its next large request, which would charge
    // the first commit tens of milliseconds of the setting up. Gathered now.
    malloc_trim(0);
#endif
    int i = 0;
    for (auto _ : state) {
        Json::Value json = edits.rows[i ^= 1];
        table->SetState(1);
        table->ExchangeRow(json, row);
        const int result = table->Commit(whole ? -1 : row, 0);
        if (result & (ZEBCFG_TABLE_NOTSTORED | ZEBCFG_TABLE_INVALID)) return state.SkipWithError("a commit failed");
    }
}

// tmpfs, where the disk costs nothing and the store's own work shows.
std::string TmpfsFolder() {
    static std::string folder = [] {
        struct stat st;
        if (::stat("/dev/shm", &st) != 0 || !S_ISDIR(st.st_mode)) return std::string();
        std::string pattern = "/dev/shm/zebstorebench-XXXXXX";
        return mkdtemp(&pattern[0]) ? pattern : std::string();
    }();
    static struct Remove {
        ~Remove() {
            std::error_code ignored;
            if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
        }
    } remove;
    return folder;
}

void TmpfsCommitLib(benchmark::State& state) {
    const std::string folder = TmpfsFolder();
    if (folder.empty()) return state.SkipWithError("no tmpfs at /dev/shm");
    const std::string path = folder + "/commit.db";
    std::error_code ignored;
    for (const char* side : {"", "-wal", ".lock"}) std::filesystem::remove(path + side, ignored);
    auto store = Open(path);
    IZEBCatalogTable* table = store ? store->Attach(Eth(), 0, 10) : nullptr;
    RowEdits edits;
    if (!table || !MakeRowEdits(*table, 5, edits)) return state.SkipWithError("cannot make the store");
    int i = 0;
    for (auto _ : state) {
        Json::Value json = edits.rows[i ^= 1];
        table->SetState(1);
        table->ExchangeRow(json, 5);
        if (table->Commit(5, 0) & ZEBCFG_TABLE_NOTSTORED) return state.SkipWithError("a commit was not stored");
    }
}

// The floor: the same row's stored text written by SQLite alone.
void TmpfsCommitFloor(benchmark::State& state) {
    const std::string folder = TmpfsFolder();
    if (folder.empty()) return state.SkipWithError("no tmpfs at /dev/shm");
    const std::string path = folder + "/floor.db";
    std::error_code ignored;
    for (const char* side : {"", "-wal", "-shm"}) std::filesystem::remove(path + side, ignored);
    // The text a store keeps for the row.
    std::string text;
    {
        auto store = Open(":memory:");
        IZEBCatalogTable* table = store ? store->Attach(Eth(), 0, 10) : nullptr;
        Json::Value rows;
        if (!table || !store->Rows(Eth(), 0, rows)) return state.SkipWithError("cannot make the row");
        text = Compact(rows[5]);
    }
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK ||
        sqlite3_exec(db,
                     "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; CREATE TABLE rows(type TEXT, id INTEGER,"
                     " kind INTEGER, row INTEGER, json TEXT, checksum INTEGER, PRIMARY KEY(type, id, kind, row))"
                     " WITHOUT ROWID",
                     nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return state.SkipWithError("cannot make the floor's file");
    }
    sqlite3_stmt* put = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO rows VALUES('ZEBCFG_ETH', 0, 0, 5, ?, ?)", -1, &put, nullptr);
    int64_t sum = 0;
    for (auto _ : state) {
        sqlite3_bind_text(put, 1, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        sqlite3_bind_int64(put, 2, ++sum);
        if (sqlite3_step(put) != SQLITE_DONE) break;
        sqlite3_reset(put);
    }
    sqlite3_finalize(put);
    sqlite3_close(db);
}

const int kLargeRows = 100000;

const std::string& LargeStore() {
    static const std::string path = EthStore(kLargeRows);
    return path;
}

void AttachLargeLib(benchmark::State& state) {
    const std::string& path = LargeStore();
    if (path.empty()) return state.SkipWithError("cannot make the store");
    for (auto _ : state) {
        auto store = Open(path);
        if (!store || !store->Attach(Eth(), 0, 0)) return state.SkipWithError("attach failed");
        state.PauseTiming();  // closing is no part of attaching
        store.reset();
        state.ResumeTiming();
    }
}

// The floor: the same rows selected and each parsed into a JsonCpp value.
void AttachLargeFloor(benchmark::State& state) {
    const std::string& path = LargeStore();
    if (path.empty()) return state.SkipWithError("cannot make the store");
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    for (auto _ : state) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) break;
        sqlite3_stmt* rows = nullptr;
        sqlite3_prepare_v2(db, "SELECT json FROM rows WHERE type = 'ZEBCFG_ETH' AND id = 0", -1, &rows, nullptr);
        size_t parsed = 0;
        while (sqlite3_step(rows) == SQLITE_ROW) {
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(rows, 0));
            const int size = sqlite3_column_bytes(rows, 0);
            Json::Value value;
            std::string errors;
            parsed += reader->parse(text, text + size, &value, &errors) ? 1 : 0;
            benchmark::DoNotOptimize(value);
        }
        sqlite3_finalize(rows);
        sqlite3_close(db);
        if (parsed != 2 * static_cast<size_t>(kLargeRows)) return state.SkipWithError("the floor read too few rows");
    }
}

long ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// Attaching in a fresh process of this program, whose memory nothing else
// has touched: it prints the bytes of RSS the attach added.
const char* const kAttachRssArg = "--zeb-child-attach-rss=";

std::string AttachRssLabel() {
    static std::string label;
    if (!label.empty()) return label;
    const std::string& path = LargeStore();
    if (path.empty()) return "";
    int64_t json = 0;
    {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return "";
        sqlite3_stmt* sum = nullptr;
        sqlite3_prepare_v2(db, "SELECT SUM(LENGTH(json)) FROM rows WHERE type = 'ZEBCFG_ETH' AND id = 0", -1, &sum,
                           nullptr);
        if (sqlite3_step(sum) == SQLITE_ROW) json = sqlite3_column_int64(sum, 0);
        sqlite3_finalize(sum);
        sqlite3_close(db);
    }
    int fds[2];
    if (pipe(fds) != 0) return "";
    const pid_t child = fork();
    if (child == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        const std::string arg = kAttachRssArg + path;
        execl("/proc/self/exe", "zeb_bench", arg.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char text[64] = {0};
    const ssize_t n = read(fds[0], text, sizeof text - 1);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    const long grown = n > 0 ? std::atol(text) : -1;
    if (grown <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return "";
    // Per row: the record, plus the JSON of its committed and default rows as stored.
    const double perRow = static_cast<double>(grown) / kLargeRows;
    const double floor = static_cast<double>(Eth().Size()) + static_cast<double>(json) / kLargeRows;
    char out[96];
    snprintf(out, sizeof out, "ratio=%.3f", perRow / floor);
    label = out;
    fprintf(stderr, "attach RSS: %.0f bytes a row; record %zu bytes, stored JSON %.0f bytes a row\n", perRow,
            Eth().Size(), static_cast<double>(json) / kLargeRows);
    return label;
}

void AttachRss(benchmark::State& state) {
    const std::string label = AttachRssLabel();
    if (label.empty()) return state.SkipWithError("cannot measure the attach");
    for (auto _ : state) {
    }
    state.SetLabel(label);
}

}  // namespace

bool bench::RunChildMeasure(int argc, char** argv) {
    if (argc != 2 || std::strncmp(argv[1], kAttachRssArg, std::strlen(kAttachRssArg)) != 0) return false;
    const std::string path = argv[1] + std::strlen(kAttachRssArg);
    const long before = ResidentBytes();
    auto store = Open(path);
    const bool ok = store && store->Attach(Eth(), 0, 0);
    printf("%ld\n", ok ? ResidentBytes() - before : -1L);
    return true;
}

void bench::RegisterStore() {
    // Without a working store (not built in yet) there is nothing to measure.
    ZEBStoreError error;
    if (!IZEBStore::Open(":memory:", IZEBStore::Options(), &error)) {
        fprintf(stderr, "store benchmarks left out: %s\n", error.message.c_str());
        return;
    }
    bench::Add("STORE/CommitOneRow/lib", CommitOneRowLib)->UseRealTime();
    bench::Add("STORE/CommitOneRow/hand", CommitOneRowHand)->UseRealTime();
    bench::Add("STORE/CommitOneRow/fsyncs", CommitOneRowFsyncs)->UseRealTime();
    bench::Add("STORE/AttachAll", AttachAll)->UseRealTime();
    bench::Add("STORE/ExportAll", ExportAll)->UseRealTime();
    bench::Add("STORE/ImportAll", ImportAll)->UseRealTime();
    const struct {
        const char* name;
        void (*body)(benchmark::State&, int);
    } ops[] = {{"RowsAttach", RowsAttach}, {"RowsExport", RowsExport}, {"RowsImport", RowsImport}, {"RowsCommit", RowsCommit}};
    for (int rows : {10, 10000, 100000}) {
        bench::Add("STORE/CommitRowAt/" + std::to_string(rows),
                   [rows](benchmark::State& state) { CommitRowAt(state, rows, false); })
            ->UseRealTime();
        bench::Add("STORE/CommitRowAtAll/" + std::to_string(rows),
                   [rows](benchmark::State& state) { CommitRowAt(state, rows, true); })
            ->UseRealTime();
    }
    bench::Add("STORE/TmpfsCommit/lib", TmpfsCommitLib)->UseRealTime();
    bench::Add("STORE/TmpfsCommit/hand", TmpfsCommitFloor)->UseRealTime();
    bench::Add("STORE/AttachLarge/lib", AttachLargeLib)->UseRealTime();
    bench::Add("STORE/AttachLarge/hand", AttachLargeFloor)->UseRealTime();
    bench::Add("STORE/AttachRss", AttachRss)->UseRealTime();
    for (const auto& op : ops) {
        for (int rows : {10, 100, 1000, 10000}) {
            auto body = op.body;
            bench::Add(std::string("STORE/") + op.name + "/" + std::to_string(rows),
                       [body, rows](benchmark::State& state) { body(state, rows); })
                ->UseRealTime();
        }
    }
}
