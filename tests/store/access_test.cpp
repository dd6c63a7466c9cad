// SPDX-License-Identifier: MIT
// Who may open a store and how: files only their owner may use, readers of a
// file or folder that cannot be written, openers that wait or are told who
// holds the store, and a stored table that lost a row.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "ZEBConfig.h"
#include "ZEBStore.h"
#include "faultvfs.h"

namespace fs = std::filesystem;

namespace {

class TempDir {
 public:
    TempDir() {
        std::string base = (fs::temp_directory_path() / "zebstore-access-XXXXXX").string();
        if (mkdtemp(&base[0]) == nullptr) throw std::runtime_error("mkdtemp failed");
        m_path = base;
        ::chmod(base.c_str(), 0755);  // other users may look in (the tests as nobody)
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    std::string Path() const { return m_path.string(); }
    std::string File(const std::string& name) const { return (m_path / name).string(); }

 private:
    fs::path m_path;
};

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Every file of a folder with its bytes: what "nothing changed" compares.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out[e.path().filename().string()] = Bytes(e.path().string());
    return out;
}

const IZEBCatalogEntry& Sys() { return *IZEBCatalog::Find("ZEBCFG_SYS"); }
const IZEBCatalogEntry& Eth() { return *IZEBCatalog::Find("ZEBCFG_ETH"); }

// Commits "hostname" = `name` to the ZEBCFG_SYS table of an open store.
void SetHostname(IZEBStore& store, const std::string& name) {
    IZEBCatalogTable* table = store.Attach(Sys(), 0, 1);
    ASSERT_NE(table, nullptr);
    Json::Value rows(Json::arrayValue);
    rows[0]["hostname"] = name;
    table->SetTable(rows);
    ASSERT_EQ(table->Commit(-1, 0), 0);
}

std::string Hostname(IZEBStore& store) {
    Json::Value rows;
    ZEBStoreError error;
    EXPECT_TRUE(store.Rows(Sys(), 0, rows, &error)) << error.message;
    return rows[0]["hostname"].asString();
}

// A store with a commit in its file, or with a commit only in the log
// beside it, as a checkpoint that could not write the file leaves it (the
// write fails through the fault VFS; the files are copied while the store
// is still open, before closing would checkpoint).
void MakeStore(const std::string& path, bool commitOnlyInLog) {
    IZEBStore::Options options;
    if (!commitOnlyInLog) {
        auto store = IZEBStore::Open(path, options);
        ASSERT_TRUE(store);
        SetHostname(*store, "kept");
        return;
    }
    static FaultVfs vfs("zebstore-access");
    options.vfs = vfs.Name();
    const std::string live = path + ".live";
    for (uint64_t k = 1; k < 64; ++k) {
        for (const char* side : {"", "-wal", ".lock"}) fs::remove(live + side);
        auto store = IZEBStore::Open(live, options);
        ASSERT_TRUE(store);
        IZEBCatalogTable* table = store->Attach(Sys(), 0, 1);
        ASSERT_NE(table, nullptr);
        Json::Value rows(Json::arrayValue);
        rows[0]["hostname"] = "kept";
        table->SetTable(rows);
        vfs.Fail(FaultVfs::Write, k);
        const int result = table->Commit(-1, 0);
        vfs.Disarm();
        if (result != 0 || !fs::exists(live + "-wal") || fs::file_size(live + "-wal") == 0 ||
            Bytes(live).find("\"kept\"") != std::string::npos)
            continue;
        for (const char* side : {"", "-wal", ".lock"}) fs::copy_file(live + side, path + side);
        store.reset();
        for (const char* side : {"", "-wal", ".lock"}) fs::remove(live + side);
        return;
    }
    FAIL() << "no failed write left the commit in the log alone";
}

IZEBStore::Options ReadOnly() {
    IZEBStore::Options options;
    options.readOnly = true;
    return options;
}

// Runs `body` in a child process whose view of `folder` is a read-only
// mount (a mount namespace of its own); the child's exit status is the
// result: 0 passed, 77 cannot be shown here, else the failed check's line.
int InReadOnlyFolder(const std::string& folder, const std::function<int()>& body) {
    const pid_t child = fork();
    if (child == 0) {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            _exit(77);
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

#define CHILD_CHECK(cond) \
    do {                  \
        if (!(cond)) return __LINE__ % 50 + 1; /* never 77, "skipped" */ \
    } while (0)

}  // namespace

TEST(StoreFiles, TheStoreAndEveryFileBesideItAreOwnerOnlyWhateverTheUmask) {
    for (mode_t mask : {0000, 0022, 0077, 0277}) {
        TempDir dir;
        const std::string path = dir.File("s.db");
        const mode_t before = ::umask(mask);
        {
            auto store = IZEBStore::Open(path, IZEBStore::Options());
            ASSERT_TRUE(store);
            SetHostname(*store, "x");
            for (const char* side : {"", "-wal", ".lock"}) {
                struct stat st;
                ASSERT_EQ(::stat((path + side).c_str(), &st), 0) << side;
                EXPECT_EQ(st.st_mode & 07777, 0600u) << side << " umask " << std::oct << mask;
            }
        }
        ::umask(before);
        auto again = IZEBStore::Open(path, IZEBStore::Options());
        ASSERT_TRUE(again) << "umask " << std::oct << mask;
        EXPECT_EQ(Hostname(*again), "x");
    }
}

// The file as it is, its commit in the file or only in the log beside it:
// a reader sees the commit, every check made, and writes nothing.
TEST(StoreReadOnly, AReaderSeesEveryCommitAndWritesNothing) {
    for (bool inLog : {false, true}) {
        TempDir dir;
        const std::string path = dir.File("s.db");
        MakeStore(path, inLog);
        const auto before = Snapshot(dir.Path());
        {
            ZEBStoreError error;
            auto store = IZEBStore::Open(path, ReadOnly(), &error);
            ASSERT_TRUE(store) << error.message;
            EXPECT_EQ(Hostname(*store), "kept");
            std::vector<std::string> problems;
            EXPECT_TRUE(store->Verify(&problems, &error)) << error.message;
            Json::Value profile;
            EXPECT_TRUE(store->Export(profile, true, &error)) << error.message;
            EXPECT_NE(store->Attach(Sys(), 0, 0, nullptr, &error), nullptr) << "a stored table reads";
            // Whatever would write is refused, and says why.
            EXPECT_EQ(store->Attach(Eth(), 0, 2, nullptr, &error), nullptr);
            EXPECT_NE(error.message.find("read-only"), std::string::npos) << error.message;
            EXPECT_FALSE(store->Reset(nullptr, -1, &error));
            EXPECT_NE(error.message.find("read-only"), std::string::npos) << error.message;
            // A writer waits for the reader; another reader shares.
            EXPECT_FALSE(IZEBStore::Open(path, IZEBStore::Options(), &error));
            EXPECT_EQ(error.code, ZEBSTORE_IN_USE);
            EXPECT_TRUE(IZEBStore::Open(path, ReadOnly()));
        }
        EXPECT_EQ(Snapshot(dir.Path()), before) << (inLog ? "commit in the log" : "commit in the file");
        // A file that is not a sound store is refused read-only as it is
        // refused for writing.
        std::string bytes = Bytes(path);
        bytes.replace(0, 16, "not a store file");
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        ZEBStoreError error;
        EXPECT_FALSE(IZEBStore::Open(path, ReadOnly(), &error));
        EXPECT_EQ(error.code, ZEBSTORE_NOT_DATABASE) << error.message;
    }
}

TEST(StoreReadOnly, AReadOnlyFolderIsReadAndAWriterIsToldItIsReadOnly) {
    for (bool inLog : {false, true}) {
        TempDir dir;
        const std::string path = dir.File("s.db");
        MakeStore(path, inLog);
        const auto before = Snapshot(dir.Path());
        const int status = InReadOnlyFolder(dir.Path(), [&] {
            ZEBStoreError error;
            CHILD_CHECK(!IZEBStore::Open(path, IZEBStore::Options(), &error));
            CHILD_CHECK(error.message.find("read-only") != std::string::npos);
            CHILD_CHECK(error.message.find("I/O error") == std::string::npos);
            auto store = IZEBStore::Open(path, ReadOnly(), &error);
            CHILD_CHECK(store);
            Json::Value rows;
            CHILD_CHECK(store->Rows(Sys(), 0, rows, &error) && rows[0]["hostname"].asString() == "kept");
            CHILD_CHECK(store->Verify(nullptr, &error));
            return 0;
        });
        if (status == 77) GTEST_SKIP() << "no mount namespace here (needs root): a read-only folder cannot be made";
        EXPECT_EQ(status, 0) << "failed check, line code " << status << (inLog ? " (commit in the log)" : "");
        EXPECT_EQ(Snapshot(dir.Path()), before);
    }
}

// Another user's store: the file and its lock 0600, as the store makes them.
TEST(StoreReadOnly, AnotherUsersStoreIsPermissionDeniedNotAnIOError) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
    TempDir dir;
    const std::string path = dir.File("s.db");
    MakeStore(path, false);
    const pid_t child = fork();
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(77);
        for (bool readOnly : {false, true}) {
            ZEBStoreError error;
            IZEBStore::Options options;
            options.readOnly = readOnly;
            options.create = false;
            if (IZEBStore::Open(path, options, &error)) _exit(10);
            if (error.message.find("permission denied") == std::string::npos) {
                fprintf(stderr, "%s\n", error.message.c_str());
                _exit(11);
            }
            if (error.message.find("I/O error") != std::string::npos || error.code == ZEBSTORE_NOT_DATABASE) _exit(12);
        }
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot become nobody";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(StoreOpeners, ARefusalNamesTheHolderAndAWaitingOpenerGetsTheStore) {
    TempDir dir;
    const std::string path = dir.File("s.db");
    auto holder = IZEBStore::Open(path, IZEBStore::Options());
    ASSERT_TRUE(holder);
    const std::string pid = "pid " + std::to_string(::getpid());

    ZEBStoreError error;
    EXPECT_FALSE(IZEBStore::Open(path, IZEBStore::Options(), &error));
    EXPECT_EQ(error.code, ZEBSTORE_IN_USE);
    EXPECT_NE(error.message.find("another opener (" + pid + ")"), std::string::npos) << error.message;

    ASSERT_TRUE(holder->Announce("zebd", "http://127.0.0.1:8750", &error)) << error.message;
    const auto start = std::chrono::steady_clock::now();
    IZEBStore::Options waiting;
    waiting.wait = 0.3;
    EXPECT_FALSE(IZEBStore::Open(path, waiting, &error));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    EXPECT_EQ(error.code, ZEBSTORE_IN_USE);
    for (const std::string& part : {std::string("in use by zebd (") + pid + ", http://127.0.0.1:8750)",
                                    std::string("waited 0.3 s"),
                                    std::string("through the service at http://127.0.0.1:8750")})
        EXPECT_NE(error.message.find(part), std::string::npos) << error.message;
    EXPECT_FALSE(IZEBStore::Open(path, ReadOnly(), &error)) << "a reader waits for the writer too";
    EXPECT_EQ(error.code, ZEBSTORE_IN_USE);

    // The holder lets go while the next opener waits: it gets the store,
    // and the note of the holder before it is gone.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        holder.reset();
    });
    waiting.wait = 30;
    auto next = IZEBStore::Open(path, waiting, &error);
    release.join();
    ASSERT_TRUE(next) << error.message;
    EXPECT_EQ(Bytes(path + ".lock"), "pid=" + std::to_string(::getpid()) + "\n");
}

// A table is stored whole: a row the file lost is damage, never a default.
TEST(StoreDamage, AStoredRowMissingFromTheFileIsDamage) {
    for (int kind : {0, 1}) {
        TempDir dir;
        const std::string path = dir.File("s.db");
        {
            auto store = IZEBStore::Open(path, IZEBStore::Options());
            ASSERT_TRUE(store);
            ASSERT_NE(store->Attach(Eth(), 0, 3), nullptr);
        }
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        const std::string sql = "DELETE FROM rows WHERE type = 'ZEBCFG_ETH' AND kind = " + std::to_string(kind) + " AND row = 1";
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        for (bool readOnly : {false, true}) {
            IZEBStore::Options options;
            options.readOnly = readOnly;
            ZEBStoreError error;
            EXPECT_FALSE(IZEBStore::Open(path, options, &error));
            EXPECT_EQ(error.code, ZEBSTORE_DAMAGED) << error.message;
            const std::string expected = std::string("row 1 of the ") + (kind ? "default" : "committed") +
                                         " rows of ZEBCFG_ETH table 0 is missing";
            EXPECT_NE(error.message.find(expected), std::string::npos) << error.message;
        }
    }
}
