// A new store file made atomically, and recovery: a damaged file moved
// aside and a fresh store made in its place.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "store/store_impl.h"

using namespace zebstore;

namespace zebstore {

// Creates a new store file in `path` atomically: built beside it, synced,
// then renamed into place, so that a crash never leaves a half-made store.
bool CreateFile(const std::string& path, const IZEBStore::Options& options, ZEBStoreError* error) {
    const std::string temp = path + ".new";
    ::unlink(temp.c_str());  // a leftover of a creation that did not finish
    ::unlink((temp + "-journal").c_str());
    // Made here, 0600 whatever the umask; SQLite gives its log the same mode.
    if (!CreatePrivateFile(temp)) return Fail(error, ZEBSTORE_IO, path + ": cannot create: " + Errno(errno));
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             options.vfs.empty() ? nullptr : options.vfs.c_str());
    bool ok = rc == SQLITE_OK;
    if (!ok) zebstore::SqlFail(error, path, "cannot create", db, rc);
    const std::string script = std::string("PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; BEGIN;") + kSchema +
                               "PRAGMA application_id=" + std::to_string(kApplicationId) +
                               "; PRAGMA user_version=" + std::to_string(kFormatVersion) +
                               "; COMMIT; PRAGMA journal_mode=WAL;";
    if (ok) {
        rc = zebstore::Exec(db, script.c_str());
        ok = rc == SQLITE_OK;
        if (!ok) zebstore::SqlFail(error, path, "cannot create", db, rc);
    }
    rc = sqlite3_close_v2(db);
    if (ok && rc != SQLITE_OK) ok = zebstore::SqlFail(error, path, "cannot create", nullptr, rc);
    if (ok) {
        const int fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
        ok = fd >= 0 && ::fsync(fd) == 0;
        if (fd >= 0) ::close(fd);
        if (!ok) Fail(error, ZEBSTORE_IO, path + ": cannot create: " + Errno(errno));
    }
    if (ok && !RenameNoReplace(temp, path)) {
        ok = Fail(error, errno == EEXIST ? ZEBSTORE_EXISTS : ZEBSTORE_IO, path + ": cannot create: " + Errno(errno));
    }
    if (!ok) {
        ::unlink(temp.c_str());
        ::unlink((temp + "-journal").c_str());
        ::unlink((temp + "-wal").c_str());
        return false;
    }
    SyncDir(path);
    return true;
}

}  // namespace zebstore

std::unique_ptr<IZEBStore> IZEBStore::Recover(const std::string& path, const Options& options,
                                              const Json::Value* profile, std::string* movedTo, Json::Value* findings,
                                              ZEBStoreError* error) {
    try {
        if (movedTo != nullptr) movedTo->clear();
        if (path.empty() || path == ":memory:") {
            Fail(error, ZEBSTORE_BAD_ARGUMENT, "recovery needs a store file");
            return nullptr;
        }
        // The profile is read first: a bad one leaves the damaged file where it is.
        if (profile != nullptr) {
            std::unique_ptr<IZEBStore> scratch = Open(":memory:", Options(), error);
            if (!scratch || !scratch->CheckProfile(*profile, nullptr, error)) return nullptr;
        }
        int lockFd = -1;
        LockRequest how;
        how.wait = options.wait;
        if (!TakeLock(path, lockFd, how, error)) return nullptr;
        char stamp[32];
        const std::time_t now = std::time(nullptr);
        struct tm tm;
        gmtime_r(&now, &tm);
        std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%S", &tm);
        std::string aside;
        bool moved = false;
        if (Exists(path) || Exists(path + "-wal") || Exists(path + "-journal")) {
            for (int n = 0; n < 1000 && aside.empty(); ++n) {
                std::string candidate = path + ".damaged-" + stamp + (n ? "-" + std::to_string(n) : "");
                bool free = true;
                for (const char* side : {"", "-wal", "-journal", "-shm"}) free = free && !Exists(candidate + side);
                if (free) aside = candidate;
            }
            if (aside.empty()) {
                ::close(lockFd);
                Fail(error, ZEBSTORE_IO, path + ": no free name to move the damaged file to");
                return nullptr;
            }
            for (const char* side : {"", "-wal", "-journal", "-shm"}) {
                const std::string from = path + side;
                if (!Exists(from)) continue;
                if (!RenameNoReplace(from, aside + side)) {
                    const int err = errno;
                    ::close(lockFd);
                    Fail(error, ZEBSTORE_IO, path + ": cannot move " + from + " aside: " + Errno(err));
                    return nullptr;
                }
                moved = true;
            }
            SyncDir(path);
        }
        if (movedTo != nullptr && moved) *movedTo = aside;
        ::close(lockFd);
        Options fresh = options;
        fresh.create = true;
        fresh.mustCreate = true;
        std::unique_ptr<IZEBStore> store = Open(path, fresh, error);
        if (!store) return nullptr;
        if (profile != nullptr && !store->Import(*profile, findings, error)) return nullptr;
        return store;
    } catch (...) {
        Fail(error, ZEBSTORE_NO_MEMORY, path + ": out of memory");
        return nullptr;
    }
}
