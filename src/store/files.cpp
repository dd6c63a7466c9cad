// SPDX-License-Identifier: MIT
// Files beside the store: existence, folders, renames that never replace,
// and the first bytes of a file that should be a store.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "store/store_impl.h"

namespace zebstore {

// The system's words for an error; a file the system will not let us have
// is said to be so in the words a user looks for.
std::string Errno(int err) {
    if (err == EACCES || err == EPERM) return "permission denied";
    if (err == EROFS) return "read-only file system";
    return std::strerror(err);
}

bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

std::string DirOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string StampNow() {
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    struct tm tm;
    gmtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%S", &tm);
    return stamp;
}

int SyncDir(const std::string& path) { return OpsFor("").syncDir(DirOf(path).c_str(), nullptr); }

// Renames `from` to `to` unless `to` exists; never replaces a file.
bool RenameNoReplace(const std::string& from, const std::string& to) {
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    if (::unlink(from.c_str()) != 0) {
        const int err = errno;
        ::unlink(to.c_str());
        errno = err;
        return false;
    }
    return true;
}

// The fault in the first bytes of a file that should be a store, or "".
// Only checks what SQLite's own messages would leave unclear.
std::string HeaderFault(const std::string& path, bool* notDatabase) {
    *notDatabase = true;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "cannot be read: " + Errno(errno);
    unsigned char head[100];
    ssize_t got = 0;
    while (got < static_cast<ssize_t>(sizeof head)) {
        const ssize_t n = ::read(fd, head + got, sizeof head - static_cast<size_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += n;
    }
    struct stat st;
    const bool statted = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (got == 0) return "empty file, not a store";
    bool zeros = true;
    for (ssize_t i = 0; i < got; ++i) zeros = zeros && head[i] == 0;
    if (zeros) return "not a database (the file starts with zero bytes)";
    static const char kMagic[] = "SQLite format 3";
    if (got < 16 || std::memcmp(head, kMagic, 16) != 0) {
        bool text = true;
        for (ssize_t i = 0; i < got; ++i) {
            const unsigned char c = head[i];
            text = text && (c == '\t' || c == '\n' || c == '\r' || c >= 0x20);
        }
        return text ? "not a database (a text file)" : "not a database";
    }
    *notDatabase = false;
    if (got < 100) return "truncated (" + std::to_string(got) + " bytes, shorter than a database header)";
    unsigned pageSize = (static_cast<unsigned>(head[16]) << 8) | head[17];
    if (pageSize == 1) pageSize = 65536;
    const uint32_t pages = (static_cast<uint32_t>(head[28]) << 24) | (static_cast<uint32_t>(head[29]) << 16) |
                           (static_cast<uint32_t>(head[30]) << 8) | head[31];
    const bool pagesValid = std::memcmp(head + 24, head + 92, 4) == 0 && pages > 0;
    // A log beside the file may hold the pages a cut left half written;
    // SQLite replays it on opening, and quick_check judges the result.
    struct stat log;
    const bool hasLog = (::stat((path + "-wal").c_str(), &log) == 0 && log.st_size > 0) || Exists(path + "-journal");
    if (statted && pageSize >= 512 && !hasLog) {
        const uint64_t size = static_cast<uint64_t>(st.st_size);
        if (size % pageSize != 0 || (pagesValid && size < static_cast<uint64_t>(pages) * pageSize))
            return "truncated (" + std::to_string(size) + " bytes" +
                   (pagesValid ? ", the header says " + std::to_string(static_cast<uint64_t>(pages) * pageSize) : "") +
                   ")";
    }
    return "";
}

// Creates an empty file only its owner may read or write, whatever the umask.
bool CreatePrivateFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool ok = ::fchmod(fd, 0600) == 0;
    const int err = errno;
    ::close(fd);
    if (!ok) ::unlink(path.c_str());
    errno = err;
    return ok;
}

}  // namespace zebstore
